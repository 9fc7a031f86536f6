// DPMS: what each send function hands to the core connection library (the
// 10- and 6-byte fixed parts with their 2-byte pad elements among them), and
// the four reply functions.
#include <wyr/dpms.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x9C;

// An argument wider than its 16-bit field: only 0x2345 may go out.
volatile uint32_t wide16 = 0x12345;

// Fills the stack below the caller with a non-zero pattern, so that a byte
// that a request function leaves unwritten shows in what it sends.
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
    int32_t pad; // the pad element after the fixed part
    Bytes after_header; // the request on the wire from byte 4, written out by hand
};

#define NO_REPLY(fn, ...)                                                                          \
    [](wyr_connection_t *c) { return fn##_checked(c __VA_OPT__(, ) __VA_ARGS__).sequence; },       \
        [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; }
#define WITH_REPLY(fn, ...)                                                                        \
    [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; },                 \
        [](wyr_connection_t *c) { return fn##_unchecked(c __VA_OPT__(, ) __VA_ARGS__).sequence; }

const SendRow kRows[] = {
    {"GetVersion", 0, true, WITH_REPLY(wyr_dpms_get_version, 1, 1), 8, 0,
     bytes(u16bytes(1), u16bytes(1))},
    {"GetVersion, versions above 65535", 0, true, WITH_REPLY(wyr_dpms_get_version, wide16, 0xFFFF), 8,
     0, bytes(u16bytes(0x2345), u16bytes(0xFFFF))},
    // header-only requests: the library writes no byte of them
    {"Capable", 1, true, WITH_REPLY(wyr_dpms_capable), 4, 0, {}},
    {"GetTimeouts", 2, true, WITH_REPLY(wyr_dpms_get_timeouts), 4, 0, {}},
    // 10 bytes and a 2-byte pad element: 12 bytes on the wire
    {"SetTimeouts", 3, false, NO_REPLY(wyr_dpms_set_timeouts, 600, 900, 1200), 10, 2,
     bytes(u16bytes(600), u16bytes(900), u16bytes(1200), {0, 0})},
    {"SetTimeouts, time-outs above 65535", 3, false,
     NO_REPLY(wyr_dpms_set_timeouts, wide16, 0, wide16), 10, 2,
     bytes(u16bytes(0x2345), u16bytes(0), u16bytes(0x2345), {0, 0})},
    {"Enable", 4, false, NO_REPLY(wyr_dpms_enable), 4, 0, {}},
    {"Disable", 5, false, NO_REPLY(wyr_dpms_disable), 4, 0, {}},
    // 6 bytes and a 2-byte pad element: 8 bytes on the wire
    {"ForceLevel", 6, false, NO_REPLY(wyr_dpms_force_level, 3), 6, 2, bytes(u16bytes(3), {0, 0})},
    {"ForceLevel, level above 65535", 6, false, NO_REPLY(wyr_dpms_force_level, wide16), 6, 2,
     bytes(u16bytes(0x2345), {0, 0})},
    {"Info", 7, true, WITH_REPLY(wyr_dpms_info), 4, 0, {}},
};

class DpmsSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_dpms_id, kMajor);
    }
};

TEST_F(DpmsSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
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

        const uint16_t length = uint16_t((row.fixed_size + row.pad) / 4);
        const Bytes wire = bytes({kMajor, row.minor_opcode}, u16bytes(length), row.after_header);
        for (const auto *r : {&checked, &unchecked}) {
            EXPECT_EQ(r->description_copy.part_count, 2u);
            EXPECT_EQ(r->description_copy.extension, &wyr_dpms_id);
            EXPECT_EQ(r->description_copy.minor_opcode, row.minor_opcode);
            EXPECT_EQ(r->description_copy.no_reply, row.has_reply ? 0 : 1);
            ASSERT_EQ(r->parts.size(), 2u);
            EXPECT_NE(r->parts[0].base, nullptr);
            EXPECT_EQ(r->parts[0].length, row.fixed_size);
            EXPECT_EQ(r->parts[1].base, nullptr);
            EXPECT_EQ(r->parts[1].length, row.pad);
            EXPECT_EQ(r->wire, wire);
        }
    }
}

TEST(DpmsRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_dpms_id.name, "DPMS");
    EXPECT_EQ(wyr_dpms_id.slot, 0);
}

struct ReplyRow {
    const char *name;
    const void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

const ReplyRow kReplies[] = {
    {"GetVersion",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_dpms_get_version_reply(c, wyr_dpms_get_version_cookie_t{s}, e);
     }},
    {"Capable",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_dpms_capable_reply(c, wyr_dpms_capable_cookie_t{s}, e);
     }},
    {"GetTimeouts",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_dpms_get_timeouts_reply(c, wyr_dpms_get_timeouts_cookie_t{s}, e);
     }},
    {"Info",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_dpms_info_reply(c, wyr_dpms_info_cookie_t{s}, e);
     }},
};

class DpmsReply : public wyrtest::CoreTest {};

TEST_F(DpmsReply, PassesTheReplyAndTheErrorThrough) {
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
