// DRI2: the fixed-part requests with their 64-bit halves, the buffer-list
// requests whose list length is a parameter beside the count field, the
// Connect reply with its computed pad between the two names, the buffer
// lists of the GetBuffers replies, the two record iterators and the reply path.
#include <wyr/dri2.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_suite.h"

namespace {

using namespace wyrtest::names;

// Checks the DRI2 functions from both sides of the connection. For requests, tables pair a call
// with the bytes, list pointer and sizes expected to go out. For replies, the tests lay out a
// buffer by hand, store only the length fields, and compare the pointers, lengths and iterators
// computed from them. Positions are written as offsets from the reply or list start, and an
// iterator as offset, remaining count and index. The tables are constant and each test builds its
// own buffers, so the tests do not depend on their order.
constexpr uint8_t kMajor = 0x98;

// ---------------------------------------------------------------------------
// Requests whose vector is the fixed part and its pad element.

// Target 1/2, divisor 0/3, remainder 0/4: each half in its own 32-bit field,
// the high half first.
Bytes counter_halves() {
    // Seven 32-bit words, 28 bytes, which with the 4-byte header make the 32 bytes given in the
    // SwapBuffers and WaitMSC rows. The two halves of each value differ, so swapping a high and a
    // low half changes the bytes.
    return bytes(u32bytes(0x00400001), u32bytes(1), u32bytes(2), u32bytes(0), u32bytes(3),
                 u32bytes(0), u32bytes(4));
}

// Each row gives the name, minor opcode, whether a reply is expected, the call, the size of the
// fixed part with its header, and the bytes after that header. Minor opcodes 5 and 7 are absent
// because those requests carry a list and have their own table further down.
const std::vector<wyrtest::RequestRow> &fixed_sends() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for later users of the rows.
    static const std::vector<wyrtest::RequestRow> cases = {
        {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_dri2_query_version, 1, 4), 12,
         bytes(u32bytes(1), u32bytes(4))},
        {"Connect", 1, true, WYR_WITH_REPLY(wyr_dri2_connect, 0x00200001, 1), 12,
         bytes(u32bytes(0x00200001), u32bytes(1))},
        {"Authenticate", 2, true, WYR_WITH_REPLY(wyr_dri2_authenticate, 0x00200001, 0xCAFEF00D), 12,
         bytes(u32bytes(0x00200001), u32bytes(0xCAFEF00D))},
        {"CreateDrawable", 3, false, WYR_NO_REPLY(wyr_dri2_create_drawable, 0x00400001), 8,
         u32bytes(0x00400001)},
        {"DestroyDrawable", 4, false, WYR_NO_REPLY(wyr_dri2_destroy_drawable, 0x00400002), 8,
         u32bytes(0x00400002)},
        {"CopyRegion", 6, true, WYR_WITH_REPLY(wyr_dri2_copy_region, 0x00400001, 0x00500001, 0, 1),
         20, bytes(u32bytes(0x00400001), u32bytes(0x00500001), u32bytes(0), u32bytes(1))},
        {"SwapBuffers", 8, true,
         WYR_WITH_REPLY(wyr_dri2_swap_buffers, 0x00400001, 1, 2, 0, 3, 0, 4), 32, counter_halves()},
        {"GetMSC", 9, true, WYR_WITH_REPLY(wyr_dri2_get_msc, 0x00400003), 8, u32bytes(0x00400003)},
        {"WaitMSC", 10, true, WYR_WITH_REPLY(wyr_dri2_wait_msc, 0x00400001, 1, 2, 0, 3, 0, 4), 32,
         counter_halves()},
        {"WaitSBC", 11, true, WYR_WITH_REPLY(wyr_dri2_wait_sbc, 0x00400004, 0xFFFFFFFF, 0x80000000),
         16, bytes(u32bytes(0x00400004), {0xFF, 0xFF, 0xFF, 0xFF}, u32bytes(0x80000000))},
        {"SwapInterval", 12, false, WYR_NO_REPLY(wyr_dri2_swap_interval, 0x00400005, 2), 12,
         bytes(u32bytes(0x00400005), u32bytes(2))},
        {"GetParam", 13, true, WYR_WITH_REPLY(wyr_dri2_get_param, 0x00400006, 7), 12,
         bytes(u32bytes(0x00400006), u32bytes(7))},
    };
    return cases;
}

using Dri2Send = wyrtest::SendTest<&wyr_dri2_id, kMajor, wyrtest::Reach::wire>;

// ---------------------------------------------------------------------------
// GetBuffers and GetBuffersWithFormat: the count field goes out as given and
// the list is sized from its own length parameter alone.

const uint32_t kAttachments[] = {0, 1, 2};
// Two 32-bit words per record, 8 bytes each. A row may ask for at most three records, since the
// sends read straight from this array.
const wyr_dri2_attach_format_t kFormats[] = {{1, 0x10}, {2, 0x20}, {3, 0x30}};

// One call of a buffer-list request with a count and a length that can be set apart, plus what
// must go out for it.
struct BufferListSend {
    const char *name;
    // The wrappers below reduce the different cookie types to their sequence number, so that one
    // function pointer type fits all four sends.
    uint32_t (*send)(wyr_connection_t *, uint32_t count, uint32_t length);
    // 1 for the plain functions, 0 for the unchecked ones.
    int flags;
    uint8_t minor_opcode;
    // Compared as an address as well as by content, so a send that copied the list would fail.
    const void *list;
    // Only ever written to the count field at offset 8; it must not influence any size.
    uint32_t count;
    // The number of elements to send, which alone decides how many bytes of the list go out.
    uint32_t length;
    Bytes list_bytes;
    // The 12-byte fixed part plus the list bytes.
    size_t wire_size;
};

uint32_t get_buffers(wyr_connection_t *c, uint32_t count, uint32_t length) {
    return wyr_dri2_get_buffers(c, 0x00400001, count, length, kAttachments).sequence;
}
uint32_t get_buffers_unchecked(wyr_connection_t *c, uint32_t count, uint32_t length) {
    return wyr_dri2_get_buffers_unchecked(c, 0x00400001, count, length, kAttachments).sequence;
}
uint32_t with_format(wyr_connection_t *c, uint32_t count, uint32_t length) {
    return wyr_dri2_get_buffers_with_format(c, 0x00400001, count, length, kFormats).sequence;
}
uint32_t with_format_unchecked(wyr_connection_t *c, uint32_t count, uint32_t length) {
    return wyr_dri2_get_buffers_with_format_unchecked(c, 0x00400001, count, length, kFormats)
        .sequence;
}

// Count and length differ in every row, so a send that sized the list from the count would fail
// each time. With count 1 and length 3, three 8-byte records give 12 + 24 = 36 bytes; sizing by
// the count would give 20. The rows with length 0 send the fixed part alone although their count
// is not zero.
const BufferListSend buffer_list_sends[] = {
    {"GetBuffers, count 3, 2 attachments", get_buffers, 1, 5, kAttachments, 3, 2,
     bytes(u32bytes(0), u32bytes(1)), 20},
    {"GetBuffers unchecked, count 3, 2 attachments", get_buffers_unchecked, 0, 5, kAttachments,
     3, 2, bytes(u32bytes(0), u32bytes(1)), 20},
    {"GetBuffers, count 1, no attachments", get_buffers, 1, 5, kAttachments, 1, 0, {}, 12},
    {"GetBuffersWithFormat, count 1, 3 records", with_format, 1, 7, kFormats, 1, 3,
     bytes(u32bytes(1), u32bytes(0x10), u32bytes(2), u32bytes(0x20), u32bytes(3),
           u32bytes(0x30)),
     36},
    {"GetBuffersWithFormat unchecked, count 0, 1 record", with_format_unchecked, 0, 7, kFormats,
     0, 1, bytes(u32bytes(1), u32bytes(0x10)), 20},
    {"GetBuffersWithFormat, count 2, no records", with_format, 1, 7, kFormats, 2, 0, {}, 12},
};

TEST_F(Dri2Send, BufferListsFollowTheirLengthParameterNotTheCountField) {
    for (const BufferListSend &row : buffer_list_sends) {
        SCOPED_TRACE(row.name);
        uint32_t cookie = 0;
        const auto &r = sent([&] {
            wyrtest::dirty_stack();
            cookie = row.send(c, row.count, row.length);
        });
        // The caller's cookie must name the very request that was recorded, or its reply could not
        // be matched.
        EXPECT_EQ(cookie, r.sequence);
        // The list goes out from the caller's memory, uncopied.
        const wyrtest::RequestRow expected = {
            row.name, row.minor_opcode, true, nullptr, nullptr, 12,
            bytes(u32bytes(0x00400001), u32bytes(row.count)), 0,
            {{row.list, static_cast<int32_t>(row.list_bytes.size()), 0, row.list_bytes}}};
        // The expected row holds null in place of the call because the request has already been
        // sent. Its list entry is present even for length 0, with a size of 0 and the caller's
        // pointer.
        expect_request(r, expected, row.flags);
        EXPECT_EQ(r.wire.size(), row.wire_size);
        // The length field counts 4-byte units and includes the header: 20 bytes give 5, 36 bytes
        // give 9.
        EXPECT_EQ(wyrtest::wire_length_field(r), row.wire_size / 4);
    }
}

struct RequestSize {
    const char *name;
    // Takes the laid-out request and the list length separately, mirroring the sends.
    int (*size)(const void *, uint32_t);
    uint32_t length;
    int expected;
};

// 12 + 4 * length for attachments and 12 + 8 * length for format records, so 5 attachments and 3
// records give 32 and 36.
const RequestSize request_sizes[] = {
    {"GetBuffers, 0", wyr_dri2_get_buffers_sizeof, 0, 12},
    {"GetBuffers, 2", wyr_dri2_get_buffers_sizeof, 2, 20},
    {"GetBuffers, 5", wyr_dri2_get_buffers_sizeof, 5, 32},
    {"GetBuffersWithFormat, 0", wyr_dri2_get_buffers_with_format_sizeof, 0, 12},
    {"GetBuffersWithFormat, 3", wyr_dri2_get_buffers_with_format_sizeof, 3, 36},
};

TEST(Dri2RequestSizeof, IsTheFixedPartAndTheListLengthWhateverTheCountField) {
    // A laid-out request whose count field says 99.
    Buffer request(12);
    // Offset 4 holds the drawable and offset 8 the count. If the count were used, every row would
    // fail: 99 attachments would give 12 + 396 = 408.
    request.put32(4, 0x00400001).put32(8, 99);
    for (const RequestSize &row : request_sizes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.size(request.data(), row.length), row.expected);
    }
}

// ---------------------------------------------------------------------------
// The Connect reply: driver name, the computed pad to the next multiple of 4,
// device name.

struct ConnectCase {
    uint32_t driver_length; // n
    uint32_t device_length; // m
    int pad_length;         // p
    int pad_start;          // also the driver name's end
    int device_start;       // also the pad's end
    int device_end;         // also the reply's size
};

// The driver name starts at 32 and the pad is what brings its length to a multiple of 4. For n = 5
// the name ends at 37, the pad of 3 ends at 40, and 9 more bytes end at 49. The rows cover each
// pad length from 0 to 3, and the device name is not padded in any of them.
const ConnectCase connect_cases[] = {
    {0, 4, 0, 32, 32, 36},  // pad, its end and the device name all at 32
    {5, 9, 3, 37, 40, 49},  // the size is 49, not 52
    {6, 2, 2, 38, 40, 42},
    {7, 0, 1, 39, 40, 40},  // an empty device name ends where it starts
    {8, 3, 0, 40, 40, 43},  // the pad and the device name share a pointer
};

TEST(Dri2Connect, TheDeviceNameFollowsTheDriverNameAndItsPad) {
    for (const ConnectCase &row : connect_cases) {
        SCOPED_TRACE("n = " + std::to_string(row.driver_length) +
                     ", m = " + std::to_string(row.device_length));
        Buffer reply(row.device_end);
        // The fill has to come first, as it covers both length fields. Leaving 0xFF elsewhere
        // makes a length read from a wrong offset come out huge or negative instead of passing as
        // a plausible small number.
        reply.fill(0, 32, 0xFF).put32(8, row.driver_length).put32(12, row.device_length);
        const auto *r = reply.as<wyr_dri2_connect_reply_t>();

        EXPECT_EQ(offset_of(wyr_dri2_connect_driver_name(r), r), 32);
        EXPECT_EQ(wyr_dri2_connect_driver_name_length(r), static_cast<int>(row.driver_length));
        // An end iterator has nothing remaining, and its index is the byte offset from the reply's
        // start, hence the same number twice.
        expect_at(wyr_dri2_connect_driver_name_end(r), r, {row.pad_start, 0, row.pad_start});

        EXPECT_EQ(offset_of(wyr_dri2_connect_alignment_pad(r), r), row.pad_start);
        EXPECT_EQ(wyr_dri2_connect_alignment_pad_length(r), row.pad_length);
        // The pad's end is found from the driver name's end plus the pad length, so a mistake in
        // either shows up here and again in the device name's start.
        expect_at(wyr_dri2_connect_alignment_pad_end(r), r,
                  {row.device_start, 0, row.device_start});

        EXPECT_EQ(offset_of(wyr_dri2_connect_device_name(r), r), row.device_start);
        EXPECT_EQ(wyr_dri2_connect_device_name_length(r), static_cast<int>(row.device_length));
        expect_at(wyr_dri2_connect_device_name_end(r), r, {row.device_end, 0, row.device_end});

        // The size must equal the device name's end, without rounding up to a multiple of 4.
        EXPECT_EQ(wyr_dri2_connect_sizeof(r), row.device_end);
    }
}

// n = 2^32 - 2: the ends add n unsigned at pointer width, 2^32 + 30 past R
// (a signed n would land at R + 30), while the indexes keep the low 32 bits
// and the size wraps modulo 2^32.  p = ((n + 3) & ~3) - n = 2 in 32 bits.
TEST(Dri2Connect, ADriverNameLengthPast2To31IsWidenedUnsignedWhileTheSizeWraps) {
    if (sizeof(void *) < 8) {
        GTEST_SKIP() << "positions past 2^32 need 64-bit pointers";
    }
    constexpr ptrdiff_t k4G = ptrdiff_t(1) << 32;
    Buffer reply(32);
    // The reply is only 32 bytes long, so the positions computed below lie far outside it. They
    // may be compared but never read through.
    reply.fill(0, 32, 0xFF).put32(8, 0xFFFFFFFEu).put32(12, 5);
    const auto *r = reply.as<wyr_dri2_connect_reply_t>();

    expect_at(wyr_dri2_connect_driver_name_end(r), r, {k4G + 30, 0, 30});
    EXPECT_EQ(offset_of(wyr_dri2_connect_alignment_pad(r), r), k4G + 30);
    // In 32 bits n + 3 wraps to 1, masking gives 0, and 0 - 0xFFFFFFFE is 2. The pad therefore
    // stays correct although the sum overflowed.
    EXPECT_EQ(wyr_dri2_connect_alignment_pad_length(r), 2);
    expect_at(wyr_dri2_connect_alignment_pad_end(r), r, {k4G + 32, 0, 32});
    EXPECT_EQ(offset_of(wyr_dri2_connect_device_name(r), r), k4G + 32);
    // The pointer keeps the full distance, 32 + n + 2 + 5 = 2^32 + 37, while the 32-bit index
    // keeps 37.
    expect_at(wyr_dri2_connect_device_name_end(r), r, {k4G + 37, 0, 37});
    EXPECT_EQ(wyr_dri2_connect_sizeof(r), 37);
}

// ---------------------------------------------------------------------------
// The buffer lists of both replies, and the two record iterators.

struct BuffersReply {
    const char *name;
    wyr_dri2_dri2_buffer_t *(*buffers)(const void *);
    int (*length)(const void *);
    wyr_dri2_dri2_buffer_iterator_t (*iterator)(const void *);
};

// The argument is pasted into the function and type names and also becomes the row's name. Each
// lambda casts the untyped pointer back to the reply's own type; having no captures, it converts
// to the plain function pointer the struct stores.
#define DRI2_BUFFERS(request)                                                                  \
    BuffersReply {                                                                             \
        #request,                                                                              \
            [](const void *r) {                                                                \
                return wyr_dri2_##request##_buffers(                                           \
                    static_cast<const wyr_dri2_##request##_reply_t *>(r));                     \
            },                                                                                 \
            [](const void *r) {                                                                \
                return wyr_dri2_##request##_buffers_length(                                    \
                    static_cast<const wyr_dri2_##request##_reply_t *>(r));                     \
            },                                                                                 \
            [](const void *r) {                                                                \
                return wyr_dri2_##request##_buffers_iterator(                                  \
                    static_cast<const wyr_dri2_##request##_reply_t *>(r));                     \
            }                                                                                  \
    }

// Both replies are held to the same layout. If one of them changed, it would need expectations of
// its own.
const BuffersReply buffers_replies[] = {DRI2_BUFFERS(get_buffers),
                                        DRI2_BUFFERS(get_buffers_with_format)};

#undef DRI2_BUFFERS

TEST(Dri2Buffers, TheListStartsAt32AndIsCountedAt16) {
    for (const BuffersReply &row : buffers_replies) {
        SCOPED_TRACE(row.name);
        {
            Buffer reply(32);
            // The count is stored after the fill, which would otherwise overwrite it. An empty
            // list still has a start at 32, and its end is that same position.
            reply.fill(0, 32, 0xFF).put32(16, 0);
            const void *r = reply.data();
            EXPECT_EQ(offset_of(row.buffers(r), r), 32);
            EXPECT_EQ(row.length(r), 0);
            const auto it = row.iterator(r);
            expect_at(it, r, {32, 0, 32});
            expect_at(wyr_dri2_dri2_buffer_end(it), r, {32, 0, 32});
        }
        {
            // 32 bytes of fixed part and two records of 20 bytes each.
            Buffer reply(72);
            reply.fill(0, 32, 0xFF).put32(16, 2);
            const void *r = reply.data();
            EXPECT_EQ(offset_of(row.buffers(r), r), 32);
            EXPECT_EQ(row.length(r), 2);
            // Not const, because the step function advances the iterator in place, while the end
            // function gets a copy and leaves it as it was.
            auto it = row.iterator(r);
            expect_at(it, r, {32, 2, 32});
            // Two records from 32: 32 + 2 * 20 = 72, the end of the reply.
            expect_at(wyr_dri2_dri2_buffer_end(it), r, {72, 0, 72});
            wyr_dri2_dri2_buffer_next(&it);
            // One step moves the pointer and the index by 20 and lowers the remaining count from 2
            // to 1.
            expect_at(it, r, {52, 1, 52});
        }
    }
}

TEST(Dri2RecordIterators, StepByTheRecordSize) {
    Buffer list(256);
    // Starting 64 bytes in leaves room for the backward move at the end of the test to stay inside
    // the buffer.
    uint8_t *p = list.data() + 64;

    // The index starts at 40 instead of 0, so it has to be advanced from its own value and cannot
    // be derived from the pointer's distance to p.
    wyr_dri2_attach_format_iterator_t formats{reinterpret_cast<wyr_dri2_attach_format_t *>(p), 3,
                                              40};
    // Three 8-byte records: the pointer moves by 24 and the index goes from 40 to 64.
    expect_at(wyr_dri2_attach_format_end(formats), p, {24, 0, 64});
    wyr_dri2_attach_format_next(&formats);
    expect_at(formats, p, {8, 2, 48});
    // With nothing remaining, the end must be the current position, here one record past p, and
    // not the start of the list.
    formats.remaining = 0;
    expect_at(wyr_dri2_attach_format_end(formats), p, {8, 0, 48});

    // A negative remaining count is multiplied like any other: -1 * 20 moves the pointer back by
    // 20 and the index from 40 to 20, and remaining still becomes 0.
    wyr_dri2_dri2_buffer_iterator_t buffers{reinterpret_cast<wyr_dri2_dri2_buffer_t *>(p), -1, 40};
    expect_at(wyr_dri2_dri2_buffer_end(buffers), p, {-20, 0, 20});
}

// ---------------------------------------------------------------------------
// Reply functions: the reply pointer and the error out-parameter pass
// through unchanged.

const wyrtest::ReplyRow reply_functions[] = {
    WYR_REPLY_ROW(dri2, query_version), WYR_REPLY_ROW(dri2, connect),
    WYR_REPLY_ROW(dri2, authenticate),  WYR_REPLY_ROW(dri2, get_buffers),
    WYR_REPLY_ROW(dri2, copy_region),   WYR_REPLY_ROW(dri2, get_buffers_with_format),
    WYR_REPLY_ROW(dri2, swap_buffers),  WYR_REPLY_ROW(dri2, get_msc),
    WYR_REPLY_ROW(dri2, wait_msc),      WYR_REPLY_ROW(dri2, wait_sbc),
    WYR_REPLY_ROW(dri2, get_param),
};

// The two buffer-list requests are missing from the first table but present in the second: nine
// fixed requests that expect a reply and these two make its eleven reply functions.
WYR_SUITE_TAIL(Dri2, "DRI2", fixed_sends(), reply_functions)

} // namespace
