// RECORD records member by member: every range, client-info, request and
// reply record's members found by name at the offset, width and signedness of
// the RECORD protocol's encoding, and every reply read back through its
// members and accessors from a reply whose every field holds a value of its own.
#include <wyr/record.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>

namespace {

using namespace wyrtest::names;

// The sizes cover the fixed parts alone: a client info is 8 bytes here although its ranges follow
// it in memory, and the three replies are 32 bytes whatever data trails them. The accessors tested
// further down start their lists at these sizes, so a padding byte added to a struct would shift
// each list behind it.
TEST(RecordMembers, RecordSizes) {
    EXPECT_EQ(sizeof(wyr_record_range_8_t), 2u);
    EXPECT_EQ(sizeof(wyr_record_range_16_t), 4u);
    EXPECT_EQ(sizeof(wyr_record_ext_range_t), 6u);
    // 24 is the plain sum of the members: two 8-bit pairs (4), two extension ranges (12), three
    // more 8-bit pairs (6) and two single bytes (2), so there is no room for padding.
    EXPECT_EQ(sizeof(wyr_record_range_t), 24u);
    // The 16-bit minor range is the widest member, so a range needs an even address and no more.
    // Were the alignment 4, the 6-byte extension ranges could not lie back to back inside it.
    EXPECT_EQ(alignof(wyr_record_range_t), 2u);
    EXPECT_EQ(sizeof(wyr_record_client_info_t), 8u);
    EXPECT_EQ(sizeof(wyr_record_query_version_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_record_query_version_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_record_create_context_request_t), 20u);
    EXPECT_EQ(sizeof(wyr_record_register_clients_request_t), 20u);
    EXPECT_EQ(sizeof(wyr_record_unregister_clients_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_record_get_context_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_record_get_context_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_record_enable_context_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_record_enable_context_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_record_disable_context_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_record_free_context_request_t), 8u);
}

// A row gives the type, the member, its byte offset, its width and its kind; Record marks a member
// that is itself a struct. Inside wyr_record_range_t each offset is the previous offset plus the
// previous width: ext_requests at 4 is 6 wide, so ext_replies starts at 10 and delivered_events at
// 16.
TEST(RecordMembers, RangesAndClientInfo) {
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_record_range_8_t, first, 0, 1, Unsigned),
        WYR_MEMBER(wyr_record_range_8_t, last, 1, 1, Unsigned),

        WYR_MEMBER(wyr_record_range_16_t, first, 0, 2, Unsigned),
        WYR_MEMBER(wyr_record_range_16_t, last, 2, 2, Unsigned),

        WYR_MEMBER(wyr_record_ext_range_t, major, 0, 2, Record),
        WYR_MEMBER(wyr_record_ext_range_t, minor, 2, 4, Record),

        WYR_MEMBER(wyr_record_range_t, core_requests, 0, 2, Record),
        WYR_MEMBER(wyr_record_range_t, core_replies, 2, 2, Record),
        WYR_MEMBER(wyr_record_range_t, ext_requests, 4, 6, Record),
        WYR_MEMBER(wyr_record_range_t, ext_replies, 10, 6, Record),
        WYR_MEMBER(wyr_record_range_t, delivered_events, 16, 2, Record),
        WYR_MEMBER(wyr_record_range_t, device_events, 18, 2, Record),
        WYR_MEMBER(wyr_record_range_t, errors, 20, 2, Record),
        WYR_MEMBER(wyr_record_range_t, client_started, 22, 1, Unsigned),
        WYR_MEMBER(wyr_record_range_t, client_died, 23, 1, Unsigned),

        WYR_MEMBER(wyr_record_client_info_t, client_resource, 0, 4, Unsigned),
        WYR_MEMBER(wyr_record_client_info_t, num_ranges, 4, 4, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The rows after a request's header begin at byte 4. CreateContext and RegisterClients share one
// layout, with three pad bytes after the one-byte element_header so that the counts fall on bytes
// 12 and 16. UnregisterClients has neither element_header nor num_ranges, which puts its count at
// byte 8. The lists themselves are not members and so have no rows.
TEST(RecordMembers, Requests) {
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_record_query_version_request_t),
        WYR_MEMBER(wyr_record_query_version_request_t, major_version, 4, 2, Unsigned),
        WYR_MEMBER(wyr_record_query_version_request_t, minor_version, 6, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_record_create_context_request_t),
        WYR_MEMBER(wyr_record_create_context_request_t, context, 4, 4, Unsigned),
        WYR_MEMBER(wyr_record_create_context_request_t, element_header, 8, 1, Unsigned),
        WYR_MEMBER(wyr_record_create_context_request_t, pad0, 9, 3, Unsigned),
        WYR_MEMBER(wyr_record_create_context_request_t, num_client_specs, 12, 4, Unsigned),
        WYR_MEMBER(wyr_record_create_context_request_t, num_ranges, 16, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_record_register_clients_request_t),
        WYR_MEMBER(wyr_record_register_clients_request_t, context, 4, 4, Unsigned),
        WYR_MEMBER(wyr_record_register_clients_request_t, element_header, 8, 1, Unsigned),
        WYR_MEMBER(wyr_record_register_clients_request_t, pad0, 9, 3, Unsigned),
        WYR_MEMBER(wyr_record_register_clients_request_t, num_client_specs, 12, 4, Unsigned),
        WYR_MEMBER(wyr_record_register_clients_request_t, num_ranges, 16, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_record_unregister_clients_request_t),
        WYR_MEMBER(wyr_record_unregister_clients_request_t, context, 4, 4, Unsigned),
        WYR_MEMBER(wyr_record_unregister_clients_request_t, num_client_specs, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_record_get_context_request_t),
        WYR_MEMBER(wyr_record_get_context_request_t, context, 4, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_record_enable_context_request_t),
        WYR_MEMBER(wyr_record_enable_context_request_t, context, 4, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_record_disable_context_request_t),
        WYR_MEMBER(wyr_record_disable_context_request_t, context, 4, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_record_free_context_request_t),
        WYR_MEMBER(wyr_record_free_context_request_t, context, 4, 4, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Byte 1 differs between the replies: padding in QueryVersion, enabled in GetContext, category in
// EnableContext. The closing pad of each one fills the fixed part to 32 bytes: 12 + 20, 16 + 16
// and 24 + 8. EnableContext uses byte 9 for client_swapped, so its pad0 is 2 bytes at offset 10
// where GetContext has 3 at offset 9.
TEST(RecordMembers, Replies) {
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(wyr_record_query_version_reply_t),
        WYR_MEMBER(wyr_record_query_version_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_record_query_version_reply_t, major_version, 8, 2, Unsigned),
        WYR_MEMBER(wyr_record_query_version_reply_t, minor_version, 10, 2, Unsigned),
        WYR_MEMBER(wyr_record_query_version_reply_t, pad1, 12, 20, Unsigned),

        WYR_REPLY_HEADER(wyr_record_get_context_reply_t),
        WYR_MEMBER(wyr_record_get_context_reply_t, enabled, 1, 1, Unsigned),
        WYR_MEMBER(wyr_record_get_context_reply_t, element_header, 8, 1, Unsigned),
        WYR_MEMBER(wyr_record_get_context_reply_t, pad0, 9, 3, Unsigned),
        WYR_MEMBER(wyr_record_get_context_reply_t, num_intercepted_clients, 12, 4, Unsigned),
        WYR_MEMBER(wyr_record_get_context_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER(wyr_record_enable_context_reply_t),
        WYR_MEMBER(wyr_record_enable_context_reply_t, category, 1, 1, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, element_header, 8, 1, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, client_swapped, 9, 1, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, pad0, 10, 2, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, xid_base, 12, 4, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, server_time, 16, 4, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, rec_sequence_num, 20, 4, Unsigned),
        WYR_MEMBER(wyr_record_enable_context_reply_t, pad1, 24, 8, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The values written follow a rule: a byte holds 0x80 plus its offset, so 0x8889 belongs to bytes
// 8 and 9, and 0x8A8B to bytes 10 and 11. A field read from the wrong place shows in its value
// where it was really read. The top bit is set as well, so an 8-bit or 16-bit field taken as
// signed would come out negative.
TEST(RecordReplyFields, QueryVersion) {
    Buffer reply = wyrtest::patterned_reply(32, 0xA5, 0x84858687);
    reply.put16(8, 0x8889).put16(10, 0x8A8B);
    const auto *r = reply.as<wyr_record_query_version_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->major_version, 0x8889);
    WYR_EXPECT_FIELD(r->minor_version, 0x8A8B);
}

// The reply is 64 bytes: 32 fixed, 8 of client info and 24 for its single range. The test first
// writes it by byte offset, then reads it back by member name, so the two descriptions of the
// layout check each other.
TEST(RecordReplyFields, GetContextWithOneInterceptedClient) {
    // One client info of one range: 32 bytes from byte 32, length word 8.
    Buffer reply = wyrtest::patterned_reply(64, 0x81, 8);
    // The client count has to be a true 1 and not a pattern value, because the size and the
    // iterator are computed from it.
    reply.put8(8, 0x88).put32(12, 1);
    // The client info starts right after the fixed part; its range count at byte 36 is a real 1
    // for the same reason.
    reply.put32(32, 0xA0A1A2A3).put32(36, 1);
    // The range begins at byte 40, which is 32 + 8, so a member at offset n of the range lies at
    // byte 40 + n of the reply.
    reply.put8(40, 0xA8).put8(41, 0xA9);                                     // core requests
    reply.put8(42, 0xAA).put8(43, 0xAB);                                     // core replies
    // An extension range is an 8-bit major pair followed by a 16-bit minor pair, so this one takes
    // bytes 44 to 49.
    reply.put8(44, 0xAC).put8(45, 0xAD).put16(46, 0xAEAF).put16(48, 0xB0B1); // extension requests
    reply.put8(50, 0xB2).put8(51, 0xB3).put16(52, 0xB4B5).put16(54, 0xB6B7); // extension replies
    reply.put8(56, 0xB8).put8(57, 0xB9);                                     // delivered events
    reply.put8(58, 0xBA).put8(59, 0xBB);                                     // device events
    reply.put8(60, 0xBC).put8(61, 0xBD);                                     // errors
    reply.put8(62, 0xBE).put8(63, 0xBF); // client started, client died
    const auto *r = reply.as<wyr_record_get_context_reply_t>();

    wyrtest::expect_reply_header(r, 8);
    WYR_EXPECT_FIELD(r->enabled, 0x81);
    WYR_EXPECT_FIELD(r->element_header, 0x88);
    WYR_EXPECT_FIELD(r->num_intercepted_clients, 1u);
    EXPECT_EQ(wyr_record_get_context_intercepted_clients_length(r), 1);
    // The size is found by walking the list: 32 + 8 + 24 x 1.
    EXPECT_EQ(wyr_record_get_context_sizeof(r), 64);

    const wyr_record_client_info_iterator_t i =
        wyr_record_get_context_intercepted_clients_iterator(r);
    // The three expected values are the data position from the given base, the elements remaining
    // and the index. At the start of the list the position and the index agree.
    expect_at(i, reply.data(), {32, 1, 32});
    const wyr_record_client_info_t *info = i.data;
    WYR_EXPECT_FIELD(info->client_resource, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(info->num_ranges, 1u);
    EXPECT_EQ(wyr_record_client_info_ranges_length(info), 1);
    const wyr_record_range_t *range = wyr_record_client_info_ranges(info);
    EXPECT_EQ(static_cast<const void *>(range), reply.data() + 40);
    // The base here is the client info, not the reply: the ranges start 8 bytes into the info, and
    // the iterator's index counts from there too, although the same range lies at byte 40 of the
    // reply.
    expect_at(wyr_record_client_info_ranges_iterator(info), reply.data() + 32, {8, 1, 8});

    WYR_EXPECT_FIELD(range->core_requests.first, 0xA8);
    WYR_EXPECT_FIELD(range->core_requests.last, 0xA9);
    WYR_EXPECT_FIELD(range->core_replies.first, 0xAA);
    WYR_EXPECT_FIELD(range->core_replies.last, 0xAB);
    WYR_EXPECT_FIELD(range->ext_requests.major.first, 0xAC);
    WYR_EXPECT_FIELD(range->ext_requests.major.last, 0xAD);
    WYR_EXPECT_FIELD(range->ext_requests.minor.first, 0xAEAF);
    WYR_EXPECT_FIELD(range->ext_requests.minor.last, 0xB0B1);
    WYR_EXPECT_FIELD(range->ext_replies.major.first, 0xB2);
    WYR_EXPECT_FIELD(range->ext_replies.major.last, 0xB3);
    WYR_EXPECT_FIELD(range->ext_replies.minor.first, 0xB4B5);
    WYR_EXPECT_FIELD(range->ext_replies.minor.last, 0xB6B7);
    WYR_EXPECT_FIELD(range->delivered_events.first, 0xB8);
    WYR_EXPECT_FIELD(range->delivered_events.last, 0xB9);
    WYR_EXPECT_FIELD(range->device_events.first, 0xBA);
    WYR_EXPECT_FIELD(range->device_events.last, 0xBB);
    WYR_EXPECT_FIELD(range->errors.first, 0xBC);
    WYR_EXPECT_FIELD(range->errors.last, 0xBD);
    // The last two bytes of the range are also the last two of the reply, bytes 62 and 63.
    WYR_EXPECT_FIELD(range->client_started, 0xBE);
    WYR_EXPECT_FIELD(range->client_died, 0xBF);
}

// This reply has no element count. The data length comes from the header's length word alone, 4
// bytes per unit, so 3 gives 12 bytes and a whole reply of 44.
TEST(RecordReplyFields, EnableContextFieldsAndData) {
    // Length word 3: 12 data bytes from byte 32.
    Buffer reply = wyrtest::patterned_reply(44, 0x81, 3);
    reply.put8(8, 0x88).put8(9, 0x89);
    // With no count among them, bytes 12 to 23 can all carry pattern values without changing any
    // computed size.
    reply.put32(12, 0x8C8D8E8F).put32(16, 0x90919293).put32(20, 0x94959697);
    const auto *r = reply.as<wyr_record_enable_context_reply_t>();

    wyrtest::expect_reply_header(r, 3);
    WYR_EXPECT_FIELD(r->category, 0x81);
    WYR_EXPECT_FIELD(r->element_header, 0x88);
    WYR_EXPECT_FIELD(r->client_swapped, 0x89);
    WYR_EXPECT_FIELD(r->xid_base, 0x8C8D8E8Fu);
    WYR_EXPECT_FIELD(r->server_time, 0x90919293u);
    WYR_EXPECT_FIELD(r->rec_sequence_num, 0x94959697u);

    EXPECT_EQ(static_cast<const void *>(wyr_record_enable_context_data(r)), reply.data() + 32);
    EXPECT_EQ(wyr_record_enable_context_data_length(r), 12);
    // The end lies one past the last data byte, with nothing remaining, and its index equals the
    // size checked next.
    expect_at(wyr_record_enable_context_data_end(r), reply.data(), {44, 0, 44});
    EXPECT_EQ(wyr_record_enable_context_sizeof(r), 44);
}

} // namespace
