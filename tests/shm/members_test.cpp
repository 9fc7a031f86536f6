// MIT-SHM records member by member: every request and reply record's members
// found by name at the offset, width and signedness of the MIT-SHM protocol's
// encoding, and every reply read back through its members from a reply whose
// every field holds a value of its own.
#include <wyr/shm.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>

namespace {

using namespace wyrtest::names;

// Eight requests but only three replies: Attach, Detach, PutImage, CreatePixmap and AttachFd are
// sent without one. The sizes guard against padding at the end of a record, which the member rows
// cannot show.
TEST(ShmMembers, RecordSizes) {
    EXPECT_EQ(sizeof(wyr_shm_query_version_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_shm_query_version_reply_t), 32u);
    // 4 header bytes, two 4-byte ids and the 1-byte read_only make 13, and pad0 brings the record
    // to 16. Its descriptor-passing counterpart is 4 bytes shorter because it has no shmid.
    EXPECT_EQ(sizeof(wyr_shm_attach_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_shm_detach_request_t), 8u);
    // The largest record here: 4 header bytes, two 4-byte ids, eight 2-byte coordinates and sizes,
    // 4 single bytes, and 4 bytes each for segment and offset make 40. The image itself stays in
    // shared memory and adds nothing.
    EXPECT_EQ(sizeof(wyr_shm_put_image_request_t), 40u);
    // That this equals the size of a reply is chance. It is the sum of the request's own members,
    // the last of which, offset, takes bytes 28 to 31.
    EXPECT_EQ(sizeof(wyr_shm_get_image_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_shm_get_image_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_shm_create_pixmap_request_t), 28u);
    EXPECT_EQ(sizeof(wyr_shm_attach_fd_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_shm_create_segment_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_shm_create_segment_reply_t), 32u);
}

// The rows for a request cover it from offset 4 to its end, padding included, so each offset
// equals the previous offset plus the previous width. In PutImage, for example, send_event is at
// 30, pad0 at 31 and shmseg at 32.
TEST(ShmMembers, Requests) {
    // Signedness differs between coordinates that look alike: src_x and src_y are unsigned, since
    // they index into the stored image, while dst_x and dst_y, and the x and y of GetImage, are
    // signed. On the wire 65535 and -1 are the same two bytes, so only the member's type tells
    // them apart.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_shm_query_version_request_t),

        WYR_REQUEST_HEADER(wyr_shm_attach_request_t),
        WYR_MEMBER(wyr_shm_attach_request_t, shmseg, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shm_attach_request_t, shmid, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shm_attach_request_t, read_only, 12, 1, Unsigned),
        WYR_MEMBER(wyr_shm_attach_request_t, pad0, 13, 3, Unsigned),

        WYR_REQUEST_HEADER(wyr_shm_detach_request_t),
        WYR_MEMBER(wyr_shm_detach_request_t, shmseg, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shm_put_image_request_t),
        WYR_MEMBER(wyr_shm_put_image_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, gc, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, total_width, 12, 2, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, total_height, 14, 2, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, src_x, 16, 2, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, src_y, 18, 2, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, src_width, 20, 2, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, src_height, 22, 2, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, dst_x, 24, 2, Signed),
        WYR_MEMBER(wyr_shm_put_image_request_t, dst_y, 26, 2, Signed),
        WYR_MEMBER(wyr_shm_put_image_request_t, depth, 28, 1, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, format, 29, 1, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, send_event, 30, 1, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, pad0, 31, 1, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, shmseg, 32, 4, Unsigned),
        WYR_MEMBER(wyr_shm_put_image_request_t, offset, 36, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shm_get_image_request_t),
        WYR_MEMBER(wyr_shm_get_image_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, x, 8, 2, Signed),
        WYR_MEMBER(wyr_shm_get_image_request_t, y, 10, 2, Signed),
        WYR_MEMBER(wyr_shm_get_image_request_t, width, 12, 2, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, height, 14, 2, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, plane_mask, 16, 4, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, format, 20, 1, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, pad0, 21, 3, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, shmseg, 24, 4, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_request_t, offset, 28, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_shm_create_pixmap_request_t),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, pid, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, drawable, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, width, 12, 2, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, height, 14, 2, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, depth, 16, 1, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, pad0, 17, 3, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, shmseg, 20, 4, Unsigned),
        WYR_MEMBER(wyr_shm_create_pixmap_request_t, offset, 24, 4, Unsigned),

        // The descriptor is no member: it travels beside the 12 bytes.
        WYR_REQUEST_HEADER(wyr_shm_attach_fd_request_t),
        WYR_MEMBER(wyr_shm_attach_fd_request_t, shmseg, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shm_attach_fd_request_t, read_only, 8, 1, Unsigned),
        WYR_MEMBER(wyr_shm_attach_fd_request_t, pad0, 9, 3, Unsigned),

        WYR_REQUEST_HEADER(wyr_shm_create_segment_request_t),
        WYR_MEMBER(wyr_shm_create_segment_request_t, shmseg, 4, 4, Unsigned),
        WYR_MEMBER(wyr_shm_create_segment_request_t, size, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shm_create_segment_request_t, read_only, 12, 1, Unsigned),
        WYR_MEMBER(wyr_shm_create_segment_request_t, pad0, 13, 3, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Byte 1 carries data in all three replies: shared_pixmaps, depth or nfd. None of them has a
// padding row there.
TEST(ShmMembers, Replies) {
    // The last padding row closes each record at 32 bytes: 17 + 15, 16 + 16 and 8 + 24.
    // pixmap_format is a single byte at 16, which is why the padding after it has an odd width.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(wyr_shm_query_version_reply_t),
        WYR_MEMBER(wyr_shm_query_version_reply_t, shared_pixmaps, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shm_query_version_reply_t, major_version, 8, 2, Unsigned),
        WYR_MEMBER(wyr_shm_query_version_reply_t, minor_version, 10, 2, Unsigned),
        WYR_MEMBER(wyr_shm_query_version_reply_t, uid, 12, 2, Unsigned),
        WYR_MEMBER(wyr_shm_query_version_reply_t, gid, 14, 2, Unsigned),
        WYR_MEMBER(wyr_shm_query_version_reply_t, pixmap_format, 16, 1, Unsigned),
        WYR_MEMBER(wyr_shm_query_version_reply_t, pad0, 17, 15, Unsigned),

        WYR_REPLY_HEADER(wyr_shm_get_image_reply_t),
        WYR_MEMBER(wyr_shm_get_image_reply_t, depth, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_reply_t, visual, 8, 4, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_reply_t, size, 12, 4, Unsigned),
        WYR_MEMBER(wyr_shm_get_image_reply_t, pad0, 16, 16, Unsigned),

        WYR_REPLY_HEADER(wyr_shm_create_segment_reply_t),
        WYR_MEMBER(wyr_shm_create_segment_reply_t, nfd, 1, 1, Unsigned),
        WYR_MEMBER(wyr_shm_create_segment_reply_t, pad0, 8, 24, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The two ids are 16 bits wide, and ids above 32767 are ordinary values, so a signed member would
// turn them negative.
TEST(ShmReplyFields, QueryVersionReadsUidAndGidUnsigned) {
    // The second argument supplies byte 1, which is why shared_pixmaps is expected to be 0x81
    // although no put call below writes it.
    Buffer reply = wyrtest::patterned_reply(32, 0x81);
    // Each byte written is 0x80 plus its offset, so any member read from a neighbouring place
    // gives a different number. Only one byte is written at 16, as the rest of the reply is
    // padding.
    reply.put16(8, 0x8889).put16(10, 0x8A8B).put16(12, 0x8C8D).put16(14, 0x8E8F).put8(16, 0x90);
    const auto *r = reply.as<wyr_shm_query_version_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->shared_pixmaps, 0x81);
    WYR_EXPECT_FIELD(r->major_version, 0x8889);
    WYR_EXPECT_FIELD(r->minor_version, 0x8A8B);
    // 0x8C8D is 35981; as a signed 16-bit value it would read -29555.
    WYR_EXPECT_FIELD(r->uid, 0x8C8D);
    // 0x8E8F is 36495, and it differs from uid, so the two ids cannot be exchanged unnoticed.
    WYR_EXPECT_FIELD(r->gid, 0x8E8F);
    WYR_EXPECT_FIELD(r->pixmap_format, 0x90);
}

TEST(ShmReplyFields, GetImage) {
    Buffer reply = wyrtest::patterned_reply(32, 0x81);
    // Two 32-bit values side by side fill bytes 8 to 15. Both have the top bit set, so they read
    // as large positive numbers only through unsigned members.
    reply.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    const auto *r = reply.as<wyr_shm_get_image_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->depth, 0x81);
    WYR_EXPECT_FIELD(r->visual, 0x88898A8Bu);
    // The size is more than 2^31. Code that takes it into a signed 32-bit variable would see a
    // negative length.
    WYR_EXPECT_FIELD(r->size, 0x8C8D8E8Fu);
}

// Only the count in byte 1 is looked at. The descriptors themselves are not part of the 32 bytes
// and are fetched by a separate call, so this test needs no connection.
TEST(ShmReplyFields, CreateSegment) {
    // No put call follows, because nfd is the only member outside the common header and the
    // padding, and the second argument already sets it.
    Buffer reply = wyrtest::patterned_reply(32, 0x81);
    const auto *r = reply.as<wyr_shm_create_segment_reply_t>();
    wyrtest::expect_reply_header(r);
    // 0x81 is 129, which a signed 8-bit member would report as -127.
    WYR_EXPECT_FIELD(r->nfd, 0x81);
}

} // namespace
