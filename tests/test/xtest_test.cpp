// XTEST (export prefix `test`): what each send function hands to the core
// connection library, and the two reply functions.
#include <wyr/test.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x9B;

// Arguments wider than their fields: only the low 8 or 16 bits may go out.
volatile uint32_t wide8 = 0x1FE;
volatile uint32_t wide16 = 0x2ABCD;

// Fills the stack below the caller with a non-zero pattern, so that a pad
// byte that a request function leaves unwritten shows in what it sends.
[[gnu::noinline]] void dirty_stack() {
    volatile uint8_t junk[4096];
    for (volatile uint8_t &b : junk)
        b = 0xA5;
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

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
#define WITH_REPLY(fn, ...)                                                                        \
    [](wyr_connection_t *c) { return fn(c, __VA_ARGS__).sequence; },                               \
        [](wyr_connection_t *c) { return fn##_unchecked(c, __VA_ARGS__).sequence; }

const SendRow kRows[] = {
    {"GetVersion", 0, true, WITH_REPLY(wyr_test_get_version, 2, 2), 8, bytes({2, 0}, u16bytes(2))},
    {"GetVersion, versions wider than their fields", 0, true,
     WITH_REPLY(wyr_test_get_version, wide8, wide16), 8, bytes({0xFE, 0}, u16bytes(0xABCD))},
    // the window first, the cursor second, no pad
    {"CompareCursor", 1, true, WITH_REPLY(wyr_test_compare_cursor, 0x00400001u, 0x00A00002u), 12,
     bytes(u32bytes(0x00400001), u32bytes(0x00A00002))},
    {"FakeInput", 2, false,
     NO_REPLY(wyr_test_fake_input, 4, 1, 0x12345678u, 0x00000100u, -1, -1, 0x7F), 36,
     bytes({4, 1}, zeros(2), u32bytes(0x12345678), u32bytes(0x100), zeros(8), u16bytes(0xFFFF),
           u16bytes(0xFFFF), zeros(7), {0x7F})},
    {"FakeInput, type, detail and device wider than a byte", 2, false,
     NO_REPLY(wyr_test_fake_input, wide8, wide8, 0u, 0u, 0x7FFF, -0x8000, wide8), 36,
     bytes({0xFE, 0xFE}, zeros(2), zeros(4), zeros(4), zeros(8), u16bytes(0x7FFF), u16bytes(0x8000),
           zeros(7), {0xFE})},
    {"GrabControl", 3, false, NO_REPLY(wyr_test_grab_control, 1), 8, {1, 0, 0, 0}},
    {"GrabControl, flag above 255", 3, false, NO_REPLY(wyr_test_grab_control, wide8), 8,
     {0xFE, 0, 0, 0}},
};

class XtestSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_test_id, kMajor);
    }
};

TEST_F(XtestSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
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
            EXPECT_EQ(r->description_copy.extension, &wyr_test_id);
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

TEST(XtestRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_test_id.name, "XTEST");
    EXPECT_EQ(wyr_test_id.slot, 0);
}

struct ReplyRow {
    const char *name;
    const void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

const ReplyRow kReplies[] = {
    {"GetVersion",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_test_get_version_reply(c, wyr_test_get_version_cookie_t{s}, e);
     }},
    {"CompareCursor",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_test_compare_cursor_reply(c, wyr_test_compare_cursor_cookie_t{s}, e);
     }},
};

class XtestReply : public wyrtest::CoreTest {};

TEST_F(XtestReply, PassesTheReplyAndTheErrorThrough) {
    wyrtest::Buffer reply(32);
    wyr_error_record_t *error = wyr_test_error_new(2);
    for (const ReplyRow &row : kReplies) {
        SCOPED_TRACE(row.name);
        const size_t waits = wyr_test_waits(c).size();
        wyr_test_queue_reply(c, 0xFFFFFFF0, reply.data());
        wyr_error_record_t *e = nullptr;
        EXPECT_EQ(row.reply(c, 0xFFFFFFF0, &e), reply.data());
        EXPECT_EQ(e, nullptr);
        wyr_test_queue_error(c, 7, error);
        EXPECT_EQ(row.reply(c, 7, &e), nullptr);
        EXPECT_EQ(e, error);
        const auto &log = wyr_test_waits(c);
        ASSERT_EQ(log.size(), waits + 2);
        EXPECT_EQ(log[waits].sequence, 0xFFFFFFF0u);
        EXPECT_EQ(log[waits + 1].sequence, 7u);
        EXPECT_EQ(log[waits + 1].error, &e);
    }
    wyr_test_error_free(error);
}

} // namespace
