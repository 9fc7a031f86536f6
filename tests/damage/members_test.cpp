// DAMAGE: every member of every public record by name, at the offset, width
// and signedness of the DAMAGE protocol's encoding, and the QueryVersion
// reply read through its members from a reply whose every byte differs.
#include <wyr/damage.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

// Pins the memory layout of the DAMAGE records, which the send and reply functions share with the
// wire. Two tests pass tables of member, offset, width and signedness to a common checker and then
// compare whole record sizes. The third lays the reply record over a numbered 32-byte reply and
// checks the values that come out. The tests share no state, so their order does not matter.
TEST(DamageMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_damage_query_version_request_t),
        WYR_MEMBER(wyr_damage_query_version_request_t, client_major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_query_version_request_t, client_minor_version, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_damage_create_request_t),
        WYR_MEMBER(wyr_damage_create_request_t, damage, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_create_request_t, drawable, 8, 4, Unsigned),
        WYR_MEMBER(wyr_damage_create_request_t, level, 12, 1, Unsigned),
        WYR_MEMBER(wyr_damage_create_request_t, pad0, 13, 3, Unsigned),

        WYR_REQUEST_HEADER(wyr_damage_destroy_request_t),
        WYR_MEMBER(wyr_damage_destroy_request_t, damage, 4, 4, Unsigned),

        // the damage object, then the repair region, then the parts region
        WYR_REQUEST_HEADER(wyr_damage_subtract_request_t),
        WYR_MEMBER(wyr_damage_subtract_request_t, damage, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_subtract_request_t, repair, 8, 4, Unsigned),
        WYR_MEMBER(wyr_damage_subtract_request_t, parts, 12, 4, Unsigned),

        // the drawable first, the region second
        WYR_REQUEST_HEADER(wyr_damage_add_request_t),
        WYR_MEMBER(wyr_damage_add_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_damage_add_request_t, region, 8, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // The sizes catch what the rows cannot: tail padding, or a member added behind the last one
    // listed. Each size includes the 4-byte request header, so Create is 4 + 4 + 4 + 1 + 3 = 16.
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
        WYR_REPLY_HEADER_PAD0(QV),
        WYR_MEMBER(QV, major_version, 8, 4, Unsigned),
        WYR_MEMBER(QV, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(QV, pad1, 16, 16, Unsigned),

        WYR_MEMBER(wyr_damage_query_version_cookie_t, sequence, 0, 4, Unsigned),

        WYR_ITERATOR(It),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(wyr_damage_query_version_cookie_t), 4u);
    EXPECT_EQ(sizeof(wyr_damage_damage_t), 4u);
    // A pointer and two 32-bit integers: 16 bytes with 64-bit pointers, 12 with 32-bit ones.
    EXPECT_EQ(sizeof(It), sizeof(void *) + 8);
}

TEST(DamageReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = wyrtest::counting_reply(32);
    const auto *r = reply.as<wyr_damage_query_version_reply_t>();
    wyrtest::expect_counting_header(r);
    // The byte at offset k is expected to hold 0x80 + k. Offsets 8 to 11 therefore hold 88 89 8A
    // 8B, and reading them low byte first gives 0x8B8A8988; a field shifted by one byte would
    // yield a different number.
    WYR_EXPECT_FIELD(r->major_version, 0x8B8A8988u);
    WYR_EXPECT_FIELD(r->minor_version, 0x8F8E8D8Cu);
}

} // namespace
