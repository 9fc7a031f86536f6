// XINERAMA: every member of every public record by name, at the offset,
// width and signedness of the XINERAMA protocol's encoding, and the six
// replies read through their members and accessors from a reply whose every
// byte differs.
#include <wyr/xinerama.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace wyrtest::names;

// Gives the expected layout as one table row per member, then checks size and alignment
// separately. The rows alone would not notice extra bytes after the last member or a wider
// alignment.
TEST(XineramaMembers, ScreenRecordAndItsIterator) {
    using S = wyr_xinerama_screen_info_t;
    using It = wyr_xinerama_screen_info_iterator_t;
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(S, x_org, 0, 2, Signed),
        WYR_MEMBER(S, y_org, 2, 2, Signed),
        WYR_MEMBER(S, width, 4, 2, Unsigned),
        WYR_MEMBER(S, height, 6, 2, Unsigned),

        WYR_ITERATOR(It),
    };
    wyrtest::expect_members(rows);
    // Four 2-byte members fill the record exactly. This size is also the step from one screen to
    // the next when the list is indexed as an array, so a padded record would misread every screen
    // after the first.
    EXPECT_EQ(sizeof(S), 8u);
    EXPECT_EQ(alignof(S), 2u);
    // A pointer and two 4-byte integers with no padding: 16 bytes where pointers take 8, 12 where
    // they take 4.
    EXPECT_EQ(sizeof(It), sizeof(void *) + 8);
}

// The common header takes bytes 0 to 3, so each request's own fields start at byte 4. The last two
// requests have no fields of their own.
TEST(XineramaMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_xinerama_query_version_request_t),
        WYR_MEMBER(wyr_xinerama_query_version_request_t, major, 4, 1, Unsigned),
        WYR_MEMBER(wyr_xinerama_query_version_request_t, minor, 5, 1, Unsigned),

        WYR_REQUEST_HEADER(wyr_xinerama_get_state_request_t),
        WYR_MEMBER(wyr_xinerama_get_state_request_t, window, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xinerama_get_screen_count_request_t),
        WYR_MEMBER(wyr_xinerama_get_screen_count_request_t, window, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xinerama_get_screen_size_request_t),
        WYR_MEMBER(wyr_xinerama_get_screen_size_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xinerama_get_screen_size_request_t, screen, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xinerama_is_active_request_t),
        WYR_REQUEST_HEADER(wyr_xinerama_query_screens_request_t),
    };
    wyrtest::expect_members(rows);

    // Stays at 6: the two version bytes end there and the record is not rounded up to a multiple
    // of 4. The 2 bytes that complete the unit on the wire are sent as a separate pad element, so
    // they must not be counted here as well.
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
    // Byte 1 gets its own row for each reply because its meaning varies: padding in four of them,
    // a value in the other two.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(QV),
        WYR_MEMBER(QV, pad0, 1, 1, Unsigned),
        WYR_MEMBER(QV, major, 8, 2, Unsigned),
        WYR_MEMBER(QV, minor, 10, 2, Unsigned),
        WYR_MEMBER(QV, pad1, 12, 20, Unsigned),

        // the state and the screen count travel in the header's byte 1
        WYR_REPLY_HEADER(GS),
        WYR_MEMBER(GS, state, 1, 1, Unsigned),
        WYR_MEMBER(GS, window, 8, 4, Unsigned),
        WYR_MEMBER(GS, pad0, 12, 20, Unsigned),

        WYR_REPLY_HEADER(GSC),
        WYR_MEMBER(GSC, screen_count, 1, 1, Unsigned),
        WYR_MEMBER(GSC, window, 8, 4, Unsigned),
        WYR_MEMBER(GSC, pad0, 12, 20, Unsigned),

        WYR_REPLY_HEADER(GSS),
        WYR_MEMBER(GSS, pad0, 1, 1, Unsigned),
        WYR_MEMBER(GSS, width, 8, 4, Unsigned),
        WYR_MEMBER(GSS, height, 12, 4, Unsigned),
        WYR_MEMBER(GSS, window, 16, 4, Unsigned),
        WYR_MEMBER(GSS, screen, 20, 4, Unsigned),
        WYR_MEMBER(GSS, pad1, 24, 8, Unsigned),

        WYR_REPLY_HEADER(IA),
        WYR_MEMBER(IA, pad0, 1, 1, Unsigned),
        WYR_MEMBER(IA, state, 8, 4, Unsigned),
        WYR_MEMBER(IA, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(QS),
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

    // The last pad of each record ends at byte 32, for example 12 + 20 or 24 + 8. That is the
    // fixed size of an X11 reply, and for QueryScreens it is also where the list of screens
    // begins.
    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(GS), 32u);
    EXPECT_EQ(sizeof(GSC), 32u);
    EXPECT_EQ(sizeof(GSS), 32u);
    EXPECT_EQ(sizeof(IA), 32u);
    EXPECT_EQ(sizeof(QS), 32u);
}

// Byte n of the buffer holds 0x80 + n, and the same 32 bytes are viewed as each reply type in
// turn. A 2-byte field at offset 8 covers 0x88 and 0x89 and so reads 0x8988, low byte first. A
// wrong offset or width gives a different number.
TEST(XineramaReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = wyrtest::counting_reply(32);
    {
        const auto *r = reply.as<wyr_xinerama_query_version_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->major, 0x8988);
        WYR_EXPECT_FIELD(r->minor, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_xinerama_get_state_reply_t>();
        WYR_EXPECT_FIELD(r->state, 0x81);
        WYR_EXPECT_FIELD(r->window, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_get_screen_count_reply_t>();
        WYR_EXPECT_FIELD(r->screen_count, 0x81);
        WYR_EXPECT_FIELD(r->window, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_get_screen_size_reply_t>();
        // Four adjacent words with four different values, so exchanging any two of these members
        // would show.
        WYR_EXPECT_FIELD(r->width, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->height, 0x8F8E8D8Cu);
        WYR_EXPECT_FIELD(r->window, 0x93929190u);
        WYR_EXPECT_FIELD(r->screen, 0x97969594u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_is_active_reply_t>();
        // This state is a 32-bit word at byte 8, unlike the one-byte state of GetState at byte 1.
        WYR_EXPECT_FIELD(r->state, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xinerama_query_screens_reply_t>();
        // Only the field is read here. As a count, this pattern would promise over two billion
        // screens that the 32-byte buffer does not hold, so the list accessors need the separate
        // reply built in the next test.
        WYR_EXPECT_FIELD(r->number, 0x8B8A8988u);
    }
}

// Two screens after the 32-byte fixed part, the count of 2 at byte 8 and all
// other bytes patterned: the accessors count from byte 8 alone, and each
// screen's members read their own bytes, x and y negative.
TEST(XineramaReplyFields, TheScreenListIsReadFromItsCountAndByItsMembers) {
    auto reply = wyrtest::counting_reply(48);
    // The length word counts 4-byte units beyond the first 32 bytes: two screens of 8 bytes are 16
    // bytes, or 4 units. Both words replace the pattern, while the screens from byte 32 on keep
    // it.
    reply.put32(4, 4).put32(8, 2);
    const auto *r = reply.as<wyr_xinerama_query_screens_reply_t>();
    WYR_EXPECT_FIELD(r->number, 2);

    const wyr_xinerama_screen_info_t *screens = wyr_xinerama_query_screens_screen_info(r);
    EXPECT_EQ(offset_of(screens, r), 32);
    EXPECT_EQ(wyr_xinerama_query_screens_screen_info_length(r), 2);
    // The iterator starts at byte 32 with two screens remaining, and its index is the same byte
    // offset, 32.
    expect_at(wyr_xinerama_query_screens_screen_info_iterator(r), r, {32, 2, 32});
    EXPECT_EQ(wyr_xinerama_query_screens_sizeof(r), 48);

    // Bytes 32 and 33 hold 0xA0 and 0xA1. The origin is signed, so the expected value is narrowed
    // to 16 bits and becomes -24160 rather than 41376; width and height stay unsigned.
    WYR_EXPECT_FIELD(screens[0].x_org, int16_t(0xA1A0));
    WYR_EXPECT_FIELD(screens[0].y_org, int16_t(0xA3A2));
    WYR_EXPECT_FIELD(screens[0].width, 0xA5A4);
    WYR_EXPECT_FIELD(screens[0].height, 0xA7A6);
    // The second screen starts 8 bytes later, at byte 40, where the pattern has reached 0xA8.
    WYR_EXPECT_FIELD(screens[1].x_org, int16_t(0xA9A8));
    WYR_EXPECT_FIELD(screens[1].y_org, int16_t(0xABAA));
    WYR_EXPECT_FIELD(screens[1].width, 0xADAC);
    WYR_EXPECT_FIELD(screens[1].height, 0xAFAE);
}

} // namespace
