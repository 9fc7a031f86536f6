// XFree86-DRI: every member of every public record by name, at the offset,
// width and signedness of the XFree86-DRI protocol's encoding (the clip
// rectangle is the kernel's, four unsigned 16-bit corners), and the nine
// replies read through their members and accessors from a reply whose every
// byte differs.
#include <wyr/xf86dri.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace wyrtest::names;

// The requests that carry the screen alone, and those that carry the screen
// and one more 32-bit value.
#define SCREEN(R) WYR_REQUEST_HEADER(R), WYR_MEMBER(R, screen, 4, 4, Unsigned)
// The second member's offset is fixed at 8, straight after the screen's bytes 4 to 7, so a request
// with a third value needs a row of its own at 12, as CreateContext has below.
#define SCREEN_AND(R, second) SCREEN(R), WYR_MEMBER(R, second, 8, 4, Unsigned)

TEST(Xf86driMembers, ClipRectangleAndItsIterator) {
    using CR = wyr_xf86dri_drm_clip_rect_t;
    using It = wyr_xf86dri_drm_clip_rect_iterator_t;
    // The corners lie back to back, two bytes each, and fill bytes 0 to 7. They are unsigned,
    // unlike the origin and size members of the GetDrawableInfo reply, so a corner of 0x8000 or
    // more stays positive.
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(CR, x1, 0, 2, Unsigned),
        WYR_MEMBER(CR, y1, 2, 2, Unsigned),
        WYR_MEMBER(CR, x2, 4, 2, Unsigned),
        WYR_MEMBER(CR, y2, 6, 2, Unsigned),

        WYR_ITERATOR(It),
    };
    wyrtest::expect_members(rows);
    // This size is the stride of both GetDrawableInfo lists: three rectangles after the 36-byte
    // fixed part end at 36 + 3 * 8 = 60.
    EXPECT_EQ(sizeof(CR), 8u);
    EXPECT_EQ(alignof(CR), 2u);
    // An iterator is a data pointer and two 32-bit integers, the remaining count and the index,
    // with no padding: 16 bytes with 64-bit pointers, 12 with 32-bit ones.
    EXPECT_EQ(sizeof(It), sizeof(void *) + 8);
}

TEST(Xf86driMembers, RequestRecords) {
    // The header takes the first 4 bytes of each request, so the first value starts at 4.
    // QueryVersion carries nothing more and has the header row alone.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_xf86dri_query_version_request_t),
        SCREEN(wyr_xf86dri_query_direct_rendering_capable_request_t),
        SCREEN(wyr_xf86dri_open_connection_request_t),
        SCREEN(wyr_xf86dri_close_connection_request_t),
        SCREEN(wyr_xf86dri_get_client_driver_name_request_t),
        SCREEN_AND(wyr_xf86dri_create_context_request_t, visual),
        WYR_MEMBER(wyr_xf86dri_create_context_request_t, context, 12, 4, Unsigned),
        SCREEN_AND(wyr_xf86dri_destroy_context_request_t, context),
        SCREEN_AND(wyr_xf86dri_create_drawable_request_t, drawable),
        SCREEN_AND(wyr_xf86dri_destroy_drawable_request_t, drawable),
        SCREEN_AND(wyr_xf86dri_get_drawable_info_request_t, drawable),
        SCREEN(wyr_xf86dri_get_device_info_request_t),
        SCREEN_AND(wyr_xf86dri_auth_connection_request_t, magic),
    };
    wyrtest::expect_members(rows);

    // The sizes catch what member rows can't show, such as an extra trailing member or tail
    // padding. Each is the 4-byte header plus 4 for each 32-bit value: 8 with the screen alone, 12
    // with two values.
    EXPECT_EQ(sizeof(wyr_xf86dri_query_version_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_xf86dri_query_direct_rendering_capable_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xf86dri_open_connection_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xf86dri_close_connection_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xf86dri_get_client_driver_name_request_t), 8u);
    // Three values follow the header here, screen, visual and context, so the size is 4 + 3 * 4 =
    // 16.
    EXPECT_EQ(sizeof(wyr_xf86dri_create_context_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_xf86dri_destroy_context_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xf86dri_create_drawable_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xf86dri_destroy_drawable_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xf86dri_get_drawable_info_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xf86dri_get_device_info_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xf86dri_auth_connection_request_t), 12u);
}

TEST(Xf86driMembers, ReplyRecords) {
    using QV = wyr_xf86dri_query_version_reply_t;
    using QDRC = wyr_xf86dri_query_direct_rendering_capable_reply_t;
    using OC = wyr_xf86dri_open_connection_reply_t;
    using GCDN = wyr_xf86dri_get_client_driver_name_reply_t;
    using CC = wyr_xf86dri_create_context_reply_t;
    using CD = wyr_xf86dri_create_drawable_reply_t;
    using GDI = wyr_xf86dri_get_drawable_info_reply_t;
    using GDEV = wyr_xf86dri_get_device_info_reply_t;
    using AC = wyr_xf86dri_auth_connection_reply_t;
    // Each reply's own members start at 8, after the common header. Where they stop short of 32, a
    // pad1 row covers the rest, so offset and width add up to 32: 16 + 16 for QueryVersion, 9 + 23
    // for QueryDirectRenderingCapable, 20 + 12 for OpenConnection. GetDrawableInfo and
    // GetDeviceInfo have no pad1, since their members run to the end of the record.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(QV),
        WYR_MEMBER(QV, dri_major_version, 8, 2, Unsigned),
        WYR_MEMBER(QV, dri_minor_version, 10, 2, Unsigned),
        WYR_MEMBER(QV, dri_minor_patch, 12, 4, Unsigned),
        WYR_MEMBER(QV, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER_PAD0(QDRC),
        WYR_MEMBER(QDRC, is_capable, 8, 1, Unsigned),
        WYR_MEMBER(QDRC, pad1, 9, 23, Unsigned),

        WYR_REPLY_HEADER_PAD0(OC),
        WYR_MEMBER(OC, sarea_handle_low, 8, 4, Unsigned),
        WYR_MEMBER(OC, sarea_handle_high, 12, 4, Unsigned),
        WYR_MEMBER(OC, bus_id_len, 16, 4, Unsigned),
        WYR_MEMBER(OC, pad1, 20, 12, Unsigned),

        WYR_REPLY_HEADER_PAD0(GCDN),
        WYR_MEMBER(GCDN, client_driver_major_version, 8, 4, Unsigned),
        WYR_MEMBER(GCDN, client_driver_minor_version, 12, 4, Unsigned),
        WYR_MEMBER(GCDN, client_driver_patch_version, 16, 4, Unsigned),
        WYR_MEMBER(GCDN, client_driver_name_len, 20, 4, Unsigned),
        WYR_MEMBER(GCDN, pad1, 24, 8, Unsigned),

        WYR_REPLY_HEADER_PAD0(CC),
        WYR_MEMBER(CC, hw_context, 8, 4, Unsigned),
        WYR_MEMBER(CC, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER_PAD0(CD),
        WYR_MEMBER(CD, hw_drawable_handle, 8, 4, Unsigned),
        WYR_MEMBER(CD, pad1, 12, 20, Unsigned),

        // the one 36-byte fixed part: the back count lies past byte 32
        WYR_REPLY_HEADER_PAD0(GDI),
        WYR_MEMBER(GDI, drawable_table_index, 8, 4, Unsigned),
        WYR_MEMBER(GDI, drawable_table_stamp, 12, 4, Unsigned),
        WYR_MEMBER(GDI, drawable_origin_x, 16, 2, Signed),
        WYR_MEMBER(GDI, drawable_origin_y, 18, 2, Signed),
        WYR_MEMBER(GDI, drawable_size_w, 20, 2, Signed),
        WYR_MEMBER(GDI, drawable_size_h, 22, 2, Signed),
        WYR_MEMBER(GDI, num_clip_rects, 24, 4, Unsigned),
        WYR_MEMBER(GDI, back_x, 28, 2, Signed),
        WYR_MEMBER(GDI, back_y, 30, 2, Signed),
        WYR_MEMBER(GDI, num_back_clip_rects, 32, 4, Unsigned),

        WYR_REPLY_HEADER_PAD0(GDEV),
        WYR_MEMBER(GDEV, framebuffer_handle_low, 8, 4, Unsigned),
        WYR_MEMBER(GDEV, framebuffer_handle_high, 12, 4, Unsigned),
        WYR_MEMBER(GDEV, framebuffer_origin_offset, 16, 4, Unsigned),
        WYR_MEMBER(GDEV, framebuffer_size, 20, 4, Unsigned),
        WYR_MEMBER(GDEV, framebuffer_stride, 24, 4, Unsigned),
        WYR_MEMBER(GDEV, device_private_size, 28, 4, Unsigned),

        WYR_REPLY_HEADER_PAD0(AC),
        WYR_MEMBER(AC, authenticated, 8, 4, Unsigned),
        WYR_MEMBER(AC, pad1, 12, 20, Unsigned),
    };
    wyrtest::expect_members(rows);

    // An X reply is at least 32 bytes long, and eight of these records are exactly that, so their
    // variable parts, where they have one, start at 32.
    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(QDRC), 32u);
    EXPECT_EQ(sizeof(OC), 32u);
    EXPECT_EQ(sizeof(GCDN), 32u);
    EXPECT_EQ(sizeof(CC), 32u);
    EXPECT_EQ(sizeof(CD), 32u);
    // The back count at 32 adds 4 bytes, so the clip rectangles start at 36, while the reply's
    // length word still counts from 32.
    EXPECT_EQ(sizeof(GDI), 36u);
    EXPECT_EQ(sizeof(GDEV), 32u);
    EXPECT_EQ(sizeof(AC), 32u);
}

// A cookie holds just the 32-bit sequence number of its request. Nine requests have one;
// CloseConnection, DestroyContext and DestroyDrawable get no reply and so have no row here.
TEST(Xf86driMembers, Cookies) {
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_xf86dri_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_query_direct_rendering_capable_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_open_connection_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_get_client_driver_name_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_create_context_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_create_drawable_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_get_drawable_info_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_get_device_info_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xf86dri_auth_connection_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The byte at offset k of the counting reply holds 0x80 + k, and the lowest offset is the low byte
// of a value. A 16-bit member at 8 covers 0x88 and 0x89 and must read 0x8988; one shifted by a
// single byte would read 0x8A89.
TEST(Xf86driReplyFields, EachFieldReadsItsOwnBytes) {
    // One buffer is viewed as each reply type in turn. It is 36 bytes long for GetDrawableInfo,
    // the longest fixed part; the other types use the first 32.
    const auto reply = wyrtest::counting_reply(36);
    {
        const auto *r = reply.as<wyr_xf86dri_query_version_reply_t>();
        // The header values are checked on this type alone; the layout of the other replies'
        // headers is covered by the header rows in ReplyRecords.
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->dri_major_version, 0x8988);
        WYR_EXPECT_FIELD(r->dri_minor_version, 0x8B8A);
        WYR_EXPECT_FIELD(r->dri_minor_patch, 0x8F8E8D8Cu);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_query_direct_rendering_capable_reply_t>();
        // The flag is one byte. A wider read would pull in 0x89 from the pad at 9.
        WYR_EXPECT_FIELD(r->is_capable, 0x88);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_open_connection_reply_t>();
        // The handle is carried as two separate 32-bit halves, the low one first, so each is
        // checked by itself.
        WYR_EXPECT_FIELD(r->sarea_handle_low, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->sarea_handle_high, 0x8F8E8D8Cu);
        // The count is read as a plain field here, so its huge value does no harm: no accessor
        // uses it to find the end of a string.
        WYR_EXPECT_FIELD(r->bus_id_len, 0x93929190u);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_get_client_driver_name_reply_t>();
        WYR_EXPECT_FIELD(r->client_driver_major_version, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->client_driver_minor_version, 0x8F8E8D8Cu);
        WYR_EXPECT_FIELD(r->client_driver_patch_version, 0x93929190u);
        WYR_EXPECT_FIELD(r->client_driver_name_len, 0x97969594u);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_create_context_reply_t>();
        WYR_EXPECT_FIELD(r->hw_context, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_create_drawable_reply_t>();
        WYR_EXPECT_FIELD(r->hw_drawable_handle, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_get_drawable_info_reply_t>();
        WYR_EXPECT_FIELD(r->drawable_table_index, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->drawable_table_stamp, 0x8F8E8D8Cu);
        // The casts matter because the origin, size and back members are signed. Each pattern has
        // its top bit set, so signedness shows: 0x9190 is 37264 unsigned but -28272 as int16_t.
        WYR_EXPECT_FIELD(r->drawable_origin_x, int16_t(0x9190));
        WYR_EXPECT_FIELD(r->drawable_origin_y, int16_t(0x9392));
        WYR_EXPECT_FIELD(r->drawable_size_w, int16_t(0x9594));
        WYR_EXPECT_FIELD(r->drawable_size_h, int16_t(0x9796));
        WYR_EXPECT_FIELD(r->num_clip_rects, 0x9B9A9998u);
        WYR_EXPECT_FIELD(r->back_x, int16_t(0x9D9C));
        WYR_EXPECT_FIELD(r->back_y, int16_t(0x9F9E));
        // These are bytes 32 to 35, 0xA0 to 0xA3, the reason the shared buffer has to be longer
        // than 32 bytes.
        WYR_EXPECT_FIELD(r->num_back_clip_rects, 0xA3A2A1A0u);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_get_device_info_reply_t>();
        WYR_EXPECT_FIELD(r->framebuffer_handle_low, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->framebuffer_handle_high, 0x8F8E8D8Cu);
        WYR_EXPECT_FIELD(r->framebuffer_origin_offset, 0x93929190u);
        WYR_EXPECT_FIELD(r->framebuffer_size, 0x97969594u);
        WYR_EXPECT_FIELD(r->framebuffer_stride, 0x9B9A9998u);
        // This reply has no pad, so its last member ends exactly at byte 32, and the private words
        // it counts follow at once.
        WYR_EXPECT_FIELD(r->device_private_size, 0x9F9E9D9Cu);
    }
    {
        const auto *r = reply.as<wyr_xf86dri_auth_connection_reply_t>();
        WYR_EXPECT_FIELD(r->authenticated, 0x8B8A8988u);
    }
}

// The counted strings and words: each count set at its own byte among
// patterned neighbours, so a length read from a neighbour or a pad shows.
TEST(Xf86driReplyFields, CountedPartsAreReadFromTheirOwnCounts) {
    {
        // The buffer is the 32-byte fixed part and five string bytes, with no room for a pad.
        auto reply = wyrtest::counting_reply(37);
        // Only bytes 16 to 19 change. The neighbours keep their pattern, so a count taken from 20
        // would be 0x97969594 and not 5.
        reply.put32(16, 5);
        const auto *r = reply.as<wyr_xf86dri_open_connection_reply_t>();
        EXPECT_EQ(offset_of(wyr_xf86dri_open_connection_bus_id(r), r), 32);
        EXPECT_EQ(wyr_xf86dri_open_connection_bus_id_length(r), 5);
        // The three numbers are the byte offset from the reply, the remaining count and the index.
        // An end has nothing remaining, and its index equals its offset: 32 + 5 = 37.
        expect_at(wyr_xf86dri_open_connection_bus_id_end(r), r, {37, 0, 37});
        EXPECT_EQ(wyr_xf86dri_open_connection_sizeof(r), 37);
    }
    {
        auto reply = wyrtest::counting_reply(38);
        // The name's count lies at 20, after three version words, where the bus id's lies at 16.
        reply.put32(20, 6);
        const auto *r = reply.as<wyr_xf86dri_get_client_driver_name_reply_t>();
        EXPECT_EQ(offset_of(wyr_xf86dri_get_client_driver_name_client_driver_name(r), r), 32);
        EXPECT_EQ(wyr_xf86dri_get_client_driver_name_client_driver_name_length(r), 6);
        expect_at(wyr_xf86dri_get_client_driver_name_client_driver_name_end(r), r, {38, 0, 38});
        // The size stays at 32 + 6 = 38 and is not rounded up to 40.
        EXPECT_EQ(wyr_xf86dri_get_client_driver_name_sizeof(r), 38);
    }
    {
        // The private data are 32-bit words, so a count of two takes 8 bytes: 32 + 2 * 4 = 40.
        auto reply = wyrtest::counting_reply(40);
        reply.put32(28, 2);
        const auto *r = reply.as<wyr_xf86dri_get_device_info_reply_t>();
        EXPECT_EQ(offset_of(wyr_xf86dri_get_device_info_device_private(r), r), 32);
        // The length accessor answers in words, while the end and the size below are in bytes.
        EXPECT_EQ(wyr_xf86dri_get_device_info_device_private_length(r), 2);
        expect_at(wyr_xf86dri_get_device_info_device_private_end(r), r, {40, 0, 40});
        EXPECT_EQ(wyr_xf86dri_get_device_info_sizeof(r), 40);
    }
}

// GetDrawableInfo with one clip rectangle and two back clip rectangles after
// the 36-byte fixed part: the lists follow their counts at 24 and 32, and
// each rectangle's corners read their own bytes as unsigned values, as the
// kernel's clip rectangle holds them.
TEST(Xf86driReplyFields, ClipRectanglesAreReadFromTheirCountsAsUnsignedCorners) {
    // The buffer holds 36 fixed bytes, one clip rectangle of 8 and two back rectangles of 16, 60
    // in all.
    auto reply = wyrtest::counting_reply(60);
    // The length word counts 4-byte units past byte 32, so a 60-byte reply has (60 - 32) / 4 = 7.
    // It has to agree with the buffer, because the back count at 32 counts only when the reply
    // reaches that far.
    reply.put32(4, 7).put32(24, 1).put32(32, 2);
    const auto *r = reply.as<wyr_xf86dri_get_drawable_info_reply_t>();

    const wyr_xf86dri_drm_clip_rect_t *clip = wyr_xf86dri_get_drawable_info_clip_rects(r);
    EXPECT_EQ(offset_of(clip, r), 36);
    EXPECT_EQ(wyr_xf86dri_get_drawable_info_clip_rects_length(r), 1);
    expect_at(wyr_xf86dri_get_drawable_info_clip_rects_iterator(r), r, {36, 1, 36});
    const wyr_xf86dri_drm_clip_rect_t *back = wyr_xf86dri_get_drawable_info_back_clip_rects(r);
    // The back list has no offset of its own in the reply. It starts where the clip list ends, 36
    // + 1 * 8 = 44, so a wrong first count would move it.
    EXPECT_EQ(offset_of(back, r), 44);
    EXPECT_EQ(wyr_xf86dri_get_drawable_info_back_clip_rects_length(r), 2);
    expect_at(wyr_xf86dri_get_drawable_info_back_clip_rects_iterator(r), r, {44, 2, 44});
    // The back list comes last, so its end, 44 + 2 * 8, is also the size.
    EXPECT_EQ(wyr_xf86dri_get_drawable_info_sizeof(r), 60);

    // The first corner covers bytes 36 and 37, which hold 0xA4 and 0xA5. All the corner values
    // here are above 0x7FFF, so a signed member would read as negative.
    WYR_EXPECT_FIELD(clip->x1, 0xA5A4);
    WYR_EXPECT_FIELD(clip->y1, 0xA7A6);
    WYR_EXPECT_FIELD(clip->x2, 0xA9A8);
    WYR_EXPECT_FIELD(clip->y2, 0xABAA);
    WYR_EXPECT_FIELD(back[0].x1, 0xADAC);
    WYR_EXPECT_FIELD(back[0].y1, 0xAFAE);
    WYR_EXPECT_FIELD(back[0].x2, 0xB1B0);
    WYR_EXPECT_FIELD(back[0].y2, 0xB3B2);
    // The second back rectangle starts one stride later, at 44 + 8 = 52, where the pattern is
    // 0xB4.
    WYR_EXPECT_FIELD(back[1].x1, 0xB5B4);
    WYR_EXPECT_FIELD(back[1].y1, 0xB7B6);
    WYR_EXPECT_FIELD(back[1].x2, 0xB9B8);
    WYR_EXPECT_FIELD(back[1].y2, 0xBBBA);
}

} // namespace
