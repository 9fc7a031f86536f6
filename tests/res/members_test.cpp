// X-Resource: every member of every public record by name, at the offset,
// width and signedness of the X-Resource protocol's encoding, and the six
// replies read through their members, accessors and list elements from a
// reply whose every byte differs.
#include <wyr/res.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace wyrtest::names;

// A reply of a count at byte 8 and 20 unused bytes.
#define COUNT_REPLY(R, count)                                                                      \
    WYR_REPLY_HEADER_PAD0(R), WYR_MEMBER(R, count, 8, 4, Unsigned),                                \
        WYR_MEMBER(R, pad1, 12, 20, Unsigned)

// The rows pin where each member sits, and the sizeof checks that follow pin where each record
// ends, so trailing padding, which no row describes, would still be noticed.
TEST(ResMembers, WireTypesAndTheirIterators) {
    using RSS = wyr_res_resource_size_spec_t;
    // Each row gives record, member, byte offset, width and kind. A nested struct is checked as
    // one block of kind Record: RSS.spec takes bytes 0-7, and its inner layout is covered by the
    // rows of wyr_res_resource_id_spec_t.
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

        WYR_ITERATOR(wyr_res_client_iterator_t),
        WYR_ITERATOR(wyr_res_type_iterator_t),
        WYR_ITERATOR(wyr_res_client_id_spec_iterator_t),
        WYR_ITERATOR(wyr_res_resource_id_spec_iterator_t),
        WYR_ITERATOR(wyr_res_resource_size_spec_iterator_t),
        WYR_ITERATOR(wyr_res_client_id_value_iterator_t),
        WYR_ITERATOR(wyr_res_resource_size_value_iterator_t),
    };
    wyrtest::expect_members(rows);

    // Each size equals the end of the record's last row, for instance 16 + 4 = 20 for RSS. These
    // are also the distances between neighbours in a list of fixed-size records.
    EXPECT_EQ(sizeof(wyr_res_client_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_type_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_client_id_spec_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_resource_id_spec_t), 8u);
    EXPECT_EQ(sizeof(RSS), 20u);
    // For the two variable-size records sizeof covers the fixed part only. The trailing list
    // begins right there, at byte 12 or 24, which the reply tests below check through the
    // accessors.
    EXPECT_EQ(sizeof(wyr_res_client_id_value_t), 12u);
    EXPECT_EQ(sizeof(wyr_res_resource_size_value_t), 24u);
}

TEST(ResMembers, RequestRecords) {
    // The request header fills bytes 0-3, so a request's own members start at byte 4. QueryClients
    // has none, and its header rows are the whole record.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_res_query_version_request_t),
        WYR_MEMBER(wyr_res_query_version_request_t, client_major, 4, 1, Unsigned),
        WYR_MEMBER(wyr_res_query_version_request_t, client_minor, 5, 1, Unsigned),

        WYR_REQUEST_HEADER(wyr_res_query_clients_request_t),

        WYR_REQUEST_HEADER(wyr_res_query_client_resources_request_t),
        WYR_MEMBER(wyr_res_query_client_resources_request_t, xid, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_res_query_client_pixmap_bytes_request_t),
        WYR_MEMBER(wyr_res_query_client_pixmap_bytes_request_t, xid, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_res_query_client_ids_request_t),
        WYR_MEMBER(wyr_res_query_client_ids_request_t, num_specs, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_res_query_resource_bytes_request_t),
        WYR_MEMBER(wyr_res_query_resource_bytes_request_t, client, 4, 4, Unsigned),
        WYR_MEMBER(wyr_res_query_resource_bytes_request_t, num_specs, 8, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // The record ends after its two one-byte members, 4 + 1 + 1 = 6, and is not rounded up to a
    // multiple of four, although X requests travel in four-byte units.
    EXPECT_EQ(sizeof(wyr_res_query_version_request_t), 6u);
    EXPECT_EQ(sizeof(wyr_res_query_clients_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_res_query_client_resources_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_query_client_pixmap_bytes_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_query_client_ids_request_t), 8u);
    // 4 header bytes, client and num_specs make 12. The specs that num_specs counts are not part
    // of the record.
    EXPECT_EQ(sizeof(wyr_res_query_resource_bytes_request_t), 12u);
}

TEST(ResMembers, ReplyRecordsAndCookies) {
    using QV = wyr_res_query_version_reply_t;
    using QCPB = wyr_res_query_client_pixmap_bytes_reply_t;
    // In every reply the rows run without a gap to byte 32, with pad1 taking up the rest: 12 + 20
    // for a reply with one count, 16 + 16 for QCPB. A cookie is checked as a single 32-bit
    // sequence at byte 0.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(QV),
        WYR_MEMBER(QV, server_major, 8, 2, Unsigned),
        WYR_MEMBER(QV, server_minor, 10, 2, Unsigned),
        WYR_MEMBER(QV, pad1, 12, 20, Unsigned),

        COUNT_REPLY(wyr_res_query_clients_reply_t, num_clients),
        COUNT_REPLY(wyr_res_query_client_resources_reply_t, num_types),

        WYR_REPLY_HEADER_PAD0(QCPB),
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

    // Lists are expected straight after the fixed part, so a reply record of any other size than
    // 32 would shift every list that follows it.
    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_clients_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_client_resources_reply_t), 32u);
    EXPECT_EQ(sizeof(QCPB), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_client_ids_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_res_query_resource_bytes_reply_t), 32u);
}

// As the expected values show, byte n of the counting reply holds 0x80 + n. A member read at a
// wrong offset or width therefore gives a different number.
TEST(ResReplyFields, EachFieldReadsItsOwnBytes) {
    const auto reply = wyrtest::counting_reply(32);
    {
        const auto *r = reply.as<wyr_res_query_version_reply_t>();
        wyrtest::expect_counting_header(r);
        // Bytes 8 and 9 hold 0x88 and 0x89, which read low byte first give 0x8988. The minor
        // version follows from bytes 10 and 11.
        WYR_EXPECT_FIELD(r->server_major, 0x8988);
        WYR_EXPECT_FIELD(r->server_minor, 0x8B8A);
    }
    {
        const auto *r = reply.as<wyr_res_query_client_pixmap_bytes_reply_t>();
        WYR_EXPECT_FIELD(r->bytes, 0x8B8A8988u);
        // This member starts at byte 12, hence 0x8C in its lowest byte. Swapping it with bytes
        // would show, since the two patterns differ.
        WYR_EXPECT_FIELD(r->bytes_overflow, 0x8F8E8D8Cu);
    }
    // These four replies have their count at the same place, byte 8, so one expected value serves
    // them all and only the record type changes.
    WYR_EXPECT_FIELD(reply.as<wyr_res_query_clients_reply_t>()->num_clients, 0x8B8A8988u);
    WYR_EXPECT_FIELD(reply.as<wyr_res_query_client_resources_reply_t>()->num_types, 0x8B8A8988u);
    WYR_EXPECT_FIELD(reply.as<wyr_res_query_client_ids_reply_t>()->num_ids, 0x8B8A8988u);
    WYR_EXPECT_FIELD(reply.as<wyr_res_query_resource_bytes_reply_t>()->num_sizes, 0x8B8A8988u);
}

// One client and one resource type after the 32-byte fixed part, each count
// of 1 at byte 8 among patterned neighbours.
TEST(ResReplyFields, ClientsAndTypesAreReadFromTheirCountAndByTheirMembers) {
    auto reply = wyrtest::counting_reply(40);
    // The length word counts the four-byte units beyond byte 32, here 8 / 4 = 2. The count has to
    // replace the pattern, which would otherwise read as 0x8B8A8988 elements. Both blocks can
    // share this buffer because a client and a type each take 8 bytes.
    reply.put32(4, 2).put32(8, 1);
    {
        const auto *r = reply.as<wyr_res_query_clients_reply_t>();
        const wyr_res_client_t *client = wyr_res_query_clients_clients(r);
        EXPECT_EQ(offset_of(client, r), 32);
        EXPECT_EQ(wyr_res_query_clients_clients_length(r), 1);
        // The triple is byte offset, elements remaining and index. A fresh iterator's index is its
        // byte distance from the start of the reply, so offset and index are both 32.
        expect_at(wyr_res_query_clients_clients_iterator(r), r, {32, 1, 32});
        EXPECT_EQ(wyr_res_query_clients_sizeof(r), 40);
        // Reply byte 32 holds 0x80 + 32 = 0xA0, which is the lowest byte of the first member of
        // the element.
        WYR_EXPECT_FIELD(client->resource_base, 0xA3A2A1A0u);
        WYR_EXPECT_FIELD(client->resource_mask, 0xA7A6A5A4u);
    }
    {
        const auto *r = reply.as<wyr_res_query_client_resources_reply_t>();
        const wyr_res_type_t *type = wyr_res_query_client_resources_types(r);
        EXPECT_EQ(offset_of(type, r), 32);
        EXPECT_EQ(wyr_res_query_client_resources_types_length(r), 1);
        expect_at(wyr_res_query_client_resources_types_iterator(r), r, {32, 1, 32});
        EXPECT_EQ(wyr_res_query_client_resources_sizeof(r), 40);
        // The same eight bytes are now read as a type, so the expected numbers match those of the
        // client above.
        WYR_EXPECT_FIELD(type->resource_type, 0xA3A2A1A0u);
        WYR_EXPECT_FIELD(type->count, 0xA7A6A5A4u);
    }
}

// One client-identifier value of two 32-bit values (byte length 8 at its byte
// 8, reply byte 40): 12 + 8 bytes from byte 32.
TEST(ResReplyFields, AClientIdentifierValueIsReadByItsMembers) {
    auto reply = wyrtest::counting_reply(52);
    // These writes go over the pattern: length word (52 - 32) / 4 = 5, one identifier, and the
    // byte length at 32 + 8 = 40. All other bytes keep their pattern for the member checks.
    reply.put32(4, 5).put32(8, 1).put32(40, 8);
    const auto *r = reply.as<wyr_res_query_client_ids_reply_t>();
    EXPECT_EQ(wyr_res_query_client_ids_ids_length(r), 1);
    const auto ids = wyr_res_query_client_ids_ids_iterator(r);
    expect_at(ids, r, {32, 1, 32});
    // After a variable-size element the index holds that element's size, 20, and not its distance
    // from the reply. The offset is 32 + 20 = 52.
    expect_at(wyr_res_client_id_value_end(ids), r, {52, 0, 20});

    const wyr_res_client_id_value_t *v = ids.data;
    WYR_EXPECT_FIELD(v->spec.client, 0xA3A2A1A0u);
    WYR_EXPECT_FIELD(v->spec.mask, 0xA7A6A5A4u);
    WYR_EXPECT_FIELD(v->length, 8);
    EXPECT_EQ(wyr_res_client_id_value_sizeof(v), 20);
    // The length member counts bytes while this accessor counts 32-bit values: 8 / 4 = 2.
    EXPECT_EQ(wyr_res_client_id_value_value_length(v), 2);
    const uint32_t *values = wyr_res_client_id_value_value(v);
    EXPECT_EQ(offset_of(values, v), 12);
    // The first value lies at reply byte 32 + 12 = 44, and 0x80 + 44 is 0xAC.
    EXPECT_EQ(values[0], 0xAFAEADACu);
    EXPECT_EQ(values[1], 0xB3B2B1B0u);
    // Here the offsets are measured from the element v and not from the reply, so the end of the
    // value list is at 12 + 8 = 20.
    expect_at(wyr_res_client_id_value_value_end(v), v, {20, 0, 20});
}

// One resource-size value with one cross reference (count 1 at its byte 20,
// reply byte 52): 24 + 20 bytes from byte 32, each resource-size spec read
// by its members, bytes, ref_count and use_count in that order.
TEST(ResReplyFields, AResourceSizeValueIsReadByItsMembers) {
    auto reply = wyrtest::counting_reply(76);
    // The length word is (76 - 32) / 4 = 11, and the cross-reference count sits at 32 + 20 = 52.
    // Left as pattern, that count would send the walk far beyond the 76 bytes.
    reply.put32(4, 11).put32(8, 1).put32(52, 1);
    const auto *r = reply.as<wyr_res_query_resource_bytes_reply_t>();
    EXPECT_EQ(wyr_res_query_resource_bytes_sizes_length(r), 1);
    const auto sizes = wyr_res_query_resource_bytes_sizes_iterator(r);
    expect_at(sizes, r, {32, 1, 32});
    // The element takes 24 + 1 x 20 = 44 bytes, which is both the index after the step and the
    // distance from 32 to 76.
    expect_at(wyr_res_resource_size_value_end(sizes), r, {76, 0, 44});

    const wyr_res_resource_size_value_t *v = sizes.data;
    WYR_EXPECT_FIELD(v->size.spec.resource, 0xA3A2A1A0u);
    WYR_EXPECT_FIELD(v->size.spec.type, 0xA7A6A5A4u);
    // The nested spec takes the first 8 bytes of the element, so bytes is at reply byte 40, where
    // the pattern is 0xA8.
    WYR_EXPECT_FIELD(v->size.bytes, 0xABAAA9A8u);
    WYR_EXPECT_FIELD(v->size.ref_count, 0xAFAEADACu);
    WYR_EXPECT_FIELD(v->size.use_count, 0xB3B2B1B0u);
    WYR_EXPECT_FIELD(v->num_cross_references, 1);
    EXPECT_EQ(wyr_res_resource_size_value_sizeof(v), 44);

    const wyr_res_resource_size_spec_t *cross = wyr_res_resource_size_value_cross_references(v);
    EXPECT_EQ(offset_of(cross, v), 24);
    EXPECT_EQ(wyr_res_resource_size_value_cross_references_length(v), 1);
    // The list belongs to the element, so both offset and index count from v: 24 here, although
    // the cross reference is at reply byte 56.
    expect_at(wyr_res_resource_size_value_cross_references_iterator(v), v, {24, 1, 24});
    // Reply byte 56 holds 0x80 + 56 = 0xB8. The last member, use_count, ends with reply byte 75,
    // which is 0xCB and the end of the buffer.
    WYR_EXPECT_FIELD(cross->spec.resource, 0xBBBAB9B8u);
    WYR_EXPECT_FIELD(cross->spec.type, 0xBFBEBDBCu);
    WYR_EXPECT_FIELD(cross->bytes, 0xC3C2C1C0u);
    WYR_EXPECT_FIELD(cross->ref_count, 0xC7C6C5C4u);
    WYR_EXPECT_FIELD(cross->use_count, 0xCBCAC9C8u);
}

} // namespace
