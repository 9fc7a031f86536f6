// DPMS: what each send function hands to the core connection library (the
// 10- and 6-byte fixed parts with their 2-byte pad elements among them), and
// the four reply functions.
#include <wyr/dpms.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr uint8_t kMajor = 0x9C;

// An argument wider than its 16-bit field: only 0x2345 may go out.
volatile uint32_t wide16 = 0x12345;

const wyrtest::RequestRow kRows[] = {
    {"GetVersion", 0, true, WYR_WITH_REPLY(wyr_dpms_get_version, 1, 1), 8,
     bytes(u16bytes(1), u16bytes(1))},
    {"GetVersion, versions above 65535", 0, true,
     WYR_WITH_REPLY(wyr_dpms_get_version, wide16, 0xFFFF), 8,
     bytes(u16bytes(0x2345), u16bytes(0xFFFF))},
    // header-only requests: the library writes no byte of them
    {"Capable", 1, true, WYR_WITH_REPLY(wyr_dpms_capable), 4, {}},
    {"GetTimeouts", 2, true, WYR_WITH_REPLY(wyr_dpms_get_timeouts), 4, {}},
    // 10 bytes and a 2-byte pad element: 12 bytes on the wire
    {"SetTimeouts", 3, false, WYR_NO_REPLY(wyr_dpms_set_timeouts, 600, 900, 1200), 10,
     bytes(u16bytes(600), u16bytes(900), u16bytes(1200), {0, 0}), 2},
    {"SetTimeouts, time-outs above 65535", 3, false,
     WYR_NO_REPLY(wyr_dpms_set_timeouts, wide16, 0, wide16), 10,
     bytes(u16bytes(0x2345), u16bytes(0), u16bytes(0x2345), {0, 0}), 2},
    {"Enable", 4, false, WYR_NO_REPLY(wyr_dpms_enable), 4, {}},
    {"Disable", 5, false, WYR_NO_REPLY(wyr_dpms_disable), 4, {}},
    // 6 bytes and a 2-byte pad element: 8 bytes on the wire
    {"ForceLevel", 6, false, WYR_NO_REPLY(wyr_dpms_force_level, 3), 6, bytes(u16bytes(3), {0, 0}),
     2},
    {"ForceLevel, level above 65535", 6, false, WYR_NO_REPLY(wyr_dpms_force_level, wide16), 6,
     bytes(u16bytes(0x2345), {0, 0}), 2},
    {"Info", 7, true, WYR_WITH_REPLY(wyr_dpms_info), 4, {}},
};

using DpmsSend = wyrtest::SendTest<&wyr_dpms_id, kMajor, wyrtest::Reach::wire>;

const wyrtest::ReplyRow kReplies[] = {
    WYR_REPLY_ROW(dpms, get_version),
    WYR_REPLY_ROW(dpms, capable),
    WYR_REPLY_ROW(dpms, get_timeouts),
    WYR_REPLY_ROW(dpms, info),
};

WYR_SUITE_TAIL(Dpms, "DPMS", kRows, kReplies)

} // namespace
