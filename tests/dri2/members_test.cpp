// DRI2 records member by member: every wire, request and reply record's
// members found by name at the offset, width and signedness of the DRI2
// protocol's encoding, and every reply read back through its members and
// accessors from a reply whose every field holds a value of its own.
#include <wyr/dri2.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>

namespace {

using namespace wyrtest::names;

// SwapBuffers and WaitMSC: a drawable and three 64-bit values in halves,
// each high half first.
#define MSC_REQUEST(record)                                                                        \
    WYR_REQUEST_HEADER(record), WYR_MEMBER(record, drawable, 4, 4, Unsigned),                      \
        WYR_MEMBER(record, target_msc_hi, 8, 4, Unsigned),                                         \
        WYR_MEMBER(record, target_msc_lo, 12, 4, Unsigned),                                        \
        WYR_MEMBER(record, divisor_hi, 16, 4, Unsigned),                                           \
        WYR_MEMBER(record, divisor_lo, 20, 4, Unsigned),                                           \
        WYR_MEMBER(record, remainder_hi, 24, 4, Unsigned),                                         \
        WYR_MEMBER(record, remainder_lo, 28, 4, Unsigned)
// GetMSC, WaitMSC and WaitSBC replies: the three counters in halves.
#define COUNTERS_REPLY(record)                                                                     \
    WYR_REPLY_HEADER(record), WYR_MEMBER(record, pad0, 1, 1, Unsigned),                            \
        WYR_MEMBER(record, ust_hi, 8, 4, Unsigned), WYR_MEMBER(record, ust_lo, 12, 4, Unsigned),   \
        WYR_MEMBER(record, msc_hi, 16, 4, Unsigned), WYR_MEMBER(record, msc_lo, 20, 4, Unsigned),  \
        WYR_MEMBER(record, sbc_hi, 24, 4, Unsigned), WYR_MEMBER(record, sbc_lo, 28, 4, Unsigned)
// GetBuffers and GetBuffersWithFormat replies.
#define BUFFERS_REPLY(record)                                                                      \
    WYR_REPLY_HEADER(record), WYR_MEMBER(record, pad0, 1, 1, Unsigned),                            \
        WYR_MEMBER(record, width, 8, 4, Unsigned), WYR_MEMBER(record, height, 12, 4, Unsigned),    \
        WYR_MEMBER(record, count, 16, 4, Unsigned), WYR_MEMBER(record, pad1, 20, 12, Unsigned)

// Each size is a compile-time fact of the C struct, held against the size on the wire. A request
// is a 4-byte header and its fields, so two 32-bit fields make 4 + 2 * 4 = 12 bytes. The two
// member tests that follow place every field; this test catches bytes that a struct gains after
// its last field, which no offset would show.
TEST(Dri2Members, RecordSizes) {
    EXPECT_EQ(sizeof(wyr_dri2_dri2_buffer_t), 20u);
    EXPECT_EQ(sizeof(wyr_dri2_attach_format_t), 8u);
    // Formats lie one after another in a list behind the 12 fixed bytes of GetBuffersWithFormat.
    // Byte 12 is a multiple of 4 but not of 8, so an alignment of 8 would not suit the place where
    // the first element starts.
    EXPECT_EQ(alignof(wyr_dri2_attach_format_t), 4u);
    EXPECT_EQ(sizeof(wyr_dri2_query_version_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_dri2_connect_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_dri2_authenticate_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_dri2_create_drawable_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_dri2_destroy_drawable_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_dri2_get_buffers_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_dri2_copy_region_request_t), 20u);
    EXPECT_EQ(sizeof(wyr_dri2_get_buffers_with_format_request_t), 12u);
    // The 32 bytes are the 4-byte header, a 4-byte drawable and three 64-bit values of 8 bytes
    // each. The values are kept as 32-bit halves, so the struct needs no 8-byte alignment.
    EXPECT_EQ(sizeof(wyr_dri2_swap_buffers_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_dri2_get_msc_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_dri2_wait_msc_request_t), 32u);
    EXPECT_EQ(sizeof(wyr_dri2_wait_sbc_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_dri2_swap_interval_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_dri2_get_param_request_t), 12u);
    // X11 gives every reply a fixed part of at least 32 bytes, and every DRI2 reply fits in
    // exactly that. Lists, such as the buffers or the names of Connect, start at byte 32 and are
    // not part of the struct.
    for (size_t size :
         {sizeof(wyr_dri2_query_version_reply_t), sizeof(wyr_dri2_connect_reply_t),
          sizeof(wyr_dri2_authenticate_reply_t), sizeof(wyr_dri2_get_buffers_reply_t),
          sizeof(wyr_dri2_copy_region_reply_t), sizeof(wyr_dri2_get_buffers_with_format_reply_t),
          sizeof(wyr_dri2_swap_buffers_reply_t), sizeof(wyr_dri2_get_msc_reply_t),
          sizeof(wyr_dri2_wait_msc_reply_t), sizeof(wyr_dri2_wait_sbc_reply_t),
          sizeof(wyr_dri2_get_param_reply_t)})
        EXPECT_EQ(size, 32u);
}

// Within a request the rows run without a gap, and the last offset plus its width is the size that
// RecordSizes expects: CopyRegion ends with src at 16, 4 wide, which gives 20. When a field is
// added, its row and the size there have to change together.
TEST(Dri2Members, WireRecordsAndRequests) {
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_dri2_dri2_buffer_t, attachment, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_dri2_buffer_t, name, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_dri2_buffer_t, pitch, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_dri2_buffer_t, cpp, 12, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_dri2_buffer_t, flags, 16, 4, Unsigned),

        WYR_MEMBER(wyr_dri2_attach_format_t, attachment, 0, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_attach_format_t, format, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_query_version_request_t),
        WYR_MEMBER(wyr_dri2_query_version_request_t, major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_query_version_request_t, minor_version, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_connect_request_t),
        WYR_MEMBER(wyr_dri2_connect_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_connect_request_t, driver_type, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_authenticate_request_t),
        WYR_MEMBER(wyr_dri2_authenticate_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_authenticate_request_t, magic, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_create_drawable_request_t),
        WYR_MEMBER(wyr_dri2_create_drawable_request_t, drawable, 4, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_dri2_destroy_drawable_request_t),
        WYR_MEMBER(wyr_dri2_destroy_drawable_request_t, drawable, 4, 4, Unsigned),

        // The attachment list's length is a parameter of its own; see the
        // request table of the suite.
        WYR_REQUEST_HEADER(wyr_dri2_get_buffers_request_t),
        WYR_MEMBER(wyr_dri2_get_buffers_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_get_buffers_request_t, count, 8, 4, Unsigned),
        WYR_REQUEST_HEADER(wyr_dri2_get_buffers_with_format_request_t),
        WYR_MEMBER(wyr_dri2_get_buffers_with_format_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_get_buffers_with_format_request_t, count, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_copy_region_request_t),
        WYR_MEMBER(wyr_dri2_copy_region_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_copy_region_request_t, region, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_copy_region_request_t, dest, 12, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_copy_region_request_t, src, 16, 4, Unsigned),

        MSC_REQUEST(wyr_dri2_swap_buffers_request_t),
        MSC_REQUEST(wyr_dri2_wait_msc_request_t),

        WYR_REQUEST_HEADER(wyr_dri2_get_msc_request_t),
        WYR_MEMBER(wyr_dri2_get_msc_request_t, drawable, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_wait_sbc_request_t),
        WYR_MEMBER(wyr_dri2_wait_sbc_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_wait_sbc_request_t, target_sbc_hi, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_wait_sbc_request_t, target_sbc_lo, 12, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_swap_interval_request_t),
        WYR_MEMBER(wyr_dri2_swap_interval_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_swap_interval_request_t, interval, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_dri2_get_param_request_t),
        WYR_MEMBER(wyr_dri2_get_param_request_t, drawable, 4, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_get_param_request_t, param, 8, 4, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Pads have rows as well, so the rows of a reply reach byte 32 without a hole: Authenticate has
// its one value at 8, then a pad of 20 bytes from 12. Byte 1 is listed apart from the shared
// header because GetParam keeps a value there, where the other replies have a pad.
TEST(Dri2Members, Replies) {
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(wyr_dri2_query_version_reply_t),
        WYR_MEMBER(wyr_dri2_query_version_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_dri2_query_version_reply_t, major_version, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_query_version_reply_t, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_query_version_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER(wyr_dri2_connect_reply_t),
        WYR_MEMBER(wyr_dri2_connect_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_dri2_connect_reply_t, driver_name_length, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_connect_reply_t, device_name_length, 12, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_connect_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER(wyr_dri2_authenticate_reply_t),
        WYR_MEMBER(wyr_dri2_authenticate_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_dri2_authenticate_reply_t, authenticated, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_authenticate_reply_t, pad1, 12, 20, Unsigned),

        BUFFERS_REPLY(wyr_dri2_get_buffers_reply_t),
        BUFFERS_REPLY(wyr_dri2_get_buffers_with_format_reply_t),

        WYR_REPLY_HEADER(wyr_dri2_copy_region_reply_t),
        WYR_MEMBER(wyr_dri2_copy_region_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_dri2_copy_region_reply_t, pad1, 8, 24, Unsigned),

        WYR_REPLY_HEADER(wyr_dri2_swap_buffers_reply_t),
        WYR_MEMBER(wyr_dri2_swap_buffers_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_dri2_swap_buffers_reply_t, swap_hi, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_swap_buffers_reply_t, swap_lo, 12, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_swap_buffers_reply_t, pad1, 16, 16, Unsigned),

        COUNTERS_REPLY(wyr_dri2_get_msc_reply_t),
        COUNTERS_REPLY(wyr_dri2_wait_msc_reply_t),
        COUNTERS_REPLY(wyr_dri2_wait_sbc_reply_t),

        WYR_REPLY_HEADER(wyr_dri2_get_param_reply_t),
        WYR_MEMBER(wyr_dri2_get_param_reply_t, is_param_recognized, 1, 1, Unsigned),
        WYR_MEMBER(wyr_dri2_get_param_reply_t, value_hi, 8, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_get_param_reply_t, value_lo, 12, 4, Unsigned),
        WYR_MEMBER(wyr_dri2_get_param_reply_t, pad0, 16, 16, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The leading byte of each value stored here is 0x80 plus its offset, 0x88 at byte 8 and 0x8C at
// byte 12. A member that reads the wrong place therefore gives a value that shows where it read,
// and as no two bytes are alike a narrower or shifted read cannot match either.
TEST(Dri2ReplyFields, RepliesWithoutLists) {
    Buffer version = wyrtest::patterned_reply(32);
    version.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    // The pointer looks into the buffer itself, so the buffer has to outlive it. That is why each
    // reply in this test has a named buffer of its own.
    const auto *v = version.as<wyr_dri2_query_version_reply_t>();
    wyrtest::expect_reply_header(v);
    WYR_EXPECT_FIELD(v->major_version, 0x88898A8Bu);
    WYR_EXPECT_FIELD(v->minor_version, 0x8C8D8E8Fu);

    Buffer authenticate = wyrtest::patterned_reply(32);
    authenticate.put32(8, 0x88898A8B);
    const auto *a = authenticate.as<wyr_dri2_authenticate_reply_t>();
    wyrtest::expect_reply_header(a);
    WYR_EXPECT_FIELD(a->authenticated, 0x88898A8Bu);

    Buffer swap = wyrtest::patterned_reply(32);
    swap.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    const auto *s = swap.as<wyr_dri2_swap_buffers_reply_t>();
    wyrtest::expect_reply_header(s);
    WYR_EXPECT_FIELD(s->swap_hi, 0x88898A8Bu);
    WYR_EXPECT_FIELD(s->swap_lo, 0x8C8D8E8Fu);

    // The second argument is the value expected back from byte 1, which this reply uses as a
    // field. With its top bit set, 0x81 also tells the signedness: an unsigned byte reads 129, a
    // signed one would read -127.
    Buffer param = wyrtest::patterned_reply(32, 0x81);
    param.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    const auto *p = param.as<wyr_dri2_get_param_reply_t>();
    wyrtest::expect_reply_header(p);
    WYR_EXPECT_FIELD(p->is_param_recognized, 0x81);
    WYR_EXPECT_FIELD(p->value_hi, 0x88898A8Bu);
    WYR_EXPECT_FIELD(p->value_lo, 0x8C8D8E8Fu);

    Buffer copy = wyrtest::patterned_reply(32); // the header alone
    wyrtest::expect_reply_header(copy.as<wyr_dri2_copy_region_reply_t>());
}

// The three counter replies share one layout, so a single body checks them all and only the record
// type changes. Reply appears in no parameter and cannot be deduced, so callers must name it. The
// six words fill bytes 8 to 31, each led by 0x80 plus its offset, so swapped halves or swapped
// counters give a wrong value.
template <class Reply> void expect_counters_read() {
    Buffer reply = wyrtest::patterned_reply(32);
    reply.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F).put32(16, 0x90919293);
    reply.put32(20, 0x94959697).put32(24, 0x98999A9B).put32(28, 0x9C9D9E9F);
    const auto *r = reply.as<Reply>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->ust_hi, 0x88898A8Bu);
    WYR_EXPECT_FIELD(r->ust_lo, 0x8C8D8E8Fu);
    WYR_EXPECT_FIELD(r->msc_hi, 0x90919293u);
    WYR_EXPECT_FIELD(r->msc_lo, 0x94959697u);
    WYR_EXPECT_FIELD(r->sbc_hi, 0x98999A9Bu);
    WYR_EXPECT_FIELD(r->sbc_lo, 0x9C9D9E9Fu);
}

TEST(Dri2ReplyFields, CountersOfGetMscWaitMscAndWaitSbc) {
    {
        // A failure inside the shared helper is reported at the helper's own line, which is the
        // same for all three replies. The trace adds the reply's name, and the braces end it
        // before the next one begins.
        SCOPED_TRACE("GetMSC");
        expect_counters_read<wyr_dri2_get_msc_reply_t>();
    }
    {
        SCOPED_TRACE("WaitMSC");
        expect_counters_read<wyr_dri2_wait_msc_reply_t>();
    }
    {
        SCOPED_TRACE("WaitSBC");
        expect_counters_read<wyr_dri2_wait_sbc_reply_t>();
    }
}

// Only the driver name's place is fixed. The pad and the device name are found from
// driver_name_length, so each expected offset below follows from the one before it: 32 + 5 = 37,
// 37 + 3 = 40, 40 + 9 = 49. The buffer has 52 bytes, 49 rounded up to a multiple of 4.
TEST(Dri2ReplyFields, ConnectNamesFollowTheirLengthFields) {
    // Driver name of 5 bytes at 32, 3 pad bytes, device name of 9 bytes at 40.
    Buffer reply = wyrtest::patterned_reply(52);
    // The two lengths differ, so an accessor that took the other name's length would be seen.
    // Neither is a multiple of 4, so the pad after the driver name is not empty.
    reply.put32(8, 5).put32(12, 9);
    const auto *r = reply.as<wyr_dri2_connect_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->driver_name_length, 5u);
    WYR_EXPECT_FIELD(r->device_name_length, 9u);
    // As a void pointer the name is compared and printed as an address. Google Test prints a char
    // pointer as a C string, and a name on the wire is bounded by its length field, not by a
    // terminator.
    EXPECT_EQ(static_cast<const void *>(wyr_dri2_connect_driver_name(r)), reply.data() + 32);
    EXPECT_EQ(wyr_dri2_connect_driver_name_length(r), 5);
    expect_at(wyr_dri2_connect_driver_name_end(r), reply.data(), {37, 0, 37});
    EXPECT_EQ(wyr_dri2_connect_alignment_pad(r), reply.data() + 37);
    // 5 bytes round up to 8, the next multiple of 4, which leaves 3. The pad depends on the name's
    // length alone because the name starts at 32, itself a multiple of 4.
    EXPECT_EQ(wyr_dri2_connect_alignment_pad_length(r), 3);
    expect_at(wyr_dri2_connect_alignment_pad_end(r), reply.data(), {40, 0, 40});
    EXPECT_EQ(static_cast<const void *>(wyr_dri2_connect_device_name(r)), reply.data() + 40);
    EXPECT_EQ(wyr_dri2_connect_device_name_length(r), 9);
    expect_at(wyr_dri2_connect_device_name_end(r), reply.data(), {49, 0, 49});
    // The size ends with the last byte of the device name, 40 + 9. The pad that would bring it to
    // 52 is not counted.
    EXPECT_EQ(wyr_dri2_connect_sizeof(r), 49);
}

// Reply is named by the caller, while the types of the three accessors are deduced from the
// functions passed in. Both replies have the same fields and the same list of buffers, so their
// generated accessors differ in name and in the record they take.
template <class Reply, class Buffers, class Length, class Iterator>
void expect_buffers_read(Buffers buffers, Length length, Iterator iterator) {
    // Two buffers of 20 bytes from byte 32; width and height around the count.
    Buffer reply = wyrtest::patterned_reply(72);
    // The count at 16 has to agree with the loop below and with the buffer's size, 32 + 2 * 20 =
    // 72. Raising one without the others would leave records unfilled or write past the end.
    reply.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F).put32(16, 2);
    for (uint32_t k = 0; k < 2; ++k) {
        const size_t at = 32 + 20 * k;
        // Record 0 is built on 0xC0C0C0C0 and record 1 on 0xD0D0D0D0, so the first hex digit of a
        // value tells which record it came from. The sum for attachment is 0xC0C1C2C3 in the first
        // and 0xD0D1D2D3 in the second, with no carry between bytes.
        const uint32_t base = 0xC0C0C0C0 + 0x10101010 * k;
        reply.put32(at, base + 0x00010203).put32(at + 4, base + 0x04050607);
        reply.put32(at + 8, base + 0x08090A0B).put32(at + 12, base + 0x0C0D0E0F);
        // The addend leaves the run of the four above it. Going on with 0x10111213 would give
        // 0xD0D1D2D3 in record 0, which is the attachment of record 1; with 0x01020304 all ten
        // values stay distinct.
        reply.put32(at + 16, base + 0x01020304);
    }
    const auto *r = reply.as<Reply>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->width, 0x88898A8Bu);
    WYR_EXPECT_FIELD(r->height, 0x8C8D8E8Fu);
    WYR_EXPECT_FIELD(r->count, 2u);

    const wyr_dri2_dri2_buffer_t *b = buffers(r);
    EXPECT_EQ(static_cast<const void *>(b), reply.data() + 32);
    EXPECT_EQ(length(r), 2);
    expect_at(iterator(r), reply.data(), {32, 2, 32});
    WYR_EXPECT_FIELD(b[0].attachment, 0xC0C1C2C3u);
    WYR_EXPECT_FIELD(b[0].name, 0xC4C5C6C7u);
    WYR_EXPECT_FIELD(b[0].pitch, 0xC8C9CACBu);
    WYR_EXPECT_FIELD(b[0].cpp, 0xCCCDCECFu);
    WYR_EXPECT_FIELD(b[0].flags, 0xC1C2C3C4u);
    // Reading the second element checks the step between records: b[1] is found by sizeof, so it
    // lies at byte 52 only if the struct is 20 bytes. Its first and last fields bound the record.
    WYR_EXPECT_FIELD(b[1].attachment, 0xD0D1D2D3u);
    WYR_EXPECT_FIELD(b[1].flags, 0xD1D2D3D4u);
}

TEST(Dri2ReplyFields, BuffersOfGetBuffersAndGetBuffersWithFormat) {
    {
        SCOPED_TRACE("GetBuffers");
        expect_buffers_read<wyr_dri2_get_buffers_reply_t>(wyr_dri2_get_buffers_buffers,
                                                          wyr_dri2_get_buffers_buffers_length,
                                                          wyr_dri2_get_buffers_buffers_iterator);
    }
    {
        SCOPED_TRACE("GetBuffersWithFormat");
        expect_buffers_read<wyr_dri2_get_buffers_with_format_reply_t>(
            wyr_dri2_get_buffers_with_format_buffers,
            wyr_dri2_get_buffers_with_format_buffers_length,
            wyr_dri2_get_buffers_with_format_buffers_iterator);
    }
}

} // namespace
