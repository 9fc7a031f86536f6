// Fixture of the server tests: one Xvfb per test executable, a fresh
// connection through the real-socket core per test, and helpers for the core
// requests that scenarios need.
//
// A scenario:
//   class XfixesScenario : public wyrxs::ServerTest {
//   protected:
//       void SetUp() override { UseExtension(&wyr_xfixes_id); }
//   };
// UseExtension connects and skips the test (with the reason) when Xvfb is
// missing or the server does not offer the extension.  At the end of every
// test the fixture makes a round trip and fails the test for every protocol
// error that the test did not collect (through a _reply or _checked wait, or
// through take_errors).
#ifndef WYR_XSERVER_FIXTURE_H
#define WYR_XSERVER_FIXTURE_H

#include <gtest/gtest.h>

#include "wyr_x11.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Rectangles compare and print by their four members.
inline bool operator==(const wyr_rectangle_t &a, const wyr_rectangle_t &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline std::ostream &operator<<(std::ostream &out, const wyr_rectangle_t &r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace wyrxs {

// An Xvfb process on a display of its own: -displayfd picks a free display,
// -nolisten tcp -nolisten unix leave only the socket in the abstract
// namespace, which disappears with the process, and -nolock writes no lock
// file; nothing is left on disk.  The process is ended when this object is
// destroyed, and if the test process dies first it gets SIGTERM from the
// kernel.
class Xvfb {
public:
    // Starts the server; on failure, display() is empty and why() tells why.
    // missing() is true when no Xvfb executable is on PATH.
    explicit Xvfb(const std::vector<std::string> &extra_arguments = {});
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    const std::string &display() const { return display_; }
    const std::string &why() const { return why_; }
    bool missing() const { return missing_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string why_;
    std::string log_dir_;
    bool missing_ = false;
};

// The screen size Xvfb is started with.
constexpr uint16_t screen_width = 1280;
constexpr uint16_t screen_height = 1024;

// A reply from the real-socket core, released with free.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;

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

class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    // Connects to the suite's server; skips the test when there is none.
    void Connect();
    // Connect, then skip unless the server offers the record's extension.
    void UseExtension(const wyr_extension_t *ext);

    wyr_connection_t *c = nullptr;
    // The display of the suite's server, for a second connection.
    static std::string display();
    const wyr_x11::screen_info &screen() const { return wyr_x11_setup(c).screens.at(0); }
    uint32_t root() const { return screen().root; }
    uint32_t new_id() { return wyr_x11_generate_id(c); }
    wyr_x11::extension_info extension(const wyr_extension_t *ext) { return wyr_x11_extension(c, ext); }

    // The protocol errors not collected yet (after a round trip), taken out.
    std::vector<Owned<wyr_error_record_t>> take_errors();

    // A checked error of the expected kind: code, bad value, major and minor opcode.
    static void expect_error(const wyr_error_record_t *error, uint8_t code, uint32_t bad_value,
                             uint8_t major, uint16_t minor);
    // Waits for a checked request without a reply and expects that error.
    void expect_checked_error(uint32_t sequence, uint8_t code, uint32_t bad_value, uint8_t major,
                              uint16_t minor);
    // Waits for a checked request without a reply and expects no error.
    void expect_no_error(uint32_t sequence);

    // Core requests.  Each checks its own outcome.
    uint32_t create_window(uint32_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height,
                           uint16_t window_class = 1 /* InputOutput */, uint32_t event_mask = 0);
    void map_window(uint32_t window);
    void destroy_window(uint32_t window);
    uint32_t create_pixmap(uint8_t depth, uint16_t width, uint16_t height);
    void free_pixmap(uint32_t pixmap);
    uint32_t create_gc(uint32_t drawable, uint32_t foreground);
    void free_gc(uint32_t gc);
    // PolyFillRectangle.
    void fill_rectangle(uint32_t drawable, uint32_t gc, int16_t x, int16_t y, uint16_t width,
                        uint16_t height);
    uint32_t intern_atom(const std::string &name);
    // A core request without a reply, sent checked; expects it to succeed.
    void core(uint8_t major, uint8_t data, const Body &body) {
        expect_no_error(wyr_x11_send_raw(c, major, data, body.bytes, false));
    }
    // A reply of a core request sent raw, null (and a test failure) on error.
    void *round_trip(uint8_t major, uint8_t data, const Body &body);

private:
    static Xvfb *server_;
};

} // namespace wyrxs

#endif // WYR_XSERVER_FIXTURE_H
