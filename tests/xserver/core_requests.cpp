// The core requests of the server tests: request bodies and the fixture's
// checked forms.
#include "xserver_fixture.h"

namespace wyrxs {

// Out of line: inlined with constant sizes, vector growth trips GCC 12's
// bogus -Wstringop-overflow / -Warray-bounds.
__attribute__((noinline)) Body &Body::pad(size_t n) {
    // The added bytes are zero and existing ones stay, so padding can be chained between fields.
    bytes.resize(bytes.size() + n, 0);
    return *this;
}

__attribute__((noinline)) Body &Body::raw(const void *p, size_t n) {
    size_t old = bytes.size();
    // The size is taken before this call, which may move the storage: `p` must not point into
    // `bytes`.
    bytes.resize(old + n);
    // With nothing to copy, `data()` or `p` may be null, which memcpy does not allow even for zero
    // bytes.
    if (n)
        std::memcpy(bytes.data() + old, p, n);
    return *this;
}

uint32_t send_create_window(wyr_connection_t *on, uint32_t window, uint32_t parent, int16_t x, int16_t y,
                            uint16_t width, uint16_t height, uint16_t window_class, uint32_t event_mask) {
    Body body;
    // The casts keep the two's complement bits, so an x of -1 goes out as 0xffff.
    body.u32(window).u32(parent).u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(y));
    body.u16(width).u16(height).u16(0).u16(window_class).u32(0 /* CopyFromParent visual */);
    // The mask and the values after it must agree: one word follows for the one bit set, none for
    // 0. A mismatch would make the request's length wrong.
    body.u32(event_mask ? 0x800u /* event-mask */ : 0u);
    if (event_mask)
        body.u32(event_mask);
    // CreateWindow: depth 0 (CopyFromParent; 0 is required for InputOnly).
    return wyr_x11_send_raw(on, 1, 0, body.bytes, false);
}

uint32_t send_intern_atom(wyr_connection_t *on, const std::string &name) {
    Body body;
    // The length field has 16 bits, so a name may have at most 65535 bytes. The two pad bytes
    // complete its word, after which the name starts.
    body.u16(static_cast<uint16_t>(name.size())).pad(2).str(name);
    return wyr_x11_send_raw(on, 16, 0, body.bytes, true);
}

// Sends a request that has a reply and blocks until the reply or an error comes. A failure is
// recorded without ending the test, so the result can be null and callers check it before reading.
Owned<uint8_t> ServerTest::round_trip(uint8_t major, uint8_t data, const Body &body) {
    uint32_t sequence = wyr_x11_send_raw(c, major, data, body.bytes, true);
    wyr_error_record_t *error = nullptr;
    Owned<uint8_t> reply(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, &error)));
    // Takes ownership before the checks below, which still read the record through `error`.
    Owned<wyr_error_record_t> owned(error);
    EXPECT_EQ(error, nullptr) << "core request " << int(major) << ": error "
                              << int(error ? error->error_code : 0);
    EXPECT_NE(reply, nullptr) << "core request " << int(major) << ": no reply";
    return reply;
}

// The identifier is returned even when the check of the request fails.
uint32_t ServerTest::create_window(uint32_t parent, int16_t x, int16_t y, uint16_t width,
                                   uint16_t height, uint16_t window_class, uint32_t event_mask) {
    uint32_t window = new_id();
    expect_no_error(send_create_window(c, window, parent, x, y, width, height, window_class, event_mask));
    return window;
}

void ServerTest::map_window(uint32_t window) {
    expect_no_error(wyr_x11_send_raw(c, 8, 0, Body().u32(window).bytes, false));
}

void ServerTest::destroy_window(uint32_t window) {
    expect_no_error(wyr_x11_send_raw(c, 4, 0, Body().u32(window).bytes, false));
}

uint32_t ServerTest::create_pixmap(uint8_t depth, uint16_t width, uint16_t height) {
    uint32_t pixmap = new_id();
    Body body;
    body.u32(pixmap).u32(root()).u16(width).u16(height);
    // The depth travels in the request's data byte, not in the body.
    expect_no_error(wyr_x11_send_raw(c, 53, depth, body.bytes, false));
    return pixmap;
}

void ServerTest::free_pixmap(uint32_t pixmap) {
    expect_no_error(wyr_x11_send_raw(c, 54, 0, Body().u32(pixmap).bytes, false));
}

uint32_t ServerTest::create_gc(uint32_t drawable, uint32_t foreground) {
    uint32_t gc = new_id();
    Body body;
    body.u32(gc).u32(drawable).u32(0x4 /* foreground */).u32(foreground);
    expect_no_error(wyr_x11_send_raw(c, 55, 0, body.bytes, false));
    return gc;
}

void ServerTest::free_gc(uint32_t gc) {
    expect_no_error(wyr_x11_send_raw(c, 60, 0, Body().u32(gc).bytes, false));
}

void ServerTest::fill_rectangle(uint32_t drawable, uint32_t gc, int16_t x, int16_t y,
                                uint16_t width, uint16_t height) {
    Body body;
    body.u32(drawable).u32(gc).u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(y));
    body.u16(width).u16(height);
    expect_no_error(wyr_x11_send_raw(c, 70, 0, body.bytes, false));
}

// The GC is made on the drawable itself, so its root and depth match, and it lives for this one
// fill.
void ServerTest::paint(uint32_t drawable, uint32_t pixel, int16_t x, int16_t y, uint16_t width,
                       uint16_t height) {
    uint32_t gc = create_gc(drawable, pixel);
    fill_rectangle(drawable, gc, x, y, width, height);
    free_gc(gc);
}

uint32_t ServerTest::bitmap(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    uint32_t pixmap = create_pixmap(1, 16, 16);
    // A new pixmap's contents are undefined, so all of it is cleared before the rectangle is set
    // to 1.
    paint(pixmap, 0, 0, 0, 16, 16);
    paint(pixmap, 1, x, y, width, height);
    return pixmap;
}

uint32_t ServerTest::create_cursor(uint32_t source, Rgb fore, Rgb back, uint16_t hot_x, uint16_t hot_y) {
    uint32_t cursor = new_id();
    // CreateCursor: cid, source, mask (None), fore and back RGB, hot spot.
    core(93, 0,
         Body().u32(cursor).u32(source).u32(0).u16(fore.red).u16(fore.green).u16(fore.blue).u16(back.red)
             .u16(back.green).u16(back.blue).u16(hot_x).u16(hot_y));
    return cursor;
}

void ServerTest::free_cursor(uint32_t cursor) { core(95, 0, Body().u32(cursor)); }

void ServerTest::set_cursor(uint32_t window, uint32_t cursor) {
    core(2, 0, Body().u32(window).u32(0x4000 /* cursor */).u32(cursor)); // ChangeWindowAttributes
}

// Waits by itself because the request is already sent by `send_intern_atom`. Returns 0, which is
// no atom, when no reply came.
uint32_t ServerTest::intern_atom(const std::string &name) {
    uint32_t sequence = send_intern_atom(c, name);
    wyr_error_record_t *error = nullptr;
    Owned<uint8_t> reply(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, &error)));
    Owned<wyr_error_record_t> owned(error);
    expect_no_error_record(error);
    EXPECT_TRUE(reply) << "InternAtom " << name << ": no reply";
    return reply ? at<uint32_t>(reply.get(), 8) : 0;
}

Geometry ServerTest::geometry(uint32_t drawable) {
    Owned<uint8_t> reply = round_trip(14, 0, Body().u32(drawable));
    if (!reply)
        return {};
    const uint8_t *r = reply.get();
    // The values follow the order of Geometry's members; the depth is in the reply's second byte.
    // Without a reply all members are 0.
    return {r[1], at<uint32_t>(r, 8), at<int16_t>(r, 12), at<int16_t>(r, 14), at<uint16_t>(r, 16),
            at<uint16_t>(r, 18), at<uint16_t>(r, 20)};
}

Owned<uint8_t> ServerTest::get_image(uint32_t drawable, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    Body body;
    body.u32(drawable).u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(y)).u16(width).u16(height);
    body.u32(0xffffffff); // plane mask
    return round_trip(73, 2 /* ZPixmap */, body);
}

uint32_t ServerTest::pixel(uint32_t drawable, int16_t x, int16_t y) {
    Owned<uint8_t> image = get_image(drawable, x, y, 1, 1);
    // The image data follows the 32-byte reply header. Masking drops the top byte, 0xff123456
    // becoming 0x123456, so 0xffffffff can only mean that no image came.
    return image ? at<uint32_t>(image.get(), 32) & 0xffffff : 0xffffffff;
}

Pointer ServerTest::query_pointer() {
    Owned<uint8_t> reply = round_trip(38, 0, Body().u32(root()));
    if (!reply)
        return {};
    const uint8_t *r = reply.get();
    // Pointer's order differs from the reply's, where the child (12) precedes the coordinates (16
    // and 18).
    return {at<int16_t>(r, 16), at<int16_t>(r, 18), at<uint32_t>(r, 12), at<uint16_t>(r, 24)};
}

bool ServerTest::key_down(uint8_t keycode) {
    Owned<uint8_t> reply = round_trip(44, 0, Body());
    // The key bitmap starts at byte 8, one bit a keycode, lowest bit first: keycode 38 is bit 6 of
    // byte 12. A missing reply also gives false.
    return reply && (reply.get()[8 + keycode / 8] >> (keycode % 8) & 1);
}

} // namespace wyrxs
