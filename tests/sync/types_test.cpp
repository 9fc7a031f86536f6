// SYNC wire types: the fixed-size iterator steps, the layouts of the records
// as the SYNC protocol encodes them, the variable-size system counter and
// the list of them in the ListSystemCounters reply.
#include <wyr/sync.h>

#include "wyr_tables.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace wyrtest::names;

// ---------------------------------------------------------------------------
// Record layouts

struct Offset {
    const char *member;
    size_t actual;
    size_t expected;
};

TEST(SyncLayout, RecordsAreLaidOutAsTheProtocolEncodesThem) {
    EXPECT_EQ(sizeof(wyr_sync_alarm_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_counter_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_int64_t), 8u);
    EXPECT_EQ(alignof(wyr_sync_int64_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_trigger_t), 20u);
    EXPECT_EQ(alignof(wyr_sync_trigger_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_waitcondition_t), 28u);
    EXPECT_EQ(alignof(wyr_sync_waitcondition_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_create_alarm_value_list_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_change_alarm_value_list_t), 32u);

    const Offset offsets[] = {
        {"int64.hi", offsetof(wyr_sync_int64_t, hi), 0},
        {"int64.lo", offsetof(wyr_sync_int64_t, lo), 4},
        {"trigger.counter", offsetof(wyr_sync_trigger_t, counter), 0},
        {"trigger.wait_type", offsetof(wyr_sync_trigger_t, wait_type), 4},
        {"trigger.wait_value", offsetof(wyr_sync_trigger_t, wait_value), 8},
        {"trigger.test_type", offsetof(wyr_sync_trigger_t, test_type), 16},
        {"waitcondition.trigger", offsetof(wyr_sync_waitcondition_t, trigger), 0},
        {"waitcondition.event_threshold", offsetof(wyr_sync_waitcondition_t, event_threshold), 20},
        {"systemcounter.counter", offsetof(wyr_sync_systemcounter_t, counter), 0},
        {"systemcounter.resolution", offsetof(wyr_sync_systemcounter_t, resolution), 4},
        {"systemcounter.name_len", offsetof(wyr_sync_systemcounter_t, name_len), 12},
        {"create_alarm value list.counter", offsetof(wyr_sync_create_alarm_value_list_t, counter), 0},
        {"create_alarm value list.value_type", offsetof(wyr_sync_create_alarm_value_list_t, value_type), 4},
        {"create_alarm value list.value", offsetof(wyr_sync_create_alarm_value_list_t, value), 8},
        {"create_alarm value list.test_type", offsetof(wyr_sync_create_alarm_value_list_t, test_type), 16},
        {"create_alarm value list.delta", offsetof(wyr_sync_create_alarm_value_list_t, delta), 20},
        {"create_alarm value list.events", offsetof(wyr_sync_create_alarm_value_list_t, events), 28},
        {"change_alarm value list.value", offsetof(wyr_sync_change_alarm_value_list_t, value), 8},
        {"change_alarm value list.delta", offsetof(wyr_sync_change_alarm_value_list_t, delta), 20},
        {"change_alarm value list.events", offsetof(wyr_sync_change_alarm_value_list_t, events), 28},
    };
    for (const auto &o : offsets)
        EXPECT_EQ(o.actual, o.expected) << o.member;
}

TEST(SyncLayout, RequestAndReplyRecords) {
    const Offset offsets[] = {
        {"initialize.desired_major_version", offsetof(wyr_sync_initialize_request_t, desired_major_version), 4},
        {"initialize.desired_minor_version", offsetof(wyr_sync_initialize_request_t, desired_minor_version), 5},
        {"create_counter.initial_value", offsetof(wyr_sync_create_counter_request_t, initial_value), 8},
        {"set_priority.priority", offsetof(wyr_sync_set_priority_request_t, priority), 8},
        {"create_fence.initially_triggered", offsetof(wyr_sync_create_fence_request_t, initially_triggered), 12},
        {"create_alarm.value_mask", offsetof(wyr_sync_create_alarm_request_t, value_mask), 8},
        {"change_alarm.value_mask", offsetof(wyr_sync_change_alarm_request_t, value_mask), 8},
        {"initialize reply.major_version", offsetof(wyr_sync_initialize_reply_t, major_version), 8},
        {"initialize reply.minor_version", offsetof(wyr_sync_initialize_reply_t, minor_version), 9},
        {"list_system_counters reply.length", offsetof(wyr_sync_list_system_counters_reply_t, length), 4},
        {"list_system_counters reply.counters_len", offsetof(wyr_sync_list_system_counters_reply_t, counters_len), 8},
        {"query_counter reply.counter_value", offsetof(wyr_sync_query_counter_reply_t, counter_value), 8},
        {"query_alarm reply.trigger", offsetof(wyr_sync_query_alarm_reply_t, trigger), 8},
        {"query_alarm reply.delta", offsetof(wyr_sync_query_alarm_reply_t, delta), 28},
        {"query_alarm reply.events", offsetof(wyr_sync_query_alarm_reply_t, events), 36},
        {"query_alarm reply.state", offsetof(wyr_sync_query_alarm_reply_t, state), 37},
        {"get_priority reply.priority", offsetof(wyr_sync_get_priority_reply_t, priority), 8},
        {"query_fence reply.triggered", offsetof(wyr_sync_query_fence_reply_t, triggered), 8},
    };
    for (const auto &o : offsets)
        EXPECT_EQ(o.actual, o.expected) << o.member;

    EXPECT_EQ(sizeof(wyr_sync_initialize_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_sync_create_counter_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_sync_create_fence_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_sync_await_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_await_fence_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_initialize_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_list_system_counters_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_query_counter_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_query_alarm_reply_t), 40u); // length word 2
    EXPECT_EQ(sizeof(wyr_sync_get_priority_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_query_fence_reply_t), 32u);
}

// ---------------------------------------------------------------------------
// Fixed-size iterators

struct FixedStep {
    const char *type;
    // From {p, 3, 40}: _next, then _end of a fresh copy.
    wyrtest::NextFn next;
    wyrtest::EndFn end;
    ptrdiff_t next_offset;
    int32_t next_index;
    ptrdiff_t end_offset;
    int32_t end_index;
};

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
        row.next(&n);
        expect_at(n, list + row.next_offset, 2, row.next_index);

        wyr_untyped_iterator_t e = row.end({list, 3, 40});
        expect_at(e, list + row.end_offset, 0, row.end_index);

        // Nothing remaining: the end is the position itself.
        e = row.end({list, 0, 40});
        expect_at(e, list, 0, 40);
    }
}

TEST(SyncFixedIterators, EndSignExtendsANegativeRemainingCount) {
    alignas(8) static uint8_t list[64];
    wyr_sync_int64_iterator_t i{reinterpret_cast<wyr_sync_int64_t *>(list + 16), -1, 40};
    wyr_untyped_iterator_t e = wyr_sync_int64_end(i);
    expect_at(e, list + 8, 0, 32);
}

TEST(SyncFixedIterators, ThreeStepsReachTheEnd) {
    alignas(8) static uint8_t list[3 * 28];
    wyr_sync_waitcondition_iterator_t i{reinterpret_cast<wyr_sync_waitcondition_t *>(list), 3, 4};
    const wyr_untyped_iterator_t e = wyr_sync_waitcondition_end(i);
    for (int k = 0; k < 3; ++k)
        wyr_sync_waitcondition_next(&i);
    expect_at(i, list, {84, 0, 88});
    expect_at(e, list, {84, 0, 88});
}

// ---------------------------------------------------------------------------
// System counters

struct CounterSize {
    uint16_t name_len;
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
        record.put32(0, 0x01020304).put16(12, row.name_len).fill(14, row.name_len, 'x');
        const auto *r = record.as<wyr_sync_systemcounter_t>();

        EXPECT_EQ(wyr_sync_systemcounter_sizeof(r), row.size);
        EXPECT_EQ(static_cast<const void *>(wyr_sync_systemcounter_name(r)), record.data() + 14);
        EXPECT_EQ(wyr_sync_systemcounter_name_length(r), row.name_len);
        const wyr_untyped_iterator_t end = wyr_sync_systemcounter_name_end(r);
        expect_at(end, record.data(), {14 + row.name_len, 0, 14 + row.name_len});
    }
}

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

    EXPECT_EQ(wyr_sync_list_system_counters_sizeof(r), 32);
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), 0);
    const wyr_sync_systemcounter_iterator_t i = wyr_sync_list_system_counters_counters_iterator(r);
    expect_at(i, reply.data(), {32, 0, 32});
    expect_at(wyr_sync_systemcounter_end(i), reply.data(), {32, 0, 32});
}

TEST(SyncListSystemCounters, TwoCountersWalkedAndMeasured) {
    // Counters with 10- and 4-byte names: 24 bytes at 32, 20 bytes at 56.
    Buffer reply(76);
    reply.put8(0, 1).put32(4, 11).put32(8, 2);
    reply.put32(32, 0x100).put32(36, 0).put32(40, 1000).put16(44, 10);
    std::memcpy(reply.data() + 46, "SERVERTIME", 10);
    reply.put32(56, 0x200).put32(60, 0).put32(64, 1).put16(68, 4);
    std::memcpy(reply.data() + 70, "IDLE", 4);
    const auto *r = reply.as<wyr_sync_list_system_counters_reply_t>();

    EXPECT_EQ(wyr_sync_list_system_counters_sizeof(r), 76);
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), 2);

    wyr_sync_systemcounter_iterator_t i = wyr_sync_list_system_counters_counters_iterator(r);
    const wyr_sync_systemcounter_iterator_t fresh = i;
    expect_at(i, reply.data(), {32, 2, 32});
    EXPECT_EQ(std::string(wyr_sync_systemcounter_name(i.data),
                          static_cast<size_t>(wyr_sync_systemcounter_name_length(i.data))),
              "SERVERTIME");
    EXPECT_EQ(i.data->counter, 0x100u);

    wyr_sync_systemcounter_next(&i);
    expect_at(i, reply.data(), {56, 1, 24});
    EXPECT_EQ(std::string(wyr_sync_systemcounter_name(i.data),
                          static_cast<size_t>(wyr_sync_systemcounter_name_length(i.data))),
              "IDLE");
    EXPECT_EQ(i.data->counter, 0x200u);

    wyr_sync_systemcounter_next(&i);
    expect_at(i, reply.data(), {76, 0, 20});

    expect_at(wyr_sync_systemcounter_end(fresh), reply.data(), {76, 0, 20});
    expect_at(fresh, reply.data(), {32, 2, 32}); // _end works on its own copy
}

TEST(SyncListSystemCounters, EndLeavesANonPositiveCountAlone) {
    Buffer reply(32);
    wyr_sync_systemcounter_iterator_t i{reinterpret_cast<wyr_sync_systemcounter_t *>(reply.data()), -1, 32};
    expect_at(wyr_sync_systemcounter_end(i), reply.data(), {0, -1, 32});
}

TEST(SyncListSystemCounters, CountIsTheThirtyTwoBitsAtByteEight) {
    Buffer reply(32);
    reply.put32(8, 0xFFFFFFFF);
    const auto *r = reply.as<wyr_sync_list_system_counters_reply_t>();
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), -1);
    expect_at(wyr_sync_list_system_counters_counters_iterator(r), reply.data(), {32, -1, 32});
}

} // namespace
