// XVideo records member by member: every wire, request and reply record's
// members found by name at the offset, width and signedness of the XVideo
// protocol's encoding, and every reply read back through its members and
// accessors, down to the members of its list elements, from a reply whose
// every field holds a value of its own.
#include <wyr/xv.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace wyrtest::names;

// PutVideo, PutStill, GetVideo and GetStill: port, drawable, context and the
// video and drawable rectangles.
#define VIDEO_GEOMETRY(record)                                                                     \
    WYR_REQUEST_HEADER(record), WYR_MEMBER(record, port, 4, 4, Unsigned),                          \
        WYR_MEMBER(record, drawable, 8, 4, Unsigned), WYR_MEMBER(record, gc, 12, 4, Unsigned),     \
        WYR_MEMBER(record, vid_x, 16, 2, Signed), WYR_MEMBER(record, vid_y, 18, 2, Signed),        \
        WYR_MEMBER(record, vid_w, 20, 2, Unsigned), WYR_MEMBER(record, vid_h, 22, 2, Unsigned),    \
        WYR_MEMBER(record, drw_x, 24, 2, Signed), WYR_MEMBER(record, drw_y, 26, 2, Signed),        \
        WYR_MEMBER(record, drw_w, 28, 2, Unsigned), WYR_MEMBER(record, drw_h, 30, 2, Unsigned)

// These sizes cover the fixed part of each record. Names, formats, image data and other lists
// follow it in the buffer and are reached through accessors, so a stray compiler pad or a member
// added to a struct would shift everything behind it.
TEST(XvMembers, RecordSizes) {
    EXPECT_EQ(sizeof(wyr_xv_rational_t), 8u);
    EXPECT_EQ(sizeof(wyr_xv_format_t), 8u);
    // 4 + 2 + 2 + 2 + 1 + 1 bytes; the name and then the formats come after these 12.
    EXPECT_EQ(sizeof(wyr_xv_adaptor_info_t), 12u);
    EXPECT_EQ(sizeof(wyr_xv_encoding_info_t), 20u);
    EXPECT_EQ(sizeof(wyr_xv_image_t), 16u);
    EXPECT_EQ(sizeof(wyr_xv_attribute_info_t), 16u);
    // The largest fixed record: its last padding starts at 117 and is 11 bytes long, which ends it
    // at 128. Image formats carry no name, so a list of them has a constant stride.
    EXPECT_EQ(sizeof(wyr_xv_image_format_info_t), 128u);
    EXPECT_EQ(sizeof(wyr_xv_query_extension_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_xv_query_adaptors_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xv_query_encodings_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xv_grab_port_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xv_ungrab_port_request_t), 12u);
    // The four video requests share one layout: a 4-byte header, three 4-byte ids and eight 2-byte
    // coordinates and sizes, 4 + 12 + 16 = 32.
    EXPECT_EQ(sizeof(wyr_xv_put_video_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_xv_put_still_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_xv_get_video_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_xv_get_still_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_xv_stop_video_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xv_select_video_notify_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xv_select_port_notify_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xv_query_best_size_request_t), 20u);
    EXPECT_EQ(sizeof(wyr_xv_set_port_attribute_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_xv_get_port_attribute_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xv_query_port_attributes_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xv_list_image_formats_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xv_query_image_attributes_request_t), 16u);
    // 4 for the header, 16 for four ids and 20 for ten 2-byte values. The image bytes are not part
    // of the struct.
    EXPECT_EQ(sizeof(wyr_xv_put_image_request_t), 40u);
    // The 40 bytes of the plain request, 8 more for shmseg and offset, and 4 for send_event with
    // its padding.
    EXPECT_EQ(sizeof(wyr_xv_shm_put_image_request_t), 52u);
    // A reply's fixed part is 32 bytes in the X protocol, whatever it carries. Lists therefore
    // begin at byte 32, which the reply tests further down rely on.
    for (size_t size :
         {sizeof(wyr_xv_query_extension_reply_t), sizeof(wyr_xv_query_adaptors_reply_t),
          sizeof(wyr_xv_query_encodings_reply_t), sizeof(wyr_xv_grab_port_reply_t),
          sizeof(wyr_xv_query_best_size_reply_t), sizeof(wyr_xv_get_port_attribute_reply_t),
          sizeof(wyr_xv_query_port_attributes_reply_t), sizeof(wyr_xv_list_image_formats_reply_t),
          sizeof(wyr_xv_query_image_attributes_reply_t)})
        EXPECT_EQ(size, 32u);
}

TEST(XvMembers, WireRecords) {
    using Format = wyr_xv_image_format_info_t;
    // A row holds the record, the member, its offset, its width in bytes and how its value is
    // read. Within a record each offset is the previous offset plus the previous width, padding
    // included, so a gap or an overlap in the table can be seen by adding up. A member that is
    // itself a struct is marked Record, as rate is, and its parts are covered by the rows of its
    // own type.
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_xv_rational_t, numerator, 0, 4, Signed),
        WYR_MEMBER(wyr_xv_rational_t, denominator, 4, 4, Signed),

        WYR_MEMBER(wyr_xv_format_t, visual, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xv_format_t, depth, 4, 1, Unsigned),
        WYR_MEMBER(wyr_xv_format_t, pad0, 5, 3, Unsigned),

        WYR_MEMBER(wyr_xv_adaptor_info_t, base_id, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xv_adaptor_info_t, name_size, 4, 2, Unsigned),
        WYR_MEMBER(wyr_xv_adaptor_info_t, num_ports, 6, 2, Unsigned),
        WYR_MEMBER(wyr_xv_adaptor_info_t, num_formats, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_adaptor_info_t, type, 10, 1, Unsigned),
        WYR_MEMBER(wyr_xv_adaptor_info_t, pad0, 11, 1, Unsigned),

        WYR_MEMBER(wyr_xv_encoding_info_t, encoding, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xv_encoding_info_t, name_size, 4, 2, Unsigned),
        WYR_MEMBER(wyr_xv_encoding_info_t, width, 6, 2, Unsigned),
        WYR_MEMBER(wyr_xv_encoding_info_t, height, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_encoding_info_t, pad0, 10, 2, Unsigned),
        WYR_MEMBER(wyr_xv_encoding_info_t, rate, 12, 8, Record),

        WYR_MEMBER(wyr_xv_image_t, id, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xv_image_t, width, 4, 2, Unsigned),
        WYR_MEMBER(wyr_xv_image_t, height, 6, 2, Unsigned),
        WYR_MEMBER(wyr_xv_image_t, data_size, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_image_t, num_planes, 12, 4, Unsigned),

        WYR_MEMBER(wyr_xv_attribute_info_t, flags, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xv_attribute_info_t, min, 4, 4, Signed),
        WYR_MEMBER(wyr_xv_attribute_info_t, max, 8, 4, Signed),
        WYR_MEMBER(wyr_xv_attribute_info_t, size, 12, 4, Unsigned),

        WYR_MEMBER(Format, id, 0, 4, Unsigned),
        WYR_MEMBER(Format, type, 4, 1, Unsigned),
        WYR_MEMBER(Format, byte_order, 5, 1, Unsigned),
        WYR_MEMBER(Format, pad0, 6, 2, Unsigned),
        WYR_MEMBER(Format, guid, 8, 16, Unsigned),
        WYR_MEMBER(Format, bpp, 24, 1, Unsigned),
        WYR_MEMBER(Format, num_planes, 25, 1, Unsigned),
        WYR_MEMBER(Format, pad1, 26, 2, Unsigned),
        WYR_MEMBER(Format, depth, 28, 1, Unsigned),
        WYR_MEMBER(Format, pad2, 29, 3, Unsigned),
        WYR_MEMBER(Format, red_mask, 32, 4, Unsigned),
        WYR_MEMBER(Format, green_mask, 36, 4, Unsigned),
        WYR_MEMBER(Format, blue_mask, 40, 4, Unsigned),
        WYR_MEMBER(Format, format, 44, 1, Unsigned),
        WYR_MEMBER(Format, pad3, 45, 3, Unsigned),
        WYR_MEMBER(Format, y_sample_bits, 48, 4, Unsigned),
        WYR_MEMBER(Format, u_sample_bits, 52, 4, Unsigned),
        WYR_MEMBER(Format, v_sample_bits, 56, 4, Unsigned),
        WYR_MEMBER(Format, vhorz_y_period, 60, 4, Unsigned),
        WYR_MEMBER(Format, vhorz_u_period, 64, 4, Unsigned),
        WYR_MEMBER(Format, vhorz_v_period, 68, 4, Unsigned),
        WYR_MEMBER(Format, vvert_y_period, 72, 4, Unsigned),
        WYR_MEMBER(Format, vvert_u_period, 76, 4, Unsigned),
        WYR_MEMBER(Format, vvert_v_period, 80, 4, Unsigned),
        WYR_MEMBER(Format, vcomp_order, 84, 32, Unsigned),
        WYR_MEMBER(Format, vscanline_order, 116, 1, Unsigned),
        WYR_MEMBER(Format, pad4, 117, 11, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Checks the layout of the requests as they are sent. The members after the common header start at
// 4, and the extension query has none. Coordinates are signed because they may lie left of or
// above the origin, while widths and heights are unsigned.
TEST(XvMembers, Requests) {
    // Two places are easy to mix up when editing. Selecting video events has a drawable at 4,
    // where selecting port events has a port. The shared-memory image request puts shmseg at 16
    // and offset at 24, so its id is at 20 instead of 16 and its source rectangle starts at 28
    // instead of 20.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_xv_query_extension_request_t),

        WYR_REQUEST_HEADER(wyr_xv_query_adaptors_request_t),
        WYR_MEMBER(wyr_xv_query_adaptors_request_t, window, 4, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_xv_query_encodings_request_t),
        WYR_MEMBER(wyr_xv_query_encodings_request_t, port, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_grab_port_request_t),
        WYR_MEMBER(wyr_xv_grab_port_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_grab_port_request_t, time, 8, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_xv_ungrab_port_request_t),
        WYR_MEMBER(wyr_xv_ungrab_port_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_ungrab_port_request_t, time, 8, 4, Unsigned),

        VIDEO_GEOMETRY(wyr_xv_put_video_request_t),
        VIDEO_GEOMETRY(wyr_xv_put_still_request_t),
        VIDEO_GEOMETRY(wyr_xv_get_video_request_t),
        VIDEO_GEOMETRY(wyr_xv_get_still_request_t),

        WYR_REQUEST_HEADER(wyr_xv_stop_video_request_t),
        WYR_MEMBER(wyr_xv_stop_video_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_stop_video_request_t, drawable, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_select_video_notify_request_t),
        WYR_MEMBER(wyr_xv_select_video_notify_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_select_video_notify_request_t, onoff, 8, 1, Unsigned),
        WYR_MEMBER(wyr_xv_select_video_notify_request_t, pad0, 9, 3, Unsigned),
        WYR_REQUEST_HEADER(wyr_xv_select_port_notify_request_t),
        WYR_MEMBER(wyr_xv_select_port_notify_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_select_port_notify_request_t, onoff, 8, 1, Unsigned),
        WYR_MEMBER(wyr_xv_select_port_notify_request_t, pad0, 9, 3, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_query_best_size_request_t),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, vid_w, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, vid_h, 10, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, drw_w, 12, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, drw_h, 14, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, motion, 16, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_request_t, pad0, 17, 3, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_set_port_attribute_request_t),
        WYR_MEMBER(wyr_xv_set_port_attribute_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_set_port_attribute_request_t, attribute, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_set_port_attribute_request_t, value, 12, 4, Signed),
        WYR_REQUEST_HEADER(wyr_xv_get_port_attribute_request_t),
        WYR_MEMBER(wyr_xv_get_port_attribute_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_get_port_attribute_request_t, attribute, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_query_port_attributes_request_t),
        WYR_MEMBER(wyr_xv_query_port_attributes_request_t, port, 4, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_xv_list_image_formats_request_t),
        WYR_MEMBER(wyr_xv_list_image_formats_request_t, port, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_query_image_attributes_request_t),
        WYR_MEMBER(wyr_xv_query_image_attributes_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_request_t, id, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_request_t, width, 12, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_request_t, height, 14, 2, Unsigned),

        // The data length is no field; see the request table of the suite.
        WYR_REQUEST_HEADER(wyr_xv_put_image_request_t),
        WYR_MEMBER(wyr_xv_put_image_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, drawable, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, gc, 12, 4, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, id, 16, 4, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, src_x, 20, 2, Signed),
        WYR_MEMBER(wyr_xv_put_image_request_t, src_y, 22, 2, Signed),
        WYR_MEMBER(wyr_xv_put_image_request_t, src_w, 24, 2, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, src_h, 26, 2, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, drw_x, 28, 2, Signed),
        WYR_MEMBER(wyr_xv_put_image_request_t, drw_y, 30, 2, Signed),
        WYR_MEMBER(wyr_xv_put_image_request_t, drw_w, 32, 2, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, drw_h, 34, 2, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, width, 36, 2, Unsigned),
        WYR_MEMBER(wyr_xv_put_image_request_t, height, 38, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_xv_shm_put_image_request_t),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, port, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, drawable, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, gc, 12, 4, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, shmseg, 16, 4, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, id, 20, 4, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, offset, 24, 4, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, src_x, 28, 2, Signed),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, src_y, 30, 2, Signed),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, src_w, 32, 2, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, src_h, 34, 2, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, drw_x, 36, 2, Signed),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, drw_y, 38, 2, Signed),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, drw_w, 40, 2, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, drw_h, 42, 2, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, width, 44, 2, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, height, 46, 2, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, send_event, 48, 1, Unsigned),
        WYR_MEMBER(wyr_xv_shm_put_image_request_t, pad0, 49, 3, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Checks the layout of the fixed 32 bytes of each reply. Byte 1 has a row of its own beside the
// header rows because its use differs: it is the result of a port grab and padding in the other
// replies. The remaining members start at 8, and the last padding fills the record up to 32, as in
// 10 + 22 or 20 + 12.
TEST(XvMembers, Replies) {
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(wyr_xv_query_extension_reply_t),
        WYR_MEMBER(wyr_xv_query_extension_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_extension_reply_t, major, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_extension_reply_t, minor, 10, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_extension_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_query_adaptors_reply_t),
        WYR_MEMBER(wyr_xv_query_adaptors_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_adaptors_reply_t, num_adaptors, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_adaptors_reply_t, pad1, 10, 22, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_query_encodings_reply_t),
        WYR_MEMBER(wyr_xv_query_encodings_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_encodings_reply_t, num_encodings, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_encodings_reply_t, pad1, 10, 22, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_grab_port_reply_t),
        WYR_MEMBER(wyr_xv_grab_port_reply_t, result, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_grab_port_reply_t, pad0, 8, 24, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_query_best_size_reply_t),
        WYR_MEMBER(wyr_xv_query_best_size_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_reply_t, actual_width, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_reply_t, actual_height, 10, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_best_size_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_get_port_attribute_reply_t),
        WYR_MEMBER(wyr_xv_get_port_attribute_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_get_port_attribute_reply_t, value, 8, 4, Signed),
        WYR_MEMBER(wyr_xv_get_port_attribute_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_query_port_attributes_reply_t),
        WYR_MEMBER(wyr_xv_query_port_attributes_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_port_attributes_reply_t, num_attributes, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_port_attributes_reply_t, text_size, 12, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_port_attributes_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_list_image_formats_reply_t),
        WYR_MEMBER(wyr_xv_list_image_formats_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_list_image_formats_reply_t, num_formats, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_list_image_formats_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(wyr_xv_query_image_attributes_reply_t),
        WYR_MEMBER(wyr_xv_query_image_attributes_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_reply_t, num_planes, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_reply_t, data_size, 12, 4, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_reply_t, width, 16, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_reply_t, height, 18, 2, Unsigned),
        WYR_MEMBER(wyr_xv_query_image_attributes_reply_t, pad1, 20, 12, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Lays down a patterned reply, overwrites the fields under test and reads them back through the
// struct. The values have their top bit set and differ from one another, so a member with the
// wrong signedness, width or offset reads as a different number. For example 0x8889 in a signed
// 16-bit member would come out negative.
TEST(XvReplyFields, RepliesWithoutLists) {
    Buffer extension = wyrtest::patterned_reply(32);
    extension.put16(8, 0x8889).put16(10, 0x8A8B);
    const auto *e = extension.as<wyr_xv_query_extension_reply_t>();
    wyrtest::expect_reply_header(e);
    WYR_EXPECT_FIELD(e->major, 0x8889);
    WYR_EXPECT_FIELD(e->minor, 0x8A8B);

    // The result is in byte 1, in the middle of the header, so it is given to patterned_reply as
    // its second argument and not put afterwards.
    Buffer grab = wyrtest::patterned_reply(32, 0x81);
    const auto *g = grab.as<wyr_xv_grab_port_reply_t>();
    wyrtest::expect_reply_header(g);
    WYR_EXPECT_FIELD(g->result, 0x81);

    Buffer best = wyrtest::patterned_reply(32);
    best.put16(8, 0x8889).put16(10, 0x8A8B);
    const auto *b = best.as<wyr_xv_query_best_size_reply_t>();
    wyrtest::expect_reply_header(b);
    WYR_EXPECT_FIELD(b->actual_width, 0x8889);
    WYR_EXPECT_FIELD(b->actual_height, 0x8A8B);

    Buffer attribute = wyrtest::patterned_reply(32);
    attribute.put32(8, 0x88898A8B);
    const auto *a = attribute.as<wyr_xv_get_port_attribute_reply_t>();
    wyrtest::expect_reply_header(a);
    // The top bit is set, so the value is 0x88898A8B - 0x100000000 = -0x77767575. An unsigned
    // member would give a large positive number instead.
    WYR_EXPECT_FIELD(a->value, -0x77767575); // 0x88898A8B as signed 32 bits
}

// Covers an element with two variable parts, where the place of the second depends on the padded
// length of the first.
TEST(XvReplyFields, QueryAdaptorsWithOneAdaptor) {
    // An adaptor of a 3-byte name and one format: 12 + 3 + 1 + 8 bytes at 32.
    Buffer reply = wyrtest::patterned_reply(56);
    // The count has to be set by hand: with the pattern's value left in it, the walk over the list
    // would expect a different number of adaptors.
    reply.put16(8, 1);
    // Of these values the name size 3 and the format count 1 decide the element's length, so they
    // must fit the buffer. The others are free patterns.
    reply.put32(32, 0xA0A1A2A3).put16(36, 3).put16(38, 0xA6A7).put16(40, 1).put8(42, 0xAA);
    // The name starts after the 12 fixed bytes, at 32 + 12 = 44, and ends at 47. One byte of
    // padding takes it to the next multiple of 4.
    std::memcpy(reply.data() + 44, "xyz", 3);
    reply.put32(48, 0xB0B1B2B3).put8(52, 0xB4);
    const auto *r = reply.as<wyr_xv_query_adaptors_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->num_adaptors, 1);
    EXPECT_EQ(wyr_xv_query_adaptors_info_length(r), 1);
    // The size is found by walking the list, not read from a field: 32 + 12 + 4 + 8 = 56, exactly
    // the buffer.
    EXPECT_EQ(wyr_xv_query_adaptors_sizeof(r), 56);

    const wyr_xv_adaptor_info_iterator_t i = wyr_xv_query_adaptors_info_iterator(r);
    // The iterator must stand on the first element at byte 32 with one element left. The middle
    // number is that remaining count.
    expect_at(i, reply.data(), {32, 1, 32});
    // Adaptors vary in length, so the element is taken from the iterator and not by indexing an
    // array.
    const wyr_xv_adaptor_info_t *adaptor = i.data;
    WYR_EXPECT_FIELD(adaptor->base_id, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(adaptor->name_size, 3);
    WYR_EXPECT_FIELD(adaptor->num_ports, 0xA6A7);
    WYR_EXPECT_FIELD(adaptor->num_formats, 1);
    WYR_EXPECT_FIELD(adaptor->type, 0xAA);
    // The casts make this a comparison of addresses. The name is not terminated by a zero, so it
    // must not be treated as a C string.
    EXPECT_EQ(static_cast<const void *>(wyr_xv_adaptor_info_name(adaptor)), reply.data() + 44);
    // The length is that of the name itself, without the byte of padding.
    EXPECT_EQ(wyr_xv_adaptor_info_name_length(adaptor), 3);
    const wyr_xv_format_t *format = wyr_xv_adaptor_info_formats(adaptor);
    // 44 + 3 = 47 is rounded up to 48. An accessor that forgot the padding would point one byte
    // too low, and visual and depth below would read wrong as well.
    EXPECT_EQ(static_cast<const void *>(format), reply.data() + 48);
    EXPECT_EQ(wyr_xv_adaptor_info_formats_length(adaptor), 1);
    WYR_EXPECT_FIELD(format->visual, 0xB0B1B2B3u);
    WYR_EXPECT_FIELD(format->depth, 0xB4);
}

// Here the name is the last part of the element, so its padding counts towards the reply's size
// although nothing follows it.
TEST(XvReplyFields, QueryEncodingsWithOneEncoding) {
    // An encoding of a 2-byte name: 20 + 2 + 2 bytes at 32.
    Buffer reply = wyrtest::patterned_reply(56);
    reply.put16(8, 1);
    // The name size 2 at byte 36 fixes the element's length. The two bytes at 42 are padding and
    // keep the pattern.
    reply.put32(32, 0xA0A1A2A3).put16(36, 2).put16(38, 0xA6A7).put16(40, 0xA8A9);
    // The rate starts 12 bytes into the element, at 44, with the numerator first and the
    // denominator at 48.
    reply.put32(44, 0xACADAEAF).put32(48, 0xB0B1B2B3);
    std::memcpy(reply.data() + 52, "yz", 2);
    const auto *r = reply.as<wyr_xv_query_encodings_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->num_encodings, 1);
    EXPECT_EQ(wyr_xv_query_encodings_info_length(r), 1);
    // 32 + 20 + 2 bytes of name + 2 of padding = 56. Leaving out the final padding would give 54.
    EXPECT_EQ(wyr_xv_query_encodings_sizeof(r), 56);

    const wyr_xv_encoding_info_iterator_t i = wyr_xv_query_encodings_info_iterator(r);
    expect_at(i, reply.data(), {32, 1, 32});
    const wyr_xv_encoding_info_t *encoding = i.data;
    WYR_EXPECT_FIELD(encoding->encoding, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(encoding->name_size, 2);
    WYR_EXPECT_FIELD(encoding->width, 0xA6A7);
    WYR_EXPECT_FIELD(encoding->height, 0xA8A9);
    // Both halves of the rate are signed: 0xACADAEAF - 0x100000000 = -0x53525151, and the
    // denominator follows in the same way. The values test the reading only and do not form a
    // sensible rate.
    WYR_EXPECT_FIELD(encoding->rate.numerator, -0x53525151);   // 0xACADAEAF as signed 32 bits
    WYR_EXPECT_FIELD(encoding->rate.denominator, -0x4F4E4D4D); // 0xB0B1B2B3
    // The name follows the 20 fixed bytes directly: 32 + 20 = 52.
    EXPECT_EQ(static_cast<const void *>(wyr_xv_encoding_info_name(encoding)), reply.data() + 52);
    EXPECT_EQ(wyr_xv_encoding_info_name_length(encoding), 2);
}

// The name size is a 32-bit field here, where adaptors and encodings have 16 bits for it.
TEST(XvReplyFields, QueryPortAttributesWithOneAttribute) {
    // An attribute of a 4-byte name: 16 + 4 bytes at 32.
    Buffer reply = wyrtest::patterned_reply(52);
    // text_size gets a value far beyond the buffer on purpose. The size expected below is still
    // 52, which shows that it comes from the attributes themselves and not from this field.
    reply.put32(8, 1).put32(12, 0x8C8D8E8F);
    // The last value, 4 at byte 44, is the name size and must match the name copied below; the
    // three before it are patterns for flags, min and max.
    reply.put32(32, 0xA0A1A2A3).put32(36, 0xA4A6A7A8).put32(40, 0xA8A9AAAB).put32(44, 4);
    // All four bytes belong to the name, the final zero included. As 4 is already a multiple of 4,
    // no padding follows and the element ends at 52.
    std::memcpy(reply.data() + 48, "SAT\0", 4);
    const auto *r = reply.as<wyr_xv_query_port_attributes_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->num_attributes, 1u);
    WYR_EXPECT_FIELD(r->text_size, 0x8C8D8E8Fu);
    EXPECT_EQ(wyr_xv_query_port_attributes_attributes_length(r), 1);
    EXPECT_EQ(wyr_xv_query_port_attributes_sizeof(r), 52);

    const wyr_xv_attribute_info_iterator_t i = wyr_xv_query_port_attributes_attributes_iterator(r);
    expect_at(i, reply.data(), {32, 1, 32});
    const wyr_xv_attribute_info_t *attribute = i.data;
    WYR_EXPECT_FIELD(attribute->flags, 0xA0A1A2A3u);
    // min and max are signed, unlike flags and size beside them: 0xA4A6A7A8 - 0x100000000 =
    // -0x5B595858.
    WYR_EXPECT_FIELD(attribute->min, -0x5B595858); // 0xA4A6A7A8 as signed 32 bits
    WYR_EXPECT_FIELD(attribute->max, -0x57565555); // 0xA8A9AAAB
    WYR_EXPECT_FIELD(attribute->size, 4u);
    EXPECT_EQ(static_cast<const void *>(wyr_xv_attribute_info_name(attribute)), reply.data() + 48);
    // The length is the size field as it stands, so it counts the zero at the end of the name;
    // strlen would give 3.
    EXPECT_EQ(wyr_xv_attribute_info_name_length(attribute), 4);
}

// One format of 128 bytes after the 32 fixed ones makes 160. The record is written at the offsets
// of the WireRecords table, counted from f, and then read back by member. The bytes not written
// are its padding.
TEST(XvReplyFields, ListImageFormatsWithOneFormat) {
    Buffer reply = wyrtest::patterned_reply(160);
    reply.put32(8, 1);
    const size_t f = 32; // the format's first byte
    reply.put32(f + 0, 0xC0C1C2C3).put8(f + 4, 0xC4).put8(f + 5, 0xC5);
    // Each byte of the array gets a value of its own, 0xD0 to 0xDF, so a shifted start or a short
    // array shows at its ends.
    for (uint8_t k = 0; k < 16; ++k)
        reply.put8(f + 8 + k, static_cast<uint8_t>(0xD0 + k)); // guid
    // Single bytes with padding between them: 26 and 27 are skipped, so depth is at 28 and not
    // directly after the plane count.
    reply.put8(f + 24, 0xE0).put8(f + 25, 0xE1).put8(f + 28, 0xE4);
    reply.put32(f + 32, 0x80818283).put32(f + 36, 0x84858687).put32(f + 40, 0x88898A8B);
    reply.put8(f + 44, 0xEC);
    reply.put32(f + 48, 0x90919293).put32(f + 52, 0x94959697).put32(f + 56, 0x98999A9B);
    reply.put32(f + 60, 0x9C9D9E9F).put32(f + 64, 0xA0A1A2A3).put32(f + 68, 0xA4A6A7A8);
    reply.put32(f + 72, 0xA8A9AAAB).put32(f + 76, 0xACADAEAF).put32(f + 80, 0xB0B1B2B3);
    // The 32 bytes run from 0x40 to 0x5F and end at f + 115, just before the scanline order at f +
    // 116.
    for (uint8_t k = 0; k < 32; ++k)
        reply.put8(f + 84 + k, static_cast<uint8_t>(0x40 + k)); // component order
    reply.put8(f + 116, 0xF4);
    const auto *r = reply.as<wyr_xv_list_image_formats_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->num_formats, 1u);
    EXPECT_EQ(wyr_xv_list_image_formats_format_length(r), 1);
    EXPECT_EQ(wyr_xv_list_image_formats_sizeof(r), 160);
    expect_at(wyr_xv_list_image_formats_format_iterator(r), reply.data(), {32, 1, 32});

    // Formats have a constant size, so the library gives them as an array as well as through an
    // iterator. Both must lead to byte 32.
    const wyr_xv_image_format_info_t *format = wyr_xv_list_image_formats_format(r);
    EXPECT_EQ(static_cast<const void *>(format), reply.data() + 32);
    WYR_EXPECT_FIELD(format->id, 0xC0C1C2C3u);
    WYR_EXPECT_FIELD(format->type, 0xC4);
    WYR_EXPECT_FIELD(format->byte_order, 0xC5);
    WYR_EXPECT_FIELD(format->guid[0], 0xD0);
    // The first and the last byte stand for the whole array: 0xD0 + 15 = 0xDF.
    WYR_EXPECT_FIELD(format->guid[15], 0xDF);
    WYR_EXPECT_FIELD(format->bpp, 0xE0);
    WYR_EXPECT_FIELD(format->num_planes, 0xE1);
    WYR_EXPECT_FIELD(format->depth, 0xE4);
    WYR_EXPECT_FIELD(format->red_mask, 0x80818283u);
    WYR_EXPECT_FIELD(format->green_mask, 0x84858687u);
    WYR_EXPECT_FIELD(format->blue_mask, 0x88898A8Bu);
    WYR_EXPECT_FIELD(format->format, 0xEC);
    WYR_EXPECT_FIELD(format->y_sample_bits, 0x90919293u);
    WYR_EXPECT_FIELD(format->u_sample_bits, 0x94959697u);
    WYR_EXPECT_FIELD(format->v_sample_bits, 0x98999A9Bu);
    WYR_EXPECT_FIELD(format->vhorz_y_period, 0x9C9D9E9Fu);
    WYR_EXPECT_FIELD(format->vhorz_u_period, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(format->vhorz_v_period, 0xA4A6A7A8u);
    WYR_EXPECT_FIELD(format->vvert_y_period, 0xA8A9AAABu);
    WYR_EXPECT_FIELD(format->vvert_u_period, 0xACADAEAFu);
    WYR_EXPECT_FIELD(format->vvert_v_period, 0xB0B1B2B3u);
    WYR_EXPECT_FIELD(format->vcomp_order[0], 0x40);
    // 0x40 + 31 = 0x5F, the last of the 32 bytes.
    WYR_EXPECT_FIELD(format->vcomp_order[31], 0x5F);
    WYR_EXPECT_FIELD(format->vscanline_order, 0xF4);
}

// Both lists take their length from num_planes, there being no separate count for the offsets. The
// second list starts where the first one ends, so its place moves with the number of planes.
TEST(XvReplyFields, QueryImageAttributesWithTwoPlanes) {
    // Two pitches at 32, two offsets at 40.
    Buffer reply = wyrtest::patterned_reply(48);
    // The plane count 2 decides the sizes; the data size, width and height are patterns and have
    // no part in them.
    reply.put32(8, 2).put32(12, 0x8C8D8E8F).put16(16, 0x9091).put16(18, 0x9293);
    reply.put32(32, 0xA0A1A2A3).put32(36, 0xA4A6A7A8).put32(40, 0xA8A9AAAB).put32(44, 0xACADAEAF);
    const auto *r = reply.as<wyr_xv_query_image_attributes_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->num_planes, 2u);
    WYR_EXPECT_FIELD(r->data_size, 0x8C8D8E8Fu);
    WYR_EXPECT_FIELD(r->width, 0x9091);
    WYR_EXPECT_FIELD(r->height, 0x9293);
    // 32 + 2 x 4 for the pitches + 2 x 4 for the offsets = 48.
    EXPECT_EQ(wyr_xv_query_image_attributes_sizeof(r), 48);

    const uint32_t *pitches = wyr_xv_query_image_attributes_pitches(r);
    EXPECT_EQ(static_cast<const void *>(pitches), reply.data() + 32);
    EXPECT_EQ(wyr_xv_query_image_attributes_pitches_length(r), 2);
    // The end of the pitches is byte 32 + 8 = 40 with nothing left, which is also where the
    // offsets must begin.
    expect_at(wyr_xv_query_image_attributes_pitches_end(r), reply.data(), {40, 0, 40});
    EXPECT_EQ(pitches[0], 0xA0A1A2A3u);
    EXPECT_EQ(pitches[1], 0xA4A6A7A8u);
    const uint32_t *offsets = wyr_xv_query_image_attributes_offsets(r);
    EXPECT_EQ(static_cast<const void *>(offsets), reply.data() + 40);
    EXPECT_EQ(wyr_xv_query_image_attributes_offsets_length(r), 2);
    // 40 + 8 = 48, the end of the reply itself. A wrong start or count of the offsets would miss
    // it.
    expect_at(wyr_xv_query_image_attributes_offsets_end(r), reply.data(), {48, 0, 48});
    EXPECT_EQ(offsets[0], 0xA8A9AAABu);
    EXPECT_EQ(offsets[1], 0xACADAEAFu);
}

} // namespace
