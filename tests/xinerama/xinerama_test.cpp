// XINERAMA: what each send function hands to the core connection library,
// the six reply functions, and the screen list of the QueryScreens reply.
#include <wyr/xinerama.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::Buffer;
using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x9D;

// An argument wider than its 8-bit field: only 0x02 may go out.
volatile uint32_t wide8 = 0x102;

// Fills the stack below the caller with a non-zero pattern, so that a byte
// that a request function leaves unwritten shows in what it sends.
[[gnu::noinline]] void dirty_stack() {
    volatile uint8_t junk[4096];
    for (volatile uint8_t &b : junk)
        b = 0xA5;
}

// Every request has a reply: the plain function passes WYR_SEND_CHECKED, _unchecked 0.
struct SendRow {
    const char *name;
    uint8_t minor_opcode;
    uint32_t (*plain)(wyr_connection_t *);
    uint32_t (*unchecked)(wyr_connection_t *);
    int32_t fixed_size;
    int32_t pad;        // the pad element after the fixed part
    Bytes after_header; // the request on the wire from byte 4, written out by hand
};

#define WITH_REPLY(fn, ...)                                                                        \
    [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; },                 \
        [](wyr_connection_t *c) { return fn##_unchecked(c __VA_OPT__(, ) __VA_ARGS__).sequence; }

const SendRow kRows[] = {
    // 6 bytes and a 2-byte pad element: 8 bytes on the wire
    {"QueryVersion", 0, WITH_REPLY(wyr_xinerama_query_version, 1, 1), 6, 2, {1, 1, 0, 0}},
    {"QueryVersion, versions above 255", 0, WITH_REPLY(wyr_xinerama_query_version, wide8, 0xFF), 6, 2,
     {0x02, 0xFF, 0, 0}},
    {"GetState", 1, WITH_REPLY(wyr_xinerama_get_state, 0x00400001u), 8, 0, u32bytes(0x00400001)},
    {"GetScreenCount", 2, WITH_REPLY(wyr_xinerama_get_screen_count, 0x00400002u), 8, 0,
     u32bytes(0x00400002)},
    {"GetScreenSize", 3, WITH_REPLY(wyr_xinerama_get_screen_size, 0x00400003u, 0xFFFFFFFFu), 12, 0,
     bytes(u32bytes(0x00400003), u32bytes(0xFFFFFFFF))},
    {"IsActive", 4, WITH_REPLY(wyr_xinerama_is_active), 4, 0, {}},
    {"QueryScreens", 5, WITH_REPLY(wyr_xinerama_query_screens), 4, 0, {}},
};

class XineramaSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_xinerama_id, kMajor);
    }
};

TEST_F(XineramaSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
    for (const SendRow &row : kRows) {
        SCOPED_TRACE(row.name);
        uint32_t cookies[2] = {};
        const auto &plain = sent([&] {
            dirty_stack();
            cookies[0] = row.plain(c);
        });
        const auto &unchecked = sent([&] {
            dirty_stack();
            cookies[1] = row.unchecked(c);
        });
        EXPECT_EQ(plain.flags, WYR_SEND_CHECKED);
        EXPECT_EQ(unchecked.flags, 0);
        EXPECT_EQ(cookies[0], plain.sequence);
        EXPECT_EQ(cookies[1], unchecked.sequence);
        EXPECT_NE(plain.description, unchecked.description);

        const uint16_t length = uint16_t((row.fixed_size + row.pad) / 4);
        const Bytes wire = bytes({kMajor, row.minor_opcode}, u16bytes(length), row.after_header);
        for (const auto *r : {&plain, &unchecked}) {
            EXPECT_EQ(r->description_copy.part_count, 2u);
            EXPECT_EQ(r->description_copy.extension, &wyr_xinerama_id);
            EXPECT_EQ(r->description_copy.minor_opcode, row.minor_opcode);
            EXPECT_EQ(r->description_copy.no_reply, 0);
            ASSERT_EQ(r->parts.size(), 2u);
            EXPECT_NE(r->parts[0].base, nullptr);
            EXPECT_EQ(r->parts[0].length, row.fixed_size);
            EXPECT_EQ(r->parts[1].base, nullptr);
            EXPECT_EQ(r->parts[1].length, row.pad);
            EXPECT_EQ(r->wire, wire);
        }
    }
}

TEST(XineramaRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_xinerama_id.name, "XINERAMA");
    EXPECT_EQ(wyr_xinerama_id.slot, 0);
}

struct ReplyRow {
    const char *name;
    const void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

#define REPLY_ROW(name, req)                                                                       \
    {                                                                                              \
        name, [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {        \
            return wyr_xinerama_##req##_reply(c, wyr_xinerama_##req##_cookie_t{s}, e);             \
        }                                                                                          \
    }

const ReplyRow kReplies[] = {
    REPLY_ROW("QueryVersion", query_version),   REPLY_ROW("GetState", get_state),
    REPLY_ROW("GetScreenCount", get_screen_count), REPLY_ROW("GetScreenSize", get_screen_size),
    REPLY_ROW("IsActive", is_active),           REPLY_ROW("QueryScreens", query_screens),
};

class XineramaReply : public wyrtest::CoreTest {};

TEST_F(XineramaReply, PassesTheReplyAndTheErrorThrough) {
    Buffer reply(32);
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

// A QueryScreens reply laid out in memory: 32 bytes and `count` screens, the
// count at byte 8 and the length word at byte 4 agreeing with it.
Buffer screens_reply(uint32_t count) {
    Buffer reply(32 + 8 * count);
    reply.put8(0, 1).put32(4, 2 * count).put32(8, count);
    for (uint32_t k = 0; k < count; ++k)
        reply.put16(32 + 8 * k, uint16_t(100 * k)).put16(32 + 8 * k + 4, uint16_t(640 + k));
    return reply;
}

TEST(XineramaScreens, AccessorsFollowTheCountAtByte8) {
    struct {
        uint32_t count;
        int size;
    } const cases[] = {{0, 32}, {1, 40}, {2, 48}, {3, 56}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << row.count << " screens");
        const Buffer reply = screens_reply(row.count);
        const auto *p = reply.as<wyr_xinerama_query_screens_reply_t>();
        EXPECT_EQ(wyr_xinerama_query_screens_sizeof(p), row.size);
        EXPECT_EQ(wyr_xinerama_query_screens_screen_info_length(p), int(row.count));
        EXPECT_EQ(static_cast<const void *>(wyr_xinerama_query_screens_screen_info(p)), reply.data() + 32);
        const wyr_xinerama_screen_info_iterator_t i = wyr_xinerama_query_screens_screen_info_iterator(p);
        EXPECT_EQ(static_cast<const void *>(i.data), reply.data() + 32);
        EXPECT_EQ(i.remaining, int(row.count));
        EXPECT_EQ(i.index, 32);
        const wyr_untyped_iterator_t end = wyr_xinerama_screen_info_end(i);
        EXPECT_EQ(end.data, static_cast<const void *>(reply.data() + row.size));
        EXPECT_EQ(end.remaining, 0);
        EXPECT_EQ(end.index, row.size);
    }
}

TEST(XineramaScreens, NextWalksTheScreens) {
    const Buffer reply = screens_reply(2);
    wyr_xinerama_screen_info_iterator_t i =
        wyr_xinerama_query_screens_screen_info_iterator(reply.as<wyr_xinerama_query_screens_reply_t>());
    EXPECT_EQ(i.data->width, 640);
    wyr_xinerama_screen_info_next(&i);
    EXPECT_EQ(static_cast<const void *>(i.data), reply.data() + 40);
    EXPECT_EQ(i.remaining, 1);
    EXPECT_EQ(i.index, 40);
    EXPECT_EQ(i.data->x_org, 100);
    EXPECT_EQ(i.data->width, 641);
    wyr_xinerama_screen_info_next(&i);
    EXPECT_EQ(static_cast<const void *>(i.data), reply.data() + 48);
    EXPECT_EQ(i.remaining, 0);
    EXPECT_EQ(i.index, 48);
}

TEST(XineramaScreens, EndOfAPartlyWalkedIterator) {
    wyr_xinerama_screen_info_t list[4] = {};
    const wyr_untyped_iterator_t end = wyr_xinerama_screen_info_end({list + 1, 3, 40});
    EXPECT_EQ(end.data, static_cast<void *>(list + 4));
    EXPECT_EQ(end.remaining, 0);
    EXPECT_EQ(end.index, 64);
}

} // namespace
