// SYNC requests without value lists: what each send function pair hands to
// the core connection library, the reply functions, and the accessors of the
// Await and AwaitFence requests laid out in memory.
#include <wyr/sync.h>

#include "wyr_suite.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace wyrtest::names;

// The high word is signed and the low word unsigned, so int64(-1, 7) stands for -1 * 2^32 + 7. The
// words are set by member name, while the CreateCounter row expects the high word first in the
// request: 0xFFFFFFFF, then 7.
wyr_sync_int64_t int64(int32_t hi, uint32_t lo) {
    wyr_sync_int64_t v{};
    v.hi = hi;
    v.lo = lo;
    return v;
}

// A value made of eight given bytes, in memory order.
wyr_sync_int64_t int64_of_bytes(const Bytes &b) {
    // Copies sizeof v bytes with no swapping, so b must hold at least eight. This bypasses the hi
    // and lo members, which lets a test state the exact bytes it expects to find again in the
    // request.
    wyr_sync_int64_t v{};
    std::memcpy(&v, b.data(), sizeof v);
    return v;
}

// The caller's lists; the send functions must pass these very addresses.
wyr_sync_waitcondition_t no_conditions[1];
// Not const, because send_cases() fills it, and of static storage, because the rows keep its
// address after that function has returned.
wyr_sync_waitcondition_t three_conditions[3];
const wyr_sync_fence_t three_fences[3] = {0x10, 0x20, 0xFFFFFFFF};

// The bytes are the fixed part's alone; a list is checked as the caller's
// array, sent in place, by its length and by its bytes.
std::vector<wyrtest::RequestRow> send_cases() {
    // Each 28-byte condition gets its own fill byte, 0xA0, 0xA1 or 0xA2, so a wrong element order
    // or stride changes the bytes. The fill has to come before the copy below.
    for (int k = 0; k < 3; ++k)
        std::memset(reinterpret_cast<uint8_t *>(&three_conditions[k]), 0xA0 + k, 28);

    // A snapshot of all three conditions, 3 * 28 = 84 bytes, taken as the expected content of the
    // list in the three-condition Await row.
    Bytes conditions(reinterpret_cast<const uint8_t *>(three_conditions),
                     reinterpret_cast<const uint8_t *>(three_conditions) + 84);
    // Eight different bytes, so any reordering shows. The SetCounter lambdas capture them by
    // value, since the rows outlive this local.
    const Bytes raw = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

    // The byte length in a row counts the 4-byte request header: SetCounter is 4 + 4 + 8 = 16.
    // Signed arguments are expected in two's complement, so priority -5 becomes 0xFFFFFFFB. Await
    // and AwaitFence have an empty body and length 4 whatever their count, because the count is
    // not sent as a field; it shows only in the list's length, 3 * 28 = 84 or 3 * 4 = 12 bytes.
    return {
        {"Initialize", 0, true, WYR_WITH_REPLY(wyr_sync_initialize, 255, 0), 6, {255, 0}, 2},
        {"ListSystemCounters", 1, true, WYR_WITH_REPLY(wyr_sync_list_system_counters), 4, {}},
        {"CreateCounter", 2, false, WYR_NO_REPLY(wyr_sync_create_counter, 5, int64(-1, 7)), 16,
         bytes(u32bytes(5), u32bytes(0xFFFFFFFF), u32bytes(7))},
        {"SetCounter", 3, false,
         [raw](wyr_connection_t *c) {
             // The checked variant comes first in the pair and the unchecked one second; both must
             // produce the same request bytes.
             return wyr_sync_set_counter_checked(c, 0xFFFFFFFF, int64_of_bytes(raw)).sequence;
         },
         [raw](wyr_connection_t *c) {
             return wyr_sync_set_counter(c, 0xFFFFFFFF, int64_of_bytes(raw)).sequence;
         },
         16, bytes(u32bytes(0xFFFFFFFF), raw)},
        {"ChangeCounter", 4, false,
         WYR_NO_REPLY(wyr_sync_change_counter, 9, int64(INT32_MIN, 0xFFFFFFFF)), 16,
         bytes(u32bytes(9), u32bytes(0x80000000), u32bytes(0xFFFFFFFF))},
        {"QueryCounter", 5, true, WYR_WITH_REPLY(wyr_sync_query_counter, 0x12345678), 8,
         u32bytes(0x12345678)},
        {"DestroyCounter", 6, false, WYR_NO_REPLY(wyr_sync_destroy_counter, 3), 8, u32bytes(3)},
        {"Await, no conditions", 7, false, WYR_NO_REPLY(wyr_sync_await, 0, no_conditions), 4, {}, 0,
         {{no_conditions, 0, 0, Bytes{}}}},
        {"Await, three conditions", 7, false, WYR_NO_REPLY(wyr_sync_await, 3, three_conditions), 4,
         {}, 0, {{three_conditions, 84, 0, conditions}}},
        {"QueryAlarm", 10, true, WYR_WITH_REPLY(wyr_sync_query_alarm, 0x01020304), 8,
         u32bytes(0x01020304)},
        {"DestroyAlarm", 11, false, WYR_NO_REPLY(wyr_sync_destroy_alarm, 11), 8, u32bytes(11)},
        {"SetPriority", 12, false, WYR_NO_REPLY(wyr_sync_set_priority, 0x00400001, -5), 12,
         bytes(u32bytes(0x00400001), u32bytes(0xFFFFFFFB))},
        {"GetPriority", 13, true, WYR_WITH_REPLY(wyr_sync_get_priority, 77), 8, u32bytes(77)},
        {"CreateFence", 14, false, WYR_NO_REPLY(wyr_sync_create_fence, 0x200001, 0x200002, 1), 16,
         bytes(u32bytes(0x200001), u32bytes(0x200002), {1, 0, 0, 0})},
        {"TriggerFence", 15, false, WYR_NO_REPLY(wyr_sync_trigger_fence, 1), 8, u32bytes(1)},
        {"ResetFence", 16, false, WYR_NO_REPLY(wyr_sync_reset_fence, 2), 8, u32bytes(2)},
        {"DestroyFence", 17, false, WYR_NO_REPLY(wyr_sync_destroy_fence, 0xFFFFFFFF), 8,
         u32bytes(0xFFFFFFFF)},
        {"QueryFence", 18, true, WYR_WITH_REPLY(wyr_sync_query_fence, 4), 8, u32bytes(4)},
        {"AwaitFence, no fences", 19, false, WYR_NO_REPLY(wyr_sync_await_fence, 0, three_fences), 4,
         {}, 0, {{three_fences, 0, 0, Bytes{}}}},
        {"AwaitFence, three fences", 19, false, WYR_NO_REPLY(wyr_sync_await_fence, 3, three_fences),
         4, {}, 0,
         {{three_fences, 12, 0, bytes(u32bytes(0x10), u32bytes(0x20), u32bytes(0xFFFFFFFF))}}},
    };
}

constexpr uint8_t kMajor = 0x90;

using SyncSend = wyrtest::SendTest<&wyr_sync_id, kMajor, wyrtest::Reach::fixed_part>;

// Three functions take the same value by different routes, and each must place its eight bytes
// unchanged right after the 4-byte counter id.
TEST_F(SyncSend, Int64ParametersAreCopiedWholeInMemoryOrder) {
    // The bytes all differ and all have the top bit set, so swapped words, swapped bytes or a sign
    // extension would alter the body.
    const Bytes raw = {0xF1, 0xE2, 0xD3, 0xC4, 0xB5, 0xA6, 0x97, 0x88};
    const wyr_sync_int64_t v = int64_of_bytes(raw);
    // The three results are compared only after the last send, so what sent() returns must stay
    // valid across later sends.
    const auto &create = sent([&] { wyr_sync_create_counter(c, 1, v); });
    const auto &set = sent([&] { wyr_sync_set_counter_checked(c, 2, v); });
    const auto &change = sent([&] { wyr_sync_change_counter(c, 3, v); });
    EXPECT_EQ(body(create), bytes(u32bytes(1), raw));
    EXPECT_EQ(body(set), bytes(u32bytes(2), raw));
    EXPECT_EQ(body(change), bytes(u32bytes(3), raw));
}

// The flag 0xFF must arrive as 0xFF, not reduced to 1, and the three bytes after it must be zero,
// which completes a 12-byte body.
TEST_F(SyncSend, CreateFenceSendsTheFlagsLowBitsAndZeroPad) {
    const auto &r = sent([&] { wyr_sync_create_fence_checked(c, 7, 8, 0xFF); });
    EXPECT_EQ(body(r), bytes(u32bytes(7), u32bytes(8), {0xFF, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Reply functions

const wyrtest::ReplyRow reply_cases[] = {
    WYR_REPLY_ROW(sync, initialize),  WYR_REPLY_ROW(sync, list_system_counters),
    WYR_REPLY_ROW(sync, query_counter), WYR_REPLY_ROW(sync, query_alarm),
    WYR_REPLY_ROW(sync, get_priority), WYR_REPLY_ROW(sync, query_fence),
};

using SyncReply = wyrtest::CoreTest;

// The order matters: the request is sent first because its cookie supplies the sequence number
// under which the reply is queued. The result is compared by address, so the reply function must
// hand back the queued buffer itself and not a copy.
TEST_F(SyncReply, CookieOfASentRequestCollectsItsReply) {
    Buffer reply(32);
    const wyr_sync_query_fence_cookie_t cookie = wyr_sync_query_fence(c, 9);
    wyr_test_queue_reply(c, cookie.sequence, reply.data());
    wyr_error_record_t *e = nullptr;
    EXPECT_EQ(wyr_sync_query_fence_reply(c, cookie, &e), reply.as<wyr_sync_query_fence_reply_t>());
    EXPECT_EQ(e, nullptr);
}

// ---------------------------------------------------------------------------
// Await and AwaitFence laid out in memory

TEST(SyncAwaitLayout, SizesFromTheCountAlone) {
    // The buffer is not read: a null one will do.
    EXPECT_EQ(wyr_sync_await_sizeof(nullptr, 0), 4);
    // The 4-byte fixed part plus 28 bytes for each condition: 4 + 28 = 32, and 4 + 3 * 28 = 88 for
    // three.
    EXPECT_EQ(wyr_sync_await_sizeof(nullptr, 1), 32);
    EXPECT_EQ(wyr_sync_await_sizeof(nullptr, 3), 88);
    // Fences take 4 bytes each, so three give 4 + 12 = 16.
    EXPECT_EQ(wyr_sync_await_fence_sizeof(nullptr, 0), 4);
    EXPECT_EQ(wyr_sync_await_fence_sizeof(nullptr, 3), 16);
}

struct AwaitCase {
    // The request length in 4-byte units, fixed part included.
    uint16_t length_field;
    // Whole conditions that fit after the fixed part. Length 9 is 36 bytes, which leaves 32: one
    // condition of 28, and the remaining 4 bytes are not counted.
    int count;
};

// The request stores no count, so the accessor has to derive it from the length field. The largest
// field, 0xFFFF, gives (262140 - 4) / 28 = 9362 exactly.
TEST(SyncAwaitLayout, WaitListCountFollowsTheRequestLength) {
    // Length fields 0 and 1 leave nothing after the 4-byte fixed part.
    const AwaitCase cases[] = {{0, 0}, {1, 0}, {8, 1}, {9, 1}, {29, 4}, {0xFFFF, 9362}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << "length field " << row.length_field);
        // The same 40 bytes serve every row, since only the address, count and index are checked
        // and no condition is read.
        Buffer request(40);
        request.put8(1, 7).put16(2, row.length_field);
        const auto *r = request.as<wyr_sync_await_request_t>();

        EXPECT_EQ(static_cast<const void *>(wyr_sync_await_wait_list(r)), request.data() + 4);
        EXPECT_EQ(wyr_sync_await_wait_list_length(r), row.count);
        const wyr_sync_waitcondition_iterator_t i = wyr_sync_await_wait_list_iterator(r);
        // The iterator's index starts at 4, the byte offset of the list within the request.
        expect_at(i, request.data() + 4, row.count, 4);
    }
}

// Length 15 means 60 bytes, 4 + 2 * 28, so the conditions start at bytes 4 and 32. Each begins
// with its trigger's counter, which is where the two marker values are put.
TEST(SyncAwaitLayout, WaitListIteratorWalksTheConditions) {
    Buffer request(60);
    request.put16(2, 15).put32(4, 0x111).put32(32, 0x222);
    const auto *r = request.as<wyr_sync_await_request_t>();
    wyr_sync_waitcondition_iterator_t i = wyr_sync_await_wait_list_iterator(r);
    // Fatal on failure, because the lines below dereference the data pointer and step to a second
    // condition.
    ASSERT_EQ(i.remaining, 2);
    EXPECT_EQ(i.data->trigger.counter, 0x111u);
    wyr_sync_waitcondition_next(&i);
    EXPECT_EQ(static_cast<const void *>(i.data), request.data() + 32);
    EXPECT_EQ(i.data->trigger.counter, 0x222u);
    // Taken from a new iterator because i has already moved by one. Both conditions are passed,
    // which leaves position and index at 60.
    const wyr_untyped_iterator_t end = wyr_sync_waitcondition_end(wyr_sync_await_wait_list_iterator(r));
    expect_at(end, request.data() + 60, 0, 60);
}

// The end is a byte offset from the start of the request, 4 + 4 * count: length 9 holds 8 fences
// and ends at 36.
struct FenceListCase {
    uint16_t length_field;
    int count;
    int end;
};

// Length 0 is the edge case: the length less one unit for the fixed part would be -1, yet the
// count must be 0 and the end must stay at 4.
TEST(SyncAwaitLayout, FenceListCountAndEndFollowTheRequestLength) {
    const FenceListCase cases[] = {{0, 0, 4}, {1, 0, 4}, {4, 3, 16}, {9, 8, 36}, {0xFFFF, 65534, 262140}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << "length field " << row.length_field);
        Buffer request(40);
        request.put8(1, 19).put16(2, row.length_field);
        const auto *r = request.as<wyr_sync_await_fence_request_t>();

        EXPECT_EQ(static_cast<const void *>(wyr_sync_await_fence_fence_list(r)), request.data() + 4);
        EXPECT_EQ(wyr_sync_await_fence_fence_list_length(r), row.count);
        const wyr_untyped_iterator_t end = wyr_sync_await_fence_fence_list_end(r);
        expect_at(end, request.data() + row.end, 0, row.end);
    }
}

// Both tables are used nowhere else in this file, so a row added to either one is exercised only
// through this line.
WYR_SUITE_TAIL(Sync, "SYNC", send_cases(), reply_cases)

} // namespace
