// XVideo send and reply functions against the stand-in core: the fixed part
// after the header, the vector, the flags and the request description of
// every request, the PutImage data part, and the reply path.
#include <wyr/xv.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_suite.h"

namespace {

using namespace wyrtest::names;

// Expected bytes are written out by hand here and compared with what the send functions hand to
// the core. fixed_sends() and reply_paths go to the shared suite at the end, while PutImage, whose
// data part varies in length, has its own tables and tests. Those tests run a call inside sent(),
// which returns a record of the request, and then hold that record against the row. The size and
// layout tests send nothing: they call the accessors on a null pointer or on a buffer with only
// the length field set.
constexpr uint8_t kMajor = 0x95;

// ---------------------------------------------------------------------------
// Requests whose vector is the fixed part and its pad element.

// The video-geometry layout: port, drawable, gc, then video and drawable
// rectangles; -1 and 65535 both give 0xFF 0xFF.
Bytes geometry_body() {
    // Three identifiers take 12 bytes and eight 16-bit values take 16, so with the 4-byte header
    // this body gives the 32 bytes of the rows that use it. The signed -32768 goes out as 0x8000,
    // the same two bytes as its bit pattern.
    return bytes({u32bytes(0x00000051), u32bytes(0x00600002), u32bytes(0x00600003),
                  {0xFF, 0xFF}, u16bytes(2), u16bytes(320), u16bytes(240),
                  u16bytes(0x8000), u16bytes(7), {0xFF, 0xFF}, u16bytes(480)});
}

// Minor opcodes run from 0 to 19 with 18 left out, because that one is PutImage and has its own
// table below. PutVideo, PutStill, GetVideo and GetStill share one body, so the opcode is what
// tells them apart.
const std::vector<wyrtest::RequestRow> &fixed_sends() {
    // The number after the calls is the fixed part in bytes with its header, so it is 4 more than
    // the expected body: QueryBestSize has 4 + 8 + 4 = 16 bytes of body and a size of 20. One-byte
    // flags are followed by three zero bytes in the expected body.
    static const std::vector<wyrtest::RequestRow> cases = {
        {"QueryExtension", 0, true, WYR_WITH_REPLY(wyr_xv_query_extension), 4, {}},
        {"QueryAdaptors", 1, true, WYR_WITH_REPLY(wyr_xv_query_adaptors, 0x00400001), 8,
         u32bytes(0x00400001)},
        {"QueryEncodings", 2, true, WYR_WITH_REPLY(wyr_xv_query_encodings, 0x51), 8,
         u32bytes(0x51)},
        {"GrabPort", 3, true, WYR_WITH_REPLY(wyr_xv_grab_port, 0x51, 0x12345678), 12,
         bytes({u32bytes(0x51), u32bytes(0x12345678)})},
        {"UngrabPort", 4, false, WYR_NO_REPLY(wyr_xv_ungrab_port, 0x52, 0), 12,
         bytes({u32bytes(0x52), u32bytes(0)})},
        {"PutVideo", 5, false,
         WYR_NO_REPLY(wyr_xv_put_video, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                      65535, 480),
         32, geometry_body()},
        {"PutStill", 6, false,
         WYR_NO_REPLY(wyr_xv_put_still, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                      65535, 480),
         32, geometry_body()},
        {"GetVideo", 7, false,
         WYR_NO_REPLY(wyr_xv_get_video, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                      65535, 480),
         32, geometry_body()},
        {"GetStill", 8, false,
         WYR_NO_REPLY(wyr_xv_get_still, 0x51, 0x00600002, 0x00600003, -1, 2, 320, 240, -32768, 7,
                      65535, 480),
         32, geometry_body()},
        {"StopVideo", 9, false, WYR_NO_REPLY(wyr_xv_stop_video, 0x53, 0x00600004), 12,
         bytes({u32bytes(0x53), u32bytes(0x00600004)})},
        {"SelectVideoNotify", 10, false, WYR_NO_REPLY(wyr_xv_select_video_notify, 0x00600005, 1),
         12, bytes({u32bytes(0x00600005), {1, 0, 0, 0}})},
        {"SelectPortNotify", 11, false, WYR_NO_REPLY(wyr_xv_select_port_notify, 0x54, 1), 12,
         bytes({u32bytes(0x54), {1, 0, 0, 0}})},
        {"QueryBestSize", 12, true,
         WYR_WITH_REPLY(wyr_xv_query_best_size, 0x55, 720, 576, 1920, 65535, 1), 20,
         bytes({u32bytes(0x55), u16bytes(720), u16bytes(576), u16bytes(1920), {0xFF, 0xFF},
                {1, 0, 0, 0}})},
        {"SetPortAttribute", 13, false, WYR_NO_REPLY(wyr_xv_set_port_attribute, 0x56, 0x45, -2), 16,
         bytes({u32bytes(0x56), u32bytes(0x45), {0xFE, 0xFF, 0xFF, 0xFF}})},
        {"GetPortAttribute", 14, true, WYR_WITH_REPLY(wyr_xv_get_port_attribute, 0x57, 0x46), 12,
         bytes({u32bytes(0x57), u32bytes(0x46)})},
        {"QueryPortAttributes", 15, true, WYR_WITH_REPLY(wyr_xv_query_port_attributes, 0x58), 8,
         u32bytes(0x58)},
        {"ListImageFormats", 16, true, WYR_WITH_REPLY(wyr_xv_list_image_formats, 0x59), 8,
         u32bytes(0x59)},
        {"QueryImageAttributes", 17, true,
         WYR_WITH_REPLY(wyr_xv_query_image_attributes, 0x5A, 0x32595559, 641, 481), 16,
         bytes({u32bytes(0x5A), u32bytes(0x32595559), u16bytes(641), u16bytes(481)})},
        // Source x -1; segment at +16, offset at +24, send-event flag at +48.
        {"ShmPutImage", 19, false,
         WYR_NO_REPLY(wyr_xv_shm_put_image, 0x5B, 0x00600006, 0x00600007, 0x00A00001, 0x30323449,
                      4096, -1, 0, 640, 480, 10, -10, 1280, 960, 640, 482, 1),
         52,
         bytes({u32bytes(0x5B), u32bytes(0x00600006), u32bytes(0x00600007), u32bytes(0x00A00001),
                u32bytes(0x30323449), u32bytes(4096), {0xFF, 0xFF}, u16bytes(0), u16bytes(640),
                u16bytes(480), u16bytes(10), u16bytes(0xFFF6), u16bytes(1280), u16bytes(960),
                u16bytes(640), u16bytes(482), {1, 0, 0, 0}})},
    };
    // The table is a function-local static, built at the first call, so it is complete even for a
    // caller that runs during static initialization.
    return cases;
}

using XvSend = wyrtest::SendTest<&wyr_xv_id, kMajor, wyrtest::Reach::wire>;

// ---------------------------------------------------------------------------
// PutImage: the fixed part, then the caller's data and its pad element.

struct PutImageSend {
    // Bytes of caller data; at most 8, the size of the array the send test takes them from.
    uint32_t data_len;
    // Bytes that bring data_len up to a multiple of 4: 5 needs 3, and 8 needs none.
    int32_t pad;
    // The whole request in 4-byte units, pad included: (40 + 5 + 3) / 4 = 12.
    uint16_t length_field;
    // The fixed part plus the data without its pad, so 45 where the request on the wire takes 48
    // bytes.
    int sizeof_result;
};

// Rows two and three share the length field 12 but not the size, 45 against 48, which keeps the
// padded and unpadded counts apart.
const PutImageSend put_image_sends[] = {
    {0, 0, 10, 40},
    {5, 3, 12, 45},
    {8, 0, 12, 48},
};

// Four 32-bit and ten 16-bit values make 36 bytes, which puts the data at byte 40. The data length
// has no field of its own and shows only in the length of the request.
const Bytes put_image_body = bytes(
    {u32bytes(0x5C), u32bytes(0x00600008), u32bytes(0x00600009), u32bytes(0x32315659),
     {0xFF, 0xFF}, u16bytes(3), u16bytes(64), u16bytes(48), u16bytes(0x8000), u16bytes(9),
     {0xFF, 0xFF}, u16bytes(96), u16bytes(65), u16bytes(49)});

// Each row goes through the plain and the checked function with the same arguments; only the
// expected flag differs.
TEST_F(XvSend, PutImageSendsTheCallersDataUncopiedWithItsPad) {
    const uint8_t data[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    for (const PutImageSend &row : put_image_sends) {
        for (int checked = 0; checked < 2; ++checked) {
            SCOPED_TRACE("data_len " + std::to_string(row.data_len) +
                         (checked ? " checked" : " plain"));
            uint32_t cookie = 0;
            // The cookie is captured by reference, so the sequence number the caller got can be
            // compared with the one in the record after the lambda has returned.
            const wyr_test::request_record r = sent([&] {
                wyrtest::dirty_stack();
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
            // The function pointers are null because the calls were already made above. The data
            // part names the caller's own array as well as the bytes in it, so it describes the
            // pointer and not just equal contents.
            const wyrtest::RequestRow expected = {
                "PutImage", 18, false, nullptr, nullptr, 40, put_image_body, 0,
                {{data, static_cast<int32_t>(row.data_len), row.pad,
                  Bytes(data, data + row.data_len)}}};
            expect_request(r, expected, checked ? 1 : 0);
            // The bytes on the wire and the length field are checked apart from each other, since
            // either could be wrong alone.
            EXPECT_EQ(r.wire.size(), 4u * row.length_field);
            EXPECT_EQ(wire_length_field(r), row.length_field);
        }
    }
}

// The two functions are expected to keep a description each, equal in content. The addresses are
// compared through the recorded pointers and the contents through the copies in the record.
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

// A null request would crash any read of it, so the result can come from the length argument
// alone.
TEST(XvPutImageSizeof, IsFixedPartPlusDataLengthAndNeverReadsTheRequest) {
    for (const PutImageSend &row : put_image_sends) {
        SCOPED_TRACE(row.data_len);
        EXPECT_EQ(wyr_xv_put_image_sizeof(nullptr, row.data_len), row.sizeof_result);
    }
    // One byte gives 41 and not 44: the pad is left out.
    EXPECT_EQ(wyr_xv_put_image_sizeof(nullptr, 1), 41);
}

// PutImage laid out in memory: the data runs from +40 to the end that the
// length field gives, pad bytes included; a length field shorter than the
// fixed part gives no data at all, never a negative count.
struct PutImageLayout {
    // Request length in 4-byte units, as stored at byte 2.
    uint16_t length_field;
    int data_length;
    // Offset of the end from the start of the request, which is also the index of the end
    // iterator.
    int end;
};

// The end is 4 times the length field and the data is what lies beyond byte 40: 11 gives 44 and 4.
// Read as a signed 16-bit number, 65535 would be -1 and give -4 bytes. A field of 9 gives 36,
// short of 40, so the count stays 0 and the end stays at 40.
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
        // At least 48 bytes, so that even for the short rows the data pointer and the end at byte
        // 40 lie inside the buffer.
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

const wyrtest::ReplyRow reply_paths[] = {
    WYR_REPLY_ROW(xv, query_extension),
    WYR_REPLY_ROW(xv, query_adaptors),
    WYR_REPLY_ROW(xv, query_encodings),
    WYR_REPLY_ROW(xv, grab_port),
    WYR_REPLY_ROW(xv, query_best_size),
    WYR_REPLY_ROW(xv, get_port_attribute),
    WYR_REPLY_ROW(xv, query_port_attributes),
    WYR_REPLY_ROW(xv, list_image_formats),
    WYR_REPLY_ROW(xv, query_image_attributes),
};

// reply_paths has one row for each request marked as having a reply in fixed_sends(), nine in
// both, so a new request with a reply needs a row in each table.
WYR_SUITE_TAIL(Xv, "XVideo", fixed_sends(), reply_paths)

} // namespace
