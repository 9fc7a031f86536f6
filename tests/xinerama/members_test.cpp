// XINERAMA: every member of every public record by name, at the offset,
// width and signedness of the XINERAMA protocol's encoding, and the six
// replies read through their members and accessors from a reply whose every
// byte differs.
#include <wyr/xinerama.h>

#include "wyr_members.h"
#include "wyr_tables.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

using namespace wyrtest::names;

static_assert(std::endian::native == std::endian::little,
              "the patterned replies' expected values are written in little-endian order");

// The request header that the core connection library fills.
#define REQUEST_HEADER(R)                                                                          \
    WYR_MEMBER(R, major_opcode, 0, 1, Unsigned), WYR_MEMBER(R, minor_opcode, 1, 1, Unsigned),      \
        WYR_MEMBER(R, length, 2, 2, Unsigned)
// The reply header apart from byte 1, which some replies use.
#define REPLY_HEADER(R)                                                                            \
    WYR_MEMBER(R, response_type, 0, 1, Unsigned), WYR_MEMBER(R, sequence, 2, 2, Unsigned),         \
        WYR_MEMBER(R, length, 4, 4, Unsigned)

TEST(XineramaMembers, ScreenRecordAndItsIterator) {
    using S = wyr_xinerama_screen_info_t;
    using It = wyr_xinerama_screen_info_iterator_t;
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(S, x_org, 0, 2, Signed),
        WYR_MEMBER(S, y_org, 2, 2, Signed),
        WYR_MEMBER(S, width, 4, 2, Unsigned),
        WYR_MEMBER(S, height, 6, 2, Unsigned),

        WYR_MEMBER(It, data, 0, sizeof(void *), Record),
        WYR_MEMBER(It, remaining, sizeof(void *), 4, Signed),
        WYR_MEMBER(It, index, sizeof(void *) + 4, 4, Signed),
    };
    wyrtest::expect_members(rows);
    EXPECT_EQ(sizeof(S), 8u);
    EXPECT_EQ(alignof(S), 2u);
    EXPECT_EQ(sizeof(It), sizeof(void *) + 8);
}

TEST(XineramaMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        REQUEST_HEADER(wyr_xinerama_query_version_request_t),
        WYR_MEMBER(wyr_xinerama_query_version_request_t, major, 4, 1, Unsigned),
        WYR_MEMBER(wyr_xinerama_query_version_request_t, minor, 5, 1, Unsigned),

        REQUEST_HEADER(wyr_xinerama_get_state_request_t),
        WYR_MEMBER(wyr_xinerama_get_state_request_t, window, 4, 4, Unsigned),

        REQUEST_HEADER(wyr_xinerama_get_screen_count_request_t),
        WYR_MEMBER(wyr_xinerama_get_screen_count_request_t, window, 4, 4, Unsigned),

        REQUEST_HEADER(wyr_xinerama_get_screen_size_request_t),
        WYR_MEMBER(wyr_xinerama_get_screen_size_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_get_screen_size_request_t, screen, 8, 4, Unsigned),

        REQUEST_HEADER(wyr_xinerama_is_active_request_t),
        REQUEST_HEADER(wyr_xinerama_query_screens_request_t),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_xinerama_query_version_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_xinerama_get_state_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xinerama_get_screen_count_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xinerama_get_screen_size_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xinerama_is_active_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_xinerama_query_screens_request_t), 4u);
}

TEST(XineramaMembers, ReplyRecordsAndCookies) {
    using QV = wyr_xinerama_query_version_reply_t;
    using GS = wyr_xinerama_get_state_reply_t;
    using GSC = wyr_xinerama_get_screen_count_reply_t;
    using GSS = wyr_xinerama_get_screen_size_reply_t;
    using IA = wyr_xinerama_is_active_reply_t;
    using QS = wyr_xinerama_query_screens_reply_t;
    const wyrtest::MemberRow rows[] = {
        REPLY_HEADER(QV),
        WYR_MEMBER(QV, pad0, 1, 1, Unsigned),
        WYR_MEMBER(QV, major, 8, 2, Unsigned),
        WYR_MEMBER(QV, minor, 10, 2, Unsigned),
        WYR_MEMBER(QV, pad1, 12, 20, Unsigned),

        // the state and the screen count travel in the header's byte 1
        REPLY_HEADER(GS),
        WYR_MEMBER(GS, state, 1, 1, Unsigned),
        WYR_MEMBER(GS, window, 8, 4, Unsigned),
        WYR_MEMBER(GS, pad0, 12, 20, Unsigned),

        REPLY_HEADER(GSC),
        WYR_MEMBER(GSC, screen_count, 1, 1, Unsigned),
        WYR_MEMBER(GSC, window, 8, 4, Unsigned),
        WYR_MEMBER(GSC, pad0, 12, 20, Unsigned),

        REPLY_HEADER(GSS),
        WYR_MEMBER(GSS, pad0, 1, 1, Unsigned),
        WYR_MEMBER(GSS, width, 8, 4, Unsigned),
        WYR_MEMBER(GSS, height, 12, 4, Unsigned),
        WYR_MEMBER(GSS, window, 16, 4, Unsigned),
        WYR_MEMBER(GSS, screen, 20, 4, Unsigned),
        WYR_MEMBER(GSS, pad1, 24, 8, Unsigned),

        REPLY_HEADER(IA),
        WYR_MEMBER(IA, pad0, 1, 1, Unsigned),
        WYR_MEMBER(IA, state, 8, 4, Unsigned),
        WYR_MEMBER(IA, pad1, 12, 20, Unsigned),

        REPLY_HEADER(QS),
        WYR_MEMBER(QS, pad0, 1, 1, Unsigned),
        WYR_MEMBER(QS, number, 8, 4, Unsigned),
        WYR_MEMBER(QS, pad1, 12, 20, Unsigned),

        WYR_MEMBER(wyr_xinerama_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_get_state_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_get_screen_count_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_get_screen_size_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_is_active_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_query_screens_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(GS), 32u);
    EXPECT_EQ(sizeof(GSC), 32u);
    EXPECT_EQ(sizeof(GSS), 32u);
    EXPECT_EQ(sizeof(IA), 32u);
    EXPECT_EQ(sizeof(QS), 32u);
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

TEST(XineramaReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = patterned(32);
    {
        const auto *r = reply.as<wyr_xinerama_query_version_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, major, 0x8988);
        EXPECT_READS(r, minor, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_xinerama_get_state_reply_t>();
        EXPECT_READS(r, state, 0x81);
        EXPECT_READS(r, window, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_get_screen_count_reply_t>();
        EXPECT_READS(r, screen_count, 0x81);
        EXPECT_READS(r, window, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_get_screen_size_reply_t>();
        EXPECT_READS(r, width, 0x8B8A8988u);
        EXPECT_READS(r, height, 0x8F8E8D8Cu);
        EXPECT_READS(r, window, 0x93929190u);
        EXPECT_READS(r, screen, 0x97969594u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_is_active_reply_t>();
        EXPECT_READS(r, state, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_query_screens_reply_t>();
        EXPECT_READS(r, number, 0x8B8A8988u);
    }
}

// Two screens after the 32-byte fixed part, the count of 2 at byte 8 and all
// other bytes patterned: the accessors count from byte 8 alone, and each
// screen's members read their own bytes, x and y negative.
TEST(XineramaReplyFields, TheScreenListIsReadFromItsCountAndByItsMembers) {
    auto reply = patterned(48);
    reply.put32(4, 4).put32(8, 2);
    const auto *r = reply.as<wyr_xinerama_query_screens_reply_t>();
    EXPECT_READS(r, number, 2);

    const wyr_xinerama_screen_info_t *screens = wyr_xinerama_query_screens_screen_info(r);
    EXPECT_EQ(offset_of(screens, r), 32);
    EXPECT_EQ(wyr_xinerama_query_screens_screen_info_length(r), 2);
    expect_at(wyr_xinerama_query_screens_screen_info_iterator(r), r, {32, 2, 32});
    EXPECT_EQ(wyr_xinerama_query_screens_sizeof(r), 48);

    EXPECT_READS(&screens[0], x_org, int16_t(0xA1A0));
    EXPECT_READS(&screens[0], y_org, int16_t(0xA3A2));
    EXPECT_READS(&screens[0], width, 0xA5A4);
    EXPECT_READS(&screens[0], height, 0xA7A6);
    EXPECT_READS(&screens[1], x_org, int16_t(0xA9A8));
    EXPECT_READS(&screens[1], y_org, int16_t(0xABAA));
    EXPECT_READS(&screens[1], width, 0xADAC);
    EXPECT_READS(&screens[1], height, 0xAFAE);
}

} // namespace
