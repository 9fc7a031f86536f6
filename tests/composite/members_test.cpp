// Composite: every member of every public record by name, at the offset,
// width and signedness of the Composite protocol's encoding, and the two
// replies read through their members from a reply whose every byte differs.
#include <wyr/composite.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

// The four redirection requests share one layout.
#define REDIRECTION(R)                                                                             \
    WYR_REQUEST_HEADER(R), WYR_MEMBER(R, window, 4, 4, Unsigned),                                  \
        WYR_MEMBER(R, update, 8, 1, Unsigned), WYR_MEMBER(R, pad0, 9, 3, Unsigned)

// Rows give offset, then width. The header fills bytes 0 to 3, so the first member of each request
// starts at 4.
TEST(CompositeMembers, RequestRecords) {
    // Padding is listed as well, so the rows account for the whole record: in a redirection
    // request window covers bytes 4 to 7, update byte 8 and pad0 bytes 9 to 11, which makes 12.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_composite_query_version_request_t),
        WYR_MEMBER(wyr_composite_query_version_request_t, client_major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_composite_query_version_request_t, client_minor_version, 8, 4, Unsigned),

        REDIRECTION(wyr_composite_redirect_window_request_t),
        REDIRECTION(wyr_composite_redirect_subwindows_request_t),
        REDIRECTION(wyr_composite_unredirect_window_request_t),
        REDIRECTION(wyr_composite_unredirect_subwindows_request_t),

        // the new region first, then the window
        WYR_REQUEST_HEADER(wyr_composite_create_region_from_border_clip_request_t),
        WYR_MEMBER(wyr_composite_create_region_from_border_clip_request_t, region, 4, 4, Unsigned),
        WYR_MEMBER(wyr_composite_create_region_from_border_clip_request_t, window, 8, 4, Unsigned),

        // the window first, then the new pixmap
        WYR_REQUEST_HEADER(wyr_composite_name_window_pixmap_request_t),
        WYR_MEMBER(wyr_composite_name_window_pixmap_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_composite_name_window_pixmap_request_t, pixmap, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_composite_get_overlay_window_request_t),
        WYR_MEMBER(wyr_composite_get_overlay_window_request_t, window, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_composite_release_overlay_window_request_t),
        WYR_MEMBER(wyr_composite_release_overlay_window_request_t, window, 4, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // The rows above cannot show bytes added after the last listed member; the sizes do. They
    // equal the request lengths expected in composite_test.cpp, 4 header bytes plus 4 for each id
    // or version number, or for update with its padding.
    EXPECT_EQ(sizeof(wyr_composite_query_version_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_redirect_window_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_redirect_subwindows_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_unredirect_window_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_unredirect_subwindows_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_create_region_from_border_clip_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_name_window_pixmap_request_t), 12u);
    // A single window id follows the header, 4 + 4.
    EXPECT_EQ(sizeof(wyr_composite_get_overlay_window_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_composite_release_overlay_window_request_t), 8u);
}

TEST(CompositeMembers, ReplyRecordsAndCookies) {
    using QV = wyr_composite_query_version_reply_t;
    using GOW = wyr_composite_get_overlay_window_reply_t;
    // Reply members start at offset 8, after a longer header than that of a request. The trailing
    // pad1 fills each record up to 32 bytes: 16 + 16 for the version reply, 12 + 20 for the
    // overlay window reply. A cookie has no header, so its sequence is at offset 0.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(QV),
        WYR_MEMBER(QV, major_version, 8, 4, Unsigned),
        WYR_MEMBER(QV, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(QV, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER_PAD0(GOW),
        WYR_MEMBER(GOW, overlay_win, 8, 4, Unsigned),
        WYR_MEMBER(GOW, pad1, 12, 20, Unsigned),

        WYR_MEMBER(wyr_composite_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_composite_get_overlay_window_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // Both replies are the fixed 32 bytes of an X11 reply without extra data.
    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(GOW), 32u);
    // With sequence 4 bytes wide at offset 0, a size of 4 leaves no room for another member.
    EXPECT_EQ(sizeof(wyr_composite_query_version_cookie_t), 4u);
    EXPECT_EQ(sizeof(wyr_composite_get_overlay_window_cookie_t), 4u);
}

// The expected values follow from the offsets: the byte at offset n holds 0x80 + n, so bytes 8 to
// 11 are 88 89 8A 8B in hex and read as 0x8B8A8988 on a little-endian host. A field placed one
// byte late would give 0x8C8B8A89 instead.
TEST(CompositeReplyFields, EachFieldReadsItsOwnBytes) {
    // One 32-byte buffer serves both blocks, each viewing it as a different record, so the two
    // replies are checked against the same bytes.
    const auto reply = wyrtest::counting_reply(32);
    {
        const auto *r = reply.as<wyr_composite_query_version_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->major_version, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->minor_version, 0x8F8E8D8Cu);
    }
    {
        // overlay_win shares offset 8 with major_version in the other record, hence the same
        // expected value.
        const auto *r = reply.as<wyr_composite_get_overlay_window_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->overlay_win, 0x8B8A8988u);
    }
}

} // namespace
