// Composite: what each send function hands to the core connection library
// and the two reply functions.
#include <wyr/composite.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x9A;

// An argument wider than its 8-bit field: only 0x01 may go out.
volatile uint32_t wide8 = 0x301;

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

const Bytes kWindowUpdate1 = bytes(u32bytes(0x00400001), {1, 0, 0, 0});

const SendRow kRows[] = {
    {"QueryVersion", 0, true, WITH_REPLY(wyr_composite_query_version, 0u, 0xFFFFFFFFu), 12,
     bytes(u32bytes(0), u32bytes(0xFFFFFFFF))},
    {"RedirectWindow", 1, false, NO_REPLY(wyr_composite_redirect_window, 0x00400001u, 1), 12,
     kWindowUpdate1},
    {"RedirectSubwindows", 2, false, NO_REPLY(wyr_composite_redirect_subwindows, 0x00400001u, 1), 12,
     kWindowUpdate1},
    {"UnredirectWindow", 3, false, NO_REPLY(wyr_composite_unredirect_window, 0x00400001u, 1), 12,
     kWindowUpdate1},
    {"UnredirectSubwindows", 4, false, NO_REPLY(wyr_composite_unredirect_subwindows, 0x00400001u, 1),
     12, kWindowUpdate1},
    {"RedirectWindow, update above 255", 1, false,
     NO_REPLY(wyr_composite_redirect_window, 0x00400001u, wide8), 12, kWindowUpdate1},
    {"UnredirectSubwindows, update above 255", 4, false,
     NO_REPLY(wyr_composite_unredirect_subwindows, 0x00400001u, wide8), 12, kWindowUpdate1},
    // the new region first, then the window
    {"CreateRegionFromBorderClip", 5, false,
     NO_REPLY(wyr_composite_create_region_from_border_clip, 0x00600001u, 0x00400002u), 12,
     bytes(u32bytes(0x00600001), u32bytes(0x00400002))},
    // the window first, then the new pixmap
    {"NameWindowPixmap", 6, false, NO_REPLY(wyr_composite_name_window_pixmap, 0x00400003u, 0x00800004u),
     12, bytes(u32bytes(0x00400003), u32bytes(0x00800004))},
    {"GetOverlayWindow", 7, true, WITH_REPLY(wyr_composite_get_overlay_window, 0x00400005u), 8,
     u32bytes(0x00400005)},
    {"ReleaseOverlayWindow", 8, false, NO_REPLY(wyr_composite_release_overlay_window, 0x00400006u), 8,
     u32bytes(0x00400006)},
};

class CompositeSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_composite_id, kMajor);
    }
};

TEST_F(CompositeSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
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
            EXPECT_EQ(r->description_copy.extension, &wyr_composite_id);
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

TEST(CompositeRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_composite_id.name, "Composite");
    EXPECT_EQ(wyr_composite_id.slot, 0);
}

struct ReplyRow {
    const char *name;
    const void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

const ReplyRow kReplies[] = {
    {"QueryVersion",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_composite_query_version_reply(c, wyr_composite_query_version_cookie_t{s}, e);
     }},
    {"GetOverlayWindow",
     [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {
         return wyr_composite_get_overlay_window_reply(c, wyr_composite_get_overlay_window_cookie_t{s}, e);
     }},
};

class CompositeReply : public wyrtest::CoreTest {};

TEST_F(CompositeReply, PassesTheReplyAndTheErrorThrough) {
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
