// X-Resource: every member of every public record by name, at the offset,
// width and signedness of the X-Resource protocol's encoding, and the six
// replies read through their members, accessors and list elements from a
// reply whose every byte differs.
#include <wyr/res.h>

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
// The reply header, with the unused byte 1 of every X-Resource reply.
#define REPLY_HEADER(R)                                                                            \
    WYR_MEMBER(R, response_type, 0, 1, Unsigned), WYR_MEMBER(R, pad0, 1, 1, Unsigned),             \
        WYR_MEMBER(R, sequence, 2, 2, Unsigned), WYR_MEMBER(R, length, 4, 4, Unsigned)
// A reply of a count at byte 8 and 20 unused bytes.
#define COUNT_REPLY(R, count)                                                                      \
    REPLY_HEADER(R), WYR_MEMBER(R, count, 8, 4, Unsigned), WYR_MEMBER(R, pad1, 12, 20, Unsigned)
// A typed iterator: element pointer, signed remaining count, signed byte index.
#define ITERATOR(It)                                                                               \
    WYR_MEMBER(It, data, 0, sizeof(void *), Record),                                               \
        WYR_MEMBER(It, remaining, sizeof(void *), 4, Signed),                                      \
        WYR_MEMBER(It, index, sizeof(void *) + 4, 4, Signed)

TEST(ResMembers, WireTypesAndTheirIterators) {
    using RSS = wyr_res_resource_size_spec_t;
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_res_client_t, resource_base, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_client_t, resource_mask, 4, 4, Unsigned),

        WYR_MEMBER(wyr_res_type_t, resource_type, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_type_t, count, 4, 4, Unsigned),

        WYR_MEMBER(wyr_res_client_id_spec_t, client, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_client_id_spec_t, mask, 4, 4, Unsigned),

        WYR_MEMBER(wyr_res_resource_id_spec_t, resource, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_resource_id_spec_t, type, 4, 4, Unsigned),

        WYR_MEMBER(RSS, spec, 0, 8, Record),
        WYR_MEMBER(RSS, bytes, 8, 4, Unsigned),
        WYR_MEMBER(RSS, ref_count, 12, 4, Unsigned),
        WYR_MEMBER(RSS, use_count, 16, 4, Unsigned),

        // the fixed parts of the two variable-size records
        WYR_MEMBER(wyr_res_client_id_value_t, spec, 0, 8, Record),
        WYR_MEMBER(wyr_res_client_id_value_t, length, 8, 4, Unsigned),

        WYR_MEMBER(wyr_res_resource_size_value_t, size, 0, 20, Record),
        WYR_MEMBER(wyr_res_resource_size_value_t, num_cross_references, 20, 4, Unsigned),

        ITERATOR(wyr_res_client_iterator_t),
        ITERATOR(wyr_res_type_iterator_t),
        ITERATOR(wyr_res_client_id_spec_iterator_t),
        ITERATOR(wyr_res_resource_id_spec_iterator_t),
        ITERATOR(wyr_res_resource_size_spec_iterator_t),
        ITERATOR(wyr_res_client_id_value_iterator_t),
        ITERATOR(wyr_res_resource_size_value_iterator_t),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_res_client_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_type_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_client_id_spec_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_resource_id_spec_t), 8u);
    EXPECT_EQ(sizeof(RSS), 20u);
    EXPECT_EQ(sizeof(wyr_res_client_id_value_t), 12u);
    EXPECT_EQ(sizeof(wyr_res_resource_size_value_t), 24u);
}

TEST(ResMembers, RequestRecords) {
    const wyrtest::MemberRow rows[] = {
        REQUEST_HEADER(wyr_res_query_version_request_t),
        WYR_MEMBER(wyr_res_query_version_request_t, client_major, 4, 1, Unsigned),
        WYR_MEMBER(wyr_res_query_version_request_t, client_minor, 5, 1, Unsigned),

        REQUEST_HEADER(wyr_res_query_clients_request_t),

        REQUEST_HEADER(wyr_res_query_client_resources_request_t),
        WYR_MEMBER(wyr_res_query_client_resources_request_t, xid, 4, 4, Unsigned),

        REQUEST_HEADER(wyr_res_query_client_pixmap_bytes_request_t),
        WYR_MEMBER(wyr_res_query_client_pixmap_bytes_request_t, xid, 4, 4, Unsigned),

        REQUEST_HEADER(wyr_res_query_client_ids_request_t),
        WYR_MEMBER(wyr_res_query_client_ids_request_t, num_specs, 4, 4, Unsigned),

        REQUEST_HEADER(wyr_res_query_resource_bytes_request_t),
        WYR_MEMBER(wyr_res_query_resource_bytes_request_t, client, 4, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_resource_bytes_request_t, num_specs, 8, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(wyr_res_query_version_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_res_query_clients_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_res_query_client_resources_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_query_client_pixmap_bytes_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_query_client_ids_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_query_resource_bytes_request_t), 12u);
}

TEST(ResMembers, ReplyRecordsAndCookies) {
    using QV = wyr_res_query_version_reply_t;
    using QCPB = wyr_res_query_client_pixmap_bytes_reply_t;
    const wyrtest::MemberRow rows[] = {
        REPLY_HEADER(QV),
        WYR_MEMBER(QV, server_major, 8, 2, Unsigned),
        WYR_MEMBER(QV, server_minor, 10, 2, Unsigned),
        WYR_MEMBER(QV, pad1, 12, 20, Unsigned),

        COUNT_REPLY(wyr_res_query_clients_reply_t, num_clients),
        COUNT_REPLY(wyr_res_query_client_resources_reply_t, num_types),

        REPLY_HEADER(QCPB),
        WYR_MEMBER(QCPB, bytes, 8, 4, Unsigned),
        WYR_MEMBER(QCPB, bytes_overflow, 12, 4, Unsigned),
        WYR_MEMBER(QCPB, pad1, 16, 16, Unsigned),

        COUNT_REPLY(wyr_res_query_client_ids_reply_t, num_ids),
        COUNT_REPLY(wyr_res_query_resource_bytes_reply_t, num_sizes),

        WYR_MEMBER(wyr_res_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_clients_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_client_resources_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_client_pixmap_bytes_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_client_ids_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_resource_bytes_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_clients_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_client_resources_reply_t), 32u);
    EXPECT_EQ(sizeof(QCPB), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_client_ids_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_resource_bytes_reply_t), 32u);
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

TEST(ResReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = patterned(32);
    {
        const auto *r = reply.as<wyr_res_query_version_reply_t>();
        EXPECT_READS(r, response_type, 0x80);
        EXPECT_READS(r, sequence, 0x8382);
        EXPECT_READS(r, length, 0x87868584u);
        EXPECT_READS(r, server_major, 0x8988);
        EXPECT_READS(r, server_minor, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_res_query_client_pixmap_bytes_reply_t>();
        EXPECT_READS(r, bytes, 0x8B8A8988u);
        EXPECT_READS(r, bytes_overflow, 0x8F8E8D8Cu);
    }
    EXPECT_READS(reply.as<wyr_res_query_clients_reply_t>(), num_clients, 0x8B8A8988u);
    EXPECT_READS(reply.as<wyr_res_query_client_resources_reply_t>(), num_types, 0x8B8A8988u);
    EXPECT_READS(reply.as<wyr_res_query_client_ids_reply_t>(), num_ids, 0x8B8A8988u);
    EXPECT_READS(reply.as<wyr_res_query_resource_bytes_reply_t>(), num_sizes, 0x8B8A8988u);
}

// One client and one resource type after the 32-byte fixed part, each count
// of 1 at byte 8 among patterned neighbours.
TEST(ResReplyFields, ClientsAndTypesAreReadFromTheirCountAndByTheirMembers) {
    auto reply = patterned(40);
    reply.put32(4, 2).put32(8, 1);
    {
        const auto *r = reply.as<wyr_res_query_clients_reply_t>();
        const wyr_res_client_t *client = wyr_res_query_clients_clients(r);
        EXPECT_EQ(offset_of(client, r), 32);
        EXPECT_EQ(wyr_res_query_clients_clients_length(r), 1);
        expect_at(wyr_res_query_clients_clients_iterator(r), r, {32, 1, 32});
        EXPECT_EQ(wyr_res_query_clients_sizeof(r), 40);
        EXPECT_READS(client, resource_base, 0xA3A2A1A0u);
        EXPECT_READS(client, resource_mask, 0xA7A6A5A4u);
    }
    {
        const auto *r = reply.as<wyr_res_query_client_resources_reply_t>();
        const wyr_res_type_t *type = wyr_res_query_client_resources_types(r);
        EXPECT_EQ(offset_of(type, r), 32);
        EXPECT_EQ(wyr_res_query_client_resources_types_length(r), 1);
        expect_at(wyr_res_query_client_resources_types_iterator(r), r, {32, 1, 32});
        EXPECT_EQ(wyr_res_query_client_resources_sizeof(r), 40);
        EXPECT_READS(type, resource_type, 0xA3A2A1A0u);
        EXPECT_READS(type, count, 0xA7A6A5A4u);
    }
}

// One client-identifier value of two 32-bit values (byte length 8 at its byte
// 8, reply byte 40): 12 + 8 bytes from byte 32.
TEST(ResReplyFields, AClientIdentifierValueIsReadByItsMembers) {
    auto reply = patterned(52);
    reply.put32(4, 5).put32(8, 1).put32(40, 8);
    const auto *r = reply.as<wyr_res_query_client_ids_reply_t>();
    EXPECT_EQ(wyr_res_query_client_ids_ids_length(r), 1);
    const auto ids = wyr_res_query_client_ids_ids_iterator(r);
    expect_at(ids, r, {32, 1, 32});
    expect_at(wyr_res_client_id_value_end(ids), r, {52, 0, 20});

    const wyr_res_client_id_value_t *v = ids.data;
    EXPECT_READS(v, spec.client, 0xA3A2A1A0u);
    EXPECT_READS(v, spec.mask, 0xA7A6A5A4u);
    EXPECT_READS(v, length, 8);
    EXPECT_EQ(wyr_res_client_id_value_sizeof(v), 20);
    EXPECT_EQ(wyr_res_client_id_value_value_length(v), 2);
    const uint32_t *values = wyr_res_client_id_value_value(v);
    EXPECT_EQ(offset_of(values, v), 12);
    EXPECT_EQ(values[0], 0xAFAEADACu);
    EXPECT_EQ(values[1], 0xB3B2B1B0u);
    expect_at(wyr_res_client_id_value_value_end(v), v, {20, 0, 20});
}

// One resource-size value with one cross reference (count 1 at its byte 20,
// reply byte 52): 24 + 20 bytes from byte 32, each specification read by its
// members, bytes, ref_count and use_count in that order.
TEST(ResReplyFields, AResourceSizeValueIsReadByItsMembers) {
    auto reply = patterned(76);
    reply.put32(4, 11).put32(8, 1).put32(52, 1);
    const auto *r = reply.as<wyr_res_query_resource_bytes_reply_t>();
    EXPECT_EQ(wyr_res_query_resource_bytes_sizes_length(r), 1);
    const auto sizes = wyr_res_query_resource_bytes_sizes_iterator(r);
    expect_at(sizes, r, {32, 1, 32});
    expect_at(wyr_res_resource_size_value_end(sizes), r, {76, 0, 44});

    const wyr_res_resource_size_value_t *v = sizes.data;
    EXPECT_READS(v, size.spec.resource, 0xA3A2A1A0u);
    EXPECT_READS(v, size.spec.type, 0xA7A6A5A4u);
    EXPECT_READS(v, size.bytes, 0xABAAA9A8u);
    EXPECT_READS(v, size.ref_count, 0xAFAEADACu);
    EXPECT_READS(v, size.use_count, 0xB3B2B1B0u);
    EXPECT_READS(v, num_cross_references, 1);
    EXPECT_EQ(wyr_res_resource_size_value_sizeof(v), 44);

    const wyr_res_resource_size_spec_t *cross = wyr_res_resource_size_value_cross_references(v);
    EXPECT_EQ(offset_of(cross, v), 24);
    EXPECT_EQ(wyr_res_resource_size_value_cross_references_length(v), 1);
    expect_at(wyr_res_resource_size_value_cross_references_iterator(v), v, {24, 1, 24});
    EXPECT_READS(cross, spec.resource, 0xBBBAB9B8u);
    EXPECT_READS(cross, spec.type, 0xBFBEBDBCu);
    EXPECT_READS(cross, bytes, 0xC3C2C1C0u);
    EXPECT_READS(cross, ref_count, 0xC7C6C5C4u);
    EXPECT_READS(cross, use_count, 0xCBCAC9C8u);
}

} // namespace
