// Test interface of the real-socket core connection library.
//
// tests/xserver/x11_core builds a second libwyr.so.1, for the server tests
// only: the four operations of <wyr/wyr.h> over a real X11 connection on the
// server's Unix socket, written from the X11 core protocol with the socket
// calls of libc alone.  Beside them it offers what a scenario needs to drive
// the server: raw core requests, a round trip that collects errors, the
// events read so far and the connection's setup data.
//
// Requests are sent at once (one write per request).  Responses are read when
// a caller waits for one; everything read on the way is kept: replies by
// sequence number, errors of checked requests by sequence number, errors of
// unchecked requests and events in arrival order.
//
// Checked and unchecked (the flags of wyr_send_request):
//   - a reply request sent with WYR_SEND_CHECKED: wyr_wait_for_reply returns
//     null and stores its error record through the out-parameter;
//   - a no-reply request sent with WYR_SEND_CHECKED: wyr_wait_for_reply on its
//     sequence number makes sure that the server has processed it (a core
//     GetInputFocus round trip when nothing later has come back yet), returns
//     null and stores its error, if it had one;
//   - a request sent without the flag: its error, if any, goes to the list
//     that wyr_x11_sync_errors hands out, and wyr_wait_for_reply returns null.
//   A checked error that is waited for with a null out-parameter goes to that
//   list too, so that no error is lost.
//
// Ownership: every reply and error record that this library hands out is
// allocated with malloc and belongs to the caller, who releases it with free.
// A reply is exactly 32 + 4 x its length word bytes long (a reply of a request
// sent with WYR_SEND_REPLY_FDS is followed, in the same allocation, by the
// descriptors that came with it; wyr_get_reply_fds returns their address, and
// the caller closes them).  Records never handed out are released with the
// connection.
#ifndef WYR_X11_H
#define WYR_X11_H

#include <wyr/wyr.h>

#include <cstdint>
#include <string>
#include <vector>

#define WYR_X11_EXPORT __attribute__((visibility("default")))

// An X error as the server sends it (the first 12 of its 32 bytes), and the
// full 32-bit sequence number of the request that caused it.
struct wyr_error_record_t {
    uint8_t response_type; // 0
    uint8_t error_code;
    uint16_t sequence;     // the low 16 bits, as on the wire
    uint32_t bad_value;    // the resource identifier or value that was wrong
    uint16_t minor_opcode;
    uint8_t major_opcode;
    uint8_t pad0;
    uint32_t full_sequence;
};

namespace wyr_x11 {

struct screen_info {
    uint32_t root;
    uint32_t default_colormap;
    uint32_t white_pixel;
    uint32_t black_pixel;
    uint16_t width;  // in pixels
    uint16_t height; // in pixels
    uint32_t root_visual;
    uint8_t root_depth;
    std::vector<uint8_t> depths; // the depths that the screen offers
};

struct setup_info {
    uint32_t release;
    uint32_t resource_id_base;
    uint32_t resource_id_mask;
    uint16_t maximum_request_length; // in 4-byte units
    std::string vendor;
    std::vector<screen_info> screens;
};

// The answer of QueryExtension for one name.
struct extension_info {
    bool present;
    uint8_t major_opcode;
    uint8_t first_event;
    uint8_t first_error;
};

// The 16 core errors used by the scenarios.
enum core_error : uint8_t {
    bad_request = 1,
    bad_value = 2,
    bad_window = 3,
    bad_pixmap = 4,
    bad_atom = 5,
    bad_cursor = 6,
    bad_match = 8,
    bad_drawable = 9,
    bad_access = 10,
    bad_alloc = 11,
    bad_gc = 13,
    bad_id_choice = 14,
    bad_length = 16,
};

} // namespace wyr_x11

// Connects to `display`: ":N" or ":N.S" (the server's socket in the abstract
// namespace, then /tmp/.X11-unix/XN), or the path of a Unix socket; null takes
// $DISPLAY.  Returns null and sets *why when the connection or its setup fails.
WYR_X11_EXPORT wyr_connection_t *wyr_x11_connect(const char *display, std::string *why);
// Closes the connection and releases everything not handed out.
WYR_X11_EXPORT void wyr_x11_disconnect(wyr_connection_t *c);

WYR_X11_EXPORT const wyr_x11::setup_info &wyr_x11_setup(wyr_connection_t *c);
// A fresh resource identifier of this client.
WYR_X11_EXPORT uint32_t wyr_x11_generate_id(wyr_connection_t *c);

// QueryExtension by name, asked once per name and connection.
WYR_X11_EXPORT wyr_x11::extension_info wyr_x11_query_extension(wyr_connection_t *c, const char *name);
// The information behind an extension record: what the core found when it
// first sent a request of that record, or finds now.
WYR_X11_EXPORT wyr_x11::extension_info wyr_x11_extension(wyr_connection_t *c, const wyr_extension_t *ext);

// A raw request: `major`, the data byte (the header's second byte) and the
// body after the 4-byte header; the core fills in the length and pads the
// body to a multiple of 4.  Returns the sequence number, to be waited for with
// wyr_wait_for_reply (when `has_reply`) or checked like a library's request.
WYR_X11_EXPORT uint32_t wyr_x11_send_raw(wyr_connection_t *c, uint8_t major, uint8_t data,
                                        const std::vector<uint8_t> &body, bool has_reply,
                                        int flags = WYR_SEND_CHECKED);

// Marks a request whose answer is a series of replies under its one sequence
// number (core ListFontsWithInfo, RECORD EnableContext), to be called right
// after sending it.  Every reply of the series is kept, and each
// wyr_wait_for_reply on its number hands out the oldest one kept, reading
// from the server until one comes when none is kept.  The series ends with
// wyr_x11_end_reply_series, an error for the request, or a response to a
// later request; after that a wait hands out what is still kept and then
// returns null without reading.
WYR_X11_EXPORT void wyr_x11_reply_series(wyr_connection_t *c, uint32_t sequence);
// Ends the series of replies of a request marked by wyr_x11_reply_series
// (the caller has seen its last reply); replies still kept stay available.
WYR_X11_EXPORT void wyr_x11_end_reply_series(wyr_connection_t *c, uint32_t sequence);

// A core GetInputFocus round trip: afterwards every response to the requests
// sent so far has been read.
WYR_X11_EXPORT void wyr_x11_sync(wyr_connection_t *c);
// wyr_x11_sync, then every error record not handed out yet (of unchecked
// requests, and of checked ones nobody waited for), oldest first; the caller
// frees each with free.
WYR_X11_EXPORT std::vector<wyr_error_record_t *> wyr_x11_sync_errors(wyr_connection_t *c);
// The events read so far (32 bytes each; a generic event with its extra
// length), oldest first, taken out of the connection.
WYR_X11_EXPORT std::vector<std::vector<uint8_t>> wyr_x11_take_events(wyr_connection_t *c);

// Empty while the connection works; otherwise what broke it (a read or write
// failure, a time-out, a malformed request handed to the core).
WYR_X11_EXPORT const std::string &wyr_x11_failure(wyr_connection_t *c);

#endif // WYR_X11_H
