// SYNC records member by member: every wire, request, reply and value-list
// record's members found by name at the offset, width and signedness of the
// SYNC protocol's encoding, and every reply read back through its members
// from a reply whose every field holds a value of its own.
#include <wyr/sync.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace wyrtest::names;

// A request whose one field is a 32-bit identifier at byte 4.
#define ONE_ID(record, member)                                                                     \
    WYR_REQUEST_HEADER(record), WYR_MEMBER(record, member, 4, 4, Unsigned)
// The alarm attributes in value-list order, each a 4-byte unit or two.
#define ALARM_VALUE_LIST(record)                                                                   \
    WYR_MEMBER(record, counter, 0, 4, Unsigned), WYR_MEMBER(record, value_type, 4, 4, Unsigned),   \
        WYR_MEMBER(record, value, 8, 8, Record), WYR_MEMBER(record, test_type, 16, 4, Unsigned),   \
        WYR_MEMBER(record, delta, 20, 8, Record), WYR_MEMBER(record, events, 28, 4, Unsigned)

// Checks sizes apart from the member tables, because padding that the compiler adds at a record's
// end changes sizeof but moves no member. Where a record is all fixed fields, its size must equal
// the bytes on the wire, or records laid over a message would read the wrong place.
TEST(SyncMembers, RecordSizes) {
    EXPECT_EQ(sizeof(wyr_sync_alarm_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_counter_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_int64_t), 8u);
    // The value is two 32-bit halves, so it needs only 4-byte alignment. With an alignment of 8,
    // the trigger would grow from 20 to 24 bytes and the resolution of a system counter would move
    // from byte 4 to byte 8.
    EXPECT_EQ(alignof(wyr_sync_int64_t), 4u);
    // Counter 4, wait type 4, wait value 8 and test type 4 make 20 with no padding.
    EXPECT_EQ(sizeof(wyr_sync_trigger_t), 20u);
    EXPECT_EQ(alignof(wyr_sync_trigger_t), 4u);
    // A 20-byte trigger and an 8-byte threshold. The threshold starts at byte 20, which is no
    // multiple of 8, so this too depends on the 4-byte alignment.
    EXPECT_EQ(sizeof(wyr_sync_waitcondition_t), 28u);
    EXPECT_EQ(alignof(wyr_sync_waitcondition_t), 4u);
    // 14 bytes of fields, rounded by C to the 4-byte alignment; the name
    // starts at 14 all the same (the accessors' business).
    EXPECT_EQ(sizeof(wyr_sync_systemcounter_t), 16u);
    // The six attributes add up to 4 + 4 + 8 + 4 + 8 + 4 = 32, so the record has no gaps and
    // equals the packed list when every attribute is selected.
    EXPECT_EQ(sizeof(wyr_sync_create_alarm_value_list_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_change_alarm_value_list_t), 32u);

    // The 4-byte header and two 1-byte versions. This is no whole number of 4-byte units, so the
    // record's size alone is not a valid request length.
    EXPECT_EQ(sizeof(wyr_sync_initialize_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_sync_list_system_counters_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_sync_create_counter_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_sync_set_counter_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_sync_change_counter_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_sync_query_counter_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_destroy_counter_request_t), 8u);
    // Only the header: the wait conditions that follow it in a request are not part of the record.
    EXPECT_EQ(sizeof(wyr_sync_await_request_t), 4u);
    // Header, identifier and mask. The value list starts right behind them at byte 12, so padding
    // here would displace it.
    EXPECT_EQ(sizeof(wyr_sync_create_alarm_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_sync_change_alarm_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_sync_query_alarm_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_destroy_alarm_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_set_priority_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_sync_get_priority_request_t), 8u);
    // Header, drawable and fence take 12 bytes; the 1-byte flag and three named pad bytes fill the
    // last unit.
    EXPECT_EQ(sizeof(wyr_sync_create_fence_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_sync_trigger_fence_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_reset_fence_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_destroy_fence_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_query_fence_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_sync_await_fence_request_t), 4u);

    // A reply has at least 32 bytes, however few fields it uses, so the records carry named
    // padding up to there. Here the two versions end at byte 10 and 22 pad bytes follow.
    EXPECT_EQ(sizeof(wyr_sync_initialize_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_list_system_counters_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_query_counter_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_query_alarm_reply_t), 40u); // length word 2
    EXPECT_EQ(sizeof(wyr_sync_get_priority_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_sync_query_fence_reply_t), 32u);
}

TEST(SyncMembers, WireRecordsAndValueLists) {
    // Each row names a record and a member with its offset, width and kind. In a 64-bit value only
    // the high half is signed: it carries the sign for both, so -1 is hi = -1 with lo =
    // 0xFFFFFFFF.
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_sync_int64_t, hi, 0, 4, Signed),
        WYR_MEMBER(wyr_sync_int64_t, lo, 4, 4, Unsigned),

        WYR_MEMBER(wyr_sync_trigger_t, counter, 0, 4, Unsigned),
        WYR_MEMBER(wyr_sync_trigger_t, wait_type, 4, 4, Unsigned),
        WYR_MEMBER(wyr_sync_trigger_t, wait_value, 8, 8, Record),
        WYR_MEMBER(wyr_sync_trigger_t, test_type, 16, 4, Unsigned),

        WYR_MEMBER(wyr_sync_waitcondition_t, trigger, 0, 20, Record),
        WYR_MEMBER(wyr_sync_waitcondition_t, event_threshold, 20, 8, Record),

        WYR_MEMBER(wyr_sync_systemcounter_t, counter, 0, 4, Unsigned),
        WYR_MEMBER(wyr_sync_systemcounter_t, resolution, 4, 8, Record),
        WYR_MEMBER(wyr_sync_systemcounter_t, name_len, 12, 2, Unsigned),

        ALARM_VALUE_LIST(wyr_sync_create_alarm_value_list_t),
        ALARM_VALUE_LIST(wyr_sync_change_alarm_value_list_t),
    };
    wyrtest::expect_members(rows);
}

TEST(SyncMembers, Requests) {
    // ONE_ID adds the header rows as well as the identifier's, so a record listed through it needs
    // no header row of its own. The identifier's member name differs between requests (id,
    // counter, alarm, drawable, fence) while its place at byte 4 does not. The priority is signed,
    // unlike the identifiers around it.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_sync_initialize_request_t),
        WYR_MEMBER(wyr_sync_initialize_request_t, desired_major_version, 4, 1, Unsigned),
        WYR_MEMBER(wyr_sync_initialize_request_t, desired_minor_version, 5, 1, Unsigned),

        WYR_REQUEST_HEADER(wyr_sync_list_system_counters_request_t),

        ONE_ID(wyr_sync_create_counter_request_t, id),
        WYR_MEMBER(wyr_sync_create_counter_request_t, initial_value, 8, 8, Record),
        ONE_ID(wyr_sync_set_counter_request_t, counter),
        WYR_MEMBER(wyr_sync_set_counter_request_t, value, 8, 8, Record),
        ONE_ID(wyr_sync_change_counter_request_t, counter),
        WYR_MEMBER(wyr_sync_change_counter_request_t, amount, 8, 8, Record),
        ONE_ID(wyr_sync_query_counter_request_t, counter),
        ONE_ID(wyr_sync_destroy_counter_request_t, counter),

        // Await's and AwaitFence's list counts are no fields: the request
        // tables check them by the bytes.
        WYR_REQUEST_HEADER(wyr_sync_await_request_t),

        ONE_ID(wyr_sync_create_alarm_request_t, id),
        WYR_MEMBER(wyr_sync_create_alarm_request_t, value_mask, 8, 4, Unsigned),
        ONE_ID(wyr_sync_change_alarm_request_t, id),
        WYR_MEMBER(wyr_sync_change_alarm_request_t, value_mask, 8, 4, Unsigned),
        ONE_ID(wyr_sync_query_alarm_request_t, alarm),
        ONE_ID(wyr_sync_destroy_alarm_request_t, alarm),

        ONE_ID(wyr_sync_set_priority_request_t, id),
        WYR_MEMBER(wyr_sync_set_priority_request_t, priority, 8, 4, Signed),
        ONE_ID(wyr_sync_get_priority_request_t, id),

        ONE_ID(wyr_sync_create_fence_request_t, drawable),
        WYR_MEMBER(wyr_sync_create_fence_request_t, fence, 8, 4, Unsigned),
        WYR_MEMBER(wyr_sync_create_fence_request_t, initially_triggered, 12, 1, Unsigned),
        WYR_MEMBER(wyr_sync_create_fence_request_t, pad0, 13, 3, Unsigned),
        ONE_ID(wyr_sync_trigger_fence_request_t, fence),
        ONE_ID(wyr_sync_reset_fence_request_t, fence),
        ONE_ID(wyr_sync_destroy_fence_request_t, fence),
        ONE_ID(wyr_sync_query_fence_request_t, fence),
        WYR_REQUEST_HEADER(wyr_sync_await_fence_request_t),
    };
    wyrtest::expect_members(rows);
}

TEST(SyncMembers, Replies) {
    // The pad rows close each record: in QueryCounter's reply the value ends at byte 16 and 16 pad
    // bytes reach 32. QueryAlarm's goes on to 40. Its events member is a single byte at 36,
    // whereas the events attribute in the alarm value lists is a 4-byte unit.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(wyr_sync_initialize_reply_t),
        WYR_MEMBER(wyr_sync_initialize_reply_t, major_version, 8, 1, Unsigned),
        WYR_MEMBER(wyr_sync_initialize_reply_t, minor_version, 9, 1, Unsigned),
        WYR_MEMBER(wyr_sync_initialize_reply_t, pad1, 10, 22, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_sync_list_system_counters_reply_t),
        WYR_MEMBER(wyr_sync_list_system_counters_reply_t, counters_len, 8, 4, Unsigned),
        WYR_MEMBER(wyr_sync_list_system_counters_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_sync_query_counter_reply_t),
        WYR_MEMBER(wyr_sync_query_counter_reply_t, counter_value, 8, 8, Record),
        WYR_MEMBER(wyr_sync_query_counter_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_sync_query_alarm_reply_t),
        WYR_MEMBER(wyr_sync_query_alarm_reply_t, trigger, 8, 20, Record),
        WYR_MEMBER(wyr_sync_query_alarm_reply_t, delta, 28, 8, Record),
        WYR_MEMBER(wyr_sync_query_alarm_reply_t, events, 36, 1, Unsigned),
        WYR_MEMBER(wyr_sync_query_alarm_reply_t, state, 37, 1, Unsigned),
        WYR_MEMBER(wyr_sync_query_alarm_reply_t, pad1, 38, 2, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_sync_get_priority_reply_t),
        WYR_MEMBER(wyr_sync_get_priority_reply_t, priority, 8, 4, Signed),
        WYR_MEMBER(wyr_sync_get_priority_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_sync_query_fence_reply_t),
        WYR_MEMBER(wyr_sync_query_fence_reply_t, triggered, 8, 1, Unsigned),
        WYR_MEMBER(wyr_sync_query_fence_reply_t, pad1, 9, 23, Unsigned),
    };
    wyrtest::expect_members(rows);
}

TEST(SyncReplyFields, InitializeGetPriorityAndQueryFence) {
    // The fields are written from byte 8 on, so the eight header bytes stay as patterned_reply
    // made them and can be checked by expect_reply_header.
    Buffer initialize = wyrtest::patterned_reply(32);
    // Both values have the top bit set, so reading them as signed bytes would give negative
    // numbers, and they differ, so exchanged members would show.
    initialize.put8(8, 0x88).put8(9, 0x89);
    const auto *i = initialize.as<wyr_sync_initialize_reply_t>();
    wyrtest::expect_reply_header(i);
    WYR_EXPECT_FIELD(i->major_version, 0x88);
    WYR_EXPECT_FIELD(i->minor_version, 0x89);

    Buffer priority = wyrtest::patterned_reply(32);
    priority.put32(8, 0x88898A8B);
    const auto *p = priority.as<wyr_sync_get_priority_reply_t>();
    wyrtest::expect_reply_header(p);
    WYR_EXPECT_FIELD(p->priority, -0x77767575); // 0x88898A8B as signed 32 bits

    Buffer fence = wyrtest::patterned_reply(32);
    fence.put8(8, 0x88);
    const auto *f = fence.as<wyr_sync_query_fence_reply_t>();
    wyrtest::expect_reply_header(f);
    // The flag is expected as the byte in the reply, not reduced to 1. Code that uses it should
    // test for nonzero rather than compare with 1.
    WYR_EXPECT_FIELD(f->triggered, 0x88);
}

TEST(SyncReplyFields, QueryCounterValueHighHalfSigned) {
    Buffer reply = wyrtest::patterned_reply(32);
    // Both words have the top bit set, which makes the halves differ in sign: hi comes out
    // negative, while lo must stay positive.
    reply.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    const auto *r = reply.as<wyr_sync_query_counter_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->counter_value.hi, -0x77767575); // 0x88898A8B as signed 32 bits
    // Read as signed, this word would be -0x73727171, so the check fails if lo loses its unsigned
    // type.
    WYR_EXPECT_FIELD(r->counter_value.lo, 0x8C8D8E8Fu);
}

TEST(SyncReplyFields, QueryAlarmTriggerDeltaEventsAndState) {
    // Eight bytes beyond the 32-byte minimum, since the trigger, the delta and the two byte fields
    // end at 38 and two pad bytes complete the unit.
    Buffer reply = wyrtest::patterned_reply(40);
    reply.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F); // trigger counter, wait type
    reply.put32(16, 0x90919293)
        .put32(20, 0x94959697)
        .put32(24, 0x98999A9B);                        // wait value, test type
    // The delta lies across the 32-byte mark: its high half is the last word of the minimum reply,
    // its low half the first word beyond it.
    reply.put32(28, 0x9C9D9E9F).put32(32, 0xA0A1A2A3); // delta
    // Neighbouring single bytes get different values, so that events read at state's offset, or
    // the reverse, is noticed.
    reply.put8(36, 0xA4).put8(37, 0xA6);
    const auto *r = reply.as<wyr_sync_query_alarm_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->trigger.counter, 0x88898A8Bu);
    WYR_EXPECT_FIELD(r->trigger.wait_type, 0x8C8D8E8Fu);
    // The wait value sits at byte 8 of the trigger, which itself starts at byte 8 of the reply, so
    // this reads the word written at 16.
    WYR_EXPECT_FIELD(r->trigger.wait_value.hi, -0x6F6E6D6D); // 0x90919293 as signed 32 bits
    WYR_EXPECT_FIELD(r->trigger.wait_value.lo, 0x94959697u);
    WYR_EXPECT_FIELD(r->trigger.test_type, 0x98999A9Bu);
    WYR_EXPECT_FIELD(r->delta.hi, -0x63626161); // 0x9C9D9E9F
    WYR_EXPECT_FIELD(r->delta.lo, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(r->events, 0xA4);
    WYR_EXPECT_FIELD(r->state, 0xA6);
}

TEST(SyncReplyFields, ListSystemCountersCountAndCounterFields) {
    // One counter of a 2-byte name at 32: 16 bytes.
    Buffer reply = wyrtest::patterned_reply(48);
    reply.put32(8, 1);
    reply.put32(32, 0xA0A1A2A3).put32(36, 0xA4A6A7A8).put32(40, 0xA8A9AAAB).put16(44, 2);
    // The name starts at 32 + 14 = 46, inside the 16 bytes that sizeof gives for the counter
    // record. It has no terminating zero, so its end is known only from name_len.
    std::memcpy(reply.data() + 46, "ms", 2);
    const auto *r = reply.as<wyr_sync_list_system_counters_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->counters_len, 1u);
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(r), 1);
    EXPECT_EQ(wyr_sync_list_system_counters_sizeof(r), 48);
    const wyr_sync_systemcounter_iterator_t i = wyr_sync_list_system_counters_counters_iterator(r);
    // The iterator must stand on the counter directly behind the fixed part before the fields
    // below are read through it.
    expect_at(i, reply.data(), {32, 1, 32});
    WYR_EXPECT_FIELD(i.data->counter, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(i.data->resolution.hi, -0x5B595858); // 0xA4A6A7A8 as signed 32 bits
    WYR_EXPECT_FIELD(i.data->resolution.lo, 0xA8A9AAABu);
    WYR_EXPECT_FIELD(i.data->name_len, 2);
    // The accessor has to count 14 bytes from the counter, not sizeof: stepping over the whole
    // 16-byte record would give byte 48, the end of this reply.
    EXPECT_EQ(static_cast<const void *>(wyr_sync_systemcounter_name(i.data)), reply.data() + 46);
}

} // namespace
