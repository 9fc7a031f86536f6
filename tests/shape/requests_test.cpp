// SHAPE send functions: what each of the nine requests hands to the core
// connection library, for both functions of its pair, and the four reply
// functions.
#include <wyr/shape.h>

#include "wyr_fixture.h"

#include <cstdint>
#include <vector>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMajor = 0x9E;

// Arguments wider than their 8-bit fields: only their low byte may go out.
volatile uint32_t wide_a = 0x1A1;
volatile uint32_t wide_b = 0x2B2;
volatile uint32_t wide_c = 0x3C3;

// Fills the stack below the caller with a non-zero pattern, so that a pad
// byte that a request function leaves unwritten shows in what it sends.
[[gnu::noinline]] void dirty_stack() {
    volatile uint8_t junk[4096];
    for (volatile uint8_t &b : junk)
        b = 0xA5;
}

// The caller's rectangles: the request must pass this very pointer.
const wyr_rectangle_t kRectangles[3] = {{1, 2, 3, 4}, {-1, -2, 0xFFFF, 0x8000}, {0x7FFF, 0, 1, 0}};
const Bytes kRectangleBytes =
    bytes(u16bytes(1), u16bytes(2), u16bytes(3), u16bytes(4), u16bytes(0xFFFF), u16bytes(0xFFFE),
          u16bytes(0xFFFF), u16bytes(0x8000), u16bytes(0x7FFF), u16bytes(0), u16bytes(1), u16bytes(0));

struct SendRow {
    const char *name;
    uint8_t minor_opcode;
    bool has_reply;
    uint32_t (*checked)(wyr_connection_t *);   // passes WYR_SEND_CHECKED
    uint32_t (*unchecked)(wyr_connection_t *); // passes 0
    int32_t fixed_size;
    Bytes fixed_after_header; // the fixed part from byte 4, written out by hand
    bool has_list = false;    // Rectangles: a list element and its pad element follow
    int32_t list_length = 0;
    Bytes list_bytes = {};
};

#define NO_REPLY(fn, ...)                                                                          \
    [](wyr_connection_t *c) { return fn##_checked(c __VA_OPT__(, ) __VA_ARGS__).sequence; },       \
        [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; }
#define WITH_REPLY(fn, ...)                                                                        \
    [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; },                 \
        [](wyr_connection_t *c) { return fn##_unchecked(c __VA_OPT__(, ) __VA_ARGS__).sequence; }

const SendRow kRows[] = {
    {"QueryVersion", 0, true, WITH_REPLY(wyr_shape_query_version), 4, {}},
    {"Rectangles, three", 1, false,
     NO_REPLY(wyr_shape_rectangles, 2, 1, 3, 0x00400001u, -1, -1, 3u, kRectangles), 16,
     bytes({2, 1, 3, 0}, u32bytes(0x00400001), u16bytes(0xFFFF), u16bytes(0xFFFF)), true, 24,
     kRectangleBytes},
    // an empty list still occupies its two elements, with the caller's pointer
    {"Rectangles, none", 1, false,
     NO_REPLY(wyr_shape_rectangles, 0, 0, 0, 0x00400002u, 0, 0, 0u, kRectangles), 16,
     bytes({0, 0, 0, 0}, u32bytes(0x00400002), u16bytes(0), u16bytes(0)), true, 0, {}},
    {"Rectangles, operation, kind and ordering above 255", 1, false,
     NO_REPLY(wyr_shape_rectangles, wide_a, wide_b, wide_c, 1u, 0x7FFF, -0x8000, 1u, kRectangles), 16,
     bytes({0xA1, 0xB2, 0xC3, 0}, u32bytes(1), u16bytes(0x7FFF), u16bytes(0x8000)), true, 8,
     Bytes(kRectangleBytes.begin(), kRectangleBytes.begin() + 8)},
    {"Mask", 2, false, NO_REPLY(wyr_shape_mask, 1, 2, 0x00400003u, -2, 3, 0x00800001u), 20,
     bytes({1, 2, 0, 0}, u32bytes(0x00400003), u16bytes(0xFFFE), u16bytes(3), u32bytes(0x00800001))},
    {"Mask, operation and kind above 255", 2, false,
     NO_REPLY(wyr_shape_mask, wide_a, wide_b, 1u, 0, 0, 0u), 20,
     bytes({0xA1, 0xB2, 0, 0}, u32bytes(1), u16bytes(0), u16bytes(0), u32bytes(0))},
    {"Combine", 3, false,
     NO_REPLY(wyr_shape_combine, 3, 0, 2, 0x00400004u, 10, -10, 0x00400005u), 20,
     bytes({3, 0, 2, 0}, u32bytes(0x00400004), u16bytes(10), u16bytes(0xFFF6), u32bytes(0x00400005))},
    {"Combine, operation and both kinds above 255", 3, false,
     NO_REPLY(wyr_shape_combine, wide_a, wide_b, wide_c, 1u, 0, 0, 2u), 20,
     bytes({0xA1, 0xB2, 0xC3, 0}, u32bytes(1), u16bytes(0), u16bytes(0), u32bytes(2))},
    {"Offset", 4, false, NO_REPLY(wyr_shape_offset, 2, 0x00400006u, -1, -1), 16,
     bytes({2, 0, 0, 0}, u32bytes(0x00400006), u16bytes(0xFFFF), u16bytes(0xFFFF))},
    {"Offset, kind above 255", 4, false, NO_REPLY(wyr_shape_offset, wide_b, 1u, 0, 0), 16,
     bytes({0xB2, 0, 0, 0}, u32bytes(1), u16bytes(0), u16bytes(0))},
    {"QueryExtents", 5, true, WITH_REPLY(wyr_shape_query_extents, 0x00400007u), 8, u32bytes(0x00400007)},
    {"SelectInput", 6, false, NO_REPLY(wyr_shape_select_input, 0x00400008u, 1), 12,
     bytes(u32bytes(0x00400008), {1, 0, 0, 0})},
    {"SelectInput, enable above 255", 6, false, NO_REPLY(wyr_shape_select_input, 1u, wide_c), 12,
     bytes(u32bytes(1), {0xC3, 0, 0, 0})},
    {"InputSelected", 7, true, WITH_REPLY(wyr_shape_input_selected, 0x00400009u), 8,
     u32bytes(0x00400009)},
    {"GetRectangles", 8, true, WITH_REPLY(wyr_shape_get_rectangles, 0x0040000Au, 1), 12,
     bytes(u32bytes(0x0040000A), {1, 0, 0, 0})},
    {"GetRectangles, kind above 255", 8, true, WITH_REPLY(wyr_shape_get_rectangles, 2u, wide_a), 12,
     bytes(u32bytes(2), {0xA1, 0, 0, 0})},
};

class ShapeSend : public wyrtest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, &wyr_shape_id, kMajor);
    }
};

TEST_F(ShapeSend, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {
    for (const SendRow &row : kRows) {
        SCOPED_TRACE(row.name);
        uint32_t cookies[2] = {};
        const auto &checked = sent([&] {
            dirty_stack();
            cookies[0] = row.checked(c);
        });
        const auto &unchecked = sent([&] {
            dirty_stack();
            cookies[1] = row.unchecked(c);
        });
        EXPECT_EQ(checked.flags, WYR_SEND_CHECKED);
        EXPECT_EQ(unchecked.flags, 0);
        EXPECT_EQ(cookies[0], checked.sequence);
        EXPECT_EQ(cookies[1], unchecked.sequence);
        EXPECT_NE(checked.description, unchecked.description);

        const size_t parts = row.has_list ? 4 : 2;
        const uint16_t length = uint16_t((row.fixed_size + row.list_length) / 4);
        const Bytes wire =
            bytes({kMajor, row.minor_opcode}, u16bytes(length), row.fixed_after_header, row.list_bytes);
        for (const auto *r : {&checked, &unchecked}) {
            EXPECT_EQ(r->description_copy.part_count, parts);
            EXPECT_EQ(r->description_copy.extension, &wyr_shape_id);
            EXPECT_EQ(r->description_copy.minor_opcode, row.minor_opcode);
            EXPECT_EQ(r->description_copy.no_reply, row.has_reply ? 0 : 1);
            ASSERT_EQ(r->parts.size(), parts);
            EXPECT_NE(r->parts[0].base, nullptr);
            EXPECT_EQ(r->parts[0].length, row.fixed_size);
            EXPECT_EQ(r->parts[1].base, nullptr);
            EXPECT_EQ(r->parts[1].length, 0);
            if (row.has_list) {
                EXPECT_EQ(r->parts[2].base, kRectangles); // the caller's array, not a copy
                EXPECT_EQ(r->parts[2].length, row.list_length);
                EXPECT_EQ(r->parts[3].base, nullptr);
                EXPECT_EQ(r->parts[3].length, 0);
            }
            EXPECT_EQ(r->wire, wire);
        }
    }
}

TEST_F(ShapeSend, RectanglesOfThreeIsFortyBytesOnTheWire) {
    const auto &r = sent([&] { wyr_shape_rectangles(c, 0, 0, 0, 1, 0, 0, 3, kRectangles); });
    EXPECT_EQ(r.wire.size(), 40u);
    EXPECT_EQ(Bytes(r.wire.begin() + 2, r.wire.begin() + 4), u16bytes(10));
}

TEST(ShapeRecord, NamesTheExtension) {
    EXPECT_STREQ(wyr_shape_id.name, "SHAPE");
    EXPECT_EQ(wyr_shape_id.slot, 0);
}

struct ReplyRow {
    const char *name;
    const void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

#define REPLY_ROW(name, req)                                                                       \
    {                                                                                              \
        name, [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {        \
            return wyr_shape_##req##_reply(c, wyr_shape_##req##_cookie_t{s}, e);                   \
        }                                                                                          \
    }

const ReplyRow kReplies[] = {
    REPLY_ROW("QueryVersion", query_version),
    REPLY_ROW("QueryExtents", query_extents),
    REPLY_ROW("InputSelected", input_selected),
    REPLY_ROW("GetRectangles", get_rectangles),
};

class ShapeReply : public wyrtest::CoreTest {};

TEST_F(ShapeReply, PassesTheReplyAndTheErrorThrough) {
    wyrtest::Buffer reply(32);
    wyr_error_record_t *error = wyr_test_error_new(2);
    for (const ReplyRow &row : kReplies) {
        SCOPED_TRACE(row.name);
        const size_t waits = wyr_test_waits(c).size();
        wyr_test_queue_reply(c, 0xFFFFFFF0, reply.data());
        wyr_error_record_t *e = nullptr;
        EXPECT_EQ(row.reply(c, 0xFFFFFFF0, &e), reply.data());
        EXPECT_EQ(e, nullptr);
        wyr_test_queue_error(c, 7, error);
        EXPECT_EQ(row.reply(c, 7, &e), nullptr);
        EXPECT_EQ(e, error);
        const auto &log = wyr_test_waits(c);
        ASSERT_EQ(log.size(), waits + 2);
        EXPECT_EQ(log[waits].sequence, 0xFFFFFFF0u);
        EXPECT_EQ(log[waits + 1].sequence, 7u);
        EXPECT_EQ(log[waits + 1].error, &e);
    }
    wyr_test_error_free(error);
}

} // namespace
