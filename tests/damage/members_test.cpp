// DAMAGE: every member of every public record by name, at the offset, width
// and signedness of the DAMAGE protocol's encoding, and the QueryVersion
// reply read through its members from a reply whose every byte differs.
#include <wyr/damage.h>

#include "wyr_members.h"
#include "wyr_tables.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the patterned reply's expected values are written in little-endian order");

// The request header that the core connection library fills.
#define REQUEST_HEADER(R)                                                                          \
    WYR_MEMBER(R, major_opcode, 0, 1, Unsigned), WYR_MEMBER(R, minor_opcode, 1, 1, Unsigned),      \
        WYR_MEMBER(R, length, 2, 2, Unsigned)

TEST(DamageMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        REQUEST_HEADER(wyr_damage_query_version_request_t),
        WYR_MEMBER(wyr_damage_query_version_request_t, client_major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_query_version_request_t, client_minor_version, 8, 4, Unsigned),

        REQUEST_HEADER(wyr_damage_create_request_t),
        WYR_MEMBER(wyr_damage_create_request_t, damage, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_create_request_t, drawable, 8, 4, Unsigned),
        WYR_MEMBER(wyr_damage_create_request_t, level, 12, 1, Unsigned),
        WYR_MEMBER(wyr_damage_create_request_t, pad0, 13, 3, Unsigned),

        REQUEST_HEADER(wyr_damage_destroy_request_t),
        WYR_MEMBER(wyr_damage_destroy_request_t, damage, 4, 4, Unsigned),

        // the damage object, then the repair region, then the parts region
        REQUEST_HEADER(wyr_damage_subtract_request_t),
        WYR_MEMBER(wyr_damage_subtract_request_t, damage, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_subtract_request_t, repair, 8, 4, Unsigned),
        WYR_MEMBER(wyr_damage_subtract_request_t, parts, 12, 4, Unsigned),

        // the drawable first, the region second
        REQUEST_HEADER(wyr_damage_add_request_t),
        WYR_MEMBER(wyr_damage_add_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_add_request_t, region, 8, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_damage_query_version_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_damage_create_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_damage_destroy_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_damage_subtract_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_damage_add_request_t), 12u);
}

TEST(DamageMembers, ReplyRecordCookieAndIterator) {
    using QV = wyr_damage_query_version_reply_t;
    using It = wyr_damage_damage_iterator_t;
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(QV, response_type, 0, 1, Unsigned),
        WYR_MEMBER(QV, pad0, 1, 1, Unsigned),
        WYR_MEMBER(QV, sequence, 2, 2, Unsigned),
        WYR_MEMBER(QV, length, 4, 4, Unsigned),
        WYR_MEMBER(QV, major_version, 8, 4, Unsigned),
        WYR_MEMBER(QV, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(QV, pad1, 16, 16, Unsigned),

        WYR_MEMBER(wyr_damage_query_version_cookie_t, sequence, 0, 4, Unsigned),

        WYR_MEMBER(It, data, 0, sizeof(void *), Record),
        WYR_MEMBER(It, remaining, sizeof(void *), 4, Signed),
        WYR_MEMBER(It, index, sizeof(void *) + 4, 4, Signed),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(wyr_damage_query_version_cookie_t), 4u);
    EXPECT_EQ(sizeof(wyr_damage_damage_t), 4u);
    EXPECT_EQ(sizeof(It), sizeof(void *) + 8);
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

TEST(DamageReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = patterned(32);
    const auto *r = reply.as<wyr_damage_query_version_reply_t>();
    EXPECT_READS(r, response_type, 0x80);
    EXPECT_READS(r, sequence, 0x8382);
    EXPECT_READS(r, length, 0x87868584u);
    EXPECT_READS(r, major_version, 0x8B8A8988u);
    EXPECT_READS(r, minor_version, 0x8F8E8D8Cu);
}

} // namespace
