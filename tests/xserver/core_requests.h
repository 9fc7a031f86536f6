// Core requests of the server tests, in the wire form of the X11 core
// protocol: request bodies built byte by byte, the records that the
// scenarios read out of core replies, and the requests that a scenario sends
// on a connection of its own (the fixture's checked forms are members of
// wyrxs::ServerTest).
#ifndef WYR_XSERVER_CORE_REQUESTS_H
#define WYR_XSERVER_CORE_REQUESTS_H

#include "wyr_x11.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wyrxs {

// Bytes of a request body in machine byte order.
class Body {
public:
    Body &u8(uint8_t v) { return raw(&v, 1); }
    Body &u16(uint16_t v) { return raw(&v, 2); }
    Body &u32(uint32_t v) { return raw(&v, 4); }
    Body &pad(size_t n);
    Body &str(const std::string &s) { return raw(s.data(), s.size()); }
    Body &raw(const void *p, size_t n);
    std::vector<uint8_t> bytes;
};

// Reads a value at a byte offset of a reply or event.
template <class T> T at(const void *record, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t *>(record) + offset, sizeof v);
    return v;
}

// Window classes of CreateWindow.
constexpr uint16_t input_output = 1, input_only = 2;

// A GetGeometry reply.
struct Geometry {
    uint8_t depth;
    uint32_t root;
    int16_t x, y;
    uint16_t width, height, border_width;
};

// A QueryPointer reply: the pointer on the root, the child it is in, the
// state of the buttons and modifier keys.
struct Pointer {
    int16_t root_x, root_y;
    uint32_t child;
    uint16_t mask;
};

// A colour of CreateCursor, 16 bits a component.
struct Rgb {
    uint16_t red, green, blue;
};

// CreateWindow on `on` for the identifier `window` (depth and visual
// CopyFromParent, no border; the event mask only when it is not 0).  Sent
// checked; returns the sequence number, which nobody needs to wait for.
uint32_t send_create_window(wyr_connection_t *on, uint32_t window, uint32_t parent, int16_t x, int16_t y,
                            uint16_t width, uint16_t height, uint16_t window_class = input_output,
                            uint32_t event_mask = 0);
// InternAtom on `on` (only-if-exists false); returns the sequence number of
// its reply, whose atom is at byte 8.
uint32_t send_intern_atom(wyr_connection_t *on, const std::string &name);

} // namespace wyrxs

#endif // WYR_XSERVER_CORE_REQUESTS_H
