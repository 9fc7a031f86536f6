// SYNC CreateAlarm and ChangeAlarm: the alarm attribute value list, packed
// and unpacked, measured, found in a request laid out in memory, and sent
// from the caller's packed list or from an unpacked record.
#include <wyr/sync.h>

#include "wyr_tables.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace wyrtest::names;

// Wraps the functions of one alarm request in a traits struct, so that one test body can call
// CreateAlarm's or ChangeAlarm's functions through the same static names. The typed fixture below
// runs each test once for each struct, and each test walks the mask table. Every expected list
// comes from packed_bytes, which derives it from offsets and widths rather than from the library.
// The list helpers are tried on plain memory, the send functions through the fixture's recorded
// sends, with their cookies reduced here to sequence numbers.
#define SYNC_ALARM_REQUEST(Traits, req, op)                                                        \
    struct Traits {                                                                                 \
        using value_list_t = wyr_sync_##req##_value_list_t;                                        \
        using request_t = wyr_sync_##req##_request_t;                                              \
        static constexpr uint8_t opcode = op;                                                      \
        static int serialize(void **buffer, uint32_t mask, const value_list_t *list) {              \
            return wyr_sync_##req##_value_list_serialize(buffer, mask, list);                       \
        }                                                                                           \
        static int unpack(const void *buffer, uint32_t mask, value_list_t *list) {                  \
            return wyr_sync_##req##_value_list_unpack(buffer, mask, list);                          \
        }                                                                                           \
        static int list_sizeof(const void *buffer, uint32_t mask) {                                 \
            return wyr_sync_##req##_value_list_sizeof(buffer, mask);                                \
        }                                                                                           \
        static int request_sizeof(const void *request) { return wyr_sync_##req##_sizeof(request); } \
        static void *value_list(const void *request) {                                             \
            return wyr_sync_##req##_value_list(static_cast<const request_t *>(request));            \
        }                                                                                           \
        static uint32_t plain(wyr_connection_t *c, uint32_t id, uint32_t mask, const void *list) {  \
            return wyr_sync_##req(c, id, mask, list).sequence;                                      \
        }                                                                                           \
        static uint32_t checked(wyr_connection_t *c, uint32_t id, uint32_t mask, const void *list) { \
            return wyr_sync_##req##_checked(c, id, mask, list).sequence;                            \
        }                                                                                           \
        static uint32_t aux(wyr_connection_t *c, uint32_t id, uint32_t mask,                        \
                            const value_list_t *list) {                                            \
            return wyr_sync_##req##_aux(c, id, mask, list).sequence;                                \
        }                                                                                           \
        static uint32_t aux_checked(wyr_connection_t *c, uint32_t id, uint32_t mask,                \
                                    const value_list_t *list) {                                    \
            return wyr_sync_##req##_aux_checked(c, id, mask, list).sequence;                        \
        }                                                                                           \
    }

// The number is the request's minor opcode, which the tests expect in byte 1 of the request. The
// two lines differ only in name and opcode, so whatever holds for one request is tested for the
// other.
SYNC_ALARM_REQUEST(CreateAlarm, create_alarm, 8);
SYNC_ALARM_REQUEST(ChangeAlarm, change_alarm, 9);

// A member of the unpacked record: its offset there and its width.
struct Member {
    // Counts from the start of the unpacked record, not of the packed list: with mask 0x14 the
    // member at offset 20 is packed at byte 8.
    uint32_t offset;
    uint32_t width;
};

// One mask and what it must select. The length has to equal the sum of the members' widths, and
// the members must stand in ascending bit order, since packed_bytes appends them as they come.
struct MaskCase {
    uint32_t mask;
    // An int because the serialize, unpack and sizeof functions return int, which lets the two be
    // compared without a change of sign.
    int length;                  // of the packed list
    std::vector<Member> members; // selected, in bit order
};

// Entry n is the member that bit n of the mask selects. The vector must stay above mask_cases,
// which copies it during dynamic initialization; objects of one source file are initialized in the
// order of their definitions.
const std::vector<Member> all_members = {{0, 4}, {4, 4}, {8, 8}, {16, 4}, {20, 8}, {28, 4}};

// Covers no bits, all bits, only the 8-byte members, the first and last, every second one, and
// bits beyond the last member, alone and together with the valid ones.
const MaskCase mask_cases[] = {
    {0x00, 0, {}},
    {0x3F, 32, all_members},
    {0x14, 16, {{8, 8}, {20, 8}}},           // value, delta
    {0x21, 8, {{0, 4}, {28, 4}}},            // counter, events
    {0x2A, 12, {{4, 4}, {16, 4}, {28, 4}}},  // value_type, test_type, events
    {0x40, 0, {}},                           // selects no member
    {0xFFFFFFFF, 32, all_members},           // bits 6-31 select nothing
};

// The unpacked record used throughout: its 32 bytes are 1, 2, ..., 32.
static_assert(sizeof(wyr_sync_create_alarm_value_list_t) == 32);
// The tests compare whole records with 32-byte vectors, so a record of another size has to stop
// the build rather than shift the expected bytes.
static_assert(sizeof(wyr_sync_change_alarm_value_list_t) == 32);

// The packed list of a mask case: the selected members' bytes of the numbered
// record, one behind the other.
Bytes packed_bytes(const MaskCase &row) {
    Bytes out;
    // A byte at record offset k has the value k + 1. Mask 0x14 thus gives 9 to 16 from offset 8
    // and then 21 to 28 from offset 20, 16 bytes in all. Since no value occurs twice, a wrong
    // member or a wrong order shows in the comparison.
    for (const auto &m : row.members)
        for (uint32_t i = 0; i < m.width; ++i)
            out.push_back(static_cast<uint8_t>(m.offset + i + 1));
    return out;
}

constexpr uint8_t kMajor = 0x8E;

// The fixture shared by both requests. Its base depends on T, which is why the tests reach
// inherited members such as sent and c through this->.
template <class T> class SyncValueList : public wyrtest::RequestTest {
protected:
    SyncValueList() : RequestTest({&wyr_sync_id, kMajor, wyrtest::Reach::wire}) {}

    // What every alarm send hands to the core: the 12-byte fixed part with the
    // alarm and the mask as given, its pad element, and one value-list element
    // with the packed bytes and no pad element after it.
    void expect_alarm_request(const wyr_test::request_record &r, uint32_t alarm,
                              const MaskCase &row, const Bytes &expected) const {
        // The two words are the 8 bytes after the 4-byte request header, 12 together. The mask is
        // expected unreduced: for 0xFFFFFFFF all 32 bits are sent although only six select a
        // member.
        expect_value_list_request(r, T::opcode, 12, bytes(u32bytes(alarm), u32bytes(row.mask)),
                                  row.length, expected);
    }
};
using AlarmRequests = ::testing::Types<CreateAlarm, ChangeAlarm>;
TYPED_TEST_SUITE(SyncValueList, AlarmRequests);

// A non-null buffer pointer makes serialize write there. The record must come out unchanged, and
// nothing may be written behind the packed list.
TYPED_TEST(SyncValueList, SerializeIntoTheCallersBuffer) {
    using List = typename TypeParam::value_list_t;
    const List record = numbered_record<List>();
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        // Sixteen bytes longer than the longest list, so that a write past the end lands in the
        // array and is seen. The fill 0xEE cannot be mistaken for record data, whose values end at
        // 32.
        alignas(8) uint8_t out[48];
        std::memset(out, 0xEE, sizeof out);
        void *buffer = out;
        EXPECT_EQ(TypeParam::serialize(&buffer, row.mask, &record), row.length);
        EXPECT_EQ(buffer, static_cast<void *>(out)); // left as it was
        const Bytes expected = packed_bytes(row);
        EXPECT_EQ(Bytes(out, out + row.length), expected);
        // The rest of the array must still hold the fill. For mask 0x14 these are the 32 bytes
        // from 16 to 47.
        EXPECT_EQ(Bytes(out + row.length, out + sizeof out), Bytes(sizeof out - row.length, 0xEE));
        EXPECT_EQ(bytes_of(record), bytes_of(numbered_record<List>())); // only read
    }
}

// A null buffer pointer makes serialize allocate the list and store its address through the first
// argument. The caller then owns the memory and releases it with free.
TYPED_TEST(SyncValueList, SerializeAllocatesWhenGivenNoBuffer) {
    using List = typename TypeParam::value_list_t;
    const List record = numbered_record<List>();
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        void *buffer = nullptr;
        EXPECT_EQ(TypeParam::serialize(&buffer, row.mask, &record), row.length);
        // An empty list leaves open whether a buffer is allocated. Both outcomes pass, since free
        // accepts a null pointer.
        if (row.length > 0) {
            // Has to end the test on failure, because the next lines read through the pointer.
            ASSERT_NE(buffer, nullptr);
            const auto *b = static_cast<const uint8_t *>(buffer);
            EXPECT_EQ(Bytes(b, b + row.length), packed_bytes(row));
        }
        std::free(buffer); // the caller's now
    }
}

TYPED_TEST(SyncValueList, UnpackFillsOnlyTheSelectedMembers) {
    using List = typename TypeParam::value_list_t;
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const auto packed = exact_copy(packed_bytes(row));
        List record;
        // The fill marks the members that unpack leaves alone. 0xAB is 171, well above the packed
        // values of 1 to 32.
        std::memset(&record, 0xAB, sizeof record);
        EXPECT_EQ(TypeParam::unpack(packed.get(), row.mask, &record), row.length);

        // Starts as the untouched record and gets the selected members at their own offsets. With
        // mask 0x21 only bytes 0 to 3 and 28 to 31 change, and the 24 between keep 0xAB.
        Bytes expected(32, 0xAB);
        for (const auto &m : row.members)
            for (uint32_t i = 0; i < m.width; ++i)
                expected[m.offset + i] = static_cast<uint8_t>(m.offset + i + 1);
        EXPECT_EQ(bytes_of(record), expected);
    }
}

TYPED_TEST(SyncValueList, ValueListSizeofMeasuresThePackedList) {
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const auto packed = exact_copy(packed_bytes(row));
        EXPECT_EQ(TypeParam::list_sizeof(packed.get(), row.mask), row.length);
    }
}

TYPED_TEST(SyncValueList, RequestSizeofAndValueListOfALaidOutRequest) {
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const Bytes packed = packed_bytes(row);
        Buffer request(12 + packed.size());
        request.put8(1, TypeParam::opcode)
            .put16(2, static_cast<uint16_t>((12 + packed.size()) / 4))
            .put32(4, 0x01020304)
            .put32(8, row.mask);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // a size of zero.
        if (!packed.empty())
            std::memcpy(request.data() + 12, packed.data(), packed.size());

        EXPECT_EQ(TypeParam::request_sizeof(request.data()), 12 + row.length);
        // With an empty list this address is the end of the buffer; it is compared but must not be
        // read.
        EXPECT_EQ(TypeParam::value_list(request.data()), static_cast<void *>(request.data() + 12));
    }
}

TYPED_TEST(SyncValueList, PlainAndCheckedSendTheCallersPackedList) {
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const Bytes expected = packed_bytes(row);
        const auto packed = exact_copy(expected);
        uint32_t plain_cookie = 0;
        uint32_t checked_cookie = 0;
        // This result is still read after the second send below, so it has to stay valid while
        // another request is sent.
        const auto &plain =
            this->sent([&] { plain_cookie = TypeParam::plain(this->c, 0x01020304, row.mask, packed.get()); });
        const auto &checked = this->sent(
            [&] { checked_cookie = TypeParam::checked(this->c, 0x01020304, row.mask, packed.get()); });
        EXPECT_EQ(plain_cookie, plain.sequence);
        EXPECT_EQ(checked_cookie, checked.sequence);
        EXPECT_EQ(plain.flags, 0);
        EXPECT_EQ(checked.flags, WYR_SEND_CHECKED);

        for (const auto *r : {&plain, &checked}) {
            this->expect_alarm_request(*r, 0x01020304, row, expected);
            // Equal bytes would not tell a copy from the original, so the address is compared.
            // Element 2 is the list, behind the fixed part and its pad element.
            EXPECT_EQ(r->parts[2].base, static_cast<void *>(packed.get())); // sent in place
        }
        EXPECT_NE(plain.description, checked.description);
    }
}

TYPED_TEST(SyncValueList, AuxPacksTheRecordAndSendsIt) {
    using List = typename TypeParam::value_list_t;
    const List record = numbered_record<List>();
    for (const auto &row : mask_cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const Bytes expected = packed_bytes(row);
        uint32_t aux_cookie = 0;
        uint32_t aux_checked_cookie = 0;
        const auto &aux =
            this->sent([&] { aux_cookie = TypeParam::aux(this->c, 0xFFFFFFFF, row.mask, &record); });
        const auto &aux_checked = this->sent(
            [&] { aux_checked_cookie = TypeParam::aux_checked(this->c, 0xFFFFFFFF, row.mask, &record); });
        EXPECT_EQ(aux_cookie, aux.sequence);
        EXPECT_EQ(aux_checked_cookie, aux_checked.sequence);
        EXPECT_EQ(aux.flags, 0);
        EXPECT_EQ(aux_checked.flags, WYR_SEND_CHECKED);

        for (const auto *r : {&aux, &aux_checked}) {
            this->expect_alarm_request(*r, 0xFFFFFFFF, row, expected);
            if (row.length > 0) { // packed into a buffer of the function's own
                // For masks 0x3F and 0xFFFFFFFF the packed bytes equal the whole record, so only
                // the address can show that the record itself was not sent.
                EXPECT_NE(r->parts[2].base, static_cast<const void *>(&record));
            }
        }
        EXPECT_NE(aux.description, aux_checked.description);
        EXPECT_EQ(bytes_of(record), bytes_of(numbered_record<List>()));
    }
}

TYPED_TEST(SyncValueList, EveryFunctionHasItsOwnDescriptionOfEqualContent) {
    using List = typename TypeParam::value_list_t;
    const List record = numbered_record<List>();
    // Mask 1 selects just the 4-byte counter, so four bytes are the complete list for the plain
    // and checked calls.
    const uint8_t packed[4] = {1, 2, 3, 4};
    wyrtest::expect_own_descriptions_of_equal_content({
        this->sent([&] { TypeParam::plain(this->c, 1, 1, packed); }).description,
        this->sent([&] { TypeParam::checked(this->c, 1, 1, packed); }).description,
        this->sent([&] { TypeParam::aux(this->c, 1, 1, &record); }).description,
        this->sent([&] { TypeParam::aux_checked(this->c, 1, 1, &record); }).description,
    });
}

} // namespace
