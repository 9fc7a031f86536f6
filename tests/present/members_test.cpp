// Present records member by member: every request, reply, wire and event
// record's members found by name at the offset, width and signedness of the
// Present protocol's encoding, and every reply and the RedirectNotify event
// read back through their members and functions from a record whose every
// field holds a value of its own.
#include <wyr/present.h>

#include "wyr_members.h"
#include "wyr_reply_fields.h"
#include "wyr_tables.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace wyrtest::names;

using RedirectNotify = wyr_present_redirect_notify_event_t;

// Offsets alone can't show that a record ends where it should, so the total sizes are pinned apart
// from the member rows. Each size is where the last member ends: the pixmap request's remainder
// starts at 64 and takes 8 bytes, giving 72. A compiler adding tail padding would pass the member
// rows and fail here.
TEST(PresentMembers, RecordSizes) {
    EXPECT_EQ(sizeof(wyr_present_notify_t), 8u);
    EXPECT_EQ(sizeof(wyr_present_query_version_request_t), 12u);
    EXPECT_EQ(sizeof(wyr_present_query_version_reply_t), 32u);
    EXPECT_EQ(sizeof(wyr_present_pixmap_request_t), 72u);
    EXPECT_EQ(sizeof(wyr_present_notify_msc_request_t), 40u);
    EXPECT_EQ(sizeof(wyr_present_select_input_request_t), 16u);
    EXPECT_EQ(sizeof(wyr_present_query_capabilities_request_t), 8u);
    EXPECT_EQ(sizeof(wyr_present_query_capabilities_reply_t), 32u);
    // Counts the fixed part only. The notify records follow it in the buffer, so this size is also
    // the offset at which the last test expects the first of them.
    EXPECT_EQ(sizeof(RedirectNotify), 112u);
}

// wyr_present_notify_t is a bare 8-byte record, so its rows start at offset 0. The requests' own
// rows start at byte 4, after the bytes left to the header macro.
TEST(PresentMembers, NotifyAndRequests) {
    // Each row gives record, member, offset, width in bytes and signedness. The 4-byte pads keep
    // the 64-bit members on multiples of 8: in the pixmap request options ends at 44 and pad0
    // moves target_msc to 48; in the notify request serial ends at 12 and pad0 moves it to 16.
    // Dropping a pad row would leave that gap unchecked.
    const wyrtest::MemberRow rows[] = {
        WYR_MEMBER(wyr_present_notify_t, window, 0, 4, Unsigned),
        WYR_MEMBER(wyr_present_notify_t, serial, 4, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_present_query_version_request_t),
        WYR_MEMBER(wyr_present_query_version_request_t, major_version, 4, 4, Unsigned),
        WYR_MEMBER(wyr_present_query_version_request_t, minor_version, 8, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_present_pixmap_request_t),
        WYR_MEMBER(wyr_present_pixmap_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, pixmap, 8, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, serial, 12, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, valid, 16, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, update, 20, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, x_off, 24, 2, Signed),
        WYR_MEMBER(wyr_present_pixmap_request_t, y_off, 26, 2, Signed),
        WYR_MEMBER(wyr_present_pixmap_request_t, target_crtc, 28, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, wait_fence, 32, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, idle_fence, 36, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, options, 40, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, pad0, 44, 4, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, target_msc, 48, 8, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, divisor, 56, 8, Unsigned),
        WYR_MEMBER(wyr_present_pixmap_request_t, remainder, 64, 8, Unsigned),

        WYR_REQUEST_HEADER(wyr_present_notify_msc_request_t),
        WYR_MEMBER(wyr_present_notify_msc_request_t, window, 4, 4, Unsigned),
        WYR_MEMBER(wyr_present_notify_msc_request_t, serial, 8, 4, Unsigned),
        WYR_MEMBER(wyr_present_notify_msc_request_t, pad0, 12, 4, Unsigned),
        WYR_MEMBER(wyr_present_notify_msc_request_t, target_msc, 16, 8, Unsigned),
        WYR_MEMBER(wyr_present_notify_msc_request_t, divisor, 24, 8, Unsigned),
        WYR_MEMBER(wyr_present_notify_msc_request_t, remainder, 32, 8, Unsigned),

        WYR_REQUEST_HEADER(wyr_present_select_input_request_t),
        WYR_MEMBER(wyr_present_select_input_request_t, eid, 4, 4, Unsigned),
        WYR_MEMBER(wyr_present_select_input_request_t, window, 8, 4, Unsigned),
        WYR_MEMBER(wyr_present_select_input_request_t, event_mask, 12, 4, Unsigned),

        WYR_REQUEST_HEADER(wyr_present_query_capabilities_request_t),
        WYR_MEMBER(wyr_present_query_capabilities_request_t, target, 4, 4, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// The pads are listed too, so the rows reach each record's full size: 16 + 16 and 12 + 20 both
// give the 32 bytes of a reply, and 104 + 8 gives the event's 112.
TEST(PresentMembers, RepliesAndRedirectNotify) {
    // Byte 1 is padding in these two replies but holds the extension in the event, whose header is
    // therefore spelled out row by row. The two rectangles are checked here only as 8-byte
    // records; their inner x, y, width and height are read by value in the event test.
    const wyrtest::MemberRow rows[] = {
        WYR_REPLY_HEADER(wyr_present_query_version_reply_t),
        WYR_MEMBER(wyr_present_query_version_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_present_query_version_reply_t, major_version, 8, 4, Unsigned),
        WYR_MEMBER(wyr_present_query_version_reply_t, minor_version, 12, 4, Unsigned),
        WYR_MEMBER(wyr_present_query_version_reply_t, pad1, 16, 16, Unsigned),

        WYR_REPLY_HEADER(wyr_present_query_capabilities_reply_t),
        WYR_MEMBER(wyr_present_query_capabilities_reply_t, pad0, 1, 1, Unsigned),
        WYR_MEMBER(wyr_present_query_capabilities_reply_t, capabilities, 8, 4, Unsigned),
        WYR_MEMBER(wyr_present_query_capabilities_reply_t, pad1, 12, 20, Unsigned),

        // A generic event: extension and event type in the header, the
        // fixed part padded to 112 bytes, the notify records after it.
        WYR_MEMBER(RedirectNotify, response_type, 0, 1, Unsigned),
        WYR_MEMBER(RedirectNotify, extension, 1, 1, Unsigned),
        WYR_MEMBER(RedirectNotify, sequence, 2, 2, Unsigned),
        WYR_MEMBER(RedirectNotify, length, 4, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, event_type, 8, 2, Unsigned),
        WYR_MEMBER(RedirectNotify, update_window, 10, 1, Unsigned),
        WYR_MEMBER(RedirectNotify, pad0, 11, 1, Unsigned),
        WYR_MEMBER(RedirectNotify, event, 12, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, event_window, 16, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, window, 20, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, pixmap, 24, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, serial, 28, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, valid_region, 32, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, update_region, 36, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, valid_rect, 40, 8, Record),
        WYR_MEMBER(RedirectNotify, update_rect, 48, 8, Record),
        WYR_MEMBER(RedirectNotify, x_off, 56, 2, Signed),
        WYR_MEMBER(RedirectNotify, y_off, 58, 2, Signed),
        WYR_MEMBER(RedirectNotify, target_crtc, 60, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, wait_fence, 64, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, idle_fence, 68, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, options, 72, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, pad1, 76, 4, Unsigned),
        WYR_MEMBER(RedirectNotify, target_msc, 80, 8, Unsigned),
        WYR_MEMBER(RedirectNotify, divisor, 88, 8, Unsigned),
        WYR_MEMBER(RedirectNotify, remainder, 96, 8, Unsigned),
        WYR_MEMBER(RedirectNotify, pad2, 104, 8, Unsigned),
    };
    wyrtest::expect_members(rows);
}

// Copies the value in host byte order, with no need for an aligned offset. Nothing checks the
// range, so the caller must keep offset + 8 within the buffer. It returns nothing, so unlike put32
// it can't be chained.
void put64(Buffer &b, size_t offset, uint64_t v) { std::memcpy(b.data() + offset, &v, sizeof v); }

// Each value spells out its own offsets: the bytes of 0x88898A8B, from the high one down, are 0x80
// plus 8, 9, 10 and 11. A member read from the wrong place therefore gives a visibly different
// number.
TEST(PresentReplyFields, QueryVersion) {
    Buffer reply = wyrtest::patterned_reply(32);
    // Writes start at byte 8, so the first eight bytes keep what patterned_reply put there for the
    // header check below.
    reply.put32(8, 0x88898A8B).put32(12, 0x8C8D8E8F);
    const auto *r = reply.as<wyr_present_query_version_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->major_version, 0x88898A8Bu);
    WYR_EXPECT_FIELD(r->minor_version, 0x8C8D8E8Fu);
}

// Capabilities is the only member after the header; the 20 bytes from 12 on are padding and keep
// the pattern.
TEST(PresentReplyFields, QueryCapabilities) {
    Buffer reply = wyrtest::patterned_reply(32);
    reply.put32(8, 0x88898A8B);
    const auto *r = reply.as<wyr_present_query_capabilities_reply_t>();
    wyrtest::expect_reply_header(r);
    WYR_EXPECT_FIELD(r->capabilities, 0x88898A8Bu);
}

TEST(PresentEventFields, RedirectNotifyMembersAndNotifies) {
    // Length word 30: 120 bytes, one notify record after the fixed part.
    Buffer event(120);
    // Bytes that no later line writes, which are 11, 76 to 79 and 104 to 111, stay 0xA5, so a
    // member that strays into padding doesn't read as zero.
    event.fill(0, 120, 0xA5);
    event.put8(0, 35).put8(1, 0x81).put16(2, 0x8283).put32(4, 30);
    event.put16(8, 0x8889).put8(10, 0x8A);
    event.put32(12, 0x8C8D8E8F).put32(16, 0x90919293).put32(20, 0x94959697).put32(24, 0x98999A9B);
    // The last value steps over 0xA5, so no byte written to the event equals the fill.
    event.put32(28, 0x9C9D9E9F).put32(32, 0xA0A1A2A3).put32(36, 0xA4A6A7A8);
    // Two rectangles of four 16-bit values, x, y, width and height, at 40 and at 48.
    event.put16(40, 0xA8A9).put16(42, 0xAAAB).put16(44, 0xACAD).put16(46, 0xAEAF);
    event.put16(48, 0xB0B1).put16(50, 0xB2B3).put16(52, 0xB4B5).put16(54, 0xB6B7);
    event.put16(56, 0xB8B9).put16(58, 0xBABB);
    event.put32(60, 0xBCBDBEBF).put32(64, 0xC0C1C2C3).put32(68, 0xC4C5C6C7).put32(72, 0xC8C9CACB);
    put64(event, 80, 0xD0D1D2D3D4D5D6D7);
    put64(event, 88, 0xD8D9DADBDCDDDEDF);
    put64(event, 96, 0xE0E1E2E3E4E5E6E7);
    // The single notify record, window then serial, ends at 120, exactly the end of the buffer.
    event.put32(112, 0xF0F1F2F3).put32(116, 0xF4F5F6F7);
    const auto *e = event.as<RedirectNotify>();

    WYR_EXPECT_FIELD(e->response_type, 35);
    WYR_EXPECT_FIELD(e->extension, 0x81);
    WYR_EXPECT_FIELD(e->sequence, 0x8283);
    WYR_EXPECT_FIELD(e->length, 30u);
    WYR_EXPECT_FIELD(e->event_type, 0x8889);
    WYR_EXPECT_FIELD(e->update_window, 0x8A);
    WYR_EXPECT_FIELD(e->event, 0x8C8D8E8Fu);
    WYR_EXPECT_FIELD(e->event_window, 0x90919293u);
    WYR_EXPECT_FIELD(e->window, 0x94959697u);
    WYR_EXPECT_FIELD(e->pixmap, 0x98999A9Bu);
    WYR_EXPECT_FIELD(e->serial, 0x9C9D9E9Fu);
    WYR_EXPECT_FIELD(e->valid_region, 0xA0A1A2A3u);
    WYR_EXPECT_FIELD(e->update_region, 0xA4A6A7A8u);
    // The high bit is set, so the signed read gives 0xA8A9 - 0x10000 = -0x5757, while width and
    // height below stay positive because they are unsigned.
    WYR_EXPECT_FIELD(e->valid_rect.x, -0x5757); // 0xA8A9 as signed 16 bits
    WYR_EXPECT_FIELD(e->valid_rect.y, -0x5555); // 0xAAAB
    WYR_EXPECT_FIELD(e->valid_rect.width, 0xACAD);
    WYR_EXPECT_FIELD(e->valid_rect.height, 0xAEAF);
    WYR_EXPECT_FIELD(e->update_rect.x, -0x4F4F); // 0xB0B1
    WYR_EXPECT_FIELD(e->update_rect.y, -0x4D4D); // 0xB2B3
    WYR_EXPECT_FIELD(e->update_rect.width, 0xB4B5);
    WYR_EXPECT_FIELD(e->update_rect.height, 0xB6B7);
    WYR_EXPECT_FIELD(e->x_off, -0x4747); // 0xB8B9
    WYR_EXPECT_FIELD(e->y_off, -0x4545); // 0xBABB
    WYR_EXPECT_FIELD(e->target_crtc, 0xBCBDBEBFu);
    WYR_EXPECT_FIELD(e->wait_fence, 0xC0C1C2C3u);
    WYR_EXPECT_FIELD(e->idle_fence, 0xC4C5C6C7u);
    WYR_EXPECT_FIELD(e->options, 0xC8C9CACBu);
    // A read cut to 32 bits would give 0xD4D5D6D7 and fail.
    WYR_EXPECT_FIELD(e->target_msc, 0xD0D1D2D3D4D5D6D7u);
    WYR_EXPECT_FIELD(e->divisor, 0xD8D9DADBDCDDDEDFu);
    WYR_EXPECT_FIELD(e->remainder, 0xE0E1E2E3E4E5E6E7u);

    const wyr_present_notify_t *n = wyr_present_redirect_notify_notifies(e);
    EXPECT_EQ(static_cast<const void *>(n), event.data() + 112);
    WYR_EXPECT_FIELD(n->window, 0xF0F1F2F3u);
    WYR_EXPECT_FIELD(n->serial, 0xF4F5F6F7u);
    // No member of the event holds a count. The expected 1 follows from the length word: 30 x 4 =
    // 120 bytes, less the 112 fixed ones, leaves 8, the size of one record.
    EXPECT_EQ(wyr_present_redirect_notify_notifies_length(e), 1);
    // The iterator must agree with the pointer and the count above: it stands at byte 112 with one
    // record remaining.
    expect_at(wyr_present_redirect_notify_notifies_iterator(e), event.data(), {112, 1, 112});
}

} // namespace
