// MIT-SHM: what each send function hands to the core connection library, the
// reply path, and the segment iterator.
#include <wyr/shm.h>

#include "wyr_suite.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr int kFd = 77; // a descriptor number; the send path never uses it as one

// The fixed part and the whole request: the bytes reach to its end.  The
// descriptor of AttachFd goes beside the bytes; CreateSegment's flags carry
// WYR_SEND_REPLY_FDS as well.
const std::vector<wyrtest::RequestRow> kSendCases = {
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_shm_query_version), 4, {}},
    // the read-only flag is sent as given, all eight bits
    {"Attach", 1, false, WYR_NO_REPLY(wyr_shm_attach, 0x01020304, 0xFFFFFFFE, 2), 16,
     bytes(u32bytes(0x01020304), u32bytes(0xFFFFFFFE), {2, 0, 0, 0})},
    {"Detach", 2, false, WYR_NO_REPLY(wyr_shm_detach, 0x0A0B0C0D), 8, u32bytes(0x0A0B0C0D)},
    // source x 65535 unsigned, destination x -1 two's complement, byte 31 zero
    {"PutImage", 3, false,
     WYR_NO_REPLY(wyr_shm_put_image, 0x11, 0x22, 640, 480, 65535, 2, 300, 200, -1, -300, 24, 2,
                  0xFF, 0x33, 0x80000000),
     40,
     bytes(u32bytes(0x11), u32bytes(0x22), u16bytes(640), u16bytes(480), {0xFF, 0xFF}, u16bytes(2),
           u16bytes(300), u16bytes(200), {0xFF, 0xFF}, u16bytes(0xFED4), {24, 2, 0xFF, 0},
           u32bytes(0x33), u32bytes(0x80000000))},
    // x -2 and y -3 as signed 16-bit values
    {"GetImage", 4, true,
     WYR_WITH_REPLY(wyr_shm_get_image, 0x44, -2, -3, 100, 0xFFFF, 0xFFFFFFFF, 2, 0x55, 4096), 32,
     bytes(u32bytes(0x44), {0xFE, 0xFF, 0xFD, 0xFF}, u16bytes(100), u16bytes(0xFFFF),
           u32bytes(0xFFFFFFFF), {2, 0, 0, 0}, u32bytes(0x55), u32bytes(4096))},
    {"CreatePixmap", 5, false,
     WYR_NO_REPLY(wyr_shm_create_pixmap, 0x66, 0x77, 32, 16, 0x81, 0x88, 12), 28,
     bytes(u32bytes(0x66), u32bytes(0x77), u16bytes(32), u16bytes(16), {0x81, 0, 0, 0},
           u32bytes(0x88), u32bytes(12))},
    // the descriptor is in none of the 12 bytes
    {"AttachFd", 6, false, WYR_NO_REPLY(wyr_shm_attach_fd, 0x99, kFd, 0xFE), 12,
     bytes(u32bytes(0x99), {0xFE, 0, 0, 0}), 0, {}, 0, {kFd}},
    // flags 9 and 8: the reply brings descriptors
    {"CreateSegment", 7, true, WYR_WITH_REPLY(wyr_shm_create_segment, 0xAA, 65536, 1), 16,
     bytes(u32bytes(0xAA), u32bytes(65536), {1, 0, 0, 0}), 0, {}, WYR_SEND_REPLY_FDS, {}},
};

constexpr uint8_t kMajor = 0x91;

using ShmSend = wyrtest::SendTest<&wyr_shm_id, kMajor, wyrtest::Reach::wire>;

TEST(ShmSendCases, CoverEveryMinorOpcode) {
    ASSERT_EQ(kSendCases.size(), 8u);
    for (size_t i = 0; i < kSendCases.size(); ++i)
        EXPECT_EQ(kSendCases[i].minor_opcode, i) << kSendCases[i].name;
}

using Shm = wyrtest::CoreTest;

// The whole request as the core sends it, header included.
TEST_F(Shm, WireBytes) {
    wyr_test_set_major_opcode(c, &wyr_shm_id, 130);
    EXPECT_EQ(sent([&] { wyr_shm_query_version(c); }).wire, bytes({130, 0}, u16bytes(1)));
    EXPECT_EQ(sent([&] { wyr_shm_attach_fd(c, 7, kFd, 1); }).wire,
              bytes({130, 6}, u16bytes(3), u32bytes(7), {1, 0, 0, 0}));
    EXPECT_EQ(sent([&] { wyr_shm_create_segment(c, 8, 4096, 0); }).wire,
              bytes({130, 7}, u16bytes(4), u32bytes(8), u32bytes(4096), {0, 0, 0, 0}));
    EXPECT_EQ(sent([&] { wyr_shm_put_image(c, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); })
                  .wire,
              bytes({130, 3}, u16bytes(10), u32bytes(1), u32bytes(2), u16bytes(3), u16bytes(4),
                    u16bytes(5), u16bytes(6), u16bytes(7), u16bytes(8), u16bytes(9), u16bytes(10),
                    {11, 12, 13, 0}, u32bytes(14), u32bytes(15)));
}

// The segment iterator steps by 4; its end lies past the remaining elements.
TEST(ShmSeg, NextAndEnd) {
    wyr_shm_seg_t segs[4] = {};
    wyr_shm_seg_iterator_t i{segs, 3, 8};
    const wyr_untyped_iterator_t end = wyr_shm_seg_end(i);
    expect_at(end, segs + 3, 0, 20);

    wyr_shm_seg_next(&i);
    expect_at(i, segs + 1, 2, 12);

    const wyr_untyped_iterator_t at_end = wyr_shm_seg_end(wyr_shm_seg_iterator_t{segs, 0, 8});
    expect_at(at_end, segs, 0, 8);
}

const wyrtest::ReplyRow kReplies[] = {WYR_REPLY_ROW(shm, query_version),
                                      WYR_REPLY_ROW(shm, get_image),
                                      WYR_REPLY_ROW(shm, create_segment)};

WYR_SUITE_TAIL(Shm, "MIT-SHM", kSendCases, kReplies)

} // namespace
