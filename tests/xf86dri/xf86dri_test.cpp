// XFree86-DRI: the twelve fixed-part requests, the two counted strings, the
// 36-byte GetDrawableInfo reply with its two clip-rectangle lists, the
// device-private words, the clip-rectangle iterator and the reply path.
#include <wyr/xf86dri.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_suite.h"

namespace {

using namespace wyrtest::names;

// The value lies in 128 to 255, the range the X protocol sets aside for the major opcodes of
// extensions, so it can't be mistaken for a core request.
constexpr uint8_t kMajor = 0x97;

// ---------------------------------------------------------------------------
// Requests: every one is a fixed part and its pad element.

const std::vector<wyrtest::RequestRow> &fixed_sends() {
    // A row gives the name, the minor opcode, whether a reply is expected, the call, the total
    // size and the bytes after the 4-byte header. The size is thus 4 plus the length of those
    // bytes: CreateContext has three 32-bit values and 4 + 12 = 16. The table is static, so the
    // returned reference stays valid after the first call has built it.
    static const std::vector<wyrtest::RequestRow> cases = {
        // The header alone: the function writes no byte of it.
        {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_xf86dri_query_version), 4, {}},
        {"QueryDirectRenderingCapable", 1, true,
         WYR_WITH_REPLY(wyr_xf86dri_query_direct_rendering_capable, 1), 8, u32bytes(1)},
        {"OpenConnection", 2, true, WYR_WITH_REPLY(wyr_xf86dri_open_connection, 2), 8, u32bytes(2)},
        {"CloseConnection", 3, false, WYR_NO_REPLY(wyr_xf86dri_close_connection, 3), 8,
         u32bytes(3)},
        {"GetClientDriverName", 4, true, WYR_WITH_REPLY(wyr_xf86dri_get_client_driver_name, 0), 8,
         u32bytes(0)},
        {"CreateContext", 5, true, WYR_WITH_REPLY(wyr_xf86dri_create_context, 1, 0x21, 0x00600001),
         16, bytes(u32bytes(1), u32bytes(0x21), u32bytes(0x00600001))},
        {"DestroyContext", 6, false, WYR_NO_REPLY(wyr_xf86dri_destroy_context, 1, 0x00600001), 12,
         bytes(u32bytes(1), u32bytes(0x00600001))},
        {"CreateDrawable", 7, true, WYR_WITH_REPLY(wyr_xf86dri_create_drawable, 0, 0x00400001), 12,
         bytes(u32bytes(0), u32bytes(0x00400001))},
        {"DestroyDrawable", 8, false, WYR_NO_REPLY(wyr_xf86dri_destroy_drawable, 0, 0x00400002), 12,
         bytes(u32bytes(0), u32bytes(0x00400002))},
        {"GetDrawableInfo", 9, true, WYR_WITH_REPLY(wyr_xf86dri_get_drawable_info, 1, 0x00400003),
         12, bytes(u32bytes(1), u32bytes(0x00400003))},
        {"GetDeviceInfo", 10, true, WYR_WITH_REPLY(wyr_xf86dri_get_device_info, 2), 8, u32bytes(2)},
        {"AuthConnection", 11, true, WYR_WITH_REPLY(wyr_xf86dri_auth_connection, 0, 0xFEEDBEEF), 12,
         bytes(u32bytes(0), u32bytes(0xFEEDBEEF))},
    };
    return cases;
}

using Xf86driSend = wyrtest::SendTest<&wyr_xf86dri_id, kMajor, wyrtest::Reach::wire>;

// ---------------------------------------------------------------------------
// The two counted strings: a length field, the bytes at 32, no pad after.

struct StringReply {
    const char *name;
    // Offset of the 32-bit length field within the reply: the one field, besides the filled bytes,
    // that the tests have to set differently for the two types.
    size_t length_at;
    // The accessors are held as functions on an untyped pointer, so that one test body can run
    // over two unrelated reply types.
    const char *(*start)(const void *);
    int (*length)(const void *);
    wyr_untyped_iterator_t (*end)(const void *);
    int (*size)(const void *);
};

// The lambdas capture nothing and so convert to plain function pointers; each casts the untyped
// pointer back to its own reply type. The sizeof functions already take an untyped pointer and go
// in directly.
const StringReply string_replies[] = {
    {"OpenConnection bus_id", 16,
     [](const void *r) -> const char * {
         return wyr_xf86dri_open_connection_bus_id(
             static_cast<const wyr_xf86dri_open_connection_reply_t *>(r));
     },
     [](const void *r) {
         return wyr_xf86dri_open_connection_bus_id_length(
             static_cast<const wyr_xf86dri_open_connection_reply_t *>(r));
     },
     [](const void *r) {
         return wyr_xf86dri_open_connection_bus_id_end(
             static_cast<const wyr_xf86dri_open_connection_reply_t *>(r));
     },
     wyr_xf86dri_open_connection_sizeof},
    {"GetClientDriverName client_driver_name", 20,
     [](const void *r) -> const char * {
         return wyr_xf86dri_get_client_driver_name_client_driver_name(
             static_cast<const wyr_xf86dri_get_client_driver_name_reply_t *>(r));
     },
     [](const void *r) {
         return wyr_xf86dri_get_client_driver_name_client_driver_name_length(
             static_cast<const wyr_xf86dri_get_client_driver_name_reply_t *>(r));
     },
     [](const void *r) {
         return wyr_xf86dri_get_client_driver_name_client_driver_name_end(
             static_cast<const wyr_xf86dri_get_client_driver_name_reply_t *>(r));
     },
     wyr_xf86dri_get_client_driver_name_sizeof},
};

TEST(Xf86driStrings, EndAndSizeFollowTheLengthWithoutAPadTo4) {
    struct Length {
        uint32_t n;
        int end; // the end's offset and index, and the reply's size
    };
    // 32 + 10 = 42 is not a multiple of 4, so a rounded end would show as 44. With length 0 the
    // end is the start of the string, and with 1 the size is odd.
    const Length lengths[] = {{10, 42}, {0, 32}, {1, 33}};
    for (const StringReply &row : string_replies) {
        for (const Length &l : lengths) {
            SCOPED_TRACE(std::string(row.name) + ", n = " + std::to_string(l.n));
            // The buffer ends with the last string byte, leaving no room for a pad.
            Buffer reply(l.end);
            // The fill has to come first, or it would overwrite the length. Afterwards the rest of
            // the fixed part is 0xFF, including the length word at 4, so a length taken from the
            // wrong place comes out huge.
            reply.fill(0, 32, 0xFF).put32(row.length_at, l.n);
            const void *r = reply.data();
            EXPECT_EQ(offset_of(row.start(r), r), 32);
            EXPECT_EQ(row.length(r), static_cast<int>(l.n));
            expect_at(row.end(r), r, {l.end, 0, l.end});
            EXPECT_EQ(row.size(r), l.end);
        }
    }
}

// ---------------------------------------------------------------------------
// GetDrawableInfo: counts at 24 and 32, the clip rectangles from 36, the back
// clip rectangles found through the first list's end.

struct DrawableInfoCase {
    // Reply length in 4-byte units past byte 32. The fixed part is 36 bytes, so a value of 1
    // already covers it with both lists empty.
    uint32_t length_word;
    uint32_t clip_rects;      // a, at 24
    uint32_t back_clip_rects; // b, at 32
    int back_start;           // S
    int back_length;          // what the accessor counts
    int size;
};

// The second row, traced: three clip rectangles from 36 put the back list at 36 + 24 = 60, one
// back rectangle ends it at 68, and the length word is (68 - 32) / 4 = 9. With no clip rectangles,
// as in the first row, the back list starts at 36 itself.
const DrawableInfoCase drawable_info_cases[] = {
    {5, 0, 2, 36, 2, 52},
    {9, 3, 1, 60, 1, 68},
    {1, 0, 0, 36, 0, 36},
    {7, 3, 0, 60, 0, 60},
};

TEST(Xf86driDrawableInfo, TheBackListFollowsTheClipRectanglesFrom36) {
    for (const DrawableInfoCase &row : drawable_info_cases) {
        SCOPED_TRACE("a = " + std::to_string(row.clip_rects) +
                     ", b = " + std::to_string(row.back_clip_rects));
        // The buffer is as long as the length word says, which in each row equals the expected
        // size.
        Buffer reply(32 + 4 * row.length_word);
        reply.fill(0, 36, 0xFF)
            .put32(4, row.length_word)
            .put32(24, row.clip_rects)
            .put32(32, row.back_clip_rects);
        const auto *r = reply.as<wyr_xf86dri_get_drawable_info_reply_t>();

        EXPECT_EQ(offset_of(wyr_xf86dri_get_drawable_info_clip_rects(r), r), 36);
        EXPECT_EQ(wyr_xf86dri_get_drawable_info_clip_rects_length(r),
                  static_cast<int>(row.clip_rects));
        const auto clip = wyr_xf86dri_get_drawable_info_clip_rects_iterator(r);
        expect_at(clip, r, {36, static_cast<int32_t>(row.clip_rects), 36});

        EXPECT_EQ(offset_of(wyr_xf86dri_get_drawable_info_back_clip_rects(r), r), row.back_start);
        EXPECT_EQ(wyr_xf86dri_get_drawable_info_back_clip_rects_length(r), row.back_length);
        const auto back = wyr_xf86dri_get_drawable_info_back_clip_rects_iterator(r);
        expect_at(back, r, {row.back_start, row.back_length, row.back_start});
        // The generic end function, given the back iterator, must arrive at the reply's size,
        // since nothing follows the back list.
        expect_at(wyr_xf86dri_drm_clip_rect_end(back), r, {row.size, 0, row.size});

        EXPECT_EQ(wyr_xf86dri_get_drawable_info_sizeof(r), row.size);
    }
}

// A reply of 32 bytes (length word 0) ends inside the 36-byte fixed part:
// the back count at 32 lies outside it, so nothing reads it, and the size
// stops at the reply's end.
TEST(Xf86driDrawableInfo, AReplyEndingInsideTheFixedPartHasNoBackList) {
    Buffer reply(32);
    // The clip count is set to 0 so that the back list's start is the plain 36, and the length
    // word of 0 tells the accessors that the reply stops at 32.
    reply.fill(8, 24, 0xFF).put32(4, 0).put32(24, 0);
    const auto *r = reply.as<wyr_xf86dri_get_drawable_info_reply_t>();

    EXPECT_EQ(wyr_xf86dri_get_drawable_info_back_clip_rects_length(r), 0);
    // The position is still 36, past the end of this 32-byte reply. Only the remaining count of 0
    // keeps a loop from reading there.
    expect_at(wyr_xf86dri_get_drawable_info_back_clip_rects_iterator(r), r, {36, 0, 36});
    // The size is 32 and not 36, so it never claims more bytes than the reply has.
    EXPECT_EQ(wyr_xf86dri_get_drawable_info_sizeof(r), 32);
}

// ---------------------------------------------------------------------------
// GetDeviceInfo: the private words counted at 28.

TEST(Xf86driDeviceInfo, ThePrivateWordsFollowTheirCount) {
    struct Case {
        uint32_t words;
        int end; // the end's offset and index, and the size
    };
    // The count is in 32-bit words: three of them end at 32 + 3 * 4 = 44.
    for (const Case &row : {Case{3, 44}, Case{0, 32}, Case{1, 36}}) {
        SCOPED_TRACE(row.words);
        Buffer reply(row.end);
        // The private words are all that follows the first 32 bytes, so the length word and the
        // count hold the same number.
        reply.fill(0, 32, 0xFF).put32(4, row.words).put32(28, row.words);
        const auto *r = reply.as<wyr_xf86dri_get_device_info_reply_t>();
        EXPECT_EQ(offset_of(wyr_xf86dri_get_device_info_device_private(r), r), 32);
        EXPECT_EQ(wyr_xf86dri_get_device_info_device_private_length(r),
                  static_cast<int>(row.words));
        expect_at(wyr_xf86dri_get_device_info_device_private_end(r), r, {row.end, 0, row.end});
        EXPECT_EQ(wyr_xf86dri_get_device_info_sizeof(r), row.end);
    }
}

// Counts of 2^31 and more: the ends and the back list's start add their
// lengths unsigned at pointer width, past R + 2^32, while the indexes keep the
// low 32 bits and the sizes wrap modulo 2^32.
TEST(Xf86driReplyLists, CountsPast2To31AreWidenedUnsignedWhileTheSizesWrap) {
    if (sizeof(void *) < 8) {
        GTEST_SKIP() << "positions past 2^32 need 64-bit pointers";
    }
    // The cast comes before the shift, so that the shift is done at pointer width and not in int.
    constexpr ptrdiff_t k4G = ptrdiff_t(1) << 32;
    for (const StringReply &row : string_replies) {
        SCOPED_TRACE(row.name);
        // Only the fixed part exists in memory. That is enough, because the end and size functions
        // compute positions from the count and need no list bytes.
        Buffer reply(32);
        // The length is 2^32 - 2, so the end lies at 32 + 2^32 - 2 = 2^32 + 30, and both index and
        // size keep 30. If the length were sign-extended as -2, the pointer too would land at 30,
        // which the check on the offset would catch.
        reply.fill(0, 32, 0xFF).put32(row.length_at, 0xFFFFFFFEu);
        const void *r = reply.data();
        expect_at(row.end(r), r, {k4G + 30, 0, 30});
        EXPECT_EQ(row.size(r), 30);
    }
    {
        SCOPED_TRACE("GetDeviceInfo, c = 2^30 + 1: 4c is 2^32 + 4 at pointer width");
        Buffer reply(32);
        // The length word stays 0 while the count is huge: the end follows the count alone, 32 +
        // 2^32 + 4.
        reply.fill(0, 32, 0xFF).put32(4, 0).put32(28, 0x40000001u);
        const auto *r = reply.as<wyr_xf86dri_get_device_info_reply_t>();
        expect_at(wyr_xf86dri_get_device_info_device_private_end(r), r, {k4G + 36, 0, 36});
        EXPECT_EQ(wyr_xf86dri_get_device_info_sizeof(r), 36);
    }
    {
        SCOPED_TRACE("GetDrawableInfo, a = 2^29 + 1, b = 1: 8a is 2^32 + 8 at pointer width");
        Buffer reply(36);
        // The length word of 1 makes the reply 36 bytes long, just enough for the back count at 32
        // to be part of it.
        reply.fill(0, 36, 0xFF).put32(4, 1).put32(24, 0x20000001u).put32(32, 1);
        const auto *r = reply.as<wyr_xf86dri_get_drawable_info_reply_t>();
        expect_at(wyr_xf86dri_get_drawable_info_clip_rects_iterator(r), r, {36, 0x20000001, 36});
        // 36 + 2^32 + 8 gives 2^32 + 44. The iterator below carries that full pointer but an index
        // of 44, its low 32 bits.
        EXPECT_EQ(offset_of(wyr_xf86dri_get_drawable_info_back_clip_rects(r), r), k4G + 44);
        const auto back = wyr_xf86dri_get_drawable_info_back_clip_rects_iterator(r);
        expect_at(back, r, {k4G + 44, 1, 44});
        expect_at(wyr_xf86dri_drm_clip_rect_end(back), r, {k4G + 52, 0, 52});
        // The size wraps in the same way: 44 plus one rectangle of 8 is 52.
        EXPECT_EQ(wyr_xf86dri_get_drawable_info_sizeof(r), 52);
    }
}

TEST(Xf86driClipRectIterator, StepsByEightBytes) {
    Buffer list(128);
    auto *p = reinterpret_cast<wyr_xf86dri_drm_clip_rect_t *>(list.data() + 32);
    // The starting index of 36 is independent of where p points. The functions only move it along
    // with the pointer, so the offsets below are measured from p and the indexes from 36.
    wyr_xf86dri_drm_clip_rect_iterator_t it{p, 3, 36};
    // Three rectangles take 24 bytes, so the index goes from 36 to 60.
    expect_at(wyr_xf86dri_drm_clip_rect_end(it), p, {24, 0, 60});
    wyr_xf86dri_drm_clip_rect_next(&it);
    expect_at(it, p, {8, 2, 44});
    // After one step the end is unchanged: 8 + 2 * 8 = 24 and 44 + 16 = 60. Stepping moves the
    // position and lowers the remaining count together, so the end is the same from each position
    // in the list.
    expect_at(wyr_xf86dri_drm_clip_rect_end(it), p, {24, 0, 60});
}

// ---------------------------------------------------------------------------
// Reply functions.

const wyrtest::ReplyRow reply_functions[] = {
    WYR_REPLY_ROW(xf86dri, query_version),
    WYR_REPLY_ROW(xf86dri, query_direct_rendering_capable),
    WYR_REPLY_ROW(xf86dri, open_connection),
    WYR_REPLY_ROW(xf86dri, get_client_driver_name),
    WYR_REPLY_ROW(xf86dri, create_context),
    WYR_REPLY_ROW(xf86dri, create_drawable),
    WYR_REPLY_ROW(xf86dri, get_drawable_info),
    WYR_REPLY_ROW(xf86dri, get_device_info),
    WYR_REPLY_ROW(xf86dri, auth_connection),
};

// The nine reply rows match the nine sends marked as having a reply; a request that gains or loses
// a reply has to change in both tables.
WYR_SUITE_TAIL(Xf86dri, "XFree86-DRI", fixed_sends(), reply_functions)

} // namespace
