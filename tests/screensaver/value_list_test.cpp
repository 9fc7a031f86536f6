// MIT-SCREEN-SAVER SetAttributes: the window-attribute value list, packed
// and unpacked, measured, found in a request laid out in memory, and sent
// from the caller's packed list or from an unpacked record.
#include <wyr/screensaver.h>

#include "wyr_tables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace wyrtest::names;

using List = wyr_screensaver_set_attributes_value_list_t;

// One table, kMasks, drives nearly every test here: each row pairs a mask with the length and
// bytes that packing numbered_record under that mask must give. The same rows go through packing,
// unpacking, measuring and a request built by hand, and then through the four send functions. The
// record and the table must therefore change together. The size is asserted at compile time
// because the tests compare whole records byte by byte, and a gap between members would bring
// indeterminate bytes into those comparisons.
static_assert(sizeof(List) == 60, "fifteen 32-bit members, no gap");

// The record used throughout: member n holds 0xC0DE0000 + n.
List numbered_record() {
    // The record starts uninitialised, so each member has to be assigned below; one left out would
    // put an indeterminate value into the packed lists and the whole-record comparisons. The
    // distinct values make a misplaced member visible, since 0xC0DE000B can only have come from
    // event_mask.
    List v;
    v.background_pixmap = 0xC0DE0000;
    v.background_pixel = 0xC0DE0001;
    v.border_pixmap = 0xC0DE0002;
    v.border_pixel = 0xC0DE0003;
    v.bit_gravity = 0xC0DE0004;
    v.win_gravity = 0xC0DE0005;
    v.backing_store = 0xC0DE0006;
    v.backing_planes = 0xC0DE0007;
    v.backing_pixel = 0xC0DE0008;
    v.override_redirect = 0xC0DE0009;
    v.save_under = 0xC0DE000A;
    v.event_mask = 0xC0DE000B;
    v.do_not_propagate_mask = 0xC0DE000C;
    v.colormap = 0xC0DE000D;
    v.cursor = 0xC0DE000E;
    return v;
}

// length must equal packed.size(). Some tests lay out memory from packed and then check the
// results against length, so a row where the two differ would fail for no fault of the library.
struct MaskCase {
    uint32_t mask;
    int length;      // of the packed list
    Bytes packed;    // the selected members of the numbered record, in bit order
};

// This has to stay above kMasks, which copies it during start-up: objects of one source file are
// initialised in the order they are defined.
const Bytes kAllFifteen = bytes({u32bytes(0xC0DE0000), u32bytes(0xC0DE0001), u32bytes(0xC0DE0002),
                                 u32bytes(0xC0DE0003), u32bytes(0xC0DE0004), u32bytes(0xC0DE0005),
                                 u32bytes(0xC0DE0006), u32bytes(0xC0DE0007), u32bytes(0xC0DE0008),
                                 u32bytes(0xC0DE0009), u32bytes(0xC0DE000A), u32bytes(0xC0DE000B),
                                 u32bytes(0xC0DE000C), u32bytes(0xC0DE000D), u32bytes(0xC0DE000E)});

// A length is four bytes for each selected member. Mask 0x2801 has bits 0, 11 and 13 set, which
// gives 12 bytes holding background_pixmap, event_mask and colormap, lowest bit first and without
// gaps for the members skipped.
const MaskCase kMasks[] = {
    {0x0000, 0, {}},
    {0x7FFF, 60, kAllFifteen}, // member n at packed offset 4n
    {0x2801, 12, bytes(u32bytes(0xC0DE0000), u32bytes(0xC0DE000B), u32bytes(0xC0DE000D))},
    {0x0001, 4, u32bytes(0xC0DE0000)},
    {0x4000, 4, u32bytes(0xC0DE000E)},
    {0x4002, 8, bytes(u32bytes(0xC0DE0001), u32bytes(0xC0DE000E))},
    {0x8000, 0, {}},           // bit 15 selects no member
    {0xFFFF8000, 0, {}},       // nor does any of bits 15 to 31
    {0xFFFFFFFF, 60, kAllFifteen},
};

TEST(ScreensaverValueList, SerializeIntoTheCallersBuffer) {
    const List record = numbered_record();
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        alignas(8) uint8_t out[72];
        // The buffer is 12 bytes longer than the longest list, and the fill value 0xEE occurs
        // nowhere in the packed data, so a write past the end shows up.
        std::memset(out, 0xEE, sizeof out);
        // The function takes the address of the pointer because it stores a new buffer there when
        // the pointer is null. Here it is not null and must come back unchanged.
        void *buffer = out;
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list_serialize(&buffer, row.mask, &record),
                  row.length);
        EXPECT_EQ(buffer, static_cast<void *>(out)); // left as it was
        EXPECT_EQ(Bytes(out, out + row.length), row.packed);
        // For mask 0x2801 this means that bytes 12 to 71 still hold the fill value.
        EXPECT_EQ(Bytes(out + row.length, out + sizeof out), Bytes(sizeof out - row.length, 0xEE));
        EXPECT_EQ(bytes_of(record), bytes_of(numbered_record())); // only read
    }
}

TEST(ScreensaverValueList, SerializeAllocatesWhenGivenNoBuffer) {
    const List record = numbered_record();
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        void *buffer = nullptr;
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list_serialize(&buffer, row.mask, &record),
                  row.length);
        // For an empty list the test leaves open whether the pointer stays null or gets a block,
        // so only lists with content are looked at.
        if (row.length > 0) {
            ASSERT_NE(buffer, nullptr);
            const auto *b = static_cast<const uint8_t *>(buffer);
            EXPECT_EQ(Bytes(b, b + row.length), row.packed);
        }
        // The block has to be released with free, not delete. A pointer still null after an empty
        // list is fine, as free ignores null.
        std::free(buffer); // the caller's now
    }
}

TEST(ScreensaverValueList, UnpackFillsOnlyTheSelectedMembers) {
    {
        SCOPED_TRACE("mask 0x2801");
        const Bytes packed = bytes(u32bytes(0x11), u32bytes(0x22), u32bytes(0x33));
        const auto list = exact_copy(packed);
        // The record starts with a different value in each member, so a write to one the mask does
        // not select would show. The three packed words go to bits 0, 11 and 13 in that order, and
        // the other twelve members must keep their numbers.
        List record = numbered_record();
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list_unpack(list.get(), 0x2801, &record), 12);
        List expected = numbered_record();
        expected.background_pixmap = 0x11;
        expected.event_mask = 0x22;
        expected.colormap = 0x33;
        EXPECT_EQ(bytes_of(record), bytes_of(expected));
    }
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const auto list = exact_copy(row.packed);
        List record;
        // Members that are not selected keep this pattern, which also gives the check for empty
        // masks below a known state to compare with.
        std::memset(&record, 0xAB, sizeof record);
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list_unpack(list.get(), row.mask, &record),
                  row.length);
        // Packing the unpacked record again gives the same bytes back.
        alignas(8) uint8_t again[60];
        void *buffer = again;
        // Packing reads back just the members unpacking has filled, as both use the same mask. The
        // 60-byte array is exactly as long as the longest list.
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list_serialize(&buffer, row.mask, &record),
                  row.length);
        EXPECT_EQ(Bytes(again, again + row.length), row.packed);
        if (row.length == 0) {
            EXPECT_EQ(bytes_of(record), Bytes(60, 0xAB)); // nothing selected, nothing touched
        }
    }
}

TEST(ScreensaverValueList, ValueListSizeofMeasuresThePackedList) {
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const auto list = exact_copy(row.packed);
        // The size counts only the low fifteen mask bits: 0x4002 selects two members and gives 8,
        // while 0xFFFFFFFF gives 60 and not 128.
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list_sizeof(list.get(), row.mask), row.length);
    }
}

TEST(ScreensaverValueList, RequestSizeofAndValueListOfALaidOutRequest) {
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        // The request is built by hand: 28 fixed bytes with the mask in the last four, then the
        // list. The length field counts units of four bytes, so mask 0x2801 gives (28 + 12) / 4 =
        // 10.
        Buffer request(28 + row.packed.size());
        request.put8(1, 3)
            .put16(2, static_cast<uint16_t>((28 + row.packed.size()) / 4))
            .put32(4, 0x00400001)
            .put32(24, row.mask);
        // An empty vector may return a null data pointer, and memcpy must not be given null even
        // for zero bytes.
        if (!row.packed.empty())
            std::memcpy(request.data() + 28, row.packed.data(), row.packed.size());
        const auto *r = request.as<wyr_screensaver_set_attributes_request_t>();
        // Only the request is passed, so the mask has to be read from byte 24. With 0x4002 there
        // the result is 28 + 8 = 36. The list pointer is byte 28 even when no member is selected.
        EXPECT_EQ(wyr_screensaver_set_attributes_sizeof(r), 28 + row.length);
        EXPECT_EQ(wyr_screensaver_set_attributes_value_list(r), static_cast<void *>(request.data() + 28));
    }
}

constexpr uint8_t kMajor = 0x9F;

// Arguments wider than the 8-bit class and depth fields.
volatile uint32_t wide_class = 0x102;
// Being volatile, the values are read at run time, so the compiler cannot fold them into constants
// before the call. The low byte of 0x118 is 0x18, the depth expected on the wire.
volatile uint32_t wide_depth = 0x118;

// The fixed part every send below builds, from byte 4: x = -1, y = -2, class
// and depth cut to their low bytes.
Bytes fixed_after_header(uint32_t mask) {
    // The negative coordinates appear in 16-bit two's complement, -1 as 0xFFFF and -2 as 0xFFFE.
    // The pieces add up to 24 bytes, which with the 4-byte header make the 28-byte fixed part.
    return bytes(u32bytes(0x00400001), u16bytes(0xFFFF), u16bytes(0xFFFE), u16bytes(640), u16bytes(480),
                 u16bytes(2), {0x02, 0x18}, u32bytes(0x21), u32bytes(mask));
}

// The fixture ties the request tests to this extension and gives them one shared check, so all
// four send functions are held to the same bytes for a given mask.
class ScreensaverSetAttributes : public wyrtest::RequestTest {
protected:
    ScreensaverSetAttributes()
        : RequestTest({&wyr_screensaver_id, kMajor, wyrtest::Reach::wire}) {}

    // The 28-byte fixed part, its pad element and one value-list element with
    // no pad element after it.
    void expect_request(const wyr_test::request_record &r, const MaskCase &row) const {
        // The mask is expected unchanged, including bits that select nothing: for 0xFFFF8000 the
        // field carries all of them while the list is empty.
        expect_value_list_request(r, 3, 28, fixed_after_header(row.mask), row.length, row.packed);
    }
};

TEST_F(ScreensaverSetAttributes, PlainAndCheckedSendTheCallersPackedList) {
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        const auto list = exact_copy(row.packed);
        uint32_t cookies[2] = {};
        // This result is still read after the second send, so whatever sent returns must not be
        // invalidated by a later call.
        const auto &plain = sent([&] {
            dirty_stack();
            cookies[0] = wyr_screensaver_set_attributes(c, 0x00400001, -1, -2, 640, 480, 2, wide_class,
                                                        wide_depth, 0x21, row.mask, list.get())
                             .sequence;
        });
        const auto &checked = sent([&] {
            dirty_stack();
            cookies[1] = wyr_screensaver_set_attributes_checked(c, 0x00400001, -1, -2, 640, 480, 2,
                                                                wide_class, wide_depth, 0x21, row.mask,
                                                                list.get())
                             .sequence;
        });
        EXPECT_EQ(plain.flags, 0);
        EXPECT_EQ(checked.flags, WYR_SEND_CHECKED);
        // Each cookie must carry the sequence number of its own request, which is why the two are
        // kept apart until both sends are done.
        EXPECT_EQ(cookies[0], plain.sequence);
        EXPECT_EQ(cookies[1], checked.sequence);
        for (const auto *r : {&plain, &checked}) {
            expect_request(*r, row);
            EXPECT_EQ(r->parts[2].base, static_cast<void *>(list.get())); // sent in place
        }
    }
}

TEST_F(ScreensaverSetAttributes, AuxPacksTheRecordAndSendsIt) {
    const List record = numbered_record();
    for (const auto &row : kMasks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        uint32_t cookies[2] = {};
        const auto &aux = sent([&] {
            dirty_stack();
            cookies[0] = wyr_screensaver_set_attributes_aux(c, 0x00400001, -1, -2, 640, 480, 2, wide_class,
                                                            wide_depth, 0x21, row.mask, &record)
                             .sequence;
        });
        const auto &aux_checked = sent([&] {
            dirty_stack();
            cookies[1] = wyr_screensaver_set_attributes_aux_checked(c, 0x00400001, -1, -2, 640, 480, 2,
                                                                    wide_class, wide_depth, 0x21,
                                                                    row.mask, &record)
                             .sequence;
        });
        EXPECT_EQ(aux.flags, 0);
        EXPECT_EQ(aux_checked.flags, WYR_SEND_CHECKED);
        EXPECT_EQ(cookies[0], aux.sequence);
        EXPECT_EQ(cookies[1], aux_checked.sequence);
        for (const auto *r : {&aux, &aux_checked}) {
            expect_request(*r, row);
            // The pointer is only compared and not read through, as the function's own buffer need
            // not outlive the call. An empty list has no such buffer to tell apart, so its address
            // is not checked.
            if (row.length > 0) { // packed into a buffer of the function's own
                EXPECT_NE(r->parts[2].base, static_cast<const void *>(&record));
            }
        }
        EXPECT_EQ(bytes_of(record), bytes_of(numbered_record()));
    }
}

TEST_F(ScreensaverSetAttributes, EveryFunctionHasItsOwnDescriptionOfEqualContent) {
    const List record = numbered_record();
    // Mask 1 selects a single member, so four bytes are a complete list for the two functions that
    // take a packed one.
    const uint8_t packed[4] = {1, 2, 3, 4};
    wyrtest::expect_own_descriptions_of_equal_content({
        sent([&] { wyr_screensaver_set_attributes(c, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, packed); }).description,
        sent([&] { wyr_screensaver_set_attributes_checked(c, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, packed); })
            .description,
        sent([&] { wyr_screensaver_set_attributes_aux(c, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, &record); })
            .description,
        sent([&] { wyr_screensaver_set_attributes_aux_checked(c, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, &record); })
            .description,
    });
}

} // namespace
