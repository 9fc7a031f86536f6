// MIT-SCREEN-SAVER requests without a value list: what each send function
// pair hands to the core connection library, and the two reply functions.
#include <wyr/screensaver.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x9F;

// An argument wider than its 8-bit field: only 0x05 may go out.
volatile uint32_t wide8 = 0x105;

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
#define WITH_REPLY(fn, ...)                                                                        \
    [](wyr_connection_t *c) { return fn(c, __VA_ARGS__).sequence; },                               \
        [](wyr_connection_t *c) { return fn##_unchecked(c, __VA_ARGS__).sequence; }

const SendRow kRows[] = {
    {"QueryVersion", 0, true, WITH_REPLY(wyr_screensaver_query_version, 1, 1), 8, {1, 1, 0, 0}},
    {"QueryVersion, versions above 255", 0, true,
     WITH_REPLY(wyr_screensaver_query_version, wide8, 0xFF), 8, {0x05, 0xFF, 0, 0}},
    {"QueryInfo", 1, true, WITH_REPLY(wyr_screensaver_query_info, 0x00400001u), 8,
     u32bytes(0x00400001)},
    {"SelectInput", 2, false, NO_REPLY(wyr_screensaver_select_input, 0x00400002u, 0x80000003u), 12,
     bytes(u32bytes(0x00400002), u32bytes(0x80000003))},
    {"UnsetAttributes", 4, false, NO_REPLY(wyr_screensaver_unset_attributes, 0x00400004u), 8,
     u32bytes(0x00400004)},
    {"Suspend 1", 5, false, NO_REPLY(wyr_screensaver_suspend, 1u), 8, u32bytes(1)},
    {"Suspend 0", 5, false, NO_REPLY(wyr_screensaver_suspend, 0u), 8, u32bytes(0)},
    {"Suspend, a full 32-bit value", 5, false, NO_REPLY(wyr_screensaver_suspend, 0xFFFFFFFFu), 8,
     u32bytes(0xFFFFFFFF)},
};

class ScreensaverSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_screensaver_id, kMajor);
    }
};

TEST_F(ScreensaverSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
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
            EXPECT_EQ(r->description_copy.extension, &wyr_screensaver_id);
            EXPECT_EQ(r->description_copy.minor_opcode, row.minor_opcode);
            EXPECT_EQ(r->description_copy.no_reply, row.has_reply ? 0 : 1);
            ASSERT_EQ(r->parts.size(), 2u);
            EXPECT_NE(r->parts[0].base, nullptr);
            EXPECT_EQ(r->parts[0].length, row.fixed_size);
            EXPECT_EQ(r->parts[1].base, nullptr);
            EXPECT_EQ(r->parts[1].length, 0);
            EXPECT_EQ(r->wire, wire);
        }
    }
}

TEST(ScreensaverRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_screensaver_id.name, "MIT-SCREEN-SAVER");
    EXPECT_EQ(wyr_screensaver_id.slot, 0);
}

struct ReplyRow {
    const char *name;
    const void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

const ReplyRow kReplies[] = {
    {"QueryVersion",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_screensaver_query_version_reply(c, wyr_screensaver_query_version_cookie_t{s}, e);
     }},
    {"QueryInfo",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_screensaver_query_info_reply(c, wyr_screensaver_query_info_cookie_t{s}, e);
     }},
};

class ScreensaverReply : public wyrtest::CoreTest {};

TEST_F(ScreensaverReply, PassesTheReplyAndTheErrorThrough) {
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
