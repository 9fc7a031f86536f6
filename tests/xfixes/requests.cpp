// XFIXES send functions: what each of the 35 requests hands to the core
// connection library, for both functions of its pair, and the reply
// functions, which return what the core returned.
#include <wyr/xfixes.h>

#include "wyr_suite.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace wyrtest::names;

// Lists sent by the rows below: the requests must pass these very pointers.
const wyr_rectangle_t kRectangles[3] = {{1, 2, 3, 4}, {-5, -6, 7, 8}, {9, 10, 11, 12}};
const wyr_rectangle_t kBounds = {-2, 0x1234, 0xFFFF, 0};
const char kName[] = "abcdef";
char kLongName[65535];
const uint16_t kDevices[3] = {2, 3, 0xFFFF};
uint16_t kManyDevices[0x8000];

// A request without a reply: _checked passes WYR_SEND_CHECKED, the plain function 0.
#define NO_REPLY(fn, ...)                                                                          \
    [](wyr_connection_t *c) {                                                                      \
        wyr_no_reply_cookie_t k = fn##_checked(c __VA_OPT__(, ) __VA_ARGS__);                      \
        return k.sequence;                                                                         \
    },                                                                                             \
        [](wyr_connection_t *c) {                                                                  \
            wyr_no_reply_cookie_t k = fn(c __VA_OPT__(, ) __VA_ARGS__);                            \
            return k.sequence;                                                                     \
        }

// A request with a reply: the plain function passes WYR_SEND_CHECKED, _unchecked 0;
// both return the request's own cookie type.
#define WITH_REPLY(req, ...)                                                                       \
    [](wyr_connection_t *c) {                                                                      \
        wyr_xfixes_##req##_cookie_t k = wyr_xfixes_##req(c __VA_OPT__(, ) __VA_ARGS__);            \
        return k.sequence;                                                                         \
    },                                                                                             \
        [](wyr_connection_t *c) {                                                                  \
            wyr_xfixes_##req##_cookie_t k =                                                        \
                wyr_xfixes_##req##_unchecked(c __VA_OPT__(, ) __VA_ARGS__);                        \
            return k.sequence;                                                                     \
        }

std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// The bytes are the fixed part's alone; a list is checked as the caller's
// array, sent in place, by its length and by its pad element.
const std::vector<wyrtest::RequestRow> kSendRows = {
    {"QueryVersion", 0, true, WITH_REPLY(query_version, 0x01020304u, 0x05060708u), 12,
     bytes(u32bytes(0x01020304), u32bytes(0x05060708))},
    // byte 7 is a pad byte, always 0
    {"ChangeSaveSet", 1, false, NO_REPLY(wyr_xfixes_change_save_set, 0x81, 0x82, 0x83, 0x11223344u),
     12, bytes({0x81, 0x82, 0x83, 0x00}, u32bytes(0x11223344))},
    {"SelectSelectionInput", 2, false,
     NO_REPLY(wyr_xfixes_select_selection_input, 0x10000001u, 0x10000002u, 0x80000007u), 16,
     bytes(u32bytes(0x10000001), u32bytes(0x10000002), u32bytes(0x80000007))},
    {"SelectCursorInput", 3, false, NO_REPLY(wyr_xfixes_select_cursor_input, 0x20000001u, 1u), 12,
     bytes(u32bytes(0x20000001), u32bytes(1))},
    // the fixed part is the header alone: no byte of it is the function's
    {"GetCursorImage", 4, true, WITH_REPLY(get_cursor_image), 4, {}},
    {"CreateRegion3", 5, false, NO_REPLY(wyr_xfixes_create_region, 0x30000005u, 3u, kRectangles), 8,
     u32bytes(0x30000005), 0, {{kRectangles, 24, 0}}},
    // an empty list still occupies its two elements, with the caller's pointer
    {"CreateRegion0", 5, false, NO_REPLY(wyr_xfixes_create_region, 0x30000006u, 0u, kRectangles), 8,
     u32bytes(0x30000006), 0, {{kRectangles, 0, 0}}},
    {"CreateRegionFromBitmap", 6, false,
     NO_REPLY(wyr_xfixes_create_region_from_bitmap, 0x30000007u, 0x40000001u), 12,
     bytes(u32bytes(0x30000007), u32bytes(0x40000001))},
    // the kind is one byte, followed by three zero pad bytes
    {"CreateRegionFromWindow", 7, false,
     NO_REPLY(wyr_xfixes_create_region_from_window, 0x30000008u, 0x50000001u, 0xA7), 16,
     bytes(u32bytes(0x30000008), u32bytes(0x50000001), {0xA7, 0, 0, 0})},
    {"CreateRegionFromGC", 8, false,
     NO_REPLY(wyr_xfixes_create_region_from_gc, 0x30000009u, 0x60000001u), 12,
     bytes(u32bytes(0x30000009), u32bytes(0x60000001))},
    {"CreateRegionFromPicture", 9, false,
     NO_REPLY(wyr_xfixes_create_region_from_picture, 0x3000000Au, 0x70000001u), 12,
     bytes(u32bytes(0x3000000A), u32bytes(0x70000001))},
    {"DestroyRegion", 10, false, NO_REPLY(wyr_xfixes_destroy_region, 0x3000000Bu), 8,
     u32bytes(0x3000000B)},
    {"SetRegion", 11, false, NO_REPLY(wyr_xfixes_set_region, 0x3000000Cu, 2u, kRectangles), 8,
     u32bytes(0x3000000C), 0, {{kRectangles, 16, 0}}},
    {"CopyRegion", 12, false, NO_REPLY(wyr_xfixes_copy_region, 0x31000001u, 0x31000002u), 12,
     bytes(u32bytes(0x31000001), u32bytes(0x31000002))},
    {"UnionRegion", 13, false,
     NO_REPLY(wyr_xfixes_union_region, 0x32000001u, 0x32000002u, 0x32000003u), 16,
     bytes(u32bytes(0x32000001), u32bytes(0x32000002), u32bytes(0x32000003))},
    {"IntersectRegion", 14, false,
     NO_REPLY(wyr_xfixes_intersect_region, 0x33000001u, 0x33000002u, 0x33000003u), 16,
     bytes(u32bytes(0x33000001), u32bytes(0x33000002), u32bytes(0x33000003))},
    {"SubtractRegion", 15, false,
     NO_REPLY(wyr_xfixes_subtract_region, 0x34000001u, 0x34000002u, 0x34000003u), 16,
     bytes(u32bytes(0x34000001), u32bytes(0x34000002), u32bytes(0x34000003))},
    // the rectangle's 8 bytes are copied whole, as they lie in memory
    {"InvertRegion", 16, false, NO_REPLY(wyr_xfixes_invert_region, 0x35000001u, kBounds, 0x35000002u),
     20,
     bytes(u32bytes(0x35000001), u16bytes(0xFFFE), u16bytes(0x1234), u16bytes(0xFFFF), u16bytes(0),
           u32bytes(0x35000002)),
     {}},
    // dx = -1 goes out as 0xFFFF
    {"TranslateRegion", 17, false, NO_REPLY(wyr_xfixes_translate_region, 0x36000001u, -1, -32768), 12,
     bytes(u32bytes(0x36000001), u16bytes(0xFFFF), u16bytes(0x8000))},
    {"RegionExtents", 18, false, NO_REPLY(wyr_xfixes_region_extents, 0x37000001u, 0x37000002u), 12,
     bytes(u32bytes(0x37000001), u32bytes(0x37000002))},
    {"FetchRegion", 19, true, WITH_REPLY(fetch_region, 0x38000001u), 8, u32bytes(0x38000001)},
    {"SetGCClipRegion", 20, false,
     NO_REPLY(wyr_xfixes_set_gc_clip_region, 0x60000002u, 0x39000001u, -3, 0x7FFF), 16,
     bytes(u32bytes(0x60000002), u32bytes(0x39000001), u16bytes(0xFFFD), u16bytes(0x7FFF))},
    // the kind byte is followed by three zero pad bytes
    {"SetWindowShapeRegion", 21, false,
     NO_REPLY(wyr_xfixes_set_window_shape_region, 0x50000002u, 0x02, -1, 5, 0x3A000001u), 20,
     bytes(u32bytes(0x50000002), {0x02, 0, 0, 0}, u16bytes(0xFFFF), u16bytes(5), u32bytes(0x3A000001)),
     {}},
    {"SetPictureClipRegion", 22, false,
     NO_REPLY(wyr_xfixes_set_picture_clip_region, 0x70000002u, 0x3B000001u, 100, -100), 16,
     bytes(u32bytes(0x70000002), u32bytes(0x3B000001), u16bytes(100), u16bytes(0xFF9C))},
    // a 5-byte name: the pad element after it is 3
    {"SetCursorName5", 23, false, NO_REPLY(wyr_xfixes_set_cursor_name, 0x80000001u, 5, kName), 12,
     bytes(u32bytes(0x80000001), u16bytes(5), zeros(2)), 0, {{kName, 5, 3}}},
    // the 16-bit count is widened unsigned: 65535 bytes, not -1
    {"SetCursorNameLongest", 23, false,
     NO_REPLY(wyr_xfixes_set_cursor_name, 0x80000002u, 0xFFFF, kLongName), 12,
     bytes(u32bytes(0x80000002), u16bytes(0xFFFF), zeros(2)), 0, {{kLongName, 65535, 1}}},
    {"GetCursorName", 24, true, WITH_REPLY(get_cursor_name, 0x80000003u), 8, u32bytes(0x80000003)},
    {"GetCursorImageAndName", 25, true, WITH_REPLY(get_cursor_image_and_name), 4, {}},
    {"ChangeCursor", 26, false, NO_REPLY(wyr_xfixes_change_cursor, 0x80000004u, 0x80000005u), 12,
     bytes(u32bytes(0x80000004), u32bytes(0x80000005))},
    {"ChangeCursorByName6", 27, false,
     NO_REPLY(wyr_xfixes_change_cursor_by_name, 0x80000006u, 6, kName), 12,
     bytes(u32bytes(0x80000006), u16bytes(6), zeros(2)), 0, {{kName, 6, 2}}},
    {"ChangeCursorByName0", 27, false,
     NO_REPLY(wyr_xfixes_change_cursor_by_name, 0x80000007u, 0, kName), 12,
     bytes(u32bytes(0x80000007), u16bytes(0), zeros(2)), 0, {{kName, 0, 0}}},
    // left = 65535 goes out as the same bits as dx = -1
    {"ExpandRegion", 28, false,
     NO_REPLY(wyr_xfixes_expand_region, 0x3C000001u, 0x3C000002u, 0xFFFF, 1, 2, 0x8000), 20,
     bytes(u32bytes(0x3C000001), u32bytes(0x3C000002), u16bytes(0xFFFF), u16bytes(1), u16bytes(2),
           u16bytes(0x8000)),
     {}},
    {"HideCursor", 29, false, NO_REPLY(wyr_xfixes_hide_cursor, 0x50000003u), 8, u32bytes(0x50000003),
     {}},
    {"ShowCursor", 30, false, NO_REPLY(wyr_xfixes_show_cursor, 0x50000004u), 8, u32bytes(0x50000004),
     {}},
    // three 16-bit devices: 6 bytes and a pad element of 2
    {"CreatePointerBarrier3", 31, false,
     NO_REPLY(wyr_xfixes_create_pointer_barrier, 0x90000001u, 0x50000005u, 10, 20, 0xFFFF, 40, 0x0Fu,
              3, kDevices),
     28,
     bytes(u32bytes(0x90000001), u32bytes(0x50000005), u16bytes(10), u16bytes(20), u16bytes(0xFFFF),
           u16bytes(40), u32bytes(0x0F), zeros(2), u16bytes(3)),
     0, {{kDevices, 6, 2}}},
    // count x 2 is formed past 16 bits: 0x8000 devices are 0x10000 bytes
    {"CreatePointerBarrierWide", 31, false,
     NO_REPLY(wyr_xfixes_create_pointer_barrier, 0x90000002u, 0x50000006u, 0, 0, 0, 0, 0u, 0x8000,
              kManyDevices),
     28,
     bytes(u32bytes(0x90000002), u32bytes(0x50000006), zeros(12), zeros(2), u16bytes(0x8000)),
     0, {{kManyDevices, 0x10000, 0}}},
    {"DeletePointerBarrier", 32, false, NO_REPLY(wyr_xfixes_delete_pointer_barrier, 0x90000003u), 8,
     u32bytes(0x90000003)},
    {"SetClientDisconnectMode", 33, false,
     NO_REPLY(wyr_xfixes_set_client_disconnect_mode, 0xDEADBEEFu), 8, u32bytes(0xDEADBEEF)},
    {"GetClientDisconnectMode", 34, true, WITH_REPLY(get_client_disconnect_mode), 4, {}},
};

constexpr uint8_t kMajor = 0x8F;

using XfixesSend = wyrtest::SendTest<&wyr_xfixes_id, kMajor, wyrtest::Reach::fixed_part>;

// Every minor opcode from 0 to 34 has a row above.
TEST(SendRows, CoverEveryMinorOpcode) {
    std::vector<bool> seen(35, false);
    for (const wyrtest::RequestRow &row : kSendRows) {
        ASSERT_LT(row.minor_opcode, seen.size()) << row.name;
        seen[row.minor_opcode] = true;
    }
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i]) << "minor opcode " << i;
}

using Wire = wyrtest::CoreTest;

// The header is the core's: the record's major opcode, minor opcode 0 and a
// length of 3 units, ahead of the two version numbers.
TEST_F(Wire, QueryVersionArrivesAsTwelveBytes) {
    wyr_test_set_major_opcode(c, &wyr_xfixes_id, 141);
    uint32_t cookie = 0;
    const auto &r = sent([&] { cookie = wyr_xfixes_query_version(c, 5, 0).sequence; });
    EXPECT_EQ(r.wire, bytes({141, 0}, u16bytes(3), u32bytes(5), u32bytes(0)));
    EXPECT_EQ(r.flags, WYR_SEND_CHECKED);
    EXPECT_EQ(cookie, r.sequence);
}

// A 5-byte name: 12 + 5 + 3 pad bytes, a length of 5 units.
TEST_F(Wire, SetCursorNameIsPaddedToWholeUnits) {
    wyr_test_set_major_opcode(c, &wyr_xfixes_id, 142);
    const auto &r = sent([&] { wyr_xfixes_set_cursor_name(c, 0x01020304u, 5, "hello"); });
    EXPECT_EQ(r.wire, bytes({142, 23}, u16bytes(5), u32bytes(0x01020304), u16bytes(5), {0, 0},
                            {'h', 'e', 'l', 'l', 'o'}, {0, 0, 0}));
}

const wyrtest::ReplyRow kReplyRows[] = {
    WYR_REPLY_ROW(xfixes, query_version),
    WYR_REPLY_ROW(xfixes, get_cursor_image),
    WYR_REPLY_ROW(xfixes, fetch_region),
    WYR_REPLY_ROW(xfixes, get_cursor_name),
    WYR_REPLY_ROW(xfixes, get_cursor_image_and_name),
    WYR_REPLY_ROW(xfixes, get_client_disconnect_mode),
};

WYR_SUITE_TAIL(Xfixes, "XFIXES", kSendRows, kReplyRows)

} // namespace
