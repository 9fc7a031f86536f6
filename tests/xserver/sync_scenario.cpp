// SYNC against Xvfb, through the library's exported functions.
#include "xserver_fixture.h"

#include <wyr/sync.h>

// Found by argument lookup, so in the type's (global) namespace.
inline bool operator==(const wyr_sync_int64_t &a, const wyr_sync_int64_t &b) {
    // The value is hi * 2^32 + lo with a signed hi and an unsigned lo, so a number has just one
    // pair of halves and comparing the halves compares the numbers.
    return a.hi == b.hi && a.lo == b.lo;
}
// Lets a failed comparison print the two halves; -1 comes out as {-1, 4294967295}.
inline std::ostream &operator<<(std::ostream &out, const wyr_sync_int64_t &v) {
    return out << "{" << v.hi << ", " << v.lo << "}";
}

namespace {

using wyrxs::at;
using wyrxs::Owned;

constexpr uint32_t absolute = 0;             // value type
constexpr uint32_t positive_comparison = 2;  // test type
// Bits 0 to 5, in the order listed. The single-bit masks below use the same numbering: 1u << 2 is
// the value, 1u << 4 the delta.
constexpr uint32_t all_alarm_values = 0x3f;  // counter, value type, value, test type, delta, events

class SyncScenario : public wyrxs::ServerTest {
protected:
    // Initialize has to come before a client's other SYNC requests, so it is sent here ahead of
    // the test body. A fatal failure in SetUp keeps the body from running.
    void SetUp() override {
        if (!UseExtension(&wyr_sync_id))
            return;
        Owned<wyr_sync_initialize_reply_t> reply =
            expect_reply(wyr_sync_initialize_reply, wyr_sync_initialize(c, 3, 1));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->major_version, 3);
    }

    // Reads a counter through a full round trip. The server handles a connection's requests in
    // order, so the result also shows the effect of unchecked requests sent before it. Without a
    // reply it gives {-1, 0}, a value that no equality check here expects.
    wyr_sync_int64_t query(wyr_sync_counter_t counter) {
        Owned<wyr_sync_query_counter_reply_t> reply =
            expect_reply(wyr_sync_query_counter_reply, wyr_sync_query_counter(c, counter));
        return reply ? reply->counter_value : wyr_sync_int64_t{-1, 0};
    }

    // Creates a counter and confirms it with the server before returning. The id comes back even
    // if creation failed, and the fixture keeps no record of it, so destroying it is up to the
    // test.
    wyr_sync_counter_t counter_at(wyr_sync_int64_t value) {
        wyr_sync_counter_t counter = new_id();
        expect_no_error(wyr_sync_create_counter_checked(c, counter, value).sequence);
        return counter;
    }

    // Gives 0 or 1 from the server, or 0xff without a reply, so a missing reply matches neither
    // expected state.
    uint8_t query_fence(wyr_sync_fence_t fence) {
        Owned<wyr_sync_query_fence_reply_t> reply =
            expect_reply(wyr_sync_query_fence_reply, wyr_sync_query_fence(c, fence));
        return reply ? reply->triggered : 0xff;
    }

    // The server assigns the extension's error base at run time, so the codes are offsets from it:
    // a base of 134 would give 134 for a counter, 135 for an alarm and 136 for a fence.
    uint8_t bad_counter() const { return info.first_error + 0; }
    uint8_t bad_alarm() const { return info.first_error + 1; }
    uint8_t bad_fence() const { return info.first_error + 2; }
};

TEST_F(SyncScenario, InitializeAndTheSystemCounters) {
    Owned<wyr_sync_initialize_reply_t> reply(
        wyr_sync_initialize_reply(c, wyr_sync_initialize_unchecked(c, 3, 1), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 3);

    Owned<wyr_sync_list_system_counters_reply_t> list(
        wyr_sync_list_system_counters_reply(c, wyr_sync_list_system_counters(c), nullptr));
    ASSERT_TRUE(list);
    int count = wyr_sync_list_system_counters_counters_length(list.get());
    ASSERT_GE(count, 1);
    // A reply's length field counts 4-byte units beyond the first 32 bytes: a length of 10 means
    // 32 + 40 = 72 bytes.
    EXPECT_EQ(wyr_sync_list_system_counters_sizeof(list.get()), 32 + 4 * int(list->length));
    // Walk the records: each name, and SERVERTIME among them, which counts
    // milliseconds and queries back as a counter.
    wyr_sync_systemcounter_iterator_t i = wyr_sync_list_system_counters_counters_iterator(list.get());
    // Adding 1 to the typed pointer steps over the whole fixed struct, which is where the
    // variable-length records begin.
    EXPECT_EQ(static_cast<void *>(i.data), list.get() + 1);
    EXPECT_EQ(i.remaining, count);
    wyr_sync_counter_t servertime = 0;
    int walked = 0;
    // Records differ in size because their names do, so the iterator has to be advanced with the
    // library's next function. The name is copied by its stated length and needs no terminator.
    for (; i.remaining > 0; wyr_sync_systemcounter_next(&i), ++walked) {
        std::string name(wyr_sync_systemcounter_name(i.data),
                         size_t(wyr_sync_systemcounter_name_length(i.data)));
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(wyr_sync_systemcounter_sizeof(i.data) % 4, 0);
        if (name == "SERVERTIME")
            servertime = i.data->counter;
    }
    EXPECT_EQ(walked, count);
    // The end of the list is the end of the reply.
    wyr_untyped_iterator_t end =
        wyr_sync_systemcounter_end(wyr_sync_list_system_counters_counters_iterator(list.get()));
    // The end function gets a fresh iterator, since `i` is used up by now. Its result must agree
    // with the size computed from the length field, or the record sizes do not add up to the
    // reply.
    EXPECT_EQ(end.data, reinterpret_cast<uint8_t *>(list.get()) + 32 + 4 * list->length);
    EXPECT_EQ(end.remaining, 0);
    // 0 is the starting value and no valid counter id, so it means the loop found no match.
    // Stopping here avoids querying counter 0.
    ASSERT_NE(servertime, 0u) << "no SERVERTIME counter";
    wyr_sync_int64_t now = query(servertime);
    EXPECT_TRUE(now.hi != 0 || now.lo != 0);
    Owned<wyr_sync_list_system_counters_reply_t> again(
        wyr_sync_list_system_counters_reply(c, wyr_sync_list_system_counters_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(wyr_sync_list_system_counters_counters_length(again.get()), count);
}

TEST_F(SyncScenario, ACounterQueriesBackWithItsSixtyFourBitValue) {
    // The two halves differ in every digit, so swapped halves would not compare equal.
    wyr_sync_counter_t counter = counter_at({0x12345678, 0x9abcdef0});
    EXPECT_EQ(query(counter), (wyr_sync_int64_t{0x12345678, 0x9abcdef0}));
    // A negative high half checks that the sign survives the trip: {-2, 5} is -2 * 2^32 + 5.
    expect_no_error(wyr_sync_set_counter_checked(c, counter, {-2, 5}).sequence);
    EXPECT_EQ(query(counter), (wyr_sync_int64_t{-2, 5}));
    // Adding 0xfffffffe carries into the high half: -2 * 2^32 + 5 + 0xfffffffe = -1 * 2^32 + 3.
    expect_no_error(wyr_sync_change_counter_checked(c, counter, {0, 0xfffffffe}).sequence);
    EXPECT_EQ(query(counter), (wyr_sync_int64_t{-1, 3}));
    // Plain forms.
    wyr_sync_set_counter(c, counter, {0, 7});
    // 7 + (-1) = 6 across the halves: 7 + 0xffffffff leaves 6 in the low half and carries 1, which
    // cancels the -1 in the high half.
    wyr_sync_change_counter(c, counter, {-1, 0xffffffff}); // -1
    Owned<wyr_sync_query_counter_reply_t> reply(
        wyr_sync_query_counter_reply(c, wyr_sync_query_counter_unchecked(c, counter), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->counter_value, (wyr_sync_int64_t{0, 6}));
    expect_no_error(wyr_sync_destroy_counter_checked(c, counter).sequence);
    wyr_sync_counter_t plain = new_id();
    wyr_sync_create_counter(c, plain, {1, 1});
    EXPECT_EQ(query(plain), (wyr_sync_int64_t{1, 1}));
    wyr_sync_destroy_counter(c, plain);
}

TEST_F(SyncScenario, AwaitHoldsTheClientUntilTheCounterGetsThere) {
    wyr_sync_counter_t counter = counter_at({0, 0});
    // Already true: Await returns at once.
    wyr_sync_waitcondition_t done{{counter, absolute, {0, 0}, positive_comparison}, {0, 0}};
    // A positive comparison holds when the counter is at or above the wait value, so 0 against 0
    // passes. An unmet condition would hold up this connection, and with it the check.
    expect_no_error(wyr_sync_await_checked(c, 1, &done).sequence);
    // Not yet true: the server holds this client's requests until another
    // client sets the counter to 5.
    wyr_sync_waitcondition_t conditions[2] = {
        {{counter, absolute, {0, 5}, positive_comparison}, {0, 0}},
        {{counter, absolute, {0, 1000}, positive_comparison}, {0, 0}},
    };
    // Sent in the plain form because waiting for its outcome here would block the very thread that
    // later releases it. One true condition ends an Await, so the second one, at 1000, may stay
    // unmet.
    wyr_sync_await(c, 2, conditions);
    uint32_t behind = wyr_x11_send_raw(c, 43, 0, {}, true); // GetInputFocus, held behind the Await
    // The release has to come over a second connection, as anything sent on `c` now queues behind
    // the Await. Counter ids are valid across the server, so `other` can use the one made by `c`.
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    // Before the counter moves, the held request is not answered.
    Owned<wyr_sync_query_counter_reply_t> seen(
        wyr_sync_query_counter_reply(other, wyr_sync_query_counter(other, counter), nullptr));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->counter_value, (wyr_sync_int64_t{0, 0}));
    // 5 meets the first condition (5 >= 5) and not the second (5 < 1000), which is enough to let
    // `c` go on.
    wyr_sync_set_counter(other, counter, {0, 5});
    wyr_x11_sync(other);
    close_clean(other);
    // This reply can arrive only after the Await has ended, so getting it shows that the client
    // was released.
    Owned<uint8_t> focus(static_cast<uint8_t *>(wyr_wait_for_reply(c, behind, nullptr)));
    EXPECT_TRUE(focus);
    EXPECT_EQ(query(counter), (wyr_sync_int64_t{0, 5}));
    wyr_x11_take_events(c); // CounterNotify events, if the server sent any
    wyr_sync_destroy_counter(c, counter);
}

TEST_F(SyncScenario, AlarmsCreatedThroughTheValueListQueryBackWithTheirValues) {
    wyr_sync_counter_t counter = counter_at({0, 0});
    wyr_sync_alarm_t alarm = new_id();
    wyr_sync_create_alarm_value_list_t values{};
    values.counter = counter;
    values.value_type = absolute;
    values.value = {0, 100};
    values.test_type = positive_comparison;
    values.delta = {0, 1};
    values.events = 1;
    // The mask, not the struct's contents, decides which fields are packed; 0x3f sends all six.
    expect_no_error(wyr_sync_create_alarm_aux_checked(c, alarm, all_alarm_values, &values).sequence);
    Owned<wyr_sync_query_alarm_reply_t> reply(
        wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm(c, alarm), nullptr));
    ASSERT_TRUE(reply);
    // Two extra 4-byte units make this a 40-byte reply, 8 bytes more than the basic 32.
    EXPECT_EQ(reply->length, 2u);
    EXPECT_EQ(reply->trigger.counter, counter);
    EXPECT_EQ(reply->trigger.wait_type, absolute);
    EXPECT_EQ(reply->trigger.wait_value, (wyr_sync_int64_t{0, 100}));
    EXPECT_EQ(reply->trigger.test_type, positive_comparison);
    EXPECT_EQ(reply->delta, (wyr_sync_int64_t{0, 1}));
    EXPECT_EQ(reply->events, 1);
    // The state is the single byte at offset 37: 8 bytes of header, 20 of trigger, 8 of delta and
    // 1 for events come before it.
    WYRXS_EXPECT_ZERO_FIELD(reply, state, 37, 1); // active

    // ChangeAlarm with the value alone (bit 2), packed by the library.
    wyr_sync_change_alarm_value_list_t change{};
    change.value = {0, 200};
    // The zeros in the other fields of `change` are not sent, so the delta must still be 1
    // afterwards.
    expect_no_error(wyr_sync_change_alarm_aux_checked(c, alarm, 1u << 2, &change).sequence);
    reply.reset(wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm_unchecked(c, alarm), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->trigger.wait_value, (wyr_sync_int64_t{0, 200}));
    EXPECT_EQ(reply->delta, (wyr_sync_int64_t{0, 1}));

    // The counter reaching the value fires the alarm: AlarmNotify names the
    // alarm, the counter's value and the alarm's value; the delta moves the
    // alarm on by 1.
    wyr_sync_set_counter(c, counter, {0, 200});
    auto notified = events();
    // Exactly one event is expected for the jump from 0 to 200; the assertion also guards the
    // indexing of notified[0] below.
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0][0], info.first_event + 1);
    EXPECT_EQ(at<uint32_t>(notified[0].data(), 4), alarm);
    EXPECT_EQ(at<int32_t>(notified[0].data(), 8), 0);    // counter value, high
    EXPECT_EQ(at<uint32_t>(notified[0].data(), 12), 200u); // low
    // The event carries the value that fired, 200, while the query after it already shows 201, the
    // value with the delta added.
    EXPECT_EQ(at<uint32_t>(notified[0].data(), 20), 200u); // alarm value, low
    reply.reset(wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm(c, alarm), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->trigger.wait_value, (wyr_sync_int64_t{0, 201}));

    // A value list packed by the caller: serialize, then the plain functions.
    wyr_sync_create_alarm_value_list_t second{};
    second.counter = counter;
    second.value = {0, 1000};
    second.events = 0;
    // Counter, value and events. Bit 5 is set although events is 0, because a field without its
    // bit is left to the server's default instead of being sent as zero.
    const uint32_t mask = (1u << 0) | (1u << 2) | (1u << 5);
    void *packed = nullptr;
    int size = wyr_sync_create_alarm_value_list_serialize(&packed, mask, &second);
    // The fields are packed in bit order: 4 bytes of counter, 8 of value and 4 for events, a flag
    // that still fills a whole 4-byte unit.
    EXPECT_EQ(size, 4 + 8 + 4);
    wyr_sync_alarm_t other = new_id();
    wyr_sync_create_alarm(c, other, mask, packed);
    // The serializer allocated the buffer and the caller frees it. This happens right after the
    // request call, so the request must not need the buffer once that call has returned.
    std::free(packed);
    reply.reset(wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm(c, other), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->trigger.counter, counter);
    EXPECT_EQ(reply->trigger.wait_value, (wyr_sync_int64_t{0, 1000}));
    EXPECT_EQ(reply->events, 0);
    wyr_sync_change_alarm_value_list_t third{};
    // A negative comparison needs a delta that is not positive (the
    // default delta, 1, would be a BadMatch): both change together.
    third.test_type = 3;
    third.delta = {-1, 0xffffffff}; // -1
    // The old buffer is already freed; clearing the pointer lets the serializer start from null
    // again, as it did the first time.
    packed = nullptr;
    // Bits 3 and 4 pack a 4-byte test type and an 8-byte delta.
    EXPECT_EQ(wyr_sync_change_alarm_value_list_serialize(&packed, (1u << 3) | (1u << 4), &third), 12);
    wyr_sync_change_alarm(c, other, (1u << 3) | (1u << 4), packed);
    std::free(packed);
    reply.reset(wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm(c, other), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->trigger.test_type, 3u);
    EXPECT_EQ(reply->delta, (wyr_sync_int64_t{-1, 0xffffffff}));
    // `change` also still holds the value 200, but bit 4 alone sends just the delta. Zero is
    // allowed with a negative comparison because it is not positive.
    wyr_sync_change_alarm_aux(c, other, 1u << 4, &change); // delta from `change`: 0
    reply.reset(wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm(c, other), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->delta, (wyr_sync_int64_t{0, 0}));
    wyr_sync_create_alarm_aux(c, new_id(), 0, &values); // an alarm with every default

    // The alarms go before the counter they watch: destroying the counter first would turn them
    // inactive and could send more AlarmNotify events.
    expect_no_error(wyr_sync_destroy_alarm_checked(c, alarm).sequence);
    wyr_sync_destroy_alarm(c, other);
    wyr_sync_destroy_counter(c, counter);
    wyr_x11_take_events(c);
}

TEST_F(SyncScenario, PriorityQueriesBackAsSet) {
    expect_no_error(wyr_sync_set_priority_checked(c, 0 /* this client */, 5).sequence);
    Owned<wyr_sync_get_priority_reply_t> reply(
        wyr_sync_get_priority_reply(c, wyr_sync_get_priority(c, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->priority, 5);
    // By a resource of this client, and a negative priority.
    uint32_t window = create_window(root(), 0, 0, 1, 1);
    // The window belongs to this client, so its id reaches the same priority that id 0 reads back
    // below. -3 checks that the field is signed.
    wyr_sync_set_priority(c, window, -3);
    reply.reset(wyr_sync_get_priority_reply(c, wyr_sync_get_priority_unchecked(c, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->priority, -3);
    destroy_window(window);
}

TEST_F(SyncScenario, FencesAreTriggeredResetAndAwaited) {
    wyr_sync_fence_t fence = new_id();
    expect_no_error(wyr_sync_create_fence_checked(c, root(), fence, 0).sequence);
    EXPECT_EQ(query_fence(fence), 0);
    expect_no_error(wyr_sync_trigger_fence_checked(c, fence).sequence);
    EXPECT_EQ(query_fence(fence), 1);
    // The fence is already triggered, so this wait ends at once. Placed before the trigger, it
    // would hold this client with its own TriggerFence stuck behind it.
    expect_no_error(wyr_sync_await_fence_checked(c, 1, &fence).sequence);
    // ResetFence is valid only on a triggered fence and otherwise gives BadMatch, so it has to
    // follow the trigger.
    expect_no_error(wyr_sync_reset_fence_checked(c, fence).sequence);
    Owned<wyr_sync_query_fence_reply_t> reply(
        wyr_sync_query_fence_reply(c, wyr_sync_query_fence_unchecked(c, fence), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->triggered, 0);
    // Plain forms; a second fence, made triggered.
    wyr_sync_fence_t triggered = new_id();
    wyr_sync_create_fence(c, root(), triggered, 1);
    EXPECT_EQ(query_fence(triggered), 1);
    // `fence` was reset above; triggering it again means both fences are triggered when the wait
    // on the pair begins.
    wyr_sync_trigger_fence(c, fence);
    const wyr_sync_fence_t both[] = {fence, triggered};
    wyr_sync_await_fence(c, 2, both);
    wyr_sync_reset_fence(c, triggered);
    EXPECT_EQ(query_fence(triggered), 0);
    expect_no_error(wyr_sync_destroy_fence_checked(c, fence).sequence);
    wyr_sync_destroy_fence(c, triggered);
}

TEST_F(SyncScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    wyr_sync_waitcondition_t condition{{bad, absolute, {0, 1}, positive_comparison}, {0, 0}};
    wyr_sync_create_alarm_value_list_t values{};
    values.counter = bad;
    wyr_sync_change_alarm_value_list_t change{};
    // Each request is sent while the array is being built, from top to bottom, and its sequence
    // number is stored beside the expected error code and minor opcode. The errors are examined
    // together afterwards. Minor opcodes 5, 10, 13 and 18 are absent because those requests have
    // replies and are tested below. CreateAlarm uses mask 1 so that the bad counter is sent, and
    // CreateFence pairs a fresh fence id with the bad drawable, leaving one wrong identifier.
    // SetPriority answers with the core BadValue, not with an error of the extension.
    const ErrorCase cases[] = {
        {"SetCounter", wyr_sync_set_counter_checked(c, bad, {0, 1}).sequence, bad_counter(), 3},
        {"ChangeCounter", wyr_sync_change_counter_checked(c, bad, {0, 1}).sequence, bad_counter(), 4},
        {"DestroyCounter", wyr_sync_destroy_counter_checked(c, bad).sequence, bad_counter(), 6},
        {"Await", wyr_sync_await_checked(c, 1, &condition).sequence, bad_counter(), 7},
        {"CreateAlarm", wyr_sync_create_alarm_aux_checked(c, new_id(), 1, &values).sequence, bad_counter(), 8},
        {"ChangeAlarm", wyr_sync_change_alarm_aux_checked(c, bad, 0, &change).sequence, bad_alarm(), 9},
        {"DestroyAlarm", wyr_sync_destroy_alarm_checked(c, bad).sequence, bad_alarm(), 11},
        {"SetPriority", wyr_sync_set_priority_checked(c, bad, 1).sequence, wyr_x11::bad_value, 12},
        {"CreateFence", wyr_sync_create_fence_checked(c, bad, new_id(), 0).sequence, wyr_x11::bad_drawable, 14},
        {"TriggerFence", wyr_sync_trigger_fence_checked(c, bad).sequence, bad_fence(), 15},
        {"ResetFence", wyr_sync_reset_fence_checked(c, bad).sequence, bad_fence(), 16},
        {"DestroyFence", wyr_sync_destroy_fence_checked(c, bad).sequence, bad_fence(), 17},
        {"AwaitFence", wyr_sync_await_fence_checked(c, 1, &bad).sequence, bad_fence(), 19},
    };
    expect_checked_errors(cases, bad, major);
    // Replies: checked through _reply, unchecked left to the connection.
    struct ReplyCase {
        const char *request;
        // Untyped because the three requests return different reply structs; here the pointer is
        // just compared with null.
        void *reply;
        uint8_t code;
        uint16_t minor;
    };
    // Has to exist before `replies`, whose initializers make the calls and fill these slots
    // through the error pointers.
    wyr_error_record_t *errors[3] = {};
    const ReplyCase replies[] = {
        {"QueryCounter", wyr_sync_query_counter_reply(c, wyr_sync_query_counter(c, bad), &errors[0]),
         bad_counter(), 5},
        {"QueryAlarm", wyr_sync_query_alarm_reply(c, wyr_sync_query_alarm(c, bad), &errors[1]), bad_alarm(), 10},
        {"QueryFence", wyr_sync_query_fence_reply(c, wyr_sync_query_fence(c, bad), &errors[2]), bad_fence(), 18},
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(replies[k].request);
        EXPECT_EQ(replies[k].reply, nullptr);
        // Takes ownership of the error record, which stays alive until the end of this pass, after
        // expect_error has read it.
        Owned<wyr_error_record_t> owned(errors[k]);
        expect_error(errors[k], replies[k].code, bad, major, replies[k].minor);
    }
    // With an unchecked request and no place for an error, the failure is left on the connection,
    // as it is for the plain DestroyFence that follows.
    wyr_sync_get_priority_reply(c, wyr_sync_get_priority_unchecked(c, bad), nullptr);
    wyr_sync_destroy_fence(c, bad);
    // The two leftover errors, listed in the order sent: minor opcode 13 for GetPriority, which
    // reports BadValue, and 17 for DestroyFence.
    expect_errors_left(major, {{wyr_x11::bad_value, bad, 13}, {bad_fence(), bad, 17}});
}

} // namespace
