// XFree86-DRI: the twelve fixed-part requests, the two counted strings, the
// 36-byte GetDrawableInfo reply with its two clip-rectangle lists, the
// device-private words, the clip-rectangle iterator and the reply path.
#include <wyr/xf86dri.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_fixture.h"

namespace {

using wyrtest::Buffer;
using wyrtest::bytes;
using wyrtest::u32bytes;

using Bytes = std::vector<uint8_t>;

struct At {
    ptrdiff_t offset;
    int32_t remaining;
    int32_t index;
};

ptrdiff_t offset_of(const void *p, const void *record) {
    return static_cast<const uint8_t *>(p) - static_cast<const uint8_t *>(record);
}

template <class Iterator> void expect_at(const Iterator &it, const void *record, At want) {
    EXPECT_EQ(offset_of(it.data, record), want.offset);
    EXPECT_EQ(it.remaining, want.remaining);
    EXPECT_EQ(it.index, want.index);
}

uint16_t wire_length_field(const wyr_test::request_record &r) {
    uint16_t length = 0;
    if (r.wire.size() >= 4)
        std::memcpy(&length, r.wire.data() + 2, sizeof length);
    return length;
}

TEST(Xf86driExtensionRecord, CarriesTheWireNameAndAZeroSlot) {
    ASSERT_NE(wyr_xf86dri_id.name, nullptr);
    EXPECT_STREQ(wyr_xf86dri_id.name, "XFree86-DRI");
    EXPECT_EQ(wyr_xf86dri_id.slot, 0);
}

// ---------------------------------------------------------------------------
// Requests: every one is a fixed part and its pad element.

struct FixedSend {
    const char *name;
    uint32_t (*plain)(wyr_connection_t *);
    uint32_t (*other)(wyr_connection_t *); // _checked or _unchecked
    int plain_flags;
    int other_flags;
    uint8_t minor_opcode;
    uint8_t no_reply;
    int32_t fixed_size;
    Bytes body; // bytes 4 and on of the fixed part
};

const std::vector<FixedSend> &fixed_sends() {
    static const std::vector<FixedSend> cases = {
        // The header alone: the function writes no byte of it.
        {"QueryVersion", [](wyr_connection_t *c) { return wyr_xf86dri_query_version(c).sequence; },
         [](wyr_connection_t *c) { return wyr_xf86dri_query_version_unchecked(c).sequence; }, 1,
         0, 0, 0, 4, {}},
        {"QueryDirectRenderingCapable",
         [](wyr_connection_t *c) {
             return wyr_xf86dri_query_direct_rendering_capable(c, 1).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_query_direct_rendering_capable_unchecked(c, 1).sequence;
         },
         1, 0, 1, 0, 8, u32bytes(1)},
        {"OpenConnection",
         [](wyr_connection_t *c) { return wyr_xf86dri_open_connection(c, 2).sequence; },
         [](wyr_connection_t *c) { return wyr_xf86dri_open_connection_unchecked(c, 2).sequence; },
         1, 0, 2, 0, 8, u32bytes(2)},
        {"CloseConnection",
         [](wyr_connection_t *c) { return wyr_xf86dri_close_connection(c, 3).sequence; },
         [](wyr_connection_t *c) { return wyr_xf86dri_close_connection_checked(c, 3).sequence; },
         0, 1, 3, 1, 8, u32bytes(3)},
        {"GetClientDriverName",
         [](wyr_connection_t *c) { return wyr_xf86dri_get_client_driver_name(c, 0).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_get_client_driver_name_unchecked(c, 0).sequence;
         },
         1, 0, 4, 0, 8, u32bytes(0)},
        {"CreateContext",
         [](wyr_connection_t *c) {
             return wyr_xf86dri_create_context(c, 1, 0x21, 0x00600001).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_create_context_unchecked(c, 1, 0x21, 0x00600001).sequence;
         },
         1, 0, 5, 0, 16, bytes(u32bytes(1), u32bytes(0x21), u32bytes(0x00600001))},
        {"DestroyContext",
         [](wyr_connection_t *c) { return wyr_xf86dri_destroy_context(c, 1, 0x00600001).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_destroy_context_checked(c, 1, 0x00600001).sequence;
         },
         0, 1, 6, 1, 12, bytes(u32bytes(1), u32bytes(0x00600001))},
        {"CreateDrawable",
         [](wyr_connection_t *c) { return wyr_xf86dri_create_drawable(c, 0, 0x00400001).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_create_drawable_unchecked(c, 0, 0x00400001).sequence;
         },
         1, 0, 7, 0, 12, bytes(u32bytes(0), u32bytes(0x00400001))},
        {"DestroyDrawable",
         [](wyr_connection_t *c) {
             return wyr_xf86dri_destroy_drawable(c, 0, 0x00400002).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_destroy_drawable_checked(c, 0, 0x00400002).sequence;
         },
         0, 1, 8, 1, 12, bytes(u32bytes(0), u32bytes(0x00400002))},
        {"GetDrawableInfo",
         [](wyr_connection_t *c) {
             return wyr_xf86dri_get_drawable_info(c, 1, 0x00400003).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_get_drawable_info_unchecked(c, 1, 0x00400003).sequence;
         },
         1, 0, 9, 0, 12, bytes(u32bytes(1), u32bytes(0x00400003))},
        {"GetDeviceInfo",
         [](wyr_connection_t *c) { return wyr_xf86dri_get_device_info(c, 2).sequence; },
         [](wyr_connection_t *c) { return wyr_xf86dri_get_device_info_unchecked(c, 2).sequence; },
         1, 0, 10, 0, 8, u32bytes(2)},
        {"AuthConnection",
         [](wyr_connection_t *c) {
             return wyr_xf86dri_auth_connection(c, 0, 0xFEEDBEEF).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xf86dri_auth_connection_unchecked(c, 0, 0xFEEDBEEF).sequence;
         },
         1, 0, 11, 0, 12, bytes(u32bytes(0), u32bytes(0xFEEDBEEF))},
    };
    return cases;
}

class Xf86driSend : public wyrtest::CoreTest {
protected:
    wyr_test::request_record check_fixed(const FixedSend &row,
                                         uint32_t (*send)(wyr_connection_t *), int flags) {
        uint32_t cookie = 0;
        const wyr_test::request_record r = sent([&] { cookie = send(c); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.description_copy.part_count, 2u);
        EXPECT_EQ(r.description_copy.extension, &wyr_xf86dri_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, row.no_reply);
        if (r.parts.size() != 2) {
            ADD_FAILURE() << "parts: " << r.parts.size();
            return r;
        }
        EXPECT_EQ(r.parts[0].length, row.fixed_size);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, 0);
        EXPECT_EQ(body(r), row.body);
        EXPECT_EQ(r.wire.size(), static_cast<size_t>(row.fixed_size));
        EXPECT_EQ(wire_length_field(r), row.fixed_size / 4);
        return r;
    }
};

TEST_F(Xf86driSend, EveryRequestLaysOutItsFieldsAndDescribesItself) {
    for (const FixedSend &row : fixed_sends()) {
        SCOPED_TRACE(row.name);
        const auto plain = check_fixed(row, row.plain, row.plain_flags);
        const auto other = check_fixed(row, row.other, row.other_flags);
        EXPECT_NE(plain.description, other.description);
    }
}

// ---------------------------------------------------------------------------
// The two counted strings: a length field, the bytes at 32, no pad after.

struct StringReply {
    const char *name;
    size_t length_at;
    const char *(*start)(const void *);
    int (*length)(const void *);
    wyr_untyped_iterator_t (*end)(const void *);
    int (*size)(const void *);
};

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
    const Length lengths[] = {{10, 42}, {0, 32}, {1, 33}};
    for (const StringReply &row : string_replies) {
        for (const Length &l : lengths) {
            SCOPED_TRACE(std::string(row.name) + ", n = " + std::to_string(l.n));
            Buffer reply(l.end);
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
    uint32_t length_word;
    uint32_t clip_rects;      // a, at 24
    uint32_t back_clip_rects; // b, at 32
    int back_start;           // S
    int back_length;          // what the accessor counts
    int size;
};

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
        expect_at(wyr_xf86dri_drm_clip_rect_end(back), r, {row.size, 0, row.size});

        EXPECT_EQ(wyr_xf86dri_get_drawable_info_sizeof(r), row.size);
    }
}

// A reply of 32 bytes (length word 0) ends inside the 36-byte fixed part:
// the back count at 32 lies outside it, so nothing reads it, and the size
// stops at the reply's end.
TEST(Xf86driDrawableInfo, AReplyEndingInsideTheFixedPartHasNoBackList) {
    Buffer reply(32);
    reply.fill(8, 24, 0xFF).put32(4, 0).put32(24, 0);
    const auto *r = reply.as<wyr_xf86dri_get_drawable_info_reply_t>();

    EXPECT_EQ(wyr_xf86dri_get_drawable_info_back_clip_rects_length(r), 0);
    expect_at(wyr_xf86dri_get_drawable_info_back_clip_rects_iterator(r), r, {36, 0, 36});
    EXPECT_EQ(wyr_xf86dri_get_drawable_info_sizeof(r), 32);
}

// ---------------------------------------------------------------------------
// GetDeviceInfo: the private words counted at 28.

TEST(Xf86driDeviceInfo, ThePrivateWordsFollowTheirCount) {
    struct Case {
        uint32_t words;
        int end; // the end's offset and index, and the size
    };
    for (const Case &row : {Case{3, 44}, Case{0, 32}, Case{1, 36}}) {
        SCOPED_TRACE(row.words);
        Buffer reply(row.end);
        reply.fill(0, 32, 0xFF).put32(4, row.words).put32(28, row.words);
        const auto *r = reply.as<wyr_xf86dri_get_device_info_reply_t>();
        EXPECT_EQ(offset_of(wyr_xf86dri_get_device_info_device_private(r), r), 32);
        EXPECT_EQ(wyr_xf86dri_get_device_info_device_private_length(r),
                  static_cast<int>(row.words));
        expect_at(wyr_xf86dri_get_device_info_device_private_end(r), r, {row.end, 0, row.end});
        EXPECT_EQ(wyr_xf86dri_get_device_info_sizeof(r), row.end);
    }
}

TEST(Xf86driClipRectIterator, StepsByEightBytes) {
    Buffer list(128);
    auto *p = reinterpret_cast<wyr_xf86dri_drm_clip_rect_t *>(list.data() + 32);
    wyr_xf86dri_drm_clip_rect_iterator_t it{p, 3, 36};
    expect_at(wyr_xf86dri_drm_clip_rect_end(it), p, {24, 0, 60});
    wyr_xf86dri_drm_clip_rect_next(&it);
    expect_at(it, p, {8, 2, 44});
    expect_at(wyr_xf86dri_drm_clip_rect_end(it), p, {24, 0, 60});
}

// ---------------------------------------------------------------------------
// Reply functions.

using ReplyFn = void *(*)(wyr_connection_t *, uint32_t, wyr_error_record_t **);

#define XF86DRI_REPLY(request)                                                                 \
    [](wyr_connection_t *c, uint32_t sequence, wyr_error_record_t **e) {                      \
        return static_cast<void *>(                                                            \
            wyr_xf86dri_##request##_reply(c, wyr_xf86dri_##request##_cookie_t{sequence}, e));  \
    }

const ReplyFn reply_functions[] = {
    XF86DRI_REPLY(query_version),     XF86DRI_REPLY(query_direct_rendering_capable),
    XF86DRI_REPLY(open_connection),   XF86DRI_REPLY(get_client_driver_name),
    XF86DRI_REPLY(create_context),    XF86DRI_REPLY(create_drawable),
    XF86DRI_REPLY(get_drawable_info), XF86DRI_REPLY(get_device_info),
    XF86DRI_REPLY(auth_connection),
};

#undef XF86DRI_REPLY

class Xf86driReply : public wyrtest::CoreTest {};

TEST_F(Xf86driReply, PassesTheReplyAndTheErrorOutParameterThroughUnchanged) {
    uint32_t sequence = 10;
    for (size_t k = 0; k < std::size(reply_functions); ++k) {
        SCOPED_TRACE(k);
        Buffer reply(32);
        ++sequence;
        wyr_test_queue_reply(c, sequence, reply.data());
        wyr_error_record_t *error = nullptr;
        EXPECT_EQ(reply_functions[k](c, sequence, &error), static_cast<void *>(reply.data()));
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(wyr_test_waits(c).back().sequence, sequence);
        EXPECT_EQ(wyr_test_waits(c).back().error, &error);

        ++sequence;
        wyr_error_record_t *queued = wyr_test_error_new(9);
        wyr_test_queue_error(c, sequence, queued);
        EXPECT_EQ(reply_functions[k](c, sequence, &error), nullptr);
        EXPECT_EQ(error, queued);
        wyr_test_error_free(queued);
    }
}

} // namespace
