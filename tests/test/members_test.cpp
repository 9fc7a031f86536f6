// XTEST: every member of every public record by name, at the offset, width
// and signedness of the XTEST protocol's encoding, and the two replies read
// through their members from a reply whose every byte differs.
#include <wyr/test.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

// The numbers in a row are the member's byte offset and width, followed by its signedness. A
// change to a record's layout must be matched here, padding members included.
TEST(XtestMembers, RequestRecords) {
    using FI = wyr_test_fake_input_request_t;
    // Within each record, offset plus width gives the next row's offset, so no byte is left out:
    // in FI, pad2 covers 28 to 34 and puts deviceid on the last byte, 35.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_test_get_version_request_t),
        WYR_MEMBER(wyr_test_get_version_request_t, major_version, 4, 1, Unsigned),
        WYR_MEMBER(wyr_test_get_version_request_t, pad0, 5, 1, Unsigned),
        WYR_MEMBER(wyr_test_get_version_request_t, minor_version, 6, 2, Unsigned),

        // the window first, the cursor second
        WYR_REQUEST_HEADER(wyr_test_compare_cursor_request_t),
        WYR_MEMBER(wyr_test_compare_cursor_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_test_compare_cursor_request_t, cursor, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(FI),
        WYR_MEMBER(FI, type, 4, 1, Unsigned),
        WYR_MEMBER(FI, detail, 5, 1, Unsigned),
        WYR_MEMBER(FI, pad0, 6, 2, Unsigned),
        WYR_MEMBER(FI, time, 8, 4, Unsigned),
        WYR_MEMBER(FI, root, 12, 4, Unsigned),
        WYR_MEMBER(FI, pad1, 16, 8, Unsigned),
        WYR_MEMBER(FI, root_x, 24, 2, Signed),
        WYR_MEMBER(FI, root_y, 26, 2, Signed),
        WYR_MEMBER(FI, pad2, 28, 7, Unsigned),
        WYR_MEMBER(FI, deviceid, 35, 1, Unsigned),

        WYR_REQUEST_HEADER(wyr_test_grab_control_request_t),
        WYR_MEMBER(wyr_test_grab_control_request_t, impervious, 4, 1, Unsigned),
        WYR_MEMBER(wyr_test_grab_control_request_t, pad0, 5, 3, Unsigned),
    };
    wyrtest::expect_members(rows);

    // Each size equals the end of the record's last member, such as 35 + 1 = 36 for FI. This
    // catches trailing padding or an added member, which the rows cannot show.
    EXPECT_EQ(sizeof(wyr_test_get_version_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_test_compare_cursor_request_t), 12u);
    EXPECT_EQ(sizeof(FI), 36u);
    EXPECT_EQ(sizeof(wyr_test_grab_control_request_t), 8u);
}

TEST(XtestMembers, ReplyRecordsAndCookies) {
    using GV = wyr_test_get_version_reply_t;
    using CC = wyr_test_compare_cursor_reply_t;
    // Byte 1 of a reply carries data of its own, and the other members start at byte 8. The
    // padding fills the rest: 10 + 22 = 32 and 8 + 24 = 32. A cookie's sequence is a 4-byte number
    // at offset 0.
    const wyrtest::MemberRow rows[] = {
        // the major version travels in the reply header's byte 1
        WYR_REPLY_HEADER(GV),
        WYR_MEMBER(GV, major_version, 1, 1, Unsigned),
        WYR_MEMBER(GV, minor_version, 8, 2, Unsigned),
        WYR_MEMBER(GV, pad0, 10, 22, Unsigned),

        WYR_REPLY_HEADER(CC),
        WYR_MEMBER(CC, same, 1, 1, Unsigned),
        WYR_MEMBER(CC, pad0, 8, 24, Unsigned),

        WYR_MEMBER(wyr_test_get_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_test_compare_cursor_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(GV), 32u);
    EXPECT_EQ(sizeof(CC), 32u);
}

// The expected values follow from the position, byte n holding 0x80 + n, so a member read from the
// wrong offset gives a different number.
TEST(XtestReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = wyrtest::counting_reply(32);
    {
        const auto *r = reply.as<wyr_test_get_version_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->major_version, 0x81);
        // Bytes 8 and 9 hold 0x88 and 0x89, which read as 0x8988 in little-endian order. The top
        // bit is set, so a signed read would also show.
        WYR_EXPECT_FIELD(r->minor_version, 0x8988);
    }
    {
        // The same buffer viewed as the other reply type; its byte 1 must come back as 0x81, not
        // reduced to 0 or 1.
        const auto *r = reply.as<wyr_test_compare_cursor_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->same, 0x81);
    }
}

} // namespace
