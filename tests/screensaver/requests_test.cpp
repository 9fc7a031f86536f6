// MIT-SCREEN-SAVER requests without a value list: what each send function
// pair hands to the core connection library, and the two reply functions.
#include <wyr/screensaver.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr uint8_t kMajor = 0x9F;

// An argument wider than its 8-bit field: only 0x05 may go out.
volatile uint32_t wide8 = 0x105;

const wyrtest::RequestRow kRows[] = {
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_screensaver_query_version, 1, 1), 8, {1, 1, 0, 0}},
    {"QueryVersion, versions above 255", 0, true,
     WYR_WITH_REPLY(wyr_screensaver_query_version, wide8, 0xFF), 8, {0x05, 0xFF, 0, 0}},
    {"QueryInfo", 1, true, WYR_WITH_REPLY(wyr_screensaver_query_info, 0x00400001u), 8,
     u32bytes(0x00400001)},
    {"SelectInput", 2, false, WYR_NO_REPLY(wyr_screensaver_select_input, 0x00400002u, 0x80000003u),
     12, bytes(u32bytes(0x00400002), u32bytes(0x80000003))},
    {"UnsetAttributes", 4, false, WYR_NO_REPLY(wyr_screensaver_unset_attributes, 0x00400004u), 8,
     u32bytes(0x00400004)},
    {"Suspend 1", 5, false, WYR_NO_REPLY(wyr_screensaver_suspend, 1u), 8, u32bytes(1)},
    {"Suspend 0", 5, false, WYR_NO_REPLY(wyr_screensaver_suspend, 0u), 8, u32bytes(0)},
    {"Suspend, a full 32-bit value", 5, false, WYR_NO_REPLY(wyr_screensaver_suspend, 0xFFFFFFFFu),
     8, u32bytes(0xFFFFFFFF)},
};

using ScreensaverSend = wyrtest::SendTest<&wyr_screensaver_id, kMajor, wyrtest::Reach::wire>;

const wyrtest::ReplyRow kReplies[] = {
    WYR_REPLY_ROW(screensaver, query_version),
    WYR_REPLY_ROW(screensaver, query_info),
};

WYR_SUITE_TAIL(Screensaver, "MIT-SCREEN-SAVER", kRows, kReplies)

} // namespace
