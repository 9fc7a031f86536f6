// XTEST (export prefix `test`): what each send function hands to the core
// connection library, and the two reply functions.
#include <wyr/test.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr uint8_t kMajor = 0x9B;

// Arguments wider than their fields: only the low 8 or 16 bits may go out.
volatile uint32_t wide8 = 0x1FE;
volatile uint32_t wide16 = 0x2ABCD;

Bytes zeros(size_t n) { return Bytes(n, 0); }

const wyrtest::RequestRow kRows[] = {
    {"GetVersion", 0, true, WYR_WITH_REPLY(wyr_test_get_version, 2, 2), 8,
     bytes({2, 0}, u16bytes(2))},
    {"GetVersion, versions wider than their fields", 0, true,
     WYR_WITH_REPLY(wyr_test_get_version, wide8, wide16), 8, bytes({0xFE, 0}, u16bytes(0xABCD))},
    // the window first, the cursor second, no pad
    {"CompareCursor", 1, true, WYR_WITH_REPLY(wyr_test_compare_cursor, 0x00400001u, 0x00A00002u),
     12, bytes(u32bytes(0x00400001), u32bytes(0x00A00002))},
    {"FakeInput", 2, false,
     WYR_NO_REPLY(wyr_test_fake_input, 4, 1, 0x12345678u, 0x00000100u, -1, -1, 0x7F), 36,
     bytes({4, 1}, zeros(2), u32bytes(0x12345678), u32bytes(0x100), zeros(8), u16bytes(0xFFFF),
           u16bytes(0xFFFF), zeros(7), {0x7F})},
    {"FakeInput, type, detail and device wider than a byte", 2, false,
     WYR_NO_REPLY(wyr_test_fake_input, wide8, wide8, 0u, 0u, 0x7FFF, -0x8000, wide8), 36,
     bytes({0xFE, 0xFE}, zeros(2), zeros(4), zeros(4), zeros(8), u16bytes(0x7FFF), u16bytes(0x8000),
           zeros(7), {0xFE})},
    {"GrabControl", 3, false, WYR_NO_REPLY(wyr_test_grab_control, 1), 8, {1, 0, 0, 0}},
    {"GrabControl, flag above 255", 3, false, WYR_NO_REPLY(wyr_test_grab_control, wide8), 8,
     {0xFE, 0, 0, 0}},
};

using XtestSend = wyrtest::SendTest<&wyr_test_id, kMajor, wyrtest::Reach::wire>;

const wyrtest::ReplyRow kReplies[] = {
    WYR_REPLY_ROW(test, get_version),
    WYR_REPLY_ROW(test, compare_cursor),
};

WYR_SUITE_TAIL(Xtest, "XTEST", kRows, kReplies)

} // namespace
