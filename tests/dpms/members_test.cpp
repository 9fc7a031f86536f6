// DPMS: every member of every public record by name, at the offset, width and
// signedness of the DPMS protocol's encoding, and the four replies read
// through their members from a reply whose every byte differs.
#include <wyr/dpms.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

// Pins the memory layout of the DPMS records in the same two ways: by tables of offsets and sizes,
// and by reading values out of a numbered reply. The request test matters most for the two records
// whose size is not a multiple of 4, because the send path adds their padding separately. The
// reply test reads one buffer through four record types in turn, so the same offsets are checked
// at different widths. The tests share no state.
TEST(DpmsMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_dpms_get_version_request_t),
        WYR_MEMBER(wyr_dpms_get_version_request_t, client_major_version, 4, 2, Unsigned),
        WYR_MEMBER(wyr_dpms_get_version_request_t, client_minor_version, 6, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_dpms_capable_request_t),
        WYR_REQUEST_HEADER(wyr_dpms_get_timeouts_request_t),

        // standby, suspend, off: the 10-byte fixed part ends after off
        WYR_REQUEST_HEADER(wyr_dpms_set_timeouts_request_t),
        WYR_MEMBER(wyr_dpms_set_timeouts_request_t, standby_timeout, 4, 2, Unsigned),
        WYR_MEMBER(wyr_dpms_set_timeouts_request_t, suspend_timeout, 6, 2, Unsigned),
        WYR_MEMBER(wyr_dpms_set_timeouts_request_t, off_timeout, 8, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_dpms_enable_request_t),
        WYR_REQUEST_HEADER(wyr_dpms_disable_request_t),

        WYR_REQUEST_HEADER(wyr_dpms_force_level_request_t),
        WYR_MEMBER(wyr_dpms_force_level_request_t, power_level, 4, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_dpms_info_request_t),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_dpms_get_version_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_dpms_capable_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_dpms_get_timeouts_request_t), 4u);
    // 4 + 3 * 2 = 10, with no tail padding. A 32-bit member, or an explicit pad, would round the
    // record up to 12, and the separate 2-byte pad element of the send would then no longer bring
    // the request to 12 bytes.
    EXPECT_EQ(sizeof(wyr_dpms_set_timeouts_request_t), 10u);
    EXPECT_EQ(sizeof(wyr_dpms_enable_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_dpms_disable_request_t), 4u);
    // 4 + 2 = 6 for the same reason; the separate pad element brings the request to 8 bytes on the
    // wire.
    EXPECT_EQ(sizeof(wyr_dpms_force_level_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_dpms_info_request_t), 4u);
}

TEST(DpmsMembers, ReplyRecordsAndCookies) {
    using GV = wyr_dpms_get_version_reply_t;
    using C = wyr_dpms_capable_reply_t;
    using GT = wyr_dpms_get_timeouts_reply_t;
    using I = wyr_dpms_info_reply_t;
    // In each reply the last pad runs from the end of the named fields to byte 32, so its width
    // depends on them: 12 + 20, 9 + 23, 14 + 18 and 11 + 21. Changing a field's width means
    // changing the pad by the same amount.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(GV),
        WYR_MEMBER(GV, server_major_version, 8, 2, Unsigned),
        WYR_MEMBER(GV, server_minor_version, 10, 2, Unsigned),
        WYR_MEMBER(GV, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER_PAD0(C),
        WYR_MEMBER(C, capable, 8, 1, Unsigned),
        WYR_MEMBER(C, pad1, 9, 23, Unsigned),

        WYR_REPLY_HEADER_PAD0(GT),
        WYR_MEMBER(GT, standby_timeout, 8, 2, Unsigned),
        WYR_MEMBER(GT, suspend_timeout, 10, 2, Unsigned),
        WYR_MEMBER(GT, off_timeout, 12, 2, Unsigned),
        WYR_MEMBER(GT, pad1, 14, 18, Unsigned),

        WYR_REPLY_HEADER_PAD0(I),
        WYR_MEMBER(I, power_level, 8, 2, Unsigned),
        WYR_MEMBER(I, state, 10, 1, Unsigned),
        WYR_MEMBER(I, pad1, 11, 21, Unsigned),

        WYR_MEMBER(wyr_dpms_get_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dpms_capable_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dpms_get_timeouts_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dpms_info_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // The four replies carry different amounts of data but must all come to 32 bytes, the size of
    // the reply buffer read below.
    EXPECT_EQ(sizeof(GV), 32u);
    EXPECT_EQ(sizeof(C), 32u);
    EXPECT_EQ(sizeof(GT), 32u);
    EXPECT_EQ(sizeof(I), 32u);
}

TEST(DpmsReplyFields, EachFieldReadsItsOwnBytes) {
    // One buffer serves all four blocks, which only read it. The byte at offset k is expected to
    // hold 0x80 + k, so a value tells which bytes it came from.
    const auto reply = wyrtest::counting_reply(32);
    {
        const auto *r = reply.as<wyr_dpms_get_version_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->server_major_version, 0x8988);
        WYR_EXPECT_FIELD(r->server_minor_version, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_dpms_capable_reply_t>();
        wyrtest::expect_counting_header(r);
        // A one-byte field: reading it 16 bits wide would give 0x8988 instead.
        WYR_EXPECT_FIELD(r->capable, 0x88);
    }
    {
        const auto *r = reply.as<wyr_dpms_get_timeouts_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->standby_timeout, 0x8988);
        WYR_EXPECT_FIELD(r->suspend_timeout, 0x8B8A);
        WYR_EXPECT_FIELD(r->off_timeout, 0x8D8C);
    }
    {
        const auto *r = reply.as<wyr_dpms_info_reply_t>();
        wyrtest::expect_counting_header(r);
        WYR_EXPECT_FIELD(r->power_level, 0x8988);
        // Offset 10 as a single byte; the version reply above reads the same offset 16 bits wide
        // and gets 0x8B8A.
        WYR_EXPECT_FIELD(r->state, 0x8A);
    }
}

} // namespace
