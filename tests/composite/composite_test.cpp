// Composite: what each send function hands to the core connection library
// and the two reply functions.
#include <wyr/composite.h>

#include "wyr_suite.h"

#include <cstdint>
#include <vector>

namespace {

using namespace wyrtest::names;

constexpr uint8_t kMajor = 0x9A;

// An argument wider than its 8-bit field: only 0x01 may go out.
volatile uint32_t wide8 = 0x301;

// The window id, then the update byte 1 and three zero pad bytes: 8 bytes that follow the 4-byte
// header in a 12-byte request.
const Bytes kWindowUpdate1 = bytes(u32bytes(0x00400001), {1, 0, 0, 0});

// The length column counts the header and the last column does not, so 12 goes with 8 body bytes
// and 8 with 4. The rows with wide8 expect the same body as those passing 1: 0x301 must be cut to
// 0x01, and a 0x03 spilling into the padding would not match. Where two ids are sent they differ,
// so swapped arguments show up.
const wyrtest::RequestRow kRows[] = {
    {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_composite_query_version, 0u, 0xFFFFFFFFu), 12,
     bytes(u32bytes(0), u32bytes(0xFFFFFFFF))},
    {"RedirectWindow", 1, false, WYR_NO_REPLY(wyr_composite_redirect_window, 0x00400001u, 1), 12,
     kWindowUpdate1},
    {"RedirectSubwindows", 2, false,
     WYR_NO_REPLY(wyr_composite_redirect_subwindows, 0x00400001u, 1), 12, kWindowUpdate1},
    {"UnredirectWindow", 3, false, WYR_NO_REPLY(wyr_composite_unredirect_window, 0x00400001u, 1),
     12, kWindowUpdate1},
    {"UnredirectSubwindows", 4, false,
     WYR_NO_REPLY(wyr_composite_unredirect_subwindows, 0x00400001u, 1), 12, kWindowUpdate1},
    {"RedirectWindow, update above 255", 1, false,
     WYR_NO_REPLY(wyr_composite_redirect_window, 0x00400001u, wide8), 12, kWindowUpdate1},
    {"UnredirectSubwindows, update above 255", 4, false,
     WYR_NO_REPLY(wyr_composite_unredirect_subwindows, 0x00400001u, wide8), 12, kWindowUpdate1},
    // the new region first, then the window
    {"CreateRegionFromBorderClip", 5, false,
     WYR_NO_REPLY(wyr_composite_create_region_from_border_clip, 0x00600001u, 0x00400002u), 12,
     bytes(u32bytes(0x00600001), u32bytes(0x00400002))},
    // the window first, then the new pixmap
    {"NameWindowPixmap", 6, false,
     WYR_NO_REPLY(wyr_composite_name_window_pixmap, 0x00400003u, 0x00800004u), 12,
     bytes(u32bytes(0x00400003), u32bytes(0x00800004))},
    {"GetOverlayWindow", 7, true, WYR_WITH_REPLY(wyr_composite_get_overlay_window, 0x00400005u), 8,
     u32bytes(0x00400005)},
    {"ReleaseOverlayWindow", 8, false,
     WYR_NO_REPLY(wyr_composite_release_overlay_window, 0x00400006u), 8, u32bytes(0x00400006)},
};

using CompositeSend = wyrtest::SendTest<&wyr_composite_id, kMajor, wyrtest::Reach::wire>;

// One row for each request marked true in kRows; the other requests have no reply to read.
const wyrtest::ReplyRow kReplies[] = {
    WYR_REPLY_ROW(composite, query_version),
    WYR_REPLY_ROW(composite, get_overlay_window),
};

WYR_SUITE_TAIL(Composite, "Composite", kRows, kReplies)

} // namespace
