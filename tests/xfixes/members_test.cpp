// XFIXES records member by member: every request and reply record's members
// found by name at the offset, width and signedness of the XFIXES protocol's
// encoding, and every reply read back through its members and accessors from
// a reply whose every field holds a value of its own.
#include <wyr/xfixes.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace wyrtest::names;

// A request whose one field is a 32-bit identifier at byte 4.
#define ONE_ID(record, member)                                                                     \
    WYR_REQUEST_HEADER(record), WYR_MEMBER(record, member, 4, 4, Unsigned)
// Two identifiers at bytes 4 and 8.
#define TWO_IDS(record, first, second)                                                             \
    ONE_ID(record, first), WYR_MEMBER(record, second, 8, 4, Unsigned)
// Union, Intersect and Subtract: two sources and a destination.
#define SET_OPERATION(record)                                                                      \
    TWO_IDS(record, source1, source2), WYR_MEMBER(record, destination, 12, 4, Unsigned)
// The cursor image of GetCursorImage and GetCursorImageAndName.
#define CURSOR_IMAGE(record)                                                                       \
    WYR_REPLY_HEADER_PAD0(record), WYR_MEMBER(record, x, 8, 2, Signed),                            \
        WYR_MEMBER(record, y, 10, 2, Signed), WYR_MEMBER(record, width, 12, 2, Unsigned),          \
        WYR_MEMBER(record, height, 14, 2, Unsigned), WYR_MEMBER(record, xhot, 16, 2, Unsigned),    \
        WYR_MEMBER(record, yhot, 18, 2, Unsigned),                                                 \
        WYR_MEMBER(record, cursor_serial, 20, 4, Unsigned)

// Sizes cover the fixed part only: create_region is 8 bytes though its rectangles follow it, and
// set_cursor_name is 12 though the name comes after. Offsets alone would not show bytes added at
// the tail of a record, so this total closes the gap. For instance, create_pointer_barrier's last
// member sits at 26 and is 2 wide, which gives 28.
TEST(XfixesMembers, RecordSizes) {
    struct {
        // Streamed into the failure message. The comparison itself shows two numbers and could not
        // tell which row failed.
        const char *record;
        // Taken with sizeof from the compiled record, so any padding the compiler inserts is
        // counted.
        size_t size;
        // Written as a literal rather than worked out from the members. A changed record therefore
        // cannot carry its own expectation along with it.
        size_t expected;
    } const sizes[] = {
        {"query_version request", sizeof(wyr_xfixes_query_version_request_t), 12},
        {"change_save_set", sizeof(wyr_xfixes_change_save_set_request_t), 12},
        {"select_selection_input", sizeof(wyr_xfixes_select_selection_input_request_t), 16},
        {"select_cursor_input", sizeof(wyr_xfixes_select_cursor_input_request_t), 12},
        {"get_cursor_image request", sizeof(wyr_xfixes_get_cursor_image_request_t), 4},
        {"create_region", sizeof(wyr_xfixes_create_region_request_t), 8},
        {"create_region_from_bitmap", sizeof(wyr_xfixes_create_region_from_bitmap_request_t), 12},
        {"create_region_from_window", sizeof(wyr_xfixes_create_region_from_window_request_t), 16},
        {"create_region_from_gc", sizeof(wyr_xfixes_create_region_from_gc_request_t), 12},
        {"create_region_from_picture", sizeof(wyr_xfixes_create_region_from_picture_request_t), 12},
        {"destroy_region", sizeof(wyr_xfixes_destroy_region_request_t), 8},
        {"set_region", sizeof(wyr_xfixes_set_region_request_t), 8},
        {"copy_region", sizeof(wyr_xfixes_copy_region_request_t), 12},
        {"union_region", sizeof(wyr_xfixes_union_region_request_t), 16},
        {"intersect_region", sizeof(wyr_xfixes_intersect_region_request_t), 16},
        {"subtract_region", sizeof(wyr_xfixes_subtract_region_request_t), 16},
        {"invert_region", sizeof(wyr_xfixes_invert_region_request_t), 20},
        {"translate_region", sizeof(wyr_xfixes_translate_region_request_t), 12},
        {"region_extents", sizeof(wyr_xfixes_region_extents_request_t), 12},
        {"fetch_region request", sizeof(wyr_xfixes_fetch_region_request_t), 8},
        {"set_gc_clip_region", sizeof(wyr_xfixes_set_gc_clip_region_request_t), 16},
        {"set_window_shape_region", sizeof(wyr_xfixes_set_window_shape_region_request_t), 20},
        {"set_picture_clip_region", sizeof(wyr_xfixes_set_picture_clip_region_request_t), 16},
        {"set_cursor_name", sizeof(wyr_xfixes_set_cursor_name_request_t), 12},
        {"get_cursor_name request", sizeof(wyr_xfixes_get_cursor_name_request_t), 8},
        {"get_cursor_image_and_name request",
         sizeof(wyr_xfixes_get_cursor_image_and_name_request_t), 4},
        {"change_cursor", sizeof(wyr_xfixes_change_cursor_request_t), 12},
        {"change_cursor_by_name", sizeof(wyr_xfixes_change_cursor_by_name_request_t), 12},
        {"expand_region", sizeof(wyr_xfixes_expand_region_request_t), 20},
        {"hide_cursor", sizeof(wyr_xfixes_hide_cursor_request_t), 8},
        {"show_cursor", sizeof(wyr_xfixes_show_cursor_request_t), 8},
        {"create_pointer_barrier", sizeof(wyr_xfixes_create_pointer_barrier_request_t), 28},
        {"delete_pointer_barrier", sizeof(wyr_xfixes_delete_pointer_barrier_request_t), 8},
        {"set_client_disconnect_mode", sizeof(wyr_xfixes_set_client_disconnect_mode_request_t), 8},
        {"get_client_disconnect_mode request",
         sizeof(wyr_xfixes_get_client_disconnect_mode_request_t), 4},
        {"query_version reply", sizeof(wyr_xfixes_query_version_reply_t), 32},
        {"get_cursor_image reply", sizeof(wyr_xfixes_get_cursor_image_reply_t), 32},
        {"fetch_region reply", sizeof(wyr_xfixes_fetch_region_reply_t), 32},
        {"get_cursor_name reply", sizeof(wyr_xfixes_get_cursor_name_reply_t), 32},
        {"get_cursor_image_and_name reply", sizeof(wyr_xfixes_get_cursor_image_and_name_reply_t),
         32},
        {"get_client_disconnect_mode reply", sizeof(wyr_xfixes_get_client_disconnect_mode_reply_t),
         32},
    };
    // EXPECT_EQ does not stop the test, so one run reports all records with a wrong size, not just
    // the first.
    for (const auto &s : sizes)
        EXPECT_EQ(s.size, s.expected) << s.record;
}

// Pads are listed beside the real members, so a field that slid into a pad shows up in two rows.
// Where no variable data is involved the last row ends at the size given in RecordSizes:
// invert_region has source at 4, bounds from 8 to 16 and destination from 16 to 20.
TEST(XfixesMembers, Requests) {
    // ONE_ID, TWO_IDS and SET_OPERATION already bring the header rows, so a record opened with one
    // of them must not list WYR_REQUEST_HEADER again. They fix only place, width and sign, which
    // is why event_mask can go through TWO_IDS. A record without fields after the header has the
    // header rows alone. Signedness follows the member, not its meaning: translate_region's dx is
    // signed, while the barrier's x1 is unsigned. The nested rectangle in bounds has no sign of
    // its own and is entered as Record.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_xfixes_query_version_request_t),
        WYR_MEMBER(wyr_xfixes_query_version_request_t, client_major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_query_version_request_t, client_minor_version, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xfixes_change_save_set_request_t),
        WYR_MEMBER(wyr_xfixes_change_save_set_request_t, mode, 4, 1, Unsigned),
        WYR_MEMBER(wyr_xfixes_change_save_set_request_t, target, 5, 1, Unsigned),
        WYR_MEMBER(wyr_xfixes_change_save_set_request_t, map, 6, 1, Unsigned),
        WYR_MEMBER(wyr_xfixes_change_save_set_request_t, pad0, 7, 1, Unsigned),
        WYR_MEMBER(wyr_xfixes_change_save_set_request_t, window, 8, 4, Unsigned),

        TWO_IDS(wyr_xfixes_select_selection_input_request_t, window, selection),
        WYR_MEMBER(wyr_xfixes_select_selection_input_request_t, event_mask, 12, 4, Unsigned),
        TWO_IDS(wyr_xfixes_select_cursor_input_request_t, window, event_mask),

        WYR_REQUEST_HEADER(wyr_xfixes_get_cursor_image_request_t),

        // CreateRegion's and SetRegion's rectangle count is no field: the
        // request tables check it by the bytes.
        ONE_ID(wyr_xfixes_create_region_request_t, region),
        TWO_IDS(wyr_xfixes_create_region_from_bitmap_request_t, region, bitmap),
        TWO_IDS(wyr_xfixes_create_region_from_window_request_t, region, window),
        WYR_MEMBER(wyr_xfixes_create_region_from_window_request_t, kind, 12, 1, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_region_from_window_request_t, pad0, 13, 3, Unsigned),
        TWO_IDS(wyr_xfixes_create_region_from_gc_request_t, region, gc),
        TWO_IDS(wyr_xfixes_create_region_from_picture_request_t, region, picture),
        ONE_ID(wyr_xfixes_destroy_region_request_t, region),
        ONE_ID(wyr_xfixes_set_region_request_t, region),
        TWO_IDS(wyr_xfixes_copy_region_request_t, source, destination),
        SET_OPERATION(wyr_xfixes_union_region_request_t),
        SET_OPERATION(wyr_xfixes_intersect_region_request_t),
        SET_OPERATION(wyr_xfixes_subtract_region_request_t),

        ONE_ID(wyr_xfixes_invert_region_request_t, source),
        WYR_MEMBER(wyr_xfixes_invert_region_request_t, bounds, 8, 8, Record),
        WYR_MEMBER(wyr_xfixes_invert_region_request_t, destination, 16, 4, Unsigned),

        ONE_ID(wyr_xfixes_translate_region_request_t, region),
        WYR_MEMBER(wyr_xfixes_translate_region_request_t, dx, 8, 2, Signed),
        WYR_MEMBER(wyr_xfixes_translate_region_request_t, dy, 10, 2, Signed),

        TWO_IDS(wyr_xfixes_region_extents_request_t, source, destination),
        ONE_ID(wyr_xfixes_fetch_region_request_t, region),

        TWO_IDS(wyr_xfixes_set_gc_clip_region_request_t, gc, region),
        WYR_MEMBER(wyr_xfixes_set_gc_clip_region_request_t, x_origin, 12, 2, Signed),
        WYR_MEMBER(wyr_xfixes_set_gc_clip_region_request_t, y_origin, 14, 2, Signed),

        ONE_ID(wyr_xfixes_set_window_shape_region_request_t, dest),
        WYR_MEMBER(wyr_xfixes_set_window_shape_region_request_t, dest_kind, 8, 1, Unsigned),
        WYR_MEMBER(wyr_xfixes_set_window_shape_region_request_t, pad0, 9, 3, Unsigned),
        WYR_MEMBER(wyr_xfixes_set_window_shape_region_request_t, x_offset, 12, 2, Signed),
        WYR_MEMBER(wyr_xfixes_set_window_shape_region_request_t, y_offset, 14, 2, Signed),
        WYR_MEMBER(wyr_xfixes_set_window_shape_region_request_t, region, 16, 4, Unsigned),

        TWO_IDS(wyr_xfixes_set_picture_clip_region_request_t, picture, region),
        WYR_MEMBER(wyr_xfixes_set_picture_clip_region_request_t, x_origin, 12, 2, Signed),
        WYR_MEMBER(wyr_xfixes_set_picture_clip_region_request_t, y_origin, 14, 2, Signed),

        ONE_ID(wyr_xfixes_set_cursor_name_request_t, cursor),
        WYR_MEMBER(wyr_xfixes_set_cursor_name_request_t, nbytes, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_set_cursor_name_request_t, pad0, 10, 2, Unsigned),

        ONE_ID(wyr_xfixes_get_cursor_name_request_t, cursor),
        WYR_REQUEST_HEADER(wyr_xfixes_get_cursor_image_and_name_request_t),
        TWO_IDS(wyr_xfixes_change_cursor_request_t, source, destination),

        ONE_ID(wyr_xfixes_change_cursor_by_name_request_t, src),
        WYR_MEMBER(wyr_xfixes_change_cursor_by_name_request_t, nbytes, 8, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_change_cursor_by_name_request_t, pad0, 10, 2, Unsigned),

        TWO_IDS(wyr_xfixes_expand_region_request_t, source, destination),
        WYR_MEMBER(wyr_xfixes_expand_region_request_t, left, 12, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_expand_region_request_t, right, 14, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_expand_region_request_t, top, 16, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_expand_region_request_t, bottom, 18, 2, Unsigned),

        ONE_ID(wyr_xfixes_hide_cursor_request_t, window),
        ONE_ID(wyr_xfixes_show_cursor_request_t, window),

        TWO_IDS(wyr_xfixes_create_pointer_barrier_request_t, barrier, window),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, x1, 12, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, y1, 14, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, x2, 16, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, y2, 18, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, directions, 20, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, pad0, 24, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_create_pointer_barrier_request_t, num_devices, 26, 2, Unsigned),

        ONE_ID(wyr_xfixes_delete_pointer_barrier_request_t, barrier),
        ONE_ID(wyr_xfixes_set_client_disconnect_mode_request_t, disconnect_mode),
        WYR_REQUEST_HEADER(wyr_xfixes_get_client_disconnect_mode_request_t),
    };
    // The table has to name records by type in every row, because rows of all requests are checked
    // together in this one call.
    wyrtest::expect_members(rows);
}

// Each reply's rows run without a gap up to byte 32, the size RecordSizes expects, so the width of
// pad1 differs from record to record. In get_cursor_name nbytes ends at 14 and the pad takes 18,
// while in get_client_disconnect_mode the mode ends at 12 and the pad takes 20.
TEST(XfixesMembers, Replies) {
    // The two cursor replies share CURSOR_IMAGE up to byte 24 and part there: one has only
    // padding, the other the atom, the name length and a 2-byte pad. A change to the macro moves
    // the expectation for both.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(wyr_xfixes_query_version_reply_t),
        WYR_MEMBER(wyr_xfixes_query_version_reply_t, major_version, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_query_version_reply_t, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_query_version_reply_t, pad1, 16, 16, Unsigned),

        CURSOR_IMAGE(wyr_xfixes_get_cursor_image_reply_t),
        WYR_MEMBER(wyr_xfixes_get_cursor_image_reply_t, pad1, 24, 8, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_xfixes_fetch_region_reply_t),
        WYR_MEMBER(wyr_xfixes_fetch_region_reply_t, extents, 8, 8, Record),
        WYR_MEMBER(wyr_xfixes_fetch_region_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_xfixes_get_cursor_name_reply_t),
        WYR_MEMBER(wyr_xfixes_get_cursor_name_reply_t, atom, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_get_cursor_name_reply_t, nbytes, 12, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_get_cursor_name_reply_t, pad1, 14, 18, Unsigned),

        CURSOR_IMAGE(wyr_xfixes_get_cursor_image_and_name_reply_t),
        WYR_MEMBER(wyr_xfixes_get_cursor_image_and_name_reply_t, cursor_atom, 24, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_get_cursor_image_and_name_reply_t, nbytes, 28, 2, Unsigned),
        WYR_MEMBER(wyr_xfixes_get_cursor_image_and_name_reply_t, pad1, 30, 2, Unsigned),

        WYR_REPLY_HEADER_PAD0(wyr_xfixes_get_client_disconnect_mode_reply_t),
        WYR_MEMBER(wyr_xfixes_get_client_disconnect_mode_reply_t, disconnect_mode, 8, 4, Unsigned),
        WYR_MEMBER(wyr_xfixes_get_client_disconnect_mode_reply_t, pad1, 12, 20, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Neither reply has data after the fixed part, so 32 bytes hold all of it and only plain fields
// are read back.
TEST(XfixesReplyFields, QueryVersionAndGetClientDisconnectMode) {
    Buffer version = wyrtest::patterned_reply(32);
    // The values spell out their own offsets: the field at 8 starts with 0x88, the one at 12 with
    // 0x8C, that is 0x80 plus the offset. A member read from the wrong place yields a value that
    // shows where it came from. The top bit is set too, so a signed field would come out negative.
    version.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    // The record pointer looks into the buffer's own bytes, so the buffer must stay alive as long
    // as the pointer is used.
    const auto *v = version.as<wyr_xfixes_query_version_reply_t>();
    wyrtest::expect_reply_header(v);
    WYR_EXPECT_FIELD(v->major_version, 0x88898A8Bu);
    WYR_EXPECT_FIELD(v->minor_version, 0x8C8D8E8Fu);

    // A second buffer, because disconnect_mode lies at offset 8 just as major_version does. The
    // same value can serve again since the two replies never share storage.
    Buffer mode = wyrtest::patterned_reply(32);
    mode.put32(8, 0x88898A8B);
    const auto *m = mode.as<wyr_xfixes_get_client_disconnect_mode_reply_t>();
    wyrtest::expect_reply_header(m);
    WYR_EXPECT_FIELD(m->disconnect_mode, 0x88898A8Bu);
}

// The cursor image fields of both cursor replies, a 2 x 1 image.
void put_cursor_image(Buffer &reply) {
    // Width and height depart from the offset pattern because they set the pixel count: 2 x 1
    // gives 2 pixels, whereas pattern values would claim an image far larger than the buffer.
    reply.put16(8, 0x8889).put16(10, 0x8A8B).put16(12, 2).put16(14, 1);
    reply.put16(16, 0x9091).put16(18, 0x9293).put32(20, 0x94959697);
    // The two pixels lie at 32 to 39, past the fixed part, so the caller's buffer must hold at
    // least 40 bytes. Bytes 24 to 31 are left alone, as the two replies use them differently.
    reply.put32(32, 0xC0C1C2C3).put32(36, 0xC4C5C6C7);
}

// The parameter's auto makes this a template, so one body serves both reply types. They need no
// common base, only members with these names. The expected values must be kept in step with
// put_cursor_image.
void expect_cursor_image(const auto *r) {
    // 0x8889 is 34953, and 34953 - 65536 = -30583, which is -0x7777. An unsigned member would give
    // 34953 and fail.
    WYR_EXPECT_FIELD(r->x, -0x7777); // 0x8889 as signed 16 bits
    WYR_EXPECT_FIELD(r->y, -0x7575); // 0x8A8B
    WYR_EXPECT_FIELD(r->width, 2);
    WYR_EXPECT_FIELD(r->height, 1);
    // The hotspot is unsigned, unlike x and y: with its top bit set, 0x9091 must still read back
    // as a positive number.
    WYR_EXPECT_FIELD(r->xhot, 0x9091);
    WYR_EXPECT_FIELD(r->yhot, 0x9293);
    WYR_EXPECT_FIELD(r->cursor_serial, 0x94959697u);
}

TEST(XfixesReplyFields, GetCursorImage) {
    // 32 fixed bytes plus 2 x 1 pixels of 4 bytes each make 40.
    Buffer reply = wyrtest::patterned_reply(40);
    put_cursor_image(reply);
    const auto *r = reply.as<wyr_xfixes_get_cursor_image_reply_t>();
    wyrtest::expect_reply_header(r);
    expect_cursor_image(r);
    const uint32_t *pixels = wyr_xfixes_get_cursor_image_cursor_image(r);
    // Comparing addresses, not contents, proves that the accessor points into the reply right
    // behind the fixed part and does not hand out a copy.
    EXPECT_EQ(static_cast<const void *>(pixels), reply.data() + 32);
    EXPECT_EQ(wyr_xfixes_get_cursor_image_cursor_image_length(r), 2);
    // The end lies at 32 + 2 * 4 = 40 with nothing left, hence the zero where the rectangle
    // iterator further down has its count of 2.
    expect_at(wyr_xfixes_get_cursor_image_cursor_image_end(r), reply.data(), {40, 0, 40});
    EXPECT_EQ(pixels[0], 0xC0C1C2C3u);
    EXPECT_EQ(pixels[1], 0xC4C5C6C7u);
    // This function counts the pixels as well, 32 + 8, whereas the sizeof operator on the record
    // gives 32.
    EXPECT_EQ(wyr_xfixes_get_cursor_image_sizeof(r), 40);
}

TEST(XfixesReplyFields, GetCursorImageAndName) {
    // The 2 x 1 image, then a 3-byte name at 40.
    Buffer reply = wyrtest::patterned_reply(44);
    // Fills 8 to 23 and 32 to 39. The next line writes the atom and name length into the space
    // between, so the two steps do not overlap and may run in either order.
    put_cursor_image(reply);
    reply.put32(24, 0x98999A9B).put16(28, 3);
    // Only the three letters are copied, with no terminating zero. The name's end is known from
    // nbytes alone, so it must not be read as a C string.
    std::memcpy(reply.data() + 40, "arr", 3);
    const auto *r = reply.as<wyr_xfixes_get_cursor_image_and_name_reply_t>();
    wyrtest::expect_reply_header(r);
    expect_cursor_image(r);
    WYR_EXPECT_FIELD(r->cursor_atom, 0x98999A9Bu);
    WYR_EXPECT_FIELD(r->nbytes, 3);
    EXPECT_EQ(static_cast<const void *>(wyr_xfixes_get_cursor_image_and_name_cursor_image(r)),
              reply.data() + 32);
    // Counted in pixels from width times height, not in bytes. The name's position depends on it:
    // 32 + 2 * 4 = 40, so a wrong count would also misplace the name checked next.
    EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_cursor_image_length(r), 2);
    EXPECT_EQ(static_cast<const void *>(wyr_xfixes_get_cursor_image_and_name_name(r)),
              reply.data() + 40);
    EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_name_length(r), 3);
    // The end is 40 + 3 = 43, not rounded up to the 44 bytes of the buffer. The last byte is
    // padding to a multiple of four and belongs to neither the name nor the size.
    expect_at(wyr_xfixes_get_cursor_image_and_name_name_end(r), reply.data(), {43, 0, 43});
    EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_sizeof(r), 43);
}

TEST(XfixesReplyFields, GetCursorName) {
    // 32 + 5 bytes: the buffer stops at the name's last letter, with no padding behind it.
    Buffer reply = wyrtest::patterned_reply(37);
    reply.put32(8, 0x88898A8B).put16(12, 5);
    std::memcpy(reply.data() + 32, "watch", 5);
    const auto *r = reply.as<wyr_xfixes_get_cursor_name_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->atom, 0x88898A8Bu);
    WYR_EXPECT_FIELD(r->nbytes, 5);
    // With no image in front, the name starts at the fixed offset 32, unlike in the image-and-name
    // reply, where it moves with the image.
    EXPECT_EQ(static_cast<const void *>(wyr_xfixes_get_cursor_name_name(r)), reply.data() + 32);
    EXPECT_EQ(wyr_xfixes_get_cursor_name_name_length(r), 5);
    expect_at(wyr_xfixes_get_cursor_name_name_end(r), reply.data(), {37, 0, 37});
}

TEST(XfixesReplyFields, FetchRegionExtentsAndRectangles) {
    // Length word 4: two rectangles after the fixed part.
    Buffer reply = wyrtest::patterned_reply(48, 0xA5, 4);
    reply.put16(8, 0x8889).put16(10, 0x8A8B).put16(12, 0x8C8D).put16(14, 0x8E8F);
    // Only the first rectangle gets values. The second, at 40 to 47, keeps the buffer's fill and
    // is merely counted.
    reply.put16(32, 0xA0A1).put16(34, 0xA2A3).put16(36, 0xA4A6).put16(38, 0xA7A8);
    const auto *r = reply.as<wyr_xfixes_fetch_region_reply_t>();
    wyrtest::expect_reply_header(r, 4);
    WYR_EXPECT_FIELD(r->extents.x, -0x7777); // 0x8889 as signed 16 bits
    WYR_EXPECT_FIELD(r->extents.y, -0x7575); // 0x8A8B
    // Extents mix signs: x and y are signed, width and height are not, so 0x8C8D must stay
    // positive.
    WYR_EXPECT_FIELD(r->extents.width, 0x8C8D);
    WYR_EXPECT_FIELD(r->extents.height, 0x8E8F);
    const wyr_rectangle_t *rectangles = wyr_xfixes_fetch_region_rectangles(r);
    EXPECT_EQ(static_cast<const void *>(rectangles), reply.data() + 32);
    EXPECT_EQ(wyr_xfixes_fetch_region_rectangles_length(r), 2);
    // A fresh iterator stands at the first rectangle, offset 32, with both rectangles still to
    // come.
    expect_at(wyr_xfixes_fetch_region_rectangles_iterator(r), reply.data(), {32, 2, 32});
    // The first and last members of the rectangle, at 32 and 38, are read, which pins both ends of
    // its 8-byte layout. 0xA0A1 - 0x10000 = -0x5F5F.
    WYR_EXPECT_FIELD(rectangles[0].x, -0x5F5F); // 0xA0A1
    WYR_EXPECT_FIELD(rectangles[0].height, 0xA7A8);
    EXPECT_EQ(wyr_xfixes_fetch_region_sizeof(r), 48);
}

} // namespace
