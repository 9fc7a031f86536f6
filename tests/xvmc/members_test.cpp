// XvMC: every member of every public record by name, at the offset, width
// and signedness of the XvMC protocol's encoding, and the six replies read
// through their members and accessors from a reply whose every byte
// differs.
#include <wyr/xv.h>
#include <wyr/xvmc.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace wyrtest::names;

// Layout is pinned in two steps: tables of offset, width and signedness go to expect_members()
// together with sizeof checks, and then patterned reply buffers are read through the real structs
// and accessors. In the patterned buffers the byte at offset n, as far as the fields read here go,
// is 0x80 + n, so a value shows which bytes it came from. Where a count or length decides the
// result, the test writes that word over the pattern before it calls an accessor. The tests share
// no state, and each builds its own rows or buffers.
TEST(XvmcMembers, SurfaceInfoAndTheIterators) {
    using SI = wyr_xvmc_surface_info_t;
    // The member offsets leave no gap: pad0 fills bytes 6 and 7, so that max_width starts at 8.
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(SI, surface_type_id, 0, 4, Unsigned),
        WYR_MEMBER(SI, chroma_format, 4, 2, Unsigned),
        WYR_MEMBER(SI, pad0, 6, 2, Unsigned),
        WYR_MEMBER(SI, max_width, 8, 2, Unsigned),
        WYR_MEMBER(SI, max_height, 10, 2, Unsigned),
        WYR_MEMBER(SI, subpicture_max_width, 12, 2, Unsigned),
        WYR_MEMBER(SI, subpicture_max_height, 14, 2, Unsigned),
        WYR_MEMBER(SI, mc_type, 16, 4, Unsigned),
        WYR_MEMBER(SI, flags, 20, 4, Unsigned),

        WYR_ITERATOR(wyr_xvmc_surface_info_iterator_t),
        WYR_ITERATOR(wyr_xvmc_context_iterator_t),
        WYR_ITERATOR(wyr_xvmc_surface_iterator_t),
        WYR_ITERATOR(wyr_xvmc_subpicture_iterator_t),
    };
    wyrtest::expect_members(rows);
    // The size is also the step from one list element to the next, so trailing padding would move
    // each surface type after the first. The last member, flags, ends at 20 + 4 = 24.
    EXPECT_EQ(sizeof(SI), 24u);
    EXPECT_EQ(alignof(SI), 4u);
    // Identifiers are bare 4-byte values, and the lists of them are stepped by that size.
    EXPECT_EQ(sizeof(wyr_xvmc_context_t), 4u);
    EXPECT_EQ(sizeof(wyr_xvmc_surface_t), 4u);
    EXPECT_EQ(sizeof(wyr_xvmc_subpicture_t), 4u);
}

// The aliases only shorten the rows. Each record opens with the common request header, so its own
// members start at byte 4.
TEST(XvmcMembers, RequestRecords) {
    using CC = wyr_xvmc_create_context_request_t;
    using CSP = wyr_xvmc_create_subpicture_request_t;
    // Width and height are 2 bytes each and share one 4-byte unit, which is why flags in CC
    // follows at 20 and not at 24.
    const wyrtest::MemberRow rows[] = {
        WYR_REQUEST_HEADER(wyr_xvmc_query_version_request_t),

        WYR_REQUEST_HEADER(wyr_xvmc_list_surface_types_request_t),
        WYR_MEMBER(wyr_xvmc_list_surface_types_request_t, port_id, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(CC),
        WYR_MEMBER(CC, context_id, 4, 4, Unsigned),
        WYR_MEMBER(CC, port_id, 8, 4, Unsigned),
        WYR_MEMBER(CC, surface_id, 12, 4, Unsigned),
        WYR_MEMBER(CC, width, 16, 2, Unsigned),
        WYR_MEMBER(CC, height, 18, 2, Unsigned),
        WYR_MEMBER(CC, flags, 20, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xvmc_destroy_context_request_t),
        WYR_MEMBER(wyr_xvmc_destroy_context_request_t, context_id, 4, 4, Unsigned),

        // the new surface first, then its context
        WYR_REQUEST_HEADER(wyr_xvmc_create_surface_request_t),
        WYR_MEMBER(wyr_xvmc_create_surface_request_t, surface_id, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_create_surface_request_t, context_id, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xvmc_destroy_surface_request_t),
        WYR_MEMBER(wyr_xvmc_destroy_surface_request_t, surface_id, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(CSP),
        WYR_MEMBER(CSP, subpicture_id, 4, 4, Unsigned),
        WYR_MEMBER(CSP, context, 8, 4, Unsigned),
        WYR_MEMBER(CSP, xvimage_id, 12, 4, Unsigned),
        WYR_MEMBER(CSP, width, 16, 2, Unsigned),
        WYR_MEMBER(CSP, height, 18, 2, Unsigned),

        WYR_REQUEST_HEADER(wyr_xvmc_destroy_subpicture_request_t),
        WYR_MEMBER(wyr_xvmc_destroy_subpicture_request_t, subpicture_id, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_xvmc_list_subpicture_types_request_t),
        WYR_MEMBER(wyr_xvmc_list_subpicture_types_request_t, port_id, 4, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_list_subpicture_types_request_t, surface_id, 8, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    // The rows say nothing about bytes after the last member, so the sizes are checked separately.
    // CSP ends with height at 18 + 2 = 20, and the request with no members is the 4-byte header
    // alone.
    EXPECT_EQ(sizeof(wyr_xvmc_query_version_request_t), 4u);
    EXPECT_EQ(sizeof(wyr_xvmc_list_surface_types_request_t), 8u);
    EXPECT_EQ(sizeof(CC), 24u);
    EXPECT_EQ(sizeof(wyr_xvmc_destroy_context_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xvmc_create_surface_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_xvmc_destroy_surface_request_t), 8u);
    EXPECT_EQ(sizeof(CSP), 20u);
    EXPECT_EQ(sizeof(wyr_xvmc_destroy_subpicture_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_xvmc_list_subpicture_types_request_t), 12u);
}

// Replies are read in place from received bytes, so a member that moves reads its neighbour's
// value without any error at compile time.
TEST(XvmcMembers, ReplyRecordsAndCookies) {
    using QV = wyr_xvmc_query_version_reply_t;
    using LST = wyr_xvmc_list_surface_types_reply_t;
    using CC = wyr_xvmc_create_context_reply_t;
    using CS = wyr_xvmc_create_surface_reply_t;
    using CSP = wyr_xvmc_create_subpicture_reply_t;
    using LSPT = wyr_xvmc_list_subpicture_types_reply_t;
    // The pads are listed as members too, so each record is covered up to its size: in QV, pad1
    // runs from 16 to 32. A cookie holds one 4-byte sequence number at offset 0.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER_PAD0(QV),
        WYR_MEMBER(QV, major, 8, 4, Unsigned),
        WYR_MEMBER(QV, minor, 12, 4, Unsigned),
        WYR_MEMBER(QV, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER_PAD0(LST),
        WYR_MEMBER(LST, num, 8, 4, Unsigned),
        WYR_MEMBER(LST, pad1, 12, 20, Unsigned),

        // a 36-byte fixed part: the private data starts at byte 36
        WYR_REPLY_HEADER_PAD0(CC),
        WYR_MEMBER(CC, width_actual, 8, 2, Unsigned),
        WYR_MEMBER(CC, height_actual, 10, 2, Unsigned),
        WYR_MEMBER(CC, flags_return, 12, 4, Unsigned),
        WYR_MEMBER(CC, pad1, 16, 20, Unsigned),

        WYR_REPLY_HEADER_PAD0(CS),
        WYR_MEMBER(CS, pad1, 8, 24, Unsigned),

        WYR_REPLY_HEADER_PAD0(CSP),
        WYR_MEMBER(CSP, width_actual, 8, 2, Unsigned),
        WYR_MEMBER(CSP, height_actual, 10, 2, Unsigned),
        WYR_MEMBER(CSP, num_palette_entries, 12, 2, Unsigned),
        WYR_MEMBER(CSP, entry_bytes, 14, 2, Unsigned),
        WYR_MEMBER(CSP, component_order, 16, 4, Unsigned),
        WYR_MEMBER(CSP, pad1, 20, 12, Unsigned),

        WYR_REPLY_HEADER_PAD0(LSPT),
        WYR_MEMBER(LSPT, num, 8, 4, Unsigned),
        WYR_MEMBER(LSPT, pad1, 12, 20, Unsigned),

        WYR_MEMBER(wyr_xvmc_query_version_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_list_surface_types_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_create_context_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_create_surface_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_create_subpicture_cookie_t, sequence, 0, 4, Unsigned),
        WYR_MEMBER(wyr_xvmc_list_subpicture_types_cookie_t, sequence, 0, 4, Unsigned),
    };
    wyrtest::expect_members(rows);

    EXPECT_EQ(sizeof(QV), 32u);
    EXPECT_EQ(sizeof(LST), 32u);
    // The only fixed part over 32 bytes: its pad runs from 16 to 36. Those 4 extra bytes are
    // counted in the reply's length word, which the private data accessors have to allow for.
    EXPECT_EQ(sizeof(CC), 36u);
    EXPECT_EQ(sizeof(CS), 32u);
    EXPECT_EQ(sizeof(CSP), 32u);
    EXPECT_EQ(sizeof(LSPT), 32u);
}

// One buffer is viewed as each reply type in turn. The expected values put the byte at the lowest
// address in the lowest digits, so they hold for little-endian reads.
TEST(XvmcReplyFields, EachFieldReadsItsOwnBytes) {
    // 36 bytes cover the longest of the six fixed parts, that of CreateContext.
    const auto reply = wyrtest::counting_reply(36);
    {
        const auto *r = reply.as<wyr_xvmc_query_version_reply_t>();
        // The common header is checked through this type alone; its offsets in the other replies
        // are covered by the member rows above.
        wyrtest::expect_counting_header(r);
        // Bytes 8 to 11 hold 0x88, 0x89, 0x8A and 0x8B, which read as one 32-bit value give
        // 0x8B8A8988.
        WYR_EXPECT_FIELD(r->major, 0x8B8A8988u);
        WYR_EXPECT_FIELD(r->minor, 0x8F8E8D8Cu);
    }
    {
        const auto *r = reply.as<wyr_xvmc_list_surface_types_reply_t>();
        WYR_EXPECT_FIELD(r->num, 0x8B8A8988u);
    }
    {
        const auto *r = reply.as<wyr_xvmc_create_context_reply_t>();
        // The same bytes 8 to 11 as a 32-bit count elsewhere, now split in two: 8 and 9 give
        // 0x8988, 10 and 11 give 0x8B8A.
        WYR_EXPECT_FIELD(r->width_actual, 0x8988);
        WYR_EXPECT_FIELD(r->height_actual, 0x8B8A);
        WYR_EXPECT_FIELD(r->flags_return, 0x8F8E8D8Cu);
    }
    {
        const auto *r = reply.as<wyr_xvmc_create_surface_reply_t>();
        // This reply has only padding after its header, so the length word at byte 4 is the field
        // to read.
        WYR_EXPECT_FIELD(r->length, 0x87868584u);
    }
    {
        const auto *r = reply.as<wyr_xvmc_create_subpicture_reply_t>();
        WYR_EXPECT_FIELD(r->width_actual, 0x8988);
        WYR_EXPECT_FIELD(r->height_actual, 0x8B8A);
        WYR_EXPECT_FIELD(r->num_palette_entries, 0x8D8C);
        WYR_EXPECT_FIELD(r->entry_bytes, 0x8F8E);
        // Four separate bytes from offset 16, in address order, so no byte order enters into these
        // values.
        WYR_EXPECT_FIELD(r->component_order[0], 0x90);
        WYR_EXPECT_FIELD(r->component_order[1], 0x91);
        WYR_EXPECT_FIELD(r->component_order[2], 0x92);
        WYR_EXPECT_FIELD(r->component_order[3], 0x93);
    }
    {
        const auto *r = reply.as<wyr_xvmc_list_subpicture_types_reply_t>();
        WYR_EXPECT_FIELD(r->num, 0x8B8A8988u);
    }
}

// One surface type after the 32-byte fixed part, its count of 1 at byte 8
// among patterned neighbours: the list follows its count, and each member of
// the surface type reads its own bytes.
TEST(XvmcReplyFields, SurfaceTypesAreReadFromTheirCountAndByTheirMembers) {
    // 32 bytes of fixed part and one 24-byte surface type make 56.
    auto reply = wyrtest::counting_reply(56);
    // The length word is (56 - 32) / 4 = 6. Without the second write the count would be the
    // pattern value 0x8B8A8988, far more elements than the buffer holds.
    reply.put32(4, 6).put32(8, 1);
    const auto *r = reply.as<wyr_xvmc_list_surface_types_reply_t>();
    const wyr_xvmc_surface_info_t *s = wyr_xvmc_list_surface_types_surfaces(r);
    EXPECT_EQ(offset_of(s, r), 32);
    EXPECT_EQ(wyr_xvmc_list_surface_types_surfaces_length(r), 1);
    // The three numbers are the offset from the reply, the elements remaining and the index; the
    // index starts at 32 because it counts bytes from the start of the reply.
    expect_at(wyr_xvmc_list_surface_types_surfaces_iterator(r), r, {32, 1, 32});
    EXPECT_EQ(wyr_xvmc_list_surface_types_sizeof(r), 56);

    // The element starts at byte 32, so its first byte is 0x80 + 32 = 0xA0.
    WYR_EXPECT_FIELD(s->surface_type_id, 0xA3A2A1A0u);
    WYR_EXPECT_FIELD(s->chroma_format, 0xA5A4);
    // The jump from 0xA5A4 to 0xA9A8 leaves out 0xA6 and 0xA7, the two pad bytes at offset 6 of
    // the element.
    WYR_EXPECT_FIELD(s->max_width, 0xA9A8);
    WYR_EXPECT_FIELD(s->max_height, 0xABAA);
    WYR_EXPECT_FIELD(s->subpicture_max_width, 0xADAC);
    WYR_EXPECT_FIELD(s->subpicture_max_height, 0xAFAE);
    WYR_EXPECT_FIELD(s->mc_type, 0xB3B2B1B0u);
    WYR_EXPECT_FIELD(s->flags, 0xB7B6B5B4u);
}

// This covers where the list starts and how it is counted; the members of its elements are not
// read here.
TEST(XvmcReplyFields, SubpictureTypesFollowTheirCount) {
    auto reply = wyrtest::counting_reply(160);
    // One element of 128 bytes is 32 words, so length and size agree: 32 + 4 x 32 = 160.
    reply.put32(4, 32).put32(8, 1);
    const auto *r = reply.as<wyr_xvmc_list_subpicture_types_reply_t>();
    EXPECT_EQ(offset_of(wyr_xvmc_list_subpicture_types_types(r), r), 32);
    EXPECT_EQ(wyr_xvmc_list_subpicture_types_types_length(r), 1);
    expect_at(wyr_xvmc_list_subpicture_types_types_iterator(r), r, {32, 1, 32});
    EXPECT_EQ(wyr_xvmc_list_subpicture_types_sizeof(r), 160);
}

// The private data of the three Create replies, counted by the length word at
// byte 4 among patterned neighbours: CreateContext's words from byte 36 are
// the ones inside the reply, one fewer than the length word.
TEST(XvmcReplyFields, PrivateDataIsCountedByTheLengthWord) {
    {
        // A length word of 3 means 32 + 12 = 44 bytes. The first of the three words is the end of
        // the 36-byte fixed part, which leaves two of private data.
        auto reply = wyrtest::counting_reply(44);
        reply.put32(4, 3);
        const auto *r = reply.as<wyr_xvmc_create_context_reply_t>();
        EXPECT_EQ(offset_of(wyr_xvmc_create_context_priv_data(r), r), 36);
        EXPECT_EQ(wyr_xvmc_create_context_priv_data_length(r), 2);
        // The end lies 36 + 2 x 4 = 44 bytes in, exactly the reply's own end; counting all three
        // words from 36 would run to 48, past the buffer.
        expect_at(wyr_xvmc_create_context_priv_data_end(r), r, {44, 0, 44});
        EXPECT_EQ(wyr_xvmc_create_context_sizeof(r), 44);
    }
    {
        // Here the fixed part is 32 bytes, so both words of the length are private data: 32 + 2 x
        // 4 = 40.
        auto reply = wyrtest::counting_reply(40);
        reply.put32(4, 2);
        const auto *r = reply.as<wyr_xvmc_create_surface_reply_t>();
        EXPECT_EQ(offset_of(wyr_xvmc_create_surface_priv_data(r), r), 32);
        EXPECT_EQ(wyr_xvmc_create_surface_priv_data_length(r), 2);
        expect_at(wyr_xvmc_create_surface_priv_data_end(r), r, {40, 0, 40});
        EXPECT_EQ(wyr_xvmc_create_surface_sizeof(r), 40);
    }
    {
        // Same arithmetic as CreateSurface, although this reply has named fields before its pad;
        // none of them takes part in the count.
        auto reply = wyrtest::counting_reply(40);
        reply.put32(4, 2);
        const auto *r = reply.as<wyr_xvmc_create_subpicture_reply_t>();
        EXPECT_EQ(offset_of(wyr_xvmc_create_subpicture_priv_data(r), r), 32);
        EXPECT_EQ(wyr_xvmc_create_subpicture_priv_data_length(r), 2);
        expect_at(wyr_xvmc_create_subpicture_priv_data_end(r), r, {40, 0, 40});
        EXPECT_EQ(wyr_xvmc_create_subpicture_sizeof(r), 40);
    }
}

} // namespace
