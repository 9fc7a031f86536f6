// SHAPE records member by member: every request, reply and wire record's
// members found by name at the offset, width and signedness of the SHAPE
// protocol's encoding, and every reply read back through its members and
// accessors from a reply whose every field holds a value of its own.
#include <wyr/shape.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>

namespace {

using namespace wyrtest::names;

// sizeof is checked apart from the member rows because padding the compiler adds at the end of a
// record moves no member. Such a record would still pass the offset checks yet put too many bytes
// on the wire.
TEST(ShapeMembers, RecordSizes) {
    // Four bytes is the request header alone, since QueryVersion carries no arguments here. The
    // members of the other requests start at offset 4 for the same reason.
    EXPECT_EQ(sizeof(wyr_shape_query_version_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_shape_query_version_reply_t), 32u);
    // Only the fixed part counts: 4 header bytes, 4 single bytes, a 4-byte window and two 2-byte
    // offsets make 16. The rectangles are sent from the caller's array and are no member.
    EXPECT_EQ(sizeof(wyr_shape_rectangles_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_shape_mask_request_t), 20u);
    EXPECT_EQ(sizeof(wyr_shape_combine_request_t), 20u);
    EXPECT_EQ(sizeof(wyr_shape_offset_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_shape_query_extents_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_shape_query_extents_reply_t), 32u);
    // 4 header bytes, a 4-byte window and the 1-byte enable make 9, and pad0 fills the record up
    // to 12, a multiple of four.
    EXPECT_EQ(sizeof(wyr_shape_select_input_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_shape_input_selected_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_shape_input_selected_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_shape_get_rectangles_request_t), 12u);
    // The list is not part of the record. It begins at byte 32, straight after pad0, which is
    // where the accessor test below looks for it.
    EXPECT_EQ(sizeof(wyr_shape_get_rectangles_reply_t), 32u);
}

// Each row gives a member's offset, its width in bytes and its signedness. Padding has rows too,
// so within each request the rows run on from offset 4 to the record's size without a gap. A
// member added or resized without its neighbours being adjusted breaks at least one row.
TEST(ShapeMembers, Requests) {
    // Only x_offset and y_offset are signed, because a shape may be moved left or up. Kinds,
    // operations and window ids are unsigned. In the offset request destination_kind comes first,
    // at 4, whereas the rectangles, mask and combine requests have operation there and
    // destination_kind at 5.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_shape_query_version_request_t),

        WYR_REQUEST_HEADER(wyr_shape_rectangles_request_t),
        WYR_MEMBER(wyr_shape_rectangles_request_t, operation, 4, 1, Unsigned),
        WYR_MEMBER(wyr_shape_rectangles_request_t, destination_kind, 5, 1, Unsigned),
        WYR_MEMBER(wyr_shape_rectangles_request_t, ordering, 6, 1, Unsigned),
        WYR_MEMBER(wyr_shape_rectangles_request_t, pad0, 7, 1, Unsigned),
        WYR_MEMBER(wyr_shape_rectangles_request_t, destination_window, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shape_rectangles_request_t, x_offset, 12, 2, Signed),
        WYR_MEMBER(wyr_shape_rectangles_request_t, y_offset, 14, 2, Signed),

        WYR_REQUEST_HEADER(wyr_shape_mask_request_t),
        WYR_MEMBER(wyr_shape_mask_request_t, operation, 4, 1, Unsigned),
        WYR_MEMBER(wyr_shape_mask_request_t, destination_kind, 5, 1, Unsigned),
        WYR_MEMBER(wyr_shape_mask_request_t, pad0, 6, 2, Unsigned),
        WYR_MEMBER(wyr_shape_mask_request_t, destination_window, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shape_mask_request_t, x_offset, 12, 2, Signed),
        WYR_MEMBER(wyr_shape_mask_request_t, y_offset, 14, 2, Signed),
        WYR_MEMBER(wyr_shape_mask_request_t, source_bitmap, 16, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shape_combine_request_t),
        WYR_MEMBER(wyr_shape_combine_request_t, operation, 4, 1, Unsigned),
        WYR_MEMBER(wyr_shape_combine_request_t, destination_kind, 5, 1, Unsigned),
        WYR_MEMBER(wyr_shape_combine_request_t, source_kind, 6, 1, Unsigned),
        WYR_MEMBER(wyr_shape_combine_request_t, pad0, 7, 1, Unsigned),
        WYR_MEMBER(wyr_shape_combine_request_t, destination_window, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shape_combine_request_t, x_offset, 12, 2, Signed),
        WYR_MEMBER(wyr_shape_combine_request_t, y_offset, 14, 2, Signed),
        WYR_MEMBER(wyr_shape_combine_request_t, source_window, 16, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shape_offset_request_t),
        WYR_MEMBER(wyr_shape_offset_request_t, destination_kind, 4, 1, Unsigned),
        WYR_MEMBER(wyr_shape_offset_request_t, pad0, 5, 3, Unsigned),
        WYR_MEMBER(wyr_shape_offset_request_t, destination_window, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shape_offset_request_t, x_offset, 12, 2, Signed),
        WYR_MEMBER(wyr_shape_offset_request_t, y_offset, 14, 2, Signed),

        WYR_REQUEST_HEADER(wyr_shape_query_extents_request_t),
        WYR_MEMBER(wyr_shape_query_extents_request_t, destination_window, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shape_select_input_request_t),
        WYR_MEMBER(wyr_shape_select_input_request_t, destination_window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shape_select_input_request_t, enable, 8, 1, Unsigned),
        WYR_MEMBER(wyr_shape_select_input_request_t, pad0, 9, 3, Unsigned),

        WYR_REQUEST_HEADER(wyr_shape_input_selected_request_t),
        WYR_MEMBER(wyr_shape_input_selected_request_t, destination_window, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shape_get_rectangles_request_t),
        WYR_MEMBER(wyr_shape_get_rectangles_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shape_get_rectangles_request_t, source_kind, 8, 1, Unsigned),
        WYR_MEMBER(wyr_shape_get_rectangles_request_t, pad0, 9, 3, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Each of the four replies is 32 bytes long, and its last padding row ends there: in the version
// reply, for instance, pad1 starts at 12 and is 20 wide.
TEST(ShapeMembers, Replies) {
    // Byte 1 has a row of its own for each reply because its use differs: it is padding in the
    // version and extents replies, enabled in the input-selected reply and ordering in the
    // rectangles reply. In the extents reply the x and y origins are signed while widths and
    // heights are not.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(wyr_shape_query_version_reply_t),
        WYR_MEMBER(wyr_shape_query_version_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shape_query_version_reply_t, major_version, 8, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_version_reply_t, minor_version, 10, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_version_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(wyr_shape_query_extents_reply_t),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shaped, 8, 1, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, clip_shaped, 9, 1, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, pad1, 10, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shape_extents_x, 12, 2, Signed),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shape_extents_y, 14, 2, Signed),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shape_extents_width, 16, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shape_extents_height, 18, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, clip_shape_extents_x, 20, 2, Signed),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, clip_shape_extents_y, 22, 2, Signed),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, clip_shape_extents_width, 24, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, clip_shape_extents_height, 26, 2, Unsigned),
        WYR_MEMBER(wyr_shape_query_extents_reply_t, pad2, 28, 4, Unsigned),

        WYR_REPLY_HEADER(wyr_shape_input_selected_reply_t),
        WYR_MEMBER(wyr_shape_input_selected_reply_t, enabled, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shape_input_selected_reply_t, pad0, 8, 24, Unsigned),

        WYR_REPLY_HEADER(wyr_shape_get_rectangles_reply_t),
        WYR_MEMBER(wyr_shape_get_rectangles_reply_t, ordering, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shape_get_rectangles_reply_t, rectangles_len, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shape_get_rectangles_reply_t, pad0, 12, 20, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The values written name their own place: each byte is 0x80 plus its offset, so 0x8889 belongs to
// bytes 8 and 9. A member read from the wrong place gives a different number, and the set top bit
// shows up a member of the wrong signedness.
TEST(ShapeReplyFields, QueryVersion) {
    Buffer reply = wyrtest::patterned_reply(32);
    reply.put16(8, 0x8889).put16(10, 0x8A8B);
    const auto *r = reply.as<wyr_shape_query_version_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->major_version, 0x8889);
    WYR_EXPECT_FIELD(r->minor_version, 0x8A8B);
}

// Every 16-bit value here has its top bit set, so the same kind of pattern must read as negative
// for an origin and as positive for a width or height.
TEST(ShapeReplyFields, QueryExtentsWithNegativeOrigins) {
    Buffer reply = wyrtest::patterned_reply(32);
    // The two flags are single bytes and are passed on as they stand. A reader that reduced them
    // to 0 or 1 would fail here.
    reply.put8(8, 0x88).put8(9, 0x89);
    // The bounding box fills bytes 12 to 19. Writing starts at 12 and not 10, since bytes 10 and
    // 11 are pad1.
    reply.put16(12, 0x8C8D).put16(14, 0x8E8F).put16(16, 0x9091).put16(18, 0x9293);
    // The clip box repeats the same four fields 8 bytes further on, so a mix-up of the two boxes
    // shows as a difference of 0x0808 in the raw value.
    reply.put16(20, 0x9495).put16(22, 0x9697).put16(24, 0x9899).put16(26, 0x9A9B);
    const auto *r = reply.as<wyr_shape_query_extents_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->bounding_shaped, 0x88);
    WYR_EXPECT_FIELD(r->clip_shaped, 0x89);
    // The expected value is the raw one minus 0x10000: 0x8C8D - 0x10000 is -0x7373. An unsigned
    // member would give 0x8C8D instead.
    WYR_EXPECT_FIELD(r->bounding_shape_extents_x, -0x7373); // 0x8C8D as signed 16 bits
    WYR_EXPECT_FIELD(r->bounding_shape_extents_y, -0x7171); // 0x8E8F
    WYR_EXPECT_FIELD(r->bounding_shape_extents_width, 0x9091);
    WYR_EXPECT_FIELD(r->bounding_shape_extents_height, 0x9293);
    WYR_EXPECT_FIELD(r->clip_shape_extents_x, -0x6B6B); // 0x9495
    WYR_EXPECT_FIELD(r->clip_shape_extents_y, -0x6969); // 0x9697
    // Sizes keep the raw value. Declared signed, this width would read as -0x6767.
    WYR_EXPECT_FIELD(r->clip_shape_extents_width, 0x9899);
    WYR_EXPECT_FIELD(r->clip_shape_extents_height, 0x9A9B);
}

TEST(ShapeReplyFields, InputSelected) {
    Buffer reply = wyrtest::patterned_reply(32);
    // The answer sits in byte 1, inside the first eight bytes of the reply, and not in the body.
    // It is written here explicitly, with 0x81 following the same rule of 0x80 plus the offset.
    reply.put8(1, 0x81);
    const auto *r = reply.as<wyr_shape_input_selected_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->enabled, 0x81);
}

// The 48 bytes are the 32-byte fixed part and two rectangles of 8 bytes each. The contents of the
// rectangles are not read; the test is about where the list starts and how long it claims to be.
TEST(ShapeReplyFields, GetRectanglesFieldsAndList) {
    // Two rectangles after the fixed part; the count field is the list's
    // length and no other byte is.
    Buffer reply = wyrtest::patterned_reply(48);
    // The count goes in at offset 8 as a 32-bit value and must agree with the buffer size chosen
    // above: 32 + 2 x 8 = 48.
    reply.put8(1, 0x81).put32(8, 2);
    const auto *r = reply.as<wyr_shape_get_rectangles_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->ordering, 0x81);
    WYR_EXPECT_FIELD(r->rectangles_len, 2u);
    // Both sides are compared as plain addresses, so the accessor must point into the reply
    // itself, at its first byte past the fixed part, and not at a copy.
    EXPECT_EQ(static_cast<const void *>(wyr_shape_get_rectangles_rectangles(r)), reply.data() + 32);
    EXPECT_EQ(wyr_shape_get_rectangles_rectangles_length(r), 2);
    // The iterator must start at the same offset 32 with both rectangles still to visit.
    expect_at(wyr_shape_get_rectangles_rectangles_iterator(r), reply.data(), {32, 2, 32});

    // A count with its top bit set is passed on as the same 32 bits.
    reply.put32(8, 0x88898A8B);
    // The pointer taken earlier still views the same buffer, so the new count shows through it
    // without a second lookup. The field is unsigned and keeps the value as written.
    WYR_EXPECT_FIELD(r->rectangles_len, 0x88898A8Bu);
    // The length function returns a signed int, so the same bits come out as -0x77767575. Only the
    // count is read at this point: a buffer of 48 bytes has no room for such a list, and walking
    // it would run past the end.
    EXPECT_EQ(wyr_shape_get_rectangles_rectangles_length(r), static_cast<int32_t>(0x88898A8B));
}

} // namespace
