// Fixture of the server tests: one server per test executable (Xvfb, or
// Xorg for the scenarios of XorgTest), a fresh connection through the
// real-socket core per test, the checks of errors and replies, and helpers
// for the core requests that scenarios need (their wire form in
// core_requests.h).
//
// A scenario:
//   class XfixesScenario : public wyrxs::ServerTest {
//   protected:
//       void SetUp() override {
//           if (!UseExtension(&wyr_xfixes_id))
//               return;
//           ... what every test of the scenario needs first ...
//       }
//   };
// UseExtension connects and skips the test (with the reason) when the server
// is missing or does not offer the extension.  At the end of every
// test the fixture makes a round trip and fails the test for every protocol
// error that the test did not collect (through a _reply or _checked wait, or
// through take_errors).
#ifndef WYR_XSERVER_FIXTURE_H
#define WYR_XSERVER_FIXTURE_H

#include <gtest/gtest.h>

#include "core_requests.h"
#include "wyr_members.h"
#include "wyr_x11.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Rectangles compare and print by their four members.
inline bool operator==(const wyr_rectangle_t &a, const wyr_rectangle_t &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline std::ostream &operator<<(std::ostream &out, const wyr_rectangle_t &r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

// A reply field that the server fills with 0, read through its member: a
// member laid on a pad byte would read 0 as well, so the member's place in
// the record (its offset and width, written from the protocol's encoding) is
// checked beside its value, with the member tables' check: an unsigned
// field of that offset and width.
#define WYRXS_EXPECT_ZERO_FIELD(record, member, offset, width)                                     \
    do {                                                                                           \
        using wyrxs_record = std::remove_cvref_t<decltype(*(record))>;                             \
        EXPECT_EQ(static_cast<uint64_t>((record)->member), 0u) << #member;                         \
        const ::wyrtest::MemberRow wyrxs_place[] = {                                               \
            WYR_MEMBER(wyrxs_record, member, offset, width, Unsigned)};                            \
        ::wyrtest::expect_members(wyrxs_place);                                                    \
    } while (0)

namespace wyrxs {

// An X server process on a display of its own: -displayfd picks a free
// display, -nolisten tcp -nolisten unix leave only the socket in the abstract
// namespace, which disappears with the process, and -nolock writes no lock
// file, so servers of tests that run side by side never clash.  What the
// server writes (its output, and Xorg's configuration and log) stays in a
// directory of its own, removed with this object.  The process is ended
// when this object is destroyed, and if the test process dies first it gets
// SIGTERM from the kernel.
class ServerProcess {
public:
    virtual ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // The executable's name, for messages.
    const std::string &name() const { return name_; }
    // On failure, display() is empty and why() tells why.  missing() is true
    // when this machine cannot run the server at all (it is not installed,
    // or it needs root), as opposed to a server that failed to start.
    const std::string &display() const { return display_; }
    const std::string &why() const { return why_; }
    bool missing() const { return missing_; }

protected:
    explicit ServerProcess(std::string name) : name_(std::move(name)) {}
    // Whether the executable is on PATH; if not, the server is missing.
    bool on_path();
    // Makes the private directory; false (and why()) on failure.
    bool make_directory();
    const std::string &directory() const { return directory_; }
    // Runs the executable with the display and listening options and
    // `arguments`, and waits until it reports its display.  Its output goes
    // to output.log in the directory, which why() quotes on failure.
    void start(const std::vector<std::string> &arguments);
    void set_missing(std::string why) {
        missing_ = true;
        why_ = std::move(why);
    }
    void add_to_why(const std::string &text) { why_ += text; }

private:
    std::string name_;
    int pid_ = -1;
    std::string display_;
    std::string why_;
    std::string directory_;
    bool missing_ = false;
};

// Xvfb, the virtual framebuffer server, with one screen of depth 24.
class Xvfb : public ServerProcess {
public:
    explicit Xvfb(const std::vector<std::string> &extra_arguments = {});
};

// The stock Xorg server with the dummy video driver (Debian xserver-xorg-core
// and xserver-xorg-video-dummy): unlike Xvfb it offers DRI2, though the dummy
// driver sets up no direct rendering for it.  It runs headless only as root,
// with a configuration of its own in the private directory (dummy device,
// monitor and screen; no input devices), on a seat other than seat0 so that
// it takes no virtual terminal.
class Xorg : public ServerProcess {
public:
    Xorg();
};

// The screen size both servers are started with.
constexpr uint16_t screen_width = 1280;
constexpr uint16_t screen_height = 1024;

// A reply from the real-socket core, released with free.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;

// A library's _reply function: connection, cookie, out-parameter for the error.
template <class Reply, class Cookie>
using ReplyFunction = Reply *(*)(wyr_connection_t *, Cookie, wyr_error_record_t **);

class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    // Connects to the suite's server; skips the test when there is none.
    void Connect();
    // Connect, then skip unless the server offers the record's extension;
    // `info` holds what the server answered for it.  True when the test goes
    // on (connected, not skipped, no fatal failure).
    bool UseExtension(const wyr_extension_t *ext);

    wyr_connection_t *c = nullptr;
    // The extension of UseExtension: its major opcode, first event and first error.
    wyr_x11::extension_info info{};
    // The display of the suite's server, for a second connection.
    static std::string display();
    const wyr_x11::screen_info &screen() const { return wyr_x11_setup(c).screens.at(0); }
    uint32_t root() const { return screen().root; }
    uint32_t new_id() { return wyr_x11_generate_id(c); }
    wyr_x11::extension_info extension(const wyr_extension_t *ext) { return wyr_x11_extension(c, ext); }

    // A second connection to the suite's server; null (and a test failure)
    // when it cannot be made.
    wyr_connection_t *connect_another();
    // Disconnects a second connection, failing the test for every protocol
    // error left on it and for a broken connection.
    static void close_clean(wyr_connection_t *other);

    // The protocol errors not collected yet (after a round trip), taken out.
    std::vector<Owned<wyr_error_record_t>> take_errors();
    // An error left to the connection: code, bad value and minor opcode.
    struct LeftError {
        uint8_t code;
        uint32_t bad_value;
        uint16_t minor;
    };
    // The errors not collected yet (after a round trip) are these, oldest
    // first, all of major opcode `major`; they are taken out.
    void expect_errors_left(uint8_t major, const std::vector<LeftError> &expected);
    // The events that came in (after a round trip), taken out.
    std::vector<std::vector<uint8_t>> events();

    // A checked error of the expected kind: code, bad value, major and minor opcode.
    static void expect_error(const wyr_error_record_t *error, uint8_t code, uint32_t bad_value,
                             uint8_t major, uint16_t minor);
    // The same for an error whose bad value is not checked: one the server
    // fills with no value of the request (BadMatch, BadAccess).
    static void expect_error_code(const wyr_error_record_t *error, uint8_t code, uint8_t major,
                                  uint16_t minor);
    // Waits for a checked request without a reply and expects that error.
    void expect_checked_error(uint32_t sequence, uint8_t code, uint32_t bad_value, uint8_t major,
                              uint16_t minor);
    void expect_checked_error_code(uint32_t sequence, uint8_t code, uint8_t major, uint16_t minor);
    // Waits for a checked request without a reply and expects no error.
    void expect_no_error(uint32_t sequence);

    // A table of checked requests without a reply that fail: for each, its
    // name (for the trace), sequence number, error code and minor opcode.
    struct ErrorCase {
        const char *request;
        uint32_t sequence;
        uint8_t code;
        uint16_t minor;
    };
    // Every request of the table fails with its error, naming `bad_value`.
    template <size_t N>
    void expect_checked_errors(const ErrorCase (&cases)[N], uint32_t bad_value, uint8_t major) {
        for (const ErrorCase &k : cases) {
            SCOPED_TRACE(k.request);
            expect_checked_error(k.sequence, k.code, bad_value, major, k.minor);
        }
    }
    // The same where each error names a value of its own.
    struct ValueErrorCase {
        const char *request;
        uint32_t sequence;
        uint8_t code;
        uint32_t value;
        uint16_t minor;
    };
    template <size_t N> void expect_checked_errors(const ValueErrorCase (&cases)[N], uint8_t major) {
        for (const ValueErrorCase &k : cases) {
            SCOPED_TRACE(k.request);
            expect_checked_error(k.sequence, k.code, k.value, major, k.minor);
        }
    }

    // The reply of a library's request that should succeed, through its
    // _reply function; null, and a test failure naming the error, when the
    // request failed.
    template <class Reply, class Cookie>
    Owned<Reply> expect_reply(ReplyFunction<Reply, Cookie> get, Cookie cookie) {
        wyr_error_record_t *error = nullptr;
        Owned<Reply> reply(get(c, cookie, &error));
        Owned<wyr_error_record_t> owned(error);
        expect_no_error_record(error);
        EXPECT_TRUE(reply) << "no reply";
        return reply;
    }
    // A library's request with a reply that should fail: no reply, and that error.
    template <class Reply, class Cookie>
    void expect_reply_error(ReplyFunction<Reply, Cookie> get, Cookie cookie, uint8_t code, uint32_t bad_value,
                            uint8_t major, uint16_t minor) {
        wyr_error_record_t *error = nullptr;
        Owned<Reply> reply(get(c, cookie, &error));
        Owned<wyr_error_record_t> owned(error);
        EXPECT_EQ(reply.get(), nullptr);
        expect_error(error, code, bad_value, major, minor);
    }
    template <class Reply, class Cookie>
    void expect_reply_error_code(ReplyFunction<Reply, Cookie> get, Cookie cookie, uint8_t code, uint8_t major,
                                 uint16_t minor) {
        wyr_error_record_t *error = nullptr;
        Owned<Reply> reply(get(c, cookie, &error));
        Owned<wyr_error_record_t> owned(error);
        EXPECT_EQ(reply.get(), nullptr);
        expect_error_code(error, code, major, minor);
    }

    // Core requests.  Each checks its own outcome.
    uint32_t create_window(uint32_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height,
                           uint16_t window_class = input_output, uint32_t event_mask = 0);
    void map_window(uint32_t window);
    void destroy_window(uint32_t window);
    uint32_t create_pixmap(uint8_t depth, uint16_t width, uint16_t height);
    void free_pixmap(uint32_t pixmap);
    uint32_t create_gc(uint32_t drawable, uint32_t foreground);
    void free_gc(uint32_t gc);
    // PolyFillRectangle.
    void fill_rectangle(uint32_t drawable, uint32_t gc, int16_t x, int16_t y, uint16_t width,
                        uint16_t height);
    // Fills a rectangle of the drawable with the pixel, through a GC of its own.
    void paint(uint32_t drawable, uint32_t pixel, int16_t x, int16_t y, uint16_t width, uint16_t height);
    // A 16 x 16 pixmap of depth 1, all 0 but for the rectangle, which is 1.
    uint32_t bitmap(int16_t x, int16_t y, uint16_t width, uint16_t height);
    // CreateCursor from a 1-bit source, no mask.
    uint32_t create_cursor(uint32_t source, Rgb fore, Rgb back, uint16_t hot_x, uint16_t hot_y);
    void free_cursor(uint32_t cursor);
    // ChangeWindowAttributes: the window's cursor (0: None).
    void set_cursor(uint32_t window, uint32_t cursor);
    uint32_t intern_atom(const std::string &name);
    Geometry geometry(uint32_t drawable);
    // GetImage in ZPixmap format, all planes.
    Owned<uint8_t> get_image(uint32_t drawable, int16_t x, int16_t y, uint16_t width, uint16_t height);
    // The pixel at (x, y) of a depth-24 drawable (32 bits per pixel in
    // ZPixmap), 0x00RRGGBB; 0xffffffff, which no such pixel is, on failure.
    uint32_t pixel(uint32_t drawable, int16_t x, int16_t y);
    // QueryPointer on the root.
    Pointer query_pointer();
    // QueryKeymap: whether the key is down.
    bool key_down(uint8_t keycode);
    // A core request without a reply, sent checked; expects it to succeed.
    void core(uint8_t major, uint8_t data, const Body &body) {
        expect_no_error(wyr_x11_send_raw(c, major, data, body.bytes, false));
    }
    // A reply of a core request sent raw, null (and a test failure) on error.
    Owned<uint8_t> round_trip(uint8_t major, uint8_t data, const Body &body);

    // Starts the suite's server, once per test executable.
    template <class Server> static void start_server() {
        if (!server_)
            server_ = new Server;
    }

private:
    void use_extension_or_skip(const wyr_extension_t *ext);
    static void expect_no_error_record(const wyr_error_record_t *error);
    static ServerProcess *server_;
};

// The fixture on Xorg with the dummy video driver instead of Xvfb, for the
// extensions that Xvfb does not offer.  Its tests skip (with the reason) when
// Xorg is not installed or the tests do not run as root.
class XorgTest : public ServerTest {
protected:
    static void SetUpTestSuite() { start_server<Xorg>(); }
};

} // namespace wyrxs

#endif // WYR_XSERVER_FIXTURE_H
