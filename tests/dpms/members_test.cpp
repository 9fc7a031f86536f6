// DPMS: every member of every public record by name, at the offset, width and
// signedness of the DPMS protocol's encoding, and the four replies read
// through their members from a reply whose every byte differs.
#include <wyr/dpms.h>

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
// The reply header, with the unused byte 1 of every DPMS reply.
#define REPLY_HEADER(R)                                                                            \
    WYR_MEMBER(R, response_type, 0, 1, Unsigned), WYR_MEMBER(R, pad0, 1, 1, Unsigned),             \
        WYR_MEMBER(R, sequence, 2, 2, Unsigned), WYR_MEMBER(R, length, 4, 4, Unsigned)

TEST(DpmsMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        REQUEST_HEADER(wyr_dpms_get_version_request_t),
        WYR_MEMBER(wyr_dpms_get_version_request_t, client_major_version, 4, 2, Unsigned),
        WYR_MEMBER(wyr_dpms_get_version_request_t, client_minor_version, 6, 2, Unsigned),

        REQUEST_HEADER(wyr_dpms_capable_request_t),
        REQUEST_HEADER(wyr_dpms_get_timeouts_request_t),

        // standby, suspend, off: the 10-byte fixed part ends after off
        REQUEST_HEADER(wyr_dpms_set_timeouts_request_t),
        WYR_MEMBER(wyr_dpms_set_timeouts_request_t, standby_timeout, 4, 2, Unsigned),
        WYR_MEMBER(wyr_dpms_set_timeouts_request_t, suspend_timeout, 6, 2, Unsigned),
        WYR_MEMBER(wyr_dpms_set_timeouts_request_t, off_timeout, 8, 2, Unsigned),

        REQUEST_HEADER(wyr_dpms_enable_request_t),
        REQUEST_HEADER(wyr_dpms_disable_request_t),

        REQUEST_HEADER(wyr_dpms_force_level_request_t),
        WYR_MEMBER(wyr_dpms_force_level_request_t, power_level, 4, 2, Unsigned),

        REQUEST_HEADER(wyr_dpms_info_request_t),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_dpms_get_version_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_dpms_capable_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_dpms_get_timeouts_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_dpms_set_timeouts_request_t), 10u);
    EXPECT_EQ(sizeof(wyr_dpms_enable_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_dpms_disable_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_dpms_force_level_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_dpms_info_request_t), 4u);
}

TEST(DpmsMembers, ReplyRecordsAndCookies) {
    using GV = wyr_dpms_get_version_reply_t;
    using C = wyr_dpms_capable_reply_t;
    using GT = wyr_dpms_get_timeouts_reply_t;
    using I = wyr_dpms_info_reply_t;
    const wyrtest::MemberRow rows[] = {
        REPLY_HEADER(GV),
        WYR_MEMBER(GV, server_major_version, 8, 2, Unsigned),
        WYR_MEMBER(GV, server_minor_version, 10, 2, Unsigned),
        WYR_MEMBER(GV, pad1, 12, 20, Unsigned),

        REPLY_HEADER(C),
        WYR_MEMBER(C, capable, 8, 1, Unsigned),
        WYR_MEMBER(C, pad1, 9, 23, Unsigned),

        REPLY_HEADER(GT),
        WYR_MEMBER(GT, standby_timeout, 8, 2, Unsigned),
        WYR_MEMBER(GT, suspend_timeout, 10, 2, Unsigned),
        WYR_MEMBER(GT, off_timeout, 12, 2, Unsigned),
        WYR_MEMBER(GT, pad1, 14, 18, Unsigned),

        REPLY_HEADER(I),
        WYR_MEMBER(I, power_level, 8, 2, Unsigned),
        WYR_MEMBER(I, state, 10, 1, Unsigned),
        WYR_MEMBER(I, pad1, 11, 21, Unsigned),

        WYR_MEMBER(wyr_dpms_get_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dpms_capable_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dpms_get_timeouts_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dpms_info_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(GV), 32u);
    EXPECT_EQ(sizeof(C), 32u);
    EXPECT_EQ(sizeof(GT), 32u);
    EXPECT_EQ(sizeof(I), 32u);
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

TEST(DpmsReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = patterned(32);
    {
        const auto *r = reply.as<wyr_dpms_get_version_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, server_major_version, 0x8988);
        EXPECT_READS(r, server_minor_version, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_dpms_capable_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, capable, 0x88);
    }
    {
        const auto *r = reply.as<wyr_dpms_get_timeouts_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, standby_timeout, 0x8988);
        EXPECT_READS(r, suspend_timeout, 0x8B8A);
        EXPECT_READS(r, off_timeout, 0x8D8C);
    }
    {
        const auto *r = reply.as<wyr_dpms_info_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, power_level, 0x8988);
        EXPECT_READS(r, state, 0x8A);
    }
}

} // namespace
