// XINERAMA: what each send function hands to the core connection library,
// the six reply functions, and the screen list of the QueryScreens reply.
#include <wyr/xinerama.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr uint8_t kMajor = 0x9D;

// An argument wider than its 8-bit field: only 0x02 may go out.
volatile uint32_t wide8 = 0x102;

// Every request has a reply.
const wyrtest::RequestRow kRows[] = {
    // 6 bytes and a 2-byte pad element: 8 bytes on the wire
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_xinerama_query_version, 1, 1), 6, {1, 1, 0, 0}, 2},
    {"QueryVersion, versions above 255", 0, true,
     WYR_WITH_REPLY(wyr_xinerama_query_version, wide8, 0xFF), 6, {0x02, 0xFF, 0, 0}, 2},
    {"GetState", 1, true, WYR_WITH_REPLY(wyr_xinerama_get_state, 0x00400001u), 8,
     u32bytes(0x00400001)},
    {"GetScreenCount", 2, true, WYR_WITH_REPLY(wyr_xinerama_get_screen_count, 0x00400002u), 8,
     u32bytes(0x00400002)},
    {"GetScreenSize", 3, true,
     WYR_WITH_REPLY(wyr_xinerama_get_screen_size, 0x00400003u, 0xFFFFFFFFu), 12,
     bytes(u32bytes(0x00400003), u32bytes(0xFFFFFFFF))},
    {"IsActive", 4, true, WYR_WITH_REPLY(wyr_xinerama_is_active), 4, {}},
    {"QueryScreens", 5, true, WYR_WITH_REPLY(wyr_xinerama_query_screens), 4, {}},
};

using XineramaSend = wyrtest::SendTest<&wyr_xinerama_id, kMajor, wyrtest::Reach::wire>;

const wyrtest::ReplyRow kReplies[] = {
    WYR_REPLY_ROW(xinerama, query_version),
    WYR_REPLY_ROW(xinerama, get_state),
    WYR_REPLY_ROW(xinerama, get_screen_count),
    WYR_REPLY_ROW(xinerama, get_screen_size),
    WYR_REPLY_ROW(xinerama, is_active),
    WYR_REPLY_ROW(xinerama, query_screens),
};

// A QueryScreens reply laid out in memory: 32 bytes and `count` screens, the
// count at byte 8 and the length word at byte 4 agreeing with it.
Buffer screens_reply(uint32_t count) {
    Buffer reply(32 + 8 * count);
    reply.put8(0, 1).put32(4, 2 * count).put32(8, count);
    for (uint32_t k = 0; k < count; ++k)
        reply.put16(32 + 8 * k, uint16_t(100 * k)).put16(32 + 8 * k + 4, uint16_t(640 + k));
    return reply;
}

TEST(XineramaScreens, AccessorsFollowTheCountAtByte8) {
    struct {
        uint32_t count;
        int size;
    } const cases[] = {{0, 32}, {1, 40}, {2, 48}, {3, 56}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << row.count << " screens");
        const Buffer reply = screens_reply(row.count);
        const auto *p = reply.as<wyr_xinerama_query_screens_reply_t>();
        EXPECT_EQ(wyr_xinerama_query_screens_sizeof(p), row.size);
        EXPECT_EQ(wyr_xinerama_query_screens_screen_info_length(p), int(row.count));
        EXPECT_EQ(static_cast<const void *>(wyr_xinerama_query_screens_screen_info(p)), reply.data() + 32);
        const wyr_xinerama_screen_info_iterator_t i = wyr_xinerama_query_screens_screen_info_iterator(p);
        expect_at(i, reply.data(), {32, int(row.count), 32});
        const wyr_untyped_iterator_t end = wyr_xinerama_screen_info_end(i);
        expect_at(end, reply.data(), {row.size, 0, row.size});
    }
}

TEST(XineramaScreens, NextWalksTheScreens) {
    const Buffer reply = screens_reply(2);
    wyr_xinerama_screen_info_iterator_t i =
        wyr_xinerama_query_screens_screen_info_iterator(reply.as<wyr_xinerama_query_screens_reply_t>());
    EXPECT_EQ(i.data->width, 640);
    wyr_xinerama_screen_info_next(&i);
    expect_at(i, reply.data(), {40, 1, 40});
    EXPECT_EQ(i.data->x_org, 100);
    EXPECT_EQ(i.data->width, 641);
    wyr_xinerama_screen_info_next(&i);
    expect_at(i, reply.data(), {48, 0, 48});
}

TEST(XineramaScreens, EndOfAPartlyWalkedIterator) {
    wyr_xinerama_screen_info_t list[4] = {};
    const wyr_untyped_iterator_t end = wyr_xinerama_screen_info_end({list + 1, 3, 40});
    expect_at(end, list + 4, 0, 64);
}

WYR_SUITE_TAIL(Xinerama, "XINERAMA", kRows, kReplies)

} // namespace
