// XVideo send and reply functions against the stand-in core: the fixed part
// after the header, the vector, the flags and the request description of
// every request, the PutImage data part, and the reply path.
#include <wyr/xv.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_fixture.h"

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;

using Bytes = std::vector<uint8_t>;

uint16_t wire_length_field(const wyr_test::request_record &r) {
    uint16_t length = 0;
    std::memcpy(&length, r.wire.data() + 2, sizeof length);
    return length;
}

// ---------------------------------------------------------------------------
// The extension record.

TEST(XvExtensionRecord, CarriesTheWireNameAndAZeroSlot) {
    ASSERT_NE(wyr_xv_id.name, nullptr);
    EXPECT_STREQ(wyr_xv_id.name, "XVideo");
    EXPECT_EQ(wyr_xv_id.slot, 0);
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

// The video-geometry layout: port, drawable, gc, then video and drawable
// rectangles; -1 and 65535 both give 0xFF 0xFF.
Bytes geometry_body() {
    return bytes({u32bytes(0x00000051), u32bytes(0x00600002), u32bytes(0x00600003),
                  {0xFF, 0xFF}, u16bytes(2), u16bytes(320), u16bytes(240),
                  u16bytes(0x8000), u16bytes(7), {0xFF, 0xFF}, u16bytes(480)});
}

const std::vector<FixedSend> &fixed_sends() {
    static const std::vector<FixedSend> cases = {
        {"QueryExtension",
         [](wyr_connection_t *c) { return wyr_xv_query_extension(c).sequence; },
         [](wyr_connection_t *c) { return wyr_xv_query_extension_unchecked(c).sequence; }, 1, 0,
         0, 0, 4, {}},
        {"QueryAdaptors",
         [](wyr_connection_t *c) { return wyr_xv_query_adaptors(c, 0x00400001).sequence; },
         [](wyr_connection_t *c) { return wyr_xv_query_adaptors_unchecked(c, 0x00400001).sequence; },
         1, 0, 1, 0, 8, u32bytes(0x00400001)},
        {"QueryEncodings",
         [](wyr_connection_t *c) { return wyr_xv_query_encodings(c, 0x51).sequence; },
         [](wyr_connection_t *c) { return wyr_xv_query_encodings_unchecked(c, 0x51).sequence; }, 1,
         0, 2, 0, 8, u32bytes(0x51)},
        {"GrabPort",
         [](wyr_connection_t *c) { return wyr_xv_grab_port(c, 0x51, 0x12345678).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xv_grab_port_unchecked(c, 0x51, 0x12345678).sequence;
         },
         1, 0, 3, 0, 12, bytes({u32bytes(0x51), u32bytes(0x12345678)})},
        {"UngrabPort",
         [](wyr_connection_t *c) { return wyr_xv_ungrab_port(c, 0x52, 0).sequence; },
         [](wyr_connection_t *c) { return wyr_xv_ungrab_port_checked(c, 0x52, 0).sequence; }, 0, 1,
         4, 1, 12, bytes({u32bytes(0x52), u32bytes(0)})},
        {"PutVideo",
         [](wyr_connection_t *c) {
             return wyr_xv_put_video(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                                     65535, 480)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_put_video_checked(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240,
                                             -32768, 7, 65535, 480)
                 .sequence;
         },
         0, 1, 5, 1, 32, geometry_body()},
        {"PutStill",
         [](wyr_connection_t *c) {
             return wyr_xv_put_still(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                                     65535, 480)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_put_still_checked(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240,
                                             -32768, 7, 65535, 480)
                 .sequence;
         },
         0, 1, 6, 1, 32, geometry_body()},
        {"GetVideo",
         [](wyr_connection_t *c) {
             return wyr_xv_get_video(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                                     65535, 480)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_get_video_checked(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240,
                                             -32768, 7, 65535, 480)
                 .sequence;
         },
         0, 1, 7, 1, 32, geometry_body()},
        {"GetStill",
         [](wyr_connection_t *c) {
             return wyr_xv_get_still(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                                     65535, 480)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_get_still_checked(c, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240,
                                             -32768, 7, 65535, 480)
                 .sequence;
         },
         0, 1, 8, 1, 32, geometry_body()},
        {"StopVideo",
         [](wyr_connection_t *c) { return wyr_xv_stop_video(c, 0x53, 0x00600004).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xv_stop_video_checked(c, 0x53, 0x00600004).sequence;
         },
         0, 1, 9, 1, 12, bytes({u32bytes(0x53), u32bytes(0x00600004)})},
        {"SelectVideoNotify",
         [](wyr_connection_t *c) { return wyr_xv_select_video_notify(c, 0x00600005, 1).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xv_select_video_notify_checked(c, 0x00600005, 1).sequence;
         },
         0, 1, 10, 1, 12, bytes({u32bytes(0x00600005), {1, 0, 0, 0}})},
        {"SelectPortNotify",
         [](wyr_connection_t *c) { return wyr_xv_select_port_notify(c, 0x54, 1).sequence; },
         [](wyr_connection_t *c) { return wyr_xv_select_port_notify_checked(c, 0x54, 1).sequence; },
         0, 1, 11, 1, 12, bytes({u32bytes(0x54), {1, 0, 0, 0}})},
        {"QueryBestSize",
         [](wyr_connection_t *c) {
             return wyr_xv_query_best_size(c, 0x55, 720, 576, 1920, 65535, 1).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_query_best_size_unchecked(c, 0x55, 720, 576, 1920, 65535, 1).sequence;
         },
         1, 0, 12, 0, 20,
         bytes({u32bytes(0x55), u16bytes(720), u16bytes(576), u16bytes(1920), {0xFF, 0xFF},
                {1, 0, 0, 0}})},
        {"SetPortAttribute",
         [](wyr_connection_t *c) { return wyr_xv_set_port_attribute(c, 0x56, 0x45, -2).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xv_set_port_attribute_checked(c, 0x56, 0x45, -2).sequence;
         },
         0, 1, 13, 1, 16, bytes({u32bytes(0x56), u32bytes(0x45), {0xFE, 0xFF, 0xFF, 0xFF}})},
        {"GetPortAttribute",
         [](wyr_connection_t *c) { return wyr_xv_get_port_attribute(c, 0x57, 0x46).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xv_get_port_attribute_unchecked(c, 0x57, 0x46).sequence;
         },
         1, 0, 14, 0, 12, bytes({u32bytes(0x57), u32bytes(0x46)})},
        {"QueryPortAttributes",
         [](wyr_connection_t *c) { return wyr_xv_query_port_attributes(c, 0x58).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xv_query_port_attributes_unchecked(c, 0x58).sequence;
         },
         1, 0, 15, 0, 8, u32bytes(0x58)},
        {"ListImageFormats",
         [](wyr_connection_t *c) { return wyr_xv_list_image_formats(c, 0x59).sequence; },
         [](wyr_connection_t *c) { return wyr_xv_list_image_formats_unchecked(c, 0x59).sequence; },
         1, 0, 16, 0, 8, u32bytes(0x59)},
        {"QueryImageAttributes",
         [](wyr_connection_t *c) {
             return wyr_xv_query_image_attributes(c, 0x5A, 0x32595559, 641, 481).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_query_image_attributes_unchecked(c, 0x5A, 0x32595559, 641, 481)
                 .sequence;
         },
         1, 0, 17, 0, 16,
         bytes({u32bytes(0x5A), u32bytes(0x32595559), u16bytes(641), u16bytes(481)})},
        // Source x -1; segment at +16, offset at +24, send-event flag at +48.
        {"ShmPutImage",
         [](wyr_connection_t *c) {
             return wyr_xv_shm_put_image(c, 0x5B, 0x00600006, 0x00600007, 0x00A00001, 0x30323449,
                                         4096, -1, 0, 640, 480, 10, -10, 1280, 960, 640, 482, 1)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xv_shm_put_image_checked(c, 0x5B, 0x00600006, 0x00600007, 0x00A00001,
                                                 0x30323449, 4096, -1, 0, 640, 480, 10, -10, 1280,
                                                 960, 640, 482, 1)
                 .sequence;
         },
         0, 1, 19, 1, 52,
         bytes({u32bytes(0x5B), u32bytes(0x00600006), u32bytes(0x00600007), u32bytes(0x00A00001),
                u32bytes(0x30323449), u32bytes(4096), {0xFF, 0xFF}, u16bytes(0), u16bytes(640),
                u16bytes(480), u16bytes(10), u16bytes(0xFFF6), u16bytes(1280), u16bytes(960),
                u16bytes(640), u16bytes(482), {1, 0, 0, 0}})},
    };
    return cases;
}

class XvSend : public wyrtest::CoreTest {
protected:
    // Checks one call of a fixed-part request and returns what the core recorded.
    wyr_test::request_record check_fixed(const FixedSend &row, uint32_t (*send)(wyr_connection_t *),
                                         int flags) {
        uint32_t cookie = 0;
        const wyr_test::request_record r = sent([&] { cookie = send(c); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, flags);
        EXPECT_FALSE(r.with_fds);
        EXPECT_EQ(r.description_copy.part_count, 2u);
        EXPECT_EQ(r.description_copy.extension, &wyr_xv_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, row.no_reply);
        EXPECT_EQ(r.description->minor_opcode, row.minor_opcode); // static, unchanged by the send
        EXPECT_EQ(r.description->no_reply, row.no_reply);
        if (r.parts.size() != 2) {
            ADD_FAILURE() << "parts: " << r.parts.size();
            return r;
        }
        EXPECT_NE(r.parts[0].base, nullptr);
        EXPECT_EQ(r.parts[0].length, row.fixed_size);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, 0);
        EXPECT_EQ(body(r), row.body);
        EXPECT_EQ(r.wire.size(), static_cast<size_t>(row.fixed_size));
        if (r.wire.size() >= 4) {
            EXPECT_EQ(r.wire[1], row.minor_opcode);
            EXPECT_EQ(wire_length_field(r), row.fixed_size / 4);
        }
        return r;
    }
};

TEST_F(XvSend, FixedPartRequestsLayOutTheirFieldsAndDescribeThemselves) {
    for (const FixedSend &row : fixed_sends()) {
        SCOPED_TRACE(row.name);
        const auto plain = check_fixed(row, row.plain, row.plain_flags);
        const auto other = check_fixed(row, row.other, row.other_flags);
        // The two functions of a pair use descriptions of equal content at
        // different addresses.
        EXPECT_NE(plain.description, other.description);
        EXPECT_EQ(plain.description_copy.part_count, other.description_copy.part_count);
        EXPECT_EQ(plain.description_copy.extension, other.description_copy.extension);
        EXPECT_EQ(plain.description_copy.minor_opcode, other.description_copy.minor_opcode);
        EXPECT_EQ(plain.description_copy.no_reply, other.description_copy.no_reply);
    }
}

// ---------------------------------------------------------------------------
// PutImage: the fixed part, then the caller's data and its pad element.

struct PutImageSend {
    uint32_t data_len;
    int32_t pad;
    uint16_t length_field;
    int sizeof_result;
};

const PutImageSend put_image_sends[] = {
    {0, 0, 10, 40},
    {5, 3, 12, 45},
    {8, 0, 12, 48},
};

const Bytes put_image_body = bytes(
    {u32bytes(0x5C), u32bytes(0x00600008), u32bytes(0x00600009), u32bytes(0x32315659),
     {0xFF, 0xFF}, u16bytes(3), u16bytes(64), u16bytes(48), u16bytes(0x8000), u16bytes(9),
     {0xFF, 0xFF}, u16bytes(96), u16bytes(65), u16bytes(49)});

TEST_F(XvSend, PutImageSendsTheCallersDataUncopiedWithItsPad) {
    const uint8_t data[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    for (const PutImageSend &row : put_image_sends) {
        for (int checked = 0; checked < 2; ++checked) {
            SCOPED_TRACE("data_len " + std::to_string(row.data_len) +
                         (checked ? " checked" : " plain"));
            uint32_t cookie = 0;
            const wyr_test::request_record r = sent([&] {
                cookie = checked
                             ? wyr_xv_put_image_checked(c, 0x5C, 0x00600008, 0x00600009,
                                                        0x32315659, -1, 3, 64, 48, -32768, 9,
                                                        65535, 96, 65, 49, row.data_len, data)
                                   .sequence
                             : wyr_xv_put_image(c, 0x5C, 0x00600008, 0x00600009, 0x32315659, -1,
                                                3, 64, 48, -32768, 9, 65535, 96, 65, 49,
                                                row.data_len, data)
                                   .sequence;
            });
            EXPECT_EQ(cookie, r.sequence);
            EXPECT_EQ(r.flags, checked ? 1 : 0);
            EXPECT_EQ(r.description_copy.part_count, 4u);
            EXPECT_EQ(r.description_copy.extension, &wyr_xv_id);
            EXPECT_EQ(r.description_copy.minor_opcode, 18);
            EXPECT_EQ(r.description_copy.no_reply, 1);
            ASSERT_EQ(r.parts.size(), 4u);
            EXPECT_NE(r.parts[0].base, nullptr);
            EXPECT_EQ(r.parts[0].length, 40);
            EXPECT_EQ(r.parts[1].base, nullptr);
            EXPECT_EQ(r.parts[1].length, 0);
            EXPECT_EQ(r.parts[2].base, static_cast<const void *>(data));
            EXPECT_EQ(r.parts[2].length, static_cast<int32_t>(row.data_len));
            EXPECT_EQ(r.parts[3].base, nullptr);
            EXPECT_EQ(r.parts[3].length, row.pad);
            EXPECT_EQ(body(r), put_image_body);
            EXPECT_EQ(r.wire.size(), 4u * row.length_field);
            EXPECT_EQ(wire_length_field(r), row.length_field);
            EXPECT_EQ(r.parts[2].bytes, Bytes(data, data + row.data_len));
        }
    }
}

TEST_F(XvSend, PutImagePairUsesEqualDescriptionsAtDifferentAddresses) {
    const uint8_t data[4] = {1, 2, 3, 4};
    const auto plain = sent([&] {
        wyr_xv_put_image(c, 1, 2, 3, 4, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 4, data);
    });
    const auto checked = sent([&] {
        wyr_xv_put_image_checked(c, 1, 2, 3, 4, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 4, data);
    });
    EXPECT_EQ(plain.flags, 0);
    EXPECT_EQ(checked.flags, 1);
    EXPECT_NE(plain.description, checked.description);
    EXPECT_EQ(plain.description_copy.part_count, checked.description_copy.part_count);
    EXPECT_EQ(plain.description_copy.extension, checked.description_copy.extension);
    EXPECT_EQ(plain.description_copy.minor_opcode, checked.description_copy.minor_opcode);
    EXPECT_EQ(plain.description_copy.no_reply, checked.description_copy.no_reply);
}

TEST(XvPutImageSizeof, IsFixedPartPlusDataLengthAndNeverReadsTheRequest) {
    for (const PutImageSend &row : put_image_sends) {
        SCOPED_TRACE(row.data_len);
        EXPECT_EQ(wyr_xv_put_image_sizeof(nullptr, row.data_len), row.sizeof_result);
    }
    EXPECT_EQ(wyr_xv_put_image_sizeof(nullptr, 1), 41);
}

// PutImage laid out in memory: the data runs from +40 to the end that the
// length field gives, pad bytes included; a length field shorter than the
// fixed part gives no data at all, never a negative count.
struct PutImageLayout {
    uint16_t length_field;
    int data_length;
    int end;
};

const PutImageLayout put_image_layouts[] = {
    {12, 8, 48},        // 5 data bytes and 3 pad bytes
    {10, 0, 40},        // no data
    {11, 4, 44},
    {65535, 262100, 262140}, // the length field zero-extended
    {9, 0, 40},         // below the fixed part
    {1, 0, 40},
    {0, 0, 40},
};

TEST(XvPutImageLaidOut, DataPointerLengthAndEndFollowTheLengthField) {
    for (const PutImageLayout &row : put_image_layouts) {
        SCOPED_TRACE(row.length_field);
        wyrtest::Buffer buffer(row.end < 48 ? 48 : row.end);
        buffer.put16(2, row.length_field);
        const auto *request = buffer.as<wyr_xv_put_image_request_t>();
        EXPECT_EQ(static_cast<const void *>(wyr_xv_put_image_data(request)),
                  static_cast<const void *>(buffer.data() + 40));
        EXPECT_EQ(wyr_xv_put_image_data_length(request), row.data_length);
        const wyr_untyped_iterator_t end = wyr_xv_put_image_data_end(request);
        EXPECT_EQ(static_cast<const void *>(end.data),
                  static_cast<const void *>(buffer.data() + row.end));
        EXPECT_EQ(end.remaining, 0);
        EXPECT_EQ(end.index, row.end);
    }
}

// ---------------------------------------------------------------------------
// Reply functions: the reply pointer and the error out-parameter pass
// through unchanged.

struct ReplyPath {
    const char *name;
    void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

#define XV_REPLY(request)                                                                  \
    ReplyPath {                                                                            \
        #request, [](wyr_connection_t *c, uint32_t sequence, wyr_error_record_t **e) {     \
            return static_cast<void *>(                                                    \
                wyr_xv_##request##_reply(c, wyr_xv_##request##_cookie_t{sequence}, e));    \
        }                                                                                  \
    }

const ReplyPath reply_paths[] = {
    XV_REPLY(query_extension),   XV_REPLY(query_adaptors),        XV_REPLY(query_encodings),
    XV_REPLY(grab_port),         XV_REPLY(query_best_size),       XV_REPLY(get_port_attribute),
    XV_REPLY(query_port_attributes), XV_REPLY(list_image_formats), XV_REPLY(query_image_attributes),
};

#undef XV_REPLY

class XvReply : public wyrtest::CoreTest {};

TEST_F(XvReply, PassesTheReplyAndTheErrorOutParameterThroughUnchanged) {
    uint32_t sequence = 40;
    for (const ReplyPath &row : reply_paths) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer reply(32);

        // A reply, with an out-parameter that stays as it was.
        ++sequence;
        wyr_test_queue_reply(c, sequence, reply.data());
        wyr_error_record_t *error = nullptr;
        EXPECT_EQ(row.reply(c, sequence, &error), static_cast<void *>(reply.data()));
        EXPECT_EQ(error, nullptr);
        ASSERT_FALSE(wyr_test_waits(c).empty());
        EXPECT_EQ(wyr_test_waits(c).back().sequence, sequence);
        EXPECT_EQ(wyr_test_waits(c).back().error, &error);

        // A null out-parameter is passed on as null.
        ++sequence;
        wyr_test_queue_reply(c, sequence, reply.data());
        EXPECT_EQ(row.reply(c, sequence, nullptr), static_cast<void *>(reply.data()));
        EXPECT_EQ(wyr_test_waits(c).back().sequence, sequence);
        EXPECT_EQ(wyr_test_waits(c).back().error, nullptr);

        // An error arrives through the caller's out-parameter.
        ++sequence;
        wyr_error_record_t *queued = wyr_test_error_new(2);
        wyr_test_queue_error(c, sequence, queued);
        EXPECT_EQ(row.reply(c, sequence, &error), nullptr);
        EXPECT_EQ(error, queued);
        EXPECT_EQ(wyr_test_waits(c).back().error, &error);
        wyr_test_error_free(queued);
        error = nullptr;
    }
    EXPECT_EQ(wyr_test_waits(c).size(), 3 * std::size(reply_paths));
}

} // namespace
