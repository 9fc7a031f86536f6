// Composite: every member of every public record by name, at the offset,
// width and signedness of the Composite protocol's encoding, and the two
// replies read through their members from a reply whose every byte differs.
#include <wyr/composite.h>

#include "wyr_members.h"
#include "wyr_tables.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the patterned replies' expected values are written in little-endian order");

// The request header that the core connection library fills.
#define REQUEST_HEADER(R)                                                                          \
    WYR_MEMBER(R, major_opcode, 0, 1, Unsigned), WYR_MEMBER(R, minor_opcode, 1, 1, Unsigned),      \
        WYR_MEMBER(R, length, 2, 2, Unsigned)
// The four redirection requests share one layout.
#define REDIRECTION(R)                                                                             \
    REQUEST_HEADER(R), WYR_MEMBER(R, window, 4, 4, Unsigned),                                      \
        WYR_MEMBER(R, update, 8, 1, Unsigned), WYR_MEMBER(R, pad0, 9, 3, Unsigned)

TEST(CompositeMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        REQUEST_HEADER(wyr_composite_query_version_request_t),
        WYR_MEMBER(wyr_composite_query_version_request_t, client_major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_composite_query_version_request_t, client_minor_version, 8, 4, Unsigned),

        REDIRECTION(wyr_composite_redirect_window_request_t),
        REDIRECTION(wyr_composite_redirect_subwindows_request_t),
        REDIRECTION(wyr_composite_unredirect_window_request_t),
        REDIRECTION(wyr_composite_unredirect_subwindows_request_t),

        // the new region first, then the window
        REQUEST_HEADER(wyr_composite_create_region_from_border_clip_request_t),
        WYR_MEMBER(wyr_composite_create_region_from_border_clip_request_t, region, 4, 4, Unsigned),
        WYR_MEMBER(wyr_composite_create_region_from_border_clip_request_t, window, 8, 4, Unsigned),

        // the window first, then the new pixmap
        REQUEST_HEADER(wyr_composite_name_window_pixmap_request_t),
        WYR_MEMBER(wyr_composite_name_window_pixmap_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_composite_name_window_pixmap_request_t, pixmap, 8, 4, Unsigned),

        REQUEST_HEADER(wyr_composite_get_overlay_window_request_t),
        WYR_MEMBER(wyr_composite_get_overlay_window_request_t, window, 4, 4, Unsigned),

        REQUEST_HEADER(wyr_composite_release_overlay_window_request_t),
        WYR_MEMBER(wyr_composite_release_overlay_window_request_t, window, 4, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_composite_query_version_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_redirect_window_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_redirect_subwindows_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_unredirect_window_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_unredirect_subwindows_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_create_region_from_border_clip_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_name_window_pixmap_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_composite_get_overlay_window_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_composite_release_overlay_window_request_t), 8u);
}

TEST(CompositeMembers, ReplyRecordsAndCookies) {
    using QV = wyr_composite_query_version_reply_t;
    using GOW = wyr_composite_get_overlay_window_reply_t;
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(QV, response_type, 0, 1, Unsigned),
        WYR_MEMBER(QV, pad0, 1, 1, Unsigned),
        WYR_MEMBER(QV, sequence, 2, 2, Unsigned),
        WYR_MEMBER(QV, length, 4, 4, Unsigned),
        WYR_MEMBER(QV, major_version, 8, 4, Unsigned),
        WYR_MEMBER(QV, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(QV, pad1, 16, 16, Unsigned),

        WYR_MEMBER(GOW, response_type, 0, 1, Unsigned),
        WYR_MEMBER(GOW, pad0, 1, 1, Unsigned),
        WYR_MEMBER(GOW, sequence, 2, 2, Unsigned),
        WYR_MEMBER(GOW, length, 4, 4, Unsigned),
        WYR_MEMBER(GOW, overlay_win, 8, 4, Unsigned),
        WYR_MEMBER(GOW, pad1, 12, 20, Unsigned),

        WYR_MEMBER(wyr_composite_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_composite_get_overlay_window_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(GOW), 32u);
    EXPECT_EQ(sizeof(wyr_composite_query_version_cookie_t), 4u);
    EXPECT_EQ(sizeof(wyr_composite_get_overlay_window_cookie_t), 4u);
}

// A reply whose byte i holds 0x80 + i: every field reads a value of its own
// that no pad byte or neighbouring field holds.
wyrtest::Buffer patterned(size_t size) {
    wyrtest::Buffer b(size);
    for (size_t i = 0; i < size; ++i)
        b.put8(i, uint8_t(0x80 + (i & 0x7F)));
    return b;
}

// Compared as wide signed values, so that a member read with the wrong
// signedness cannot compare equal.
#define EXPECT_READS(record, member, value)                                                        \
    EXPECT_EQ(static_cast<long long>((record)->member), static_cast<long long>(value)) << #member

TEST(CompositeReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = patterned(32);
    {
        const auto *r = reply.as<wyr_composite_query_version_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, major_version, 0x8B8A8988u);
        EXPECT_READS(r, minor_version, 0x8F8E8D8Cu);
    }
    {
        const auto *r = reply.as<wyr_composite_get_overlay_window_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, overlay_win, 0x8B8A8988u);
    }
}

} // namespace
