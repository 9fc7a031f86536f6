// SHAPE send functions: what each of the nine requests hands to the core
// connection library, for both functions of its pair, and the four reply
// functions.
#include <wyr/shape.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

// The server gives an extension its major opcode at run time, from 128 upwards, so the tests need
// a number of their own; 0x9E is 158. It is a template argument of ShapeSend below and therefore
// has to stay a constant expression.
constexpr uint8_t kMajor = 0x9E;

// Arguments wider than their 8-bit fields: only their low byte may go out.
volatile uint32_t wide_a = 0x1A1;
// Goes out as 0xB2. The three wide values differ in their low bytes as well as above them, so two
// swapped arguments cannot cancel out in the expected bytes.
volatile uint32_t wide_b = 0x2B2;
// Goes out as 0xC3. It stands for the ordering, for the source kind of Combine and for the enable
// flag of SelectInput, depending on the row.
volatile uint32_t wide_c = 0x3C3;

// The caller's rectangles: the request must pass this very pointer.
const wyr_rectangle_t kRectangles[3] = {{1, 2, 3, 4}, {-1, -2, 0xFFFF, 0x8000}, {0x7FFF, 0, 1, 0}};
// The same three rectangles as 24 wire bytes, four 16-bit values each; -1 becomes 0xFFFF and -2
// becomes 0xFFFE. Keep this in step with kRectangles and above kRows: objects in a file are
// initialised in order, and the rows copy from it. The row with one rectangle takes only the first
// 8 bytes.
const Bytes kRectangleBytes =
    bytes(u16bytes(1), u16bytes(2), u16bytes(3), u16bytes(4), u16bytes(0xFFFF), u16bytes(0xFFFE),
          u16bytes(0xFFFF), u16bytes(0x8000), u16bytes(0x7FFF), u16bytes(0), u16bytes(1), u16bytes(0));

// Rectangles: a list element, the caller's array itself, and its pad element
// follow the fixed part.
const wyrtest::RequestRow kRows[] = {
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_shape_query_version), 4, {}},
    {"Rectangles, three", 1, false,
     WYR_NO_REPLY(wyr_shape_rectangles, 2, 1, 3, 0x00400001u, -1, -1, 3u, kRectangles), 16,
     bytes({2, 1, 3, 0}, u32bytes(0x00400001), u16bytes(0xFFFF), u16bytes(0xFFFF)), 0,
     {{kRectangles, 24, 0, kRectangleBytes}}},
    // an empty list still occupies its two elements, with the caller's pointer
    {"Rectangles, none", 1, false,
     WYR_NO_REPLY(wyr_shape_rectangles, 0, 0, 0, 0x00400002u, 0, 0, 0u, kRectangles), 16,
     bytes({0, 0, 0, 0}, u32bytes(0x00400002), u16bytes(0), u16bytes(0)), 0,
     {{kRectangles, 0, 0, Bytes{}}}},
    {"Rectangles, operation, kind and ordering above 255", 1, false,
     WYR_NO_REPLY(wyr_shape_rectangles, wide_a, wide_b, wide_c, 1u, 0x7FFF, -0x8000, 1u,
                  kRectangles),
     16, bytes({0xA1, 0xB2, 0xC3, 0}, u32bytes(1), u16bytes(0x7FFF), u16bytes(0x8000)), 0,
     {{kRectangles, 8, 0, Bytes(kRectangleBytes.begin(), kRectangleBytes.begin() + 8)}}},
    {"Mask", 2, false, WYR_NO_REPLY(wyr_shape_mask, 1, 2, 0x00400003u, -2, 3, 0x00800001u), 20,
     bytes({1, 2, 0, 0}, u32bytes(0x00400003), u16bytes(0xFFFE), u16bytes(3),
           u32bytes(0x00800001))},
    {"Mask, operation and kind above 255", 2, false,
     WYR_NO_REPLY(wyr_shape_mask, wide_a, wide_b, 1u, 0, 0, 0u), 20,
     bytes({0xA1, 0xB2, 0, 0}, u32bytes(1), u16bytes(0), u16bytes(0), u32bytes(0))},
    {"Combine", 3, false,
     WYR_NO_REPLY(wyr_shape_combine, 3, 0, 2, 0x00400004u, 10, -10, 0x00400005u), 20,
     bytes({3, 0, 2, 0}, u32bytes(0x00400004), u16bytes(10), u16bytes(0xFFF6),
           u32bytes(0x00400005))},
    {"Combine, operation and both kinds above 255", 3, false,
     WYR_NO_REPLY(wyr_shape_combine, wide_a, wide_b, wide_c, 1u, 0, 0, 2u), 20,
     bytes({0xA1, 0xB2, 0xC3, 0}, u32bytes(1), u16bytes(0), u16bytes(0), u32bytes(2))},
    {"Offset", 4, false, WYR_NO_REPLY(wyr_shape_offset, 2, 0x00400006u, -1, -1), 16,
     bytes({2, 0, 0, 0}, u32bytes(0x00400006), u16bytes(0xFFFF), u16bytes(0xFFFF))},
    {"Offset, kind above 255", 4, false, WYR_NO_REPLY(wyr_shape_offset, wide_b, 1u, 0, 0), 16,
     bytes({0xB2, 0, 0, 0}, u32bytes(1), u16bytes(0), u16bytes(0))},
    {"QueryExtents", 5, true, WYR_WITH_REPLY(wyr_shape_query_extents, 0x00400007u), 8,
     u32bytes(0x00400007)},
    {"SelectInput", 6, false, WYR_NO_REPLY(wyr_shape_select_input, 0x00400008u, 1), 12,
     bytes(u32bytes(0x00400008), {1, 0, 0, 0})},
    {"SelectInput, enable above 255", 6, false, WYR_NO_REPLY(wyr_shape_select_input, 1u, wide_c),
     12, bytes(u32bytes(1), {0xC3, 0, 0, 0})},
    {"InputSelected", 7, true, WYR_WITH_REPLY(wyr_shape_input_selected, 0x00400009u), 8,
     u32bytes(0x00400009)},
    {"GetRectangles", 8, true, WYR_WITH_REPLY(wyr_shape_get_rectangles, 0x0040000Au, 1), 12,
     bytes(u32bytes(0x0040000A), {1, 0, 0, 0})},
    {"GetRectangles, kind above 255", 8, true, WYR_WITH_REPLY(wyr_shape_get_rectangles, 2u, wide_a),
     12, bytes(u32bytes(2), {0xA1, 0, 0, 0})},
};

using ShapeSend = wyrtest::SendTest<&wyr_shape_id, kMajor, wyrtest::Reach::wire>;

// Looks at the finished request as a whole, where the table rows describe the fixed part and the
// list elements separately.
TEST_F(ShapeSend, RectanglesOfThreeIsFortyBytesOnTheWire) {
    const auto &r = sent([&] { wyr_shape_rectangles(c, 0, 0, 0, 1, 0, 0, 3, kRectangles); });
    // 16 bytes of fixed part and 3 x 8 bytes of rectangles make 40. That is already a multiple of
    // four, so the pad element adds nothing.
    EXPECT_EQ(r.wire.size(), 40u);
    // Bytes 2 and 3 of the header hold the request length in units of four bytes, header and list
    // included: 40 / 4 = 10. A length taken from the fixed part alone would be 4.
    EXPECT_EQ(Bytes(r.wire.begin() + 2, r.wire.begin() + 4), u16bytes(10));
}

// One row for each request marked true in kRows, the ones that have a reply. A new request with a
// reply needs an entry in both tables.
const wyrtest::ReplyRow kReplies[] = {
    WYR_REPLY_ROW(shape, query_version),
    WYR_REPLY_ROW(shape, query_extents),
    WYR_REPLY_ROW(shape, input_selected),
    WYR_REPLY_ROW(shape, get_rectangles),
};

// Hands both tables to the shared suite, and must come after them. Nothing else in this file uses
// the tables, so without this line their rows would go untested.
WYR_SUITE_TAIL(Shape, "SHAPE", kRows, kReplies)

} // namespace
