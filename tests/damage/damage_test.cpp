// DAMAGE: what each send function hands to the core connection library, the
// QueryVersion reply path, and the step and end functions of the damage
// identifier iterator.
#include <wyr/damage.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x99;

// An argument wider than its 8-bit field: only 0xA3 may go out.
volatile uint32_t wide8 = 0x1A3;

// Fills the stack below the caller with a non-zero pattern, so that a pad
// byte that a request function leaves unwritten shows in what it sends.
[[gnu::noinline]] void dirty_stack() {
    volatile uint8_t junk[4096];
    for (volatile uint8_t &b : junk)
        b = 0xA5;
}

struct SendRow {
    const char *name;
    uint8_t minor_opcode;
    bool has_reply;
    uint32_t (*checked)(wyr_connection_t *);   // passes WYR_SEND_CHECKED
    uint32_t (*unchecked)(wyr_connection_t *); // passes 0
    int32_t fixed_size;
    Bytes after_header; // the request on the wire from byte 4, written out by hand
};

#define NO_REPLY(fn, ...)                                                                          \
    [](wyr_connection_t *c) { return fn##_checked(c, __VA_ARGS__).sequence; },                     \
        [](wyr_connection_t *c) { return fn(c, __VA_ARGS__).sequence; }

const SendRow kRows[] = {
    {"QueryVersion", 0, true,
     [](wyr_connection_t *c) { return wyr_damage_query_version(c, 1, 0x01020304).sequence; },
     [](wyr_connection_t *c) { return wyr_damage_query_version_unchecked(c, 1, 0x01020304).sequence; },
     12, bytes(u32bytes(1), u32bytes(0x01020304))},
    {"Create", 1, false, NO_REPLY(wyr_damage_create, 0x00400001u, 0x00200002u, 3), 16,
     bytes(u32bytes(0x00400001), u32bytes(0x00200002), {3, 0, 0, 0})},
    {"Create, level above 255", 1, false, NO_REPLY(wyr_damage_create, 1u, 2u, wide8), 16,
     bytes(u32bytes(1), u32bytes(2), {0xA3, 0, 0, 0})},
    {"Destroy", 2, false, NO_REPLY(wyr_damage_destroy, 0xFFFFFFFFu), 8, u32bytes(0xFFFFFFFF)},
    {"Subtract", 3, false, NO_REPLY(wyr_damage_subtract, 0x00400001u, 0x00600002u, 0x00600003u), 16,
     bytes(u32bytes(0x00400001), u32bytes(0x00600002), u32bytes(0x00600003))},
    {"Add", 4, false, NO_REPLY(wyr_damage_add, 0x00200005u, 0x00600006u), 12,
     bytes(u32bytes(0x00200005), u32bytes(0x00600006))},
};

class DamageSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_damage_id, kMajor);
    }
};

TEST_F(DamageSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
    for (const SendRow &row : kRows) {
        SCOPED_TRACE(row.name);
        uint32_t cookies[2] = {};
        const auto &checked = sent([&] {
            dirty_stack();
            cookies[0] = row.checked(c);
        });
        const auto &unchecked = sent([&] {
            dirty_stack();
            cookies[1] = row.unchecked(c);
        });
        EXPECT_EQ(checked.flags, WYR_SEND_CHECKED);
        EXPECT_EQ(unchecked.flags, 0);
        EXPECT_EQ(cookies[0], checked.sequence);
        EXPECT_EQ(cookies[1], unchecked.sequence);
        EXPECT_NE(checked.description, unchecked.description);

        const Bytes wire = bytes({kMajor, row.minor_opcode}, u16bytes(uint16_t(row.fixed_size / 4)),
                                 row.after_header);
        for (const auto *r : {&checked, &unchecked}) {
            EXPECT_EQ(r->description_copy.part_count, 2u);
            EXPECT_EQ(r->description_copy.extension, &wyr_damage_id);
            EXPECT_EQ(r->description_copy.minor_opcode, row.minor_opcode);
            EXPECT_EQ(r->description_copy.no_reply, row.has_reply ? 0 : 1);
            ASSERT_EQ(r->parts.size(), 2u);
            EXPECT_EQ(r->parts[0].length, row.fixed_size);
            EXPECT_EQ(r->parts[1].base, nullptr);
            EXPECT_EQ(r->parts[1].length, 0);
            EXPECT_EQ(r->wire, wire);
        }
    }
}

TEST(DamageRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_damage_id.name, "DAMAGE");
    EXPECT_EQ(wyr_damage_id.slot, 0);
}

class DamageReply : public wyrtest::CoreTest {};

TEST_F(DamageReply, QueryVersionPassesTheReplyAndTheErrorThrough) {
    wyrtest::Buffer reply(32);
    const wyr_damage_query_version_cookie_t cookie = wyr_damage_query_version(c, 1, 1);
    wyr_test_queue_reply(c, cookie.sequence, reply.data());
    wyr_error_record_t *e = nullptr;
    EXPECT_EQ(wyr_damage_query_version_reply(c, cookie, &e),
              reply.as<wyr_damage_query_version_reply_t>());
    EXPECT_EQ(e, nullptr);

    wyr_error_record_t *error = wyr_test_error_new(2);
    wyr_test_queue_error(c, 0xFFFFFFFF, error);
    EXPECT_EQ(wyr_damage_query_version_reply(c, {0xFFFFFFFF}, &e), nullptr);
    EXPECT_EQ(e, error);
    ASSERT_EQ(wyr_test_waits(c).size(), 2u);
    EXPECT_EQ(wyr_test_waits(c)[1].sequence, 0xFFFFFFFFu);
    EXPECT_EQ(wyr_test_waits(c)[1].error, &e);
    wyr_test_error_free(error);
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
        EXPECT_EQ(end.data, static_cast<void *>(list + row.advance));
        EXPECT_EQ(end.remaining, 0);
        EXPECT_EQ(end.index, row.end_index);
    }
}

TEST(DamageIterator, NextStepsOneIdentifier) {
    wyr_damage_damage_t list[2] = {7, 9};
    wyr_damage_damage_iterator_t i = at(list, 1, 0);
    wyr_damage_damage_next(&i);
    EXPECT_EQ(i.data, list + 1);
    EXPECT_EQ(i.remaining, 0);
    EXPECT_EQ(i.index, 4);
    EXPECT_EQ(*i.data, 9u);
}

} // namespace
