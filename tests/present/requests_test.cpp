// Present send functions: what each request hands to the core connection
// library, for both functions of its pair, and the reply path.
#include <wyr/present.h>

#include "wyr_suite.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace wyrtest::names;

// The 8 bytes of a 64-bit value as they lie in memory, for expected wire bytes.
Bytes u64bytes(uint64_t v) {
    Bytes out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

// The caller's notify records; Pixmap must pass these very addresses.
const wyr_present_notify_t kNotifies[3] = {{0x100, 1}, {0x200, 2}, {0x300, 0xFFFFFFFF}};

constexpr uint64_t kDivisor = 0x100000001u; // 2^32 + 1: both halves matter

// Pixmap's fixed part after the header for the arguments the rows pass.
const Bytes kPixmapBody = bytes(
    u32bytes(0x01), u32bytes(0x02), u32bytes(0xFFFFFFFF), u32bytes(0x03), u32bytes(0x04),
    {0xFF, 0xFF}, u16bytes(0x7FFF), u32bytes(0x05), u32bytes(0x06), u32bytes(0x07),
    u32bytes(0x80000001), {0, 0, 0, 0}, u64bytes(0x0102030405060708u), u64bytes(kDivisor),
    u64bytes(0xFFFFFFFFFFFFFFFFu));

#define PIXMAP_ARGS                                                                                \
    0x01, 0x02, 0xFFFFFFFF, 0x03, 0x04, -1, 0x7FFF, 0x05, 0x06, 0x07, 0x80000001,                  \
        0x0102030405060708u, kDivisor, 0xFFFFFFFFFFFFFFFFu

// The bytes are the fixed part's alone; Pixmap's notify list is checked as
// the caller's array, sent in place, and by its byte length.
const std::vector<wyrtest::RequestRow> kSendCases = {
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_present_query_version, 1, 0xFFFFFFFF), 12,
     bytes(u32bytes(1), u32bytes(0xFFFFFFFF))},
    {"Pixmap3", 1, false, WYR_NO_REPLY(wyr_present_pixmap, PIXMAP_ARGS, 3, kNotifies), 72,
     kPixmapBody, 0, {{kNotifies, 24}}},
    // no notify records: the list still has its two elements, the pointer unchanged
    {"Pixmap0", 1, false, WYR_NO_REPLY(wyr_present_pixmap, PIXMAP_ARGS, 0, kNotifies), 72,
     kPixmapBody, 0, {{kNotifies, 0}}},
    // bytes 12-15 are zero
    {"NotifyMSC", 2, false,
     [](wyr_connection_t *c) {
         return wyr_present_notify_msc_checked(c, 0x10, 0x20, 0xFFFFFFFF00000000u, kDivisor, 7).sequence;
     },
     [](wyr_connection_t *c) {
         return wyr_present_notify_msc(c, 0x10, 0x20, 0xFFFFFFFF00000000u, kDivisor, 7).sequence;
     },
     40,
     bytes(u32bytes(0x10), u32bytes(0x20), {0, 0, 0, 0}, u64bytes(0xFFFFFFFF00000000u),
           u64bytes(kDivisor), u64bytes(7))},
    {"SelectInput", 3, false, WYR_NO_REPLY(wyr_present_select_input, 0x30, 0x40, 0xF), 16,
     bytes(u32bytes(0x30), u32bytes(0x40), u32bytes(0xF))},
    {"QueryCapabilities", 4, true, WYR_WITH_REPLY(wyr_present_query_capabilities, 0x50), 8,
     u32bytes(0x50)},
};

constexpr uint8_t kMajor = 0x92;

using PresentSend = wyrtest::SendTest<&wyr_present_id, kMajor, wyrtest::Reach::fixed_part>;

using Present = wyrtest::CoreTest;

// The whole request as the core sends it: Pixmap with two notify records is
// 72 + 16 bytes, 22 units; the divisor 2^32 + 1 occupies bytes 56-63 whole.
TEST_F(Present, PixmapWireBytes) {
    wyr_test_set_major_opcode(c, &wyr_present_id, 150);
    const auto &r = sent([&] { wyr_present_pixmap(c, PIXMAP_ARGS, 2, kNotifies); });
    EXPECT_EQ(r.wire, bytes({150, 1}, u16bytes(22), kPixmapBody, u32bytes(0x100), u32bytes(1),
                            u32bytes(0x200), u32bytes(2)));
    ASSERT_EQ(r.wire.size(), 88u);
    EXPECT_EQ(Bytes(r.wire.begin() + 56, r.wire.begin() + 64), u64bytes(kDivisor));
}

TEST_F(Present, NotifyMscAndQueryVersionWireBytes) {
    wyr_test_set_major_opcode(c, &wyr_present_id, 151);
    EXPECT_EQ(sent([&] { wyr_present_notify_msc(c, 9, 8, 1, kDivisor, 0); }).wire,
              bytes({151, 2}, u16bytes(10), u32bytes(9), u32bytes(8), {0, 0, 0, 0}, u64bytes(1),
                    u64bytes(kDivisor), u64bytes(0)));
    EXPECT_EQ(sent([&] { wyr_present_query_version(c, 1, 2); }).wire,
              bytes({151, 0}, u16bytes(3), u32bytes(1), u32bytes(2)));
}

const wyrtest::ReplyRow kReplies[] = {WYR_REPLY_ROW(present, query_version),
                                      WYR_REPLY_ROW(present, query_capabilities)};

WYR_SUITE_TAIL(Present, "Present", kSendCases, kReplies)

} // namespace
