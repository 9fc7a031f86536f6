// MIT-SCREEN-SAVER: every member of every public record by name, the
// attribute value record included, at the offset, width and signedness of
// the MIT-SCREEN-SAVER protocol's encoding, and the two replies read through
// their members from a reply whose every byte differs.
#include <wyr/screensaver.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

// Each test states a record's layout as literal numbers and has the compiled type compared with
// them. A row gives the member, its byte offset, its width and its signedness, and expect_members
// checks the whole table. The sizeof expectations after a table cover what rows cannot show, such
// as bytes behind the last member. The last test works from the data side: it reads one 32-byte
// buffer through both reply types, so a member at a wrong place returns another byte's value. The
// tests share no state and can run in any order.
TEST(ScreensaverMembers, RequestRecords) {
    using SA = wyr_screensaver_set_attributes_request_t;
    // The header macro stands for the first four bytes, so the rows written out for each record
    // begin at byte 4. Only x and y are Signed. Making them unsigned would change neither offset
    // nor width, so the last column alone would catch it.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_screensaver_query_version_request_t),
        WYR_MEMBER(wyr_screensaver_query_version_request_t, client_major_version, 4, 1, Unsigned),
        WYR_MEMBER(wyr_screensaver_query_version_request_t, client_minor_version, 5, 1, Unsigned),
        WYR_MEMBER(wyr_screensaver_query_version_request_t, pad0, 6, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_screensaver_query_info_request_t),
        WYR_MEMBER(wyr_screensaver_query_info_request_t, drawable, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_screensaver_select_input_request_t),
        WYR_MEMBER(wyr_screensaver_select_input_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_screensaver_select_input_request_t, event_mask, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(SA),
        WYR_MEMBER(SA, drawable, 4, 4, Unsigned),
        WYR_MEMBER(SA, x, 8, 2, Signed),
        WYR_MEMBER(SA, y, 10, 2, Signed),
        WYR_MEMBER(SA, width, 12, 2, Unsigned),
        WYR_MEMBER(SA, height, 14, 2, Unsigned),
        WYR_MEMBER(SA, border_width, 16, 2, Unsigned),
        WYR_MEMBER(SA, class_, 18, 1, Unsigned),
        WYR_MEMBER(SA, depth, 19, 1, Unsigned),
        WYR_MEMBER(SA, visual, 20, 4, Unsigned),
        WYR_MEMBER(SA, value_mask, 24, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_screensaver_unset_attributes_request_t),
        WYR_MEMBER(wyr_screensaver_unset_attributes_request_t, drawable, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_screensaver_suspend_request_t),
        WYR_MEMBER(wyr_screensaver_suspend_request_t, suspend, 4, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // Each size is the end of the record's last row, for example value_mask at 24 plus 4 bytes
    // gives 28. A member appended to a record, or padding at its tail, would leave every row
    // correct and fail only here.
    EXPECT_EQ(sizeof(wyr_screensaver_query_version_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_screensaver_query_info_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_screensaver_select_input_request_t), 12u);
    EXPECT_EQ(sizeof(SA), 28u);
    EXPECT_EQ(sizeof(wyr_screensaver_unset_attributes_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_screensaver_suspend_request_t), 8u);
}

// The members in the order of the window-attribute mask: the member of bit n
// at byte 4n.
TEST(ScreensaverMembers, AttributeValueRecord) {
    using V = wyr_screensaver_set_attributes_value_list_t;
    // event_mask belongs to bit 11 and so stands at 4 * 11 = 44. All members have the same width,
    // so two swapped neighbours would still compile and still add up to 60 bytes; only the offsets
    // tell them apart.
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(V, background_pixmap, 0, 4, Unsigned),
        WYR_MEMBER(V, background_pixel, 4, 4, Unsigned),
        WYR_MEMBER(V, border_pixmap, 8, 4, Unsigned),
        WYR_MEMBER(V, border_pixel, 12, 4, Unsigned),
        WYR_MEMBER(V, bit_gravity, 16, 4, Unsigned),
        WYR_MEMBER(V, win_gravity, 20, 4, Unsigned),
        WYR_MEMBER(V, backing_store, 24, 4, Unsigned),
        WYR_MEMBER(V, backing_planes, 28, 4, Unsigned),
        WYR_MEMBER(V, backing_pixel, 32, 4, Unsigned),
        WYR_MEMBER(V, override_redirect, 36, 4, Unsigned),
        WYR_MEMBER(V, save_under, 40, 4, Unsigned),
        WYR_MEMBER(V, event_mask, 44, 4, Unsigned),
        WYR_MEMBER(V, do_not_propagate_mask, 48, 4, Unsigned),
        WYR_MEMBER(V, colormap, 52, 4, Unsigned),
        WYR_MEMBER(V, cursor, 56, 4, Unsigned),
    };
    wyrtest::expect_members(rows);
    EXPECT_EQ(sizeof(V), 60u);
}

TEST(ScreensaverMembers, ReplyRecordsAndCookies) {
    using QV = wyr_screensaver_query_version_reply_t;
    using QI = wyr_screensaver_query_info_reply_t;
    // The two padding rows close the records at 32 bytes: 12 + 20 for the version reply and 25 + 7
    // for the info reply. The info reply needs the other header macro because its byte 1 is a
    // named member rather than padding.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(QV),
        WYR_MEMBER(QV, server_major_version, 8, 2, Unsigned),
        WYR_MEMBER(QV, server_minor_version, 10, 2, Unsigned),
        WYR_MEMBER(QV, pad1, 12, 20, Unsigned),

        // the state travels in the header's byte 1
        WYR_REPLY_HEADER(QI),
        WYR_MEMBER(QI, state, 1, 1, Unsigned),
        WYR_MEMBER(QI, saver_window, 8, 4, Unsigned),
        WYR_MEMBER(QI, ms_until_server, 12, 4, Unsigned),
        WYR_MEMBER(QI, ms_since_user_input, 16, 4, Unsigned),
        WYR_MEMBER(QI, event_mask, 20, 4, Unsigned),
        WYR_MEMBER(QI, kind, 24, 1, Unsigned),
        WYR_MEMBER(QI, pad0, 25, 7, Unsigned),

        WYR_MEMBER(wyr_screensaver_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_screensaver_query_info_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // The field test below views a 32-byte buffer through both types, so neither record may grow
    // past that size.
    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(QI), 32u);
}

TEST(ScreensaverReplyFields, EachFieldReadsItsOwnBytes) {
    // Byte n of this buffer holds 0x80 + n, as the expected values show: state at byte 1 reads
    // 0x81 and kind at byte 24 reads 0x98. Wider values are written for low byte first, so the two
    // bytes at offset 8, 0x88 and 0x89, read as 0x8988.
    const auto reply = wyrtest::counting_reply(32);
    {
        const auto *r = reply.as<wyr_screensaver_query_version_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->server_major_version, 0x8988);
        WYR_EXPECT_FIELD(r->server_minor_version, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_screensaver_query_info_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->state, 0x81);
        // These are the four bytes that the version reply splits into 0x8988 and 0x8B8A, now read
        // as one 32-bit member.
        WYR_EXPECT_FIELD(r->saver_window, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->ms_until_server, 0x8F8E8D8Cu);
        WYR_EXPECT_FIELD(r->ms_since_user_input, 0x93929190u);
        WYR_EXPECT_FIELD(r->event_mask, 0x97969594u);
        // A read wider than one byte would also pick up 0x99 from the padding that follows.
        WYR_EXPECT_FIELD(r->kind, 0x98);
    }
}

} // namespace
