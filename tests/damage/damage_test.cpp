// DAMAGE: what each send function hands to the core connection library, the
// QueryVersion reply path, and the step and end functions of the damage
// identifier iterator.
#include <wyr/damage.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr uint8_t kMajor = 0x99;

// An argument wider than its 8-bit field: only 0xA3 may go out.
volatile uint32_t wide8 = 0x1A3;

const wyrtest::RequestRow kRows[] = {
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_damage_query_version, 1, 0x01020304), 12,
     bytes(u32bytes(1), u32bytes(0x01020304))},
    {"Create", 1, false, WYR_NO_REPLY(wyr_damage_create, 0x00400001u, 0x00200002u, 3), 16,
     bytes(u32bytes(0x00400001), u32bytes(0x00200002), {3, 0, 0, 0})},
    {"Create, level above 255", 1, false, WYR_NO_REPLY(wyr_damage_create, 1u, 2u, wide8), 16,
     bytes(u32bytes(1), u32bytes(2), {0xA3, 0, 0, 0})},
    {"Destroy", 2, false, WYR_NO_REPLY(wyr_damage_destroy, 0xFFFFFFFFu), 8, u32bytes(0xFFFFFFFF)},
    {"Subtract", 3, false, WYR_NO_REPLY(wyr_damage_subtract, 0x00400001u, 0x00600002u, 0x00600003u),
     16, bytes(u32bytes(0x00400001), u32bytes(0x00600002), u32bytes(0x00600003))},
    {"Add", 4, false, WYR_NO_REPLY(wyr_damage_add, 0x00200005u, 0x00600006u), 12,
     bytes(u32bytes(0x00200005), u32bytes(0x00600006))},
};

using DamageSend = wyrtest::SendTest<&wyr_damage_id, kMajor, wyrtest::Reach::wire>;

const wyrtest::ReplyRow kReplies[] = {WYR_REPLY_ROW(damage, query_version)};

using DamageReply = wyrtest::CoreTest;

// The cookie of a sent request collects the reply as its own record type.
TEST_F(DamageReply, CookieOfASentRequestCollectsItsReply) {
    wyrtest::Buffer reply(32);
    const wyr_damage_query_version_cookie_t cookie = wyr_damage_query_version(c, 1, 1);
    wyr_test_queue_reply(c, cookie.sequence, reply.data());
    wyr_error_record_t *e = nullptr;
    EXPECT_EQ(wyr_damage_query_version_reply(c, cookie, &e),
              reply.as<wyr_damage_query_version_reply_t>());
    EXPECT_EQ(e, nullptr);
}

// Iterators are built by hand over a caller's list of damage identifiers.
wyr_damage_damage_iterator_t at(wyr_damage_damage_t *p, int32_t remaining, int32_t index) {
    return wyr_damage_damage_iterator_t{p, remaining, index};
}

TEST(DamageIterator, EndSkipsTheRemainingElements) {
    wyr_damage_damage_t list[4] = {};
    struct {
        int32_t remaining, index;
        int advance, end_index;
    } const cases[] = {{3, 8, 3, 20}, {0, 8, 0, 8}, {1, -4, 1, 0}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << "{p, " << row.remaining << ", " << row.index << "}");
        const wyr_untyped_iterator_t end = wyr_damage_damage_end(at(list, row.remaining, row.index));
        expect_at(end, list + row.advance, 0, row.end_index);
    }
}

TEST(DamageIterator, NextStepsOneIdentifier) {
    wyr_damage_damage_t list[2] = {7, 9};
    wyr_damage_damage_iterator_t i = at(list, 1, 0);
    wyr_damage_damage_next(&i);
    expect_at(i, list + 1, 0, 4);
    EXPECT_EQ(*i.data, 9u);
}

WYR_SUITE_TAIL(Damage, "DAMAGE", kRows, kReplies)

} // namespace
