// DRI2: the fixed-part requests with their 64-bit halves, the buffer-list
// requests whose list length is a parameter beside the count field, the
// Connect reply with its computed pad between the two names, the buffer
// lists of the GetBuffers replies, the two record iterators and the reply path.
#include <wyr/dri2.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_fixture.h"

namespace {

using wyrtest::Buffer;
using wyrtest::bytes;
using wyrtest::u32bytes;

using Bytes = std::vector<uint8_t>;

// An expected iterator position: byte offset of the pointer from the record,
// remaining count, byte index.
struct At {
    ptrdiff_t offset;
    int32_t remaining;
    int32_t index;
};

ptrdiff_t offset_of(const void *p, const void *record) {
    return static_cast<const uint8_t *>(p) - static_cast<const uint8_t *>(record);
}

template <class Iterator> void expect_at(const Iterator &it, const void *record, At want) {
    EXPECT_EQ(offset_of(it.data, record), want.offset);
    EXPECT_EQ(it.remaining, want.remaining);
    EXPECT_EQ(it.index, want.index);
}

uint16_t wire_length_field(const wyr_test::request_record &r) {
    uint16_t length = 0;
    if (r.wire.size() >= 4)
        std::memcpy(&length, r.wire.data() + 2, sizeof length);
    return length;
}

TEST(Dri2ExtensionRecord, CarriesTheWireNameAndAZeroSlot) {
    ASSERT_NE(wyr_dri2_id.name, nullptr);
    EXPECT_STREQ(wyr_dri2_id.name, "DRI2");
    EXPECT_EQ(wyr_dri2_id.slot, 0);
}

// ---------------------------------------------------------------------------
// Requests whose vector is the fixed part and its pad element.

struct FixedSend {
    const char *name;
    uint32_t (*plain)(wyr_connection_t *);
    uint32_t (*other)(wyr_connection_t *); // _checked or _unchecked
    int plain_flags;
    int other_flags;
    uint8_t minor_opcode;
    uint8_t no_reply;
    int32_t fixed_size;
    Bytes body; // bytes 4 and on of the fixed part
};

// Target 1/2, divisor 0/3, remainder 0/4: each half in its own 32-bit field,
// the high half first.
Bytes counter_halves() {
    return bytes(u32bytes(0x00400001), u32bytes(1), u32bytes(2), u32bytes(0), u32bytes(3),
                 u32bytes(0), u32bytes(4));
}

const std::vector<FixedSend> &fixed_sends() {
    static const std::vector<FixedSend> cases = {
        {"QueryVersion",
         [](wyr_connection_t *c) { return wyr_dri2_query_version(c, 1, 4).sequence; },
         [](wyr_connection_t *c) { return wyr_dri2_query_version_unchecked(c, 1, 4).sequence; },
         1, 0, 0, 0, 12, bytes(u32bytes(1), u32bytes(4))},
        {"Connect",
         [](wyr_connection_t *c) { return wyr_dri2_connect(c, 0x00200001, 1).sequence; },
         [](wyr_connection_t *c) { return wyr_dri2_connect_unchecked(c, 0x00200001, 1).sequence; },
         1, 0, 1, 0, 12, bytes(u32bytes(0x00200001), u32bytes(1))},
        {"Authenticate",
         [](wyr_connection_t *c) {
             return wyr_dri2_authenticate(c, 0x00200001, 0xCAFEF00D).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_dri2_authenticate_unchecked(c, 0x00200001, 0xCAFEF00D).sequence;
         },
         1, 0, 2, 0, 12, bytes(u32bytes(0x00200001), u32bytes(0xCAFEF00D))},
        {"CreateDrawable",
         [](wyr_connection_t *c) { return wyr_dri2_create_drawable(c, 0x00400001).sequence; },
         [](wyr_connection_t *c) {
             return wyr_dri2_create_drawable_checked(c, 0x00400001).sequence;
         },
         0, 1, 3, 1, 8, u32bytes(0x00400001)},
        {"DestroyDrawable",
         [](wyr_connection_t *c) { return wyr_dri2_destroy_drawable(c, 0x00400002).sequence; },
         [](wyr_connection_t *c) {
             return wyr_dri2_destroy_drawable_checked(c, 0x00400002).sequence;
         },
         0, 1, 4, 1, 8, u32bytes(0x00400002)},
        {"CopyRegion",
         [](wyr_connection_t *c) {
             return wyr_dri2_copy_region(c, 0x00400001, 0x00500001, 0, 1).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_dri2_copy_region_unchecked(c, 0x00400001, 0x00500001, 0, 1).sequence;
         },
         1, 0, 6, 0, 20,
         bytes(u32bytes(0x00400001), u32bytes(0x00500001), u32bytes(0), u32bytes(1))},
        {"SwapBuffers",
         [](wyr_connection_t *c) {
             return wyr_dri2_swap_buffers(c, 0x00400001, 1, 2, 0, 3, 0, 4).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_dri2_swap_buffers_unchecked(c, 0x00400001, 1, 2, 0, 3, 0, 4).sequence;
         },
         1, 0, 8, 0, 32, counter_halves()},
        {"GetMSC", [](wyr_connection_t *c) { return wyr_dri2_get_msc(c, 0x00400003).sequence; },
         [](wyr_connection_t *c) { return wyr_dri2_get_msc_unchecked(c, 0x00400003).sequence; },
         1, 0, 9, 0, 8, u32bytes(0x00400003)},
        {"WaitMSC",
         [](wyr_connection_t *c) {
             return wyr_dri2_wait_msc(c, 0x00400001, 1, 2, 0, 3, 0, 4).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_dri2_wait_msc_unchecked(c, 0x00400001, 1, 2, 0, 3, 0, 4).sequence;
         },
         1, 0, 10, 0, 32, counter_halves()},
        {"WaitSBC",
         [](wyr_connection_t *c) {
             return wyr_dri2_wait_sbc(c, 0x00400004, 0xFFFFFFFF, 0x80000000).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_dri2_wait_sbc_unchecked(c, 0x00400004, 0xFFFFFFFF, 0x80000000).sequence;
         },
         1, 0, 11, 0, 16,
         bytes(u32bytes(0x00400004), {0xFF, 0xFF, 0xFF, 0xFF}, u32bytes(0x80000000))},
        {"SwapInterval",
         [](wyr_connection_t *c) { return wyr_dri2_swap_interval(c, 0x00400005, 2).sequence; },
         [](wyr_connection_t *c) {
             return wyr_dri2_swap_interval_checked(c, 0x00400005, 2).sequence;
         },
         0, 1, 12, 1, 12, bytes(u32bytes(0x00400005), u32bytes(2))},
        {"GetParam",
         [](wyr_connection_t *c) { return wyr_dri2_get_param(c, 0x00400006, 7).sequence; },
         [](wyr_connection_t *c) {
             return wyr_dri2_get_param_unchecked(c, 0x00400006, 7).sequence;
         },
         1, 0, 13, 0, 12, bytes(u32bytes(0x00400006), u32bytes(7))},
    };
    return cases;
}

class Dri2Send : public wyrtest::CoreTest {
protected:
    wyr_test::request_record check_fixed(const FixedSend &row,
                                         uint32_t (*send)(wyr_connection_t *), int flags) {
        uint32_t cookie = 0;
        const wyr_test::request_record r = sent([&] { cookie = send(c); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.description_copy.part_count, 2u);
        EXPECT_EQ(r.description_copy.extension, &wyr_dri2_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, row.no_reply);
        if (r.parts.size() != 2) {
            ADD_FAILURE() << "parts: " << r.parts.size();
            return r;
        }
        EXPECT_EQ(r.parts[0].length, row.fixed_size);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, 0);
        EXPECT_EQ(body(r), row.body);
        EXPECT_EQ(r.wire.size(), static_cast<size_t>(row.fixed_size));
        EXPECT_EQ(wire_length_field(r), row.fixed_size / 4);
        return r;
    }
};

TEST_F(Dri2Send, FixedPartRequestsLayOutTheirFieldsAndDescribeThemselves) {
    for (const FixedSend &row : fixed_sends()) {
        SCOPED_TRACE(row.name);
        const auto plain = check_fixed(row, row.plain, row.plain_flags);
        const auto other = check_fixed(row, row.other, row.other_flags);
        EXPECT_NE(plain.description, other.description);
    }
}

// ---------------------------------------------------------------------------
// GetBuffers and GetBuffersWithFormat: the count field goes out as given and
// the list is sized from its own length parameter alone.

const uint32_t kAttachments[] = {0, 1, 2};
const wyr_dri2_attach_format_t kFormats[] = {{1, 0x10}, {2, 0x20}, {3, 0x30}};

struct BufferListSend {
    const char *name;
    uint32_t (*send)(wyr_connection_t *, uint32_t count, uint32_t length);
    int flags;
    uint8_t minor_opcode;
    const void *list;
    uint32_t count;
    uint32_t length;
    Bytes list_bytes;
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
        const auto &r = sent([&] { cookie = row.send(c, row.count, row.length); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, row.flags);
        EXPECT_EQ(r.description_copy.part_count, 4u);
        EXPECT_EQ(r.description_copy.extension, &wyr_dri2_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, 0);
        ASSERT_EQ(r.parts.size(), 4u);
        EXPECT_EQ(r.parts[0].length, 12);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, 0);
        EXPECT_EQ(body(r), bytes(u32bytes(0x00400001), u32bytes(row.count)));
        // The list goes out from the caller's memory, uncopied.
        EXPECT_EQ(r.parts[2].base, row.list);
        EXPECT_EQ(r.parts[2].length, static_cast<int32_t>(row.list_bytes.size()));
        EXPECT_EQ(r.parts[2].bytes, row.list_bytes);
        EXPECT_EQ(r.parts[3].base, nullptr);
        EXPECT_EQ(r.parts[3].length, 0);
        EXPECT_EQ(r.wire.size(), row.wire_size);
        EXPECT_EQ(wire_length_field(r), row.wire_size / 4);
    }
}

struct RequestSize {
    const char *name;
    int (*size)(const void *, uint32_t);
    uint32_t length;
    int expected;
};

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
        reply.fill(0, 32, 0xFF).put32(8, row.driver_length).put32(12, row.device_length);
        const auto *r = reply.as<wyr_dri2_connect_reply_t>();

        EXPECT_EQ(offset_of(wyr_dri2_connect_driver_name(r), r), 32);
        EXPECT_EQ(wyr_dri2_connect_driver_name_length(r), static_cast<int>(row.driver_length));
        expect_at(wyr_dri2_connect_driver_name_end(r), r, {row.pad_start, 0, row.pad_start});

        EXPECT_EQ(offset_of(wyr_dri2_connect_alignment_pad(r), r), row.pad_start);
        EXPECT_EQ(wyr_dri2_connect_alignment_pad_length(r), row.pad_length);
        expect_at(wyr_dri2_connect_alignment_pad_end(r), r,
                  {row.device_start, 0, row.device_start});

        EXPECT_EQ(offset_of(wyr_dri2_connect_device_name(r), r), row.device_start);
        EXPECT_EQ(wyr_dri2_connect_device_name_length(r), static_cast<int>(row.device_length));
        expect_at(wyr_dri2_connect_device_name_end(r), r, {row.device_end, 0, row.device_end});

        EXPECT_EQ(wyr_dri2_connect_sizeof(r), row.device_end);
    }
}

// ---------------------------------------------------------------------------
// The buffer lists of both replies, and the two record iterators.

struct BuffersReply {
    const char *name;
    wyr_dri2_dri2_buffer_t *(*buffers)(const void *);
    int (*length)(const void *);
    wyr_dri2_dri2_buffer_iterator_t (*iterator)(const void *);
};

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

const BuffersReply buffers_replies[] = {DRI2_BUFFERS(get_buffers),
                                        DRI2_BUFFERS(get_buffers_with_format)};

#undef DRI2_BUFFERS

TEST(Dri2Buffers, TheListStartsAt32AndIsCountedAt16) {
    for (const BuffersReply &row : buffers_replies) {
        SCOPED_TRACE(row.name);
        {
            Buffer reply(32);
            reply.fill(0, 32, 0xFF).put32(16, 0);
            const void *r = reply.data();
            EXPECT_EQ(offset_of(row.buffers(r), r), 32);
            EXPECT_EQ(row.length(r), 0);
            const auto it = row.iterator(r);
            expect_at(it, r, {32, 0, 32});
            expect_at(wyr_dri2_dri2_buffer_end(it), r, {32, 0, 32});
        }
        {
            Buffer reply(72);
            reply.fill(0, 32, 0xFF).put32(16, 2);
            const void *r = reply.data();
            EXPECT_EQ(offset_of(row.buffers(r), r), 32);
            EXPECT_EQ(row.length(r), 2);
            auto it = row.iterator(r);
            expect_at(it, r, {32, 2, 32});
            expect_at(wyr_dri2_dri2_buffer_end(it), r, {72, 0, 72});
            wyr_dri2_dri2_buffer_next(&it);
            expect_at(it, r, {52, 1, 52});
        }
    }
}

TEST(Dri2RecordIterators, StepByTheRecordSize) {
    Buffer list(256);
    uint8_t *p = list.data() + 64;

    wyr_dri2_attach_format_iterator_t formats{reinterpret_cast<wyr_dri2_attach_format_t *>(p), 3,
                                              40};
    expect_at(wyr_dri2_attach_format_end(formats), p, {24, 0, 64});
    wyr_dri2_attach_format_next(&formats);
    expect_at(formats, p, {8, 2, 48});
    formats.remaining = 0;
    expect_at(wyr_dri2_attach_format_end(formats), p, {8, 0, 48});

    wyr_dri2_dri2_buffer_iterator_t buffers{reinterpret_cast<wyr_dri2_dri2_buffer_t *>(p), -1, 40};
    expect_at(wyr_dri2_dri2_buffer_end(buffers), p, {-20, 0, 20});
}

// ---------------------------------------------------------------------------
// Reply functions: the reply pointer and the error out-parameter pass
// through unchanged.

using ReplyFn = void *(*)(wyr_connection_t *, uint32_t, wyr_error_record_t **);

#define DRI2_REPLY(request)                                                                    \
    [](wyr_connection_t *c, uint32_t sequence, wyr_error_record_t **e) {                      \
        return static_cast<void *>(                                                            \
            wyr_dri2_##request##_reply(c, wyr_dri2_##request##_cookie_t{sequence}, e));        \
    }

const ReplyFn reply_functions[] = {
    DRI2_REPLY(query_version), DRI2_REPLY(connect),  DRI2_REPLY(authenticate),
    DRI2_REPLY(get_buffers),   DRI2_REPLY(copy_region), DRI2_REPLY(get_buffers_with_format),
    DRI2_REPLY(swap_buffers),  DRI2_REPLY(get_msc),  DRI2_REPLY(wait_msc),
    DRI2_REPLY(wait_sbc),      DRI2_REPLY(get_param),
};

#undef DRI2_REPLY

class Dri2Reply : public wyrtest::CoreTest {};

TEST_F(Dri2Reply, PassesTheReplyAndTheErrorOutParameterThroughUnchanged) {
    uint32_t sequence = 10;
    for (size_t k = 0; k < std::size(reply_functions); ++k) {
        SCOPED_TRACE(k);
        Buffer reply(32);
        ++sequence;
        wyr_test_queue_reply(c, sequence, reply.data());
        wyr_error_record_t *error = nullptr;
        EXPECT_EQ(reply_functions[k](c, sequence, &error), static_cast<void *>(reply.data()));
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(wyr_test_waits(c).back().sequence, sequence);
        EXPECT_EQ(wyr_test_waits(c).back().error, &error);

        ++sequence;
        wyr_error_record_t *queued = wyr_test_error_new(9);
        wyr_test_queue_error(c, sequence, queued);
        EXPECT_EQ(reply_functions[k](c, sequence, &error), nullptr);
        EXPECT_EQ(error, queued);
        wyr_test_error_free(queued);
    }
}

} // namespace
