// SYNC wire types: the fixed-size iterator steps, the variable-size system
// counter and the list of them in the ListSystemCounters reply.  The layouts
// of the records are members_test.cpp's.
#include <wyr/sync.h>

#include "wyr_tables.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace wyrtest::names;

// ---------------------------------------------------------------------------
// Fixed-size iterators

struct FixedStep {
    const char *type;
    // From {p, 3, 40}: _next, then _end of a fresh copy.
    wyrtest::NextFn next;
    // Takes the iterator by value and returns a new one, whereas _next changes the caller's
    // through a pointer.
    wyrtest::EndFn end;
    // Bytes moved by one step, which is the element size: 28 for a wait condition, giving the
    // index 40 + 28 = 68.
    ptrdiff_t next_offset;
    int32_t next_index;
    // Bytes moved over all three elements: 3 * 28 = 84 for a wait condition, giving the index 40 +
    // 84 = 124.
    ptrdiff_t end_offset;
    int32_t end_index;
};

// In each row the index grows by as many bytes as the data pointer moves, so index minus 40 equals
// the offset. A new row must keep to this.
const FixedStep fixed_steps[] = {
    {"alarm", WYR_UNTYPED_STEPS(wyr_sync_alarm), 4, 44, 12, 52},
    {"counter", WYR_UNTYPED_STEPS(wyr_sync_counter), 4, 44, 12, 52},
    {"fence", WYR_UNTYPED_STEPS(wyr_sync_fence), 4, 44, 12, 52},
    {"int64", WYR_UNTYPED_STEPS(wyr_sync_int64), 8, 48, 24, 64},
    {"trigger", WYR_UNTYPED_STEPS(wyr_sync_trigger), 20, 60, 60, 100},
    {"waitcondition", WYR_UNTYPED_STEPS(wyr_sync_waitcondition), 28, 68, 84, 124},
};

TEST(SyncFixedIterators, NextAndEndStepByTheElementSize) {
    alignas(8) static uint8_t list[256];
    for (const auto &row : fixed_steps) {
        SCOPED_TRACE(row.type);
        wyr_untyped_iterator_t n{list, 3, 40};
        // One step also takes the remaining count from 3 to 2.
        row.next(&n);
        expect_at(n, list + row.next_offset, 2, row.next_index);

        wyr_untyped_iterator_t e = row.end({list, 3, 40});
        expect_at(e, list + row.end_offset, 0, row.end_index);

        // Nothing remaining: the end is the position itself.
        e = row.end({list, 0, 40});
        expect_at(e, list, 0, 40);
    }
}

// With -1 remaining, the end lies one 8-byte element before the position: 16 - 8 = 8, and the
// index is 40 - 8 = 32. A count widened as unsigned would send the pointer billions of bytes
// forward instead.
TEST(SyncFixedIterators, EndSignExtendsANegativeRemainingCount) {
    alignas(8) static uint8_t list[64];
    // Starts 16 bytes in, so that the step backwards still lands inside the array.
    wyr_sync_int64_iterator_t i{reinterpret_cast<wyr_sync_int64_t *>(list + 16), -1, 40};
    wyr_untyped_iterator_t e = wyr_sync_int64_end(i);
    expect_at(e, list + 8, 0, 32);
}

// Stepping one element at a time and jumping straight to the end must agree in position, remaining
// count and index.
TEST(SyncFixedIterators, ThreeStepsReachTheEnd) {
    alignas(8) static uint8_t list[3 * 28];
    wyr_sync_waitcondition_iterator_t i{reinterpret_cast<wyr_sync_waitcondition_t *>(list), 3, 4};
    // Computed before the loop below moves i.
    const wyr_untyped_iterator_t e = wyr_sync_waitcondition_end(i);
    for (int k = 0; k < 3; ++k)
        wyr_sync_waitcondition_next(&i);
    // The braces hold the offset from list, the remaining count and the index: 3 * 28 = 84, and 4
    // + 84 = 88.
    expect_at(i, list, {84, 0, 88});
    expect_at(e, list, {84, 0, 88});
}

// ---------------------------------------------------------------------------
// System counters

struct CounterSize {
    uint16_t name_len;
    // 14 bytes before the name plus the name, rounded up to a multiple of 4. A 2-byte name fills
    // 16 exactly, while a 3-byte name makes 17 and so takes 20.
    int size;
};

const CounterSize counter_sizes[] = {
    {0, 16}, {1, 16}, {2, 16}, {3, 20}, {4, 20}, {5, 20},
    {6, 20}, {7, 24}, {8, 24}, {9, 24}, {10, 24}, {11, 28},
};

TEST(SyncSystemCounter, SizeNameAndNameEndForNameLengthsZeroToEleven) {
    for (const auto &row : counter_sizes) {
        SCOPED_TRACE(testing::Message() << "name length " << row.name_len);
        Buffer record(static_cast<size_t>(row.size));
        // The 16-bit name length is at byte 12 and the name follows directly at byte 14, with no
        // terminator.
        record.put32(0, 0x01020304).put16(12, row.name_len).fill(14, row.name_len, 'x');
        const auto *r = record.as<wyr_sync_systemcounter_t>();

        EXPECT_EQ(wyr_sync_systemcounter_sizeof(r), row.size);
        EXPECT_EQ(static_cast<const void *>(wyr_sync_systemcounter_name(r)), record.data() + 14);
        EXPECT_EQ(wyr_sync_systemcounter_name_length(r), row.name_len);
        const wyr_untyped_iterator_t end = wyr_sync_systemcounter_name_end(r);
        // The end of the name excludes the padding: a 3-byte name ends at 17 although the record
        // takes 20 bytes.
        expect_at(end, record.data(), {14 + row.name_len, 0, 14 + row.name_len});
    }
}

// Read as signed, 0xFFFF would be -1. The record has only 16 bytes behind it, as the checks use
// the length field and not the name's contents.
TEST(SyncSystemCounter, NameLengthIsReadUnsigned) {
    Buffer record(16);
    record.put16(12, 0xFFFF);
    const auto *r = record.as<wyr_sync_systemcounter_t>();
    EXPECT_EQ(wyr_sync_systemcounter_name_length(r), 65535);
    EXPECT_EQ(wyr_sync_systemcounter_sizeof(r), 65552); // 14 + 65535 + 3 pad bytes
    expect_at(wyr_sync_systemcounter_name_end(r), record.data(), {14 + 65535, 0, 14 + 65535});
}

// ---------------------------------------------------------------------------
// The ListSystemCounters reply

TEST(SyncListSystemCounters, EmptyReply) {
    Buffer reply(32);
    reply.put8(0, 1).put32(4, 0).put32(8, 0);
    const auto *r = reply.as<wyr_sync_list_system_counters_reply_t>();

    // With no counters the size is that of the 32-byte fixed part alone.
    EXPECT_EQ(wyr_sync_list_system_counters_sizeof(r), 32);
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), 0);
    const wyr_sync_systemcounter_iterator_t i = wyr_sync_list_system_counters_counters_iterator(r);
    expect_at(i, reply.data(), {32, 0, 32});
    expect_at(wyr_sync_systemcounter_end(i), reply.data(), {32, 0, 32});
}

TEST(SyncListSystemCounters, TwoCountersWalkedAndMeasured) {
    // Counters with 10- and 4-byte names: 24 bytes at 32, 20 bytes at 56.
    Buffer reply(76);
    // The length at byte 4 counts the 4-byte units beyond the first 32 bytes: (76 - 32) / 4 = 11.
    // The counter count is at byte 8.
    reply.put8(0, 1).put32(4, 11).put32(8, 2);
    reply.put32(32, 0x100).put32(36, 0).put32(40, 1000).put16(44, 10);
    std::memcpy(reply.data() + 46, "SERVERTIME", 10);
    reply.put32(56, 0x200).put32(60, 0).put32(64, 1).put16(68, 4);
    std::memcpy(reply.data() + 70, "IDLE", 4);
    const auto *r = reply.as<wyr_sync_list_system_counters_reply_t>();

    EXPECT_EQ(wyr_sync_list_system_counters_sizeof(r), 76);
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), 2);

    wyr_sync_systemcounter_iterator_t i = wyr_sync_list_system_counters_counters_iterator(r);
    // Kept before i moves, so that _end can be tried later from the start of the list.
    const wyr_sync_systemcounter_iterator_t fresh = i;
    expect_at(i, reply.data(), {32, 2, 32});
    // The string needs the explicit length, because the next record starts right where this name
    // ends, at byte 56.
    EXPECT_EQ(std::string(wyr_sync_systemcounter_name(i.data),
                          static_cast<size_t>(wyr_sync_systemcounter_name_length(i.data))),
              "SERVERTIME");
    EXPECT_EQ(i.data->counter, 0x100u);

    wyr_sync_systemcounter_next(&i);
    // Unlike the fixed-size iterators, the index does not accumulate here: after a step it is the
    // size of the record just passed, 56 - 32 = 24, and after the next one 76 - 56 = 20.
    expect_at(i, reply.data(), {56, 1, 24});
    EXPECT_EQ(std::string(wyr_sync_systemcounter_name(i.data),
                          static_cast<size_t>(wyr_sync_systemcounter_name_length(i.data))),
              "IDLE");
    EXPECT_EQ(i.data->counter, 0x200u);

    wyr_sync_systemcounter_next(&i);
    expect_at(i, reply.data(), {76, 0, 20});

    // _end must match the result of stepping by hand, including an index of 20, the size of the
    // last record.
    expect_at(wyr_sync_systemcounter_end(fresh), reply.data(), {76, 0, 20});
    expect_at(fresh, reply.data(), {32, 2, 32}); // _end works on its own copy
}

// A fixed-size iterator moves backwards on a count of -1, but this one must come back unchanged,
// with position, count and index as given.
TEST(SyncListSystemCounters, EndLeavesANonPositiveCountAlone) {
    Buffer reply(32);
    wyr_sync_systemcounter_iterator_t i{reinterpret_cast<wyr_sync_systemcounter_t *>(reply.data()), -1, 32};
    expect_at(wyr_sync_systemcounter_end(i), reply.data(), {0, -1, 32});
}

// All bits set reads as -1, since the count is signed, and the iterator receives it without
// clamping while still starting at byte 32.
TEST(SyncListSystemCounters, CountIsTheThirtyTwoBitsAtByteEight) {
    Buffer reply(32);
    reply.put32(8, 0xFFFFFFFF);
    const auto *r = reply.as<wyr_sync_list_system_counters_reply_t>();
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), -1);
    expect_at(wyr_sync_list_system_counters_counters_iterator(r), reply.data(), {32, -1, 32});
}

} // namespace
