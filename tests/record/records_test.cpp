// RECORD wire types, the client info and the accessors over requests and
// replies laid out in memory: steps and ends of the fixed-size types, the
// client info's size and range list, walks over client infos, the request
// lists, the GetContext and EnableContext replies, and GetContext replies whose
// counts promise more than the reply holds.
#include <wyr/record.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wyr_tables.h"

namespace {

using namespace wyrtest::names; // positions are offsets from the buffer's start

// ---------------------------------------------------------------------------
// Fixed-size types: _next and _end step by the element size.

TEST(RecordFixedIterators, NextAndEndStepByTheElementSize) {
    // 128 bytes hold the furthest position the table reaches, 72 bytes from the buffer's start;
    // the indexes, up to 112, are kept apart from the data position.
    wyrtest::Buffer b(128);
    // A row gives the element count, the starting index, and the iterator expected after one _next
    // and after _end. Three ranges from index 40 step to position 24 with 2 left and index 64, and
    // end at position 72 and index 112. Starting the index at 40 while the data starts at 0 shows
    // that both advance by the same bytes, independently. In the last row _next does not stop at
    // zero: it still moves by 24 and leaves -1 remaining, while _end stays where it was.
    const wyrtest::StepRow rows[] = {
        {"context", WYR_UNTYPED_STEPS(wyr_record_context), 3, 40, {4, 2, 44}, {12, 0, 52}},
        {"range_8", WYR_UNTYPED_STEPS(wyr_record_range_8), 3, 40, {2, 2, 42}, {6, 0, 46}},
        {"range_16", WYR_UNTYPED_STEPS(wyr_record_range_16), 3, 40, {4, 2, 44}, {12, 0, 52}},
        {"ext_range", WYR_UNTYPED_STEPS(wyr_record_ext_range), 2, 0, {6, 1, 6}, {12, 0, 12}},
        {"range", WYR_UNTYPED_STEPS(wyr_record_range), 3, 40, {24, 2, 64}, {72, 0, 112}},
        {"element_header", WYR_UNTYPED_STEPS(wyr_record_element_header), 5, 0, {1, 4, 1},
         {5, 0, 5}},
        {"client_spec", WYR_UNTYPED_STEPS(wyr_record_client_spec), 3, 40, {4, 2, 44}, {12, 0, 52}},
        {"range", WYR_UNTYPED_STEPS(wyr_record_range), 0, 40, {24, -1, 64}, {0, 0, 40}},
    };
    for (const wyrtest::StepRow &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::expect_steps(row, b.data());
    }
}

// These sizes are the strides of the table above: position and index move by 4 for a context, by 6
// for an extension range and by 1 for an element header.
TEST(RecordLayouts, SizesAreThoseOfTheProtocol) {
    EXPECT_EQ(sizeof(wyr_record_context_t), 4u);
    EXPECT_EQ(sizeof(wyr_record_range_8_t), 2u);
    EXPECT_EQ(sizeof(wyr_record_range_16_t), 4u);
    EXPECT_EQ(sizeof(wyr_record_ext_range_t), 6u);
    EXPECT_EQ(sizeof(wyr_record_range_t), 24u);
    EXPECT_EQ(alignof(wyr_record_range_t), 2u);
    EXPECT_EQ(sizeof(wyr_record_element_header_t), 1u);
    EXPECT_EQ(sizeof(wyr_record_client_spec_t), 4u);
    EXPECT_EQ(sizeof(wyr_record_client_info_t), 8u);
}

// ---------------------------------------------------------------------------
// The client info: 8 bytes, then 24 per range.

void client_info(wyrtest::Buffer &b, size_t at, uint32_t client, uint32_t ranges) {
    // Writes the 8-byte fixed part and nothing of the ranges it announces. The caller must leave
    // room for them, or leave them out on purpose, as the bounded-read cases below do.
    b.put32(at, client).put32(at + 4, ranges);
}

// The size is 8 + 24 x ranges, written out as a literal so that the test does not repeat the
// library's arithmetic.
struct ClientInfoCase {
    uint32_t ranges;
    int size;
};

// The buffer is exactly the expected size, for example 8 + 24 x 3 = 80. With no ranges the list
// pointer still lies at byte 8, which is then the end of the record.
TEST(RecordClientInfo, SizeAndRangeList) {
    for (const ClientInfoCase row : {ClientInfoCase{0, 8}, ClientInfoCase{1, 32},
                                     ClientInfoCase{3, 80}}) {
        SCOPED_TRACE(row.ranges);
        wyrtest::Buffer b(static_cast<size_t>(row.size));
        client_info(b, 0, 0x00200000, row.ranges);
        const auto *R = b.as<wyr_record_client_info_t>();
        EXPECT_EQ(wyr_record_client_info_sizeof(R), row.size);
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(wyr_record_client_info_ranges(R)),
                  b.data() + 8);
        EXPECT_EQ(wyr_record_client_info_ranges_length(R), static_cast<int>(row.ranges));
        expect_at(wyr_record_client_info_ranges_iterator(R), b.data(),
                  {8, static_cast<int32_t>(row.ranges), 8});
    }
}

// Two client infos of 1 and 2 ranges at byte 32 of a GetContext reply.
wyrtest::Buffer two_client_infos() {
    // 120 is 32 fixed bytes, 32 for the first info and 56 for the second. The length word is the
    // part after the fixed one in 4-byte units: 88 / 4 = 22.
    wyrtest::Buffer b(120);
    b.put8(0, 1).put32(4, 22).put32(12, 2);
    client_info(b, 32, 0x00200000, 1);
    // The second info starts at 32 + 8 + 24 = 64, directly after the first one's range; nothing
    // separates them.
    client_info(b, 64, 0x00400000, 2);
    return b;
}

// Client infos vary in size, so a step has to read the element's own range count. After a step the
// index holds the size of the element just passed, not a running offset: the first gives 32, which
// happens to equal the starting offset, and the second gives 8 + 2 x 24 = 56 while the data stands
// at byte 120.
TEST(RecordClientInfo, WalkSetsTheIndexToEachElementsSize) {
    wyrtest::Buffer b = two_client_infos();
    auto *first = reinterpret_cast<wyr_record_client_info_t *>(b.data() + 32);
    // Kept const and copied before walking, so that _end can be run from the same starting point
    // and compared with the two single steps.
    const wyr_record_client_info_iterator_t start{first, 2, 32};

    wyr_record_client_info_iterator_t i = start;
    wyr_record_client_info_next(&i);
    expect_at(i, b.data(), {64, 1, 32});
    wyr_record_client_info_next(&i);
    expect_at(i, b.data(), {120, 0, 56});

    expect_at(wyr_record_client_info_end(start), b.data(), {120, 0, 56});
    // _end takes the iterator by value, so the caller's copy still stands at the first element.
    expect_at(start, b.data(), {32, 2, 32});
    // Nothing left, or a negative count: the iterator comes back as it was.
    expect_at(wyr_record_client_info_end({first, 0, 32}), b.data(), {32, 0, 32});
    expect_at(wyr_record_client_info_end({first, -1, 32}), b.data(), {32, -1, 32});
}

// ---------------------------------------------------------------------------
// Requests laid out in memory.

struct TwoListRequest {
    // The accessors of both requests are held behind const void * signatures, so one test body can
    // drive two unrelated struct types. The member order matters, because the macro below fills
    // them by position.
    const char *name;
    int (*size)(const void *);
    const wyr_record_client_spec_t *(*specs)(const void *);
    int (*specs_length)(const void *);
    wyr_untyped_iterator_t (*specs_end)(const void *);
    const wyr_record_range_t *(*ranges)(const void *);
    int (*ranges_length)(const void *);
    // The typed range iterator is repacked as an untyped one, which gives both requests the same
    // return type.
    wyr_untyped_iterator_t (*ranges_iterator)(const void *);
};

// Expands to one initializer list in the order of TwoListRequest's members. The lambdas capture
// nothing, so they convert to plain function pointers; each casts the buffer back to its own
// request type. _sizeof is used as it is because it already takes const void *.
#define RECORD_TWO_LISTS(request)                                                             \
    #request, wyr_record_##request##_sizeof,                                                  \
        [](const void *R) -> const wyr_record_client_spec_t * {                               \
            return wyr_record_##request##_client_specs(                                       \
                static_cast<const wyr_record_##request##_request_t *>(R));                    \
        },                                                                                    \
        [](const void *R) {                                                                   \
            return wyr_record_##request##_client_specs_length(                                \
                static_cast<const wyr_record_##request##_request_t *>(R));                    \
        },                                                                                    \
        [](const void *R) {                                                                   \
            return wyr_record_##request##_client_specs_end(                                   \
                static_cast<const wyr_record_##request##_request_t *>(R));                    \
        },                                                                                    \
        [](const void *R) -> const wyr_record_range_t * {                                     \
            return wyr_record_##request##_ranges(                                             \
                static_cast<const wyr_record_##request##_request_t *>(R));                    \
        },                                                                                    \
        [](const void *R) {                                                                   \
            return wyr_record_##request##_ranges_length(                                      \
                static_cast<const wyr_record_##request##_request_t *>(R));                    \
        },                                                                                    \
        [](const void *R) {                                                                   \
            const auto i = wyr_record_##request##_ranges_iterator(                            \
                static_cast<const wyr_record_##request##_request_t *>(R));                    \
            return wyr_untyped_iterator_t{i.data, i.remaining, i.index};                      \
        }

// Both requests keep their counts at bytes 12 and 16 and their lists from byte 20, so the same
// cases serve for both.
const TwoListRequest two_list_requests[] = {
    {RECORD_TWO_LISTS(create_context)},
    {RECORD_TWO_LISTS(register_clients)},
};

#undef RECORD_TWO_LISTS

// The size is 20 + 4 x specs + 24 x ranges. The end of the specs and the start of the ranges are
// the same offset, 20 + 4 x specs, reached by two different accessors.
struct TwoListCase {
    uint32_t specs;
    uint32_t ranges;
    int size;
    At specs_end;
    ptrdiff_t ranges_at;
};

// With 2 specs and 3 ranges the specs fill bytes 20 to 27, the ranges start at 28, and the request
// ends at 28 + 72 = 100. With neither, both lists start at byte 20, which is also the end of the
// request.
TEST(RecordRequestLists, RangesFollowTheClientSpecs) {
    const TwoListCase cases[] = {
        {2, 3, 100, {28, 0, 28}, 28},
        {0, 0, 20, {20, 0, 20}, 20},
        {1, 1, 48, {24, 0, 24}, 24},
    };
    for (const TwoListRequest &request : two_list_requests) {
        for (const TwoListCase &row : cases) {
            SCOPED_TRACE(std::string(request.name) + " " + std::to_string(row.specs) + "/" +
                         std::to_string(row.ranges));
            wyrtest::Buffer b(static_cast<size_t>(row.size));
            // The division is exact, since the fixed part, a spec and a range are all multiples of
            // 4 bytes: 100 bytes give a length word of 25.
            b.put16(2, static_cast<uint16_t>(row.size / 4)).put32(12, row.specs).put32(16, row.ranges);
            EXPECT_EQ(request.size(b.data()), row.size);
            EXPECT_EQ(reinterpret_cast<const uint8_t *>(request.specs(b.data())), b.data() + 20);
            EXPECT_EQ(request.specs_length(b.data()), static_cast<int>(row.specs));
            expect_at(request.specs_end(b.data()), b.data(), row.specs_end);
            EXPECT_EQ(reinterpret_cast<const uint8_t *>(request.ranges(b.data())),
                      b.data() + row.ranges_at);
            EXPECT_EQ(request.ranges_length(b.data()), static_cast<int>(row.ranges));
            // Here the index does count from the start of the request, so it equals the data
            // offset.
            expect_at(request.ranges_iterator(b.data()), b.data(),
                      {row.ranges_at, static_cast<int32_t>(row.ranges),
                       static_cast<int32_t>(row.ranges_at)});
        }
    }
}

// The fixed part is 12 bytes and no ranges follow, so the end of the specs is the end of the
// request: 12 + 4 x 3 = 24.
TEST(RecordRequestLists, UnregisterClientsSpecsFromByte12) {
    struct Case {
        uint32_t specs;
        int size;
    };
    for (const Case row : {Case{3, 24}, Case{0, 12}}) {
        SCOPED_TRACE(row.specs);
        wyrtest::Buffer b(static_cast<size_t>(row.size));
        b.put16(2, static_cast<uint16_t>(row.size / 4)).put32(8, row.specs);
        const auto *R = b.as<wyr_record_unregister_clients_request_t>();
        EXPECT_EQ(wyr_record_unregister_clients_sizeof(R), row.size);
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(wyr_record_unregister_clients_client_specs(R)),
                  b.data() + 12);
        EXPECT_EQ(wyr_record_unregister_clients_client_specs_length(R),
                  static_cast<int>(row.specs));
        expect_at(wyr_record_unregister_clients_client_specs_end(R), b.data(),
                  {row.size, 0, row.size});
    }
}

// ---------------------------------------------------------------------------
// Replies.

TEST(RecordGetContextReply, SizeSumsTheClientInfosAndTheIteratorStartsAt32) {
    // Neither the count nor the length word is written, so this case depends on the buffer's
    // untouched bytes reading as zero. The iterator then points at the end of the reply with
    // nothing remaining.
    wyrtest::Buffer none(32);
    none.put8(0, 1);
    const auto *empty = none.as<wyr_record_get_context_reply_t>();
    EXPECT_EQ(wyr_record_get_context_sizeof(empty), 32);
    EXPECT_EQ(wyr_record_get_context_intercepted_clients_length(empty), 0);
    expect_at(wyr_record_get_context_intercepted_clients_iterator(empty), none.data(), {32, 0, 32});

    wyrtest::Buffer two = two_client_infos();
    const auto *R = two.as<wyr_record_get_context_reply_t>();
    // The size adds up infos of different lengths, 32 + 32 + 56, so it cannot be had from the
    // client count alone.
    EXPECT_EQ(wyr_record_get_context_sizeof(R), 120);
    EXPECT_EQ(wyr_record_get_context_intercepted_clients_length(R), 2);
    const wyr_record_client_info_iterator_t i = wyr_record_get_context_intercepted_clients_iterator(R);
    expect_at(i, two.data(), {32, 2, 32});
    // The index after _end is the size of the last info, 56, and not the reply's size. Code that
    // needs the end offset must take it from the data pointer.
    expect_at(wyr_record_client_info_end(i), two.data(), {120, 0, 56});
}

// The data has no count of its own: a length word of 5 means 20 bytes from byte 32, and 0 means
// that data and end are both at byte 32.
TEST(RecordEnableContextReply, DataIsCountedByTheLengthWord) {
    struct Case {
        uint32_t length_word;
        int bytes;
    };
    for (const Case row : {Case{0, 0}, Case{5, 20}}) {
        SCOPED_TRACE(row.length_word);
        wyrtest::Buffer b(32 + static_cast<size_t>(row.bytes));
        b.put8(0, 1).put32(4, row.length_word);
        const auto *R = b.as<wyr_record_enable_context_reply_t>();
        EXPECT_EQ(wyr_record_enable_context_data(R), b.data() + 32);
        EXPECT_EQ(wyr_record_enable_context_data_length(R), row.bytes);
        expect_at(wyr_record_enable_context_data_end(R), b.data(),
                  {32 + row.bytes, 0, 32 + row.bytes});
        EXPECT_EQ(wyr_record_enable_context_sizeof(R), 32 + row.bytes);
    }
}

// ---------------------------------------------------------------------------
// GetContext replies whose client count promises more than the reply holds.
// Each buffer is exactly 32 + 4 x the length word bytes, so a read past the
// reply is caught by the sanitizer build; the size stops at the reply's end.

struct ShortGetContext {
    const char *name;
    // Fixes where the reply ends, at 32 + 4 x length_word; the count below is free to disagree
    // with it.
    uint32_t length_word;
    uint32_t count;
    std::vector<std::pair<size_t, uint32_t>> infos; // offset, number of ranges
    int size;
};

// The sizing walk must check the room left before it reads an info and again before it steps over
// one. With length word 3 the reply ends at 44: the first info ends at 40, the 4 bytes left cannot
// hold another 8-byte fixed part, and the size is 44. With length word 4 one range would reach
// byte 64, past the end at 48. For 0xFFFFFFFF ranges, 8 + 24 x ranges taken in 32 bits is 16 below
// zero, so a wrapped size must not move the walk backwards.
TEST(RecordBoundedReads, GetContextSizeStopsAtTheReplysEnd) {
    const ShortGetContext rows[] = {
        {"no byte after the fixed part", 0, 5, {}, 32},
        {"the next fixed part would start at the end", 8, 3, {{32, 1}}, 64},
        {"the next fixed part is cut", 3, 2, {{32, 0}}, 44},
        {"the last element reaches past the end", 4, 1, {{32, 1}}, 48},
        {"a range count whose size wraps", 2, 2, {{32, 0xFFFFFFFFu}}, 40},
        {"well-formed, count as promised", 8, 1, {{32, 1}}, 64},
    };
    for (const ShortGetContext &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(32 + 4 * static_cast<size_t>(row.length_word));
        b.put8(0, 1).put32(4, row.length_word).put32(12, row.count);
        // Writes just the infos that fit; the count set above may promise more than these.
        for (const auto &[at, ranges] : row.infos)
            client_info(b, at, 0x00200000, ranges);
        const auto *R = b.as<wyr_record_get_context_reply_t>();
        EXPECT_EQ(wyr_record_get_context_sizeof(R), row.size);
        // Counts from the fixed part stay as the reply gives them.
        EXPECT_EQ(wyr_record_get_context_intercepted_clients_length(R), static_cast<int>(row.count));
        // The iterator is not bounded by the length word either. In the first row it has 5
        // remaining at byte 32, already the reply's end, so its remaining count says nothing about
        // how many infos are really there.
        expect_at(wyr_record_get_context_intercepted_clients_iterator(R), b.data(),
                  {32, static_cast<int32_t>(row.count), 32});
    }
}

} // namespace
