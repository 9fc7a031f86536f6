// The server processes (Xvfb, Xorg) and the server-test fixture.
#include "xserver_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace wyrxs {

namespace {

// A path that cannot be opened gives an empty string, so a log the server never wrote can be
// quoted without a check.
std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path);
    out << text;
}

} // namespace

// Looks for an executable of this name in the PATH directories. An unset PATH counts as
// /usr/bin:/bin, and empty entries are passed over.
bool ServerProcess::on_path() {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name_).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool ServerProcess::make_directory() {
    std::string lower = name_;
    for (char &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // For Xvfb the template is /tmp/wyr-xvfb-XXXXXX. mkdtemp writes the chosen name over the six
    // X, so it needs the string's own buffer.
    std::string dir_template = "/tmp/wyr-" + lower + "-XXXXXX";
    if (!mkdtemp(dir_template.data())) {
        why_ = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    // Set only after mkdtemp succeeded, because the destructor removes whatever directory_ names.
    directory_ = dir_template;
    return true;
}

// Needs make_directory to have succeeded and why_ to be empty, since an empty why_ at the end is
// what counts as success. It returns with either display_ set or why_ saying what failed.
void ServerProcess::start(const std::vector<std::string> &extra_arguments) {
    const std::string log = directory_ + "/output.log";
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The server writes its display number to descriptor 3 when it accepts connections.
    std::vector<std::string> arguments = {name_,       "-displayfd", "3",       "-nolisten", "tcp",
                                          "-nolisten", "unix",       "-nolock", "-noreset"};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    // The pointers lead into the strings of arguments, so that vector must stay unchanged until
    // execvp. Building argv before the fork spares the child the allocation.
    std::vector<char *> argv;
    for (auto &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        why_ = std::string("fork: ") + std::strerror(errno);
        close(ready[0]);
        close(ready[1]);
        return;
    }
    if (pid == 0) {
        // Ended with the test process, whatever way it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, its death signal has already been missed and
        // would never come. The changed parent id shows that case.
        if (getppid() != parent)
            _exit(1);
        int null_in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_in < 0 || out < 0)
            _exit(126);
        dup2(null_in, 0);
        // Descriptors 1 and 2 share one open file and so one write position; neither stream
        // overwrites the other's lines.
        dup2(out, 1);
        dup2(out, 2);
        dup2(ready[1], 3); // dup2 clears close-on-exec on the copy
        execvp(argv[0], argv.data());
        // _exit leaves the buffers and exit handlers copied from the test process alone. The
        // parent does not look at the code: it notices the failure as end of file on the pipe.
        _exit(127);
    }
    pid_ = pid;
    // The parent must drop its write end, or the read below would never see end of file when the
    // server dies early.
    close(ready[1]);

    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The number may arrive in pieces, so reading goes on up to the newline. The 30 seconds cover
    // the whole loop, as each poll gets just the time that is left.
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{ready[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            why_ = name_ + " did not report a display within 30 s";
            break;
        }
        char buffer[16];
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) {
            why_ = name_ + " exited before it reported a display";
            break;
        }
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (why_.empty()) {
        // Drops the newline: "99\n" becomes the display ":99".
        number.pop_back();
        display_ = ":" + number;
    } else {
        why_ += "; its output:\n" + read_file(log);
    }
}

// Stops the server before removing its directory, which the server may still be writing to. A
// constructor that gave up early leaves pid_ or directory_ unset, and that step is skipped.
ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        bool gone = false;
        // Up to 100 tries 50 ms apart give the server about 5 seconds to end on SIGTERM. After
        // that SIGKILL ends it, and the blocking waitpid reaps it so that no zombie stays.
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!gone) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

Xvfb::Xvfb(const std::vector<std::string> &extra_arguments) : ServerProcess("Xvfb") {
    if (!on_path()) {
        set_missing("no Xvfb on PATH (Debian package xvfb)");
        return;
    }
    if (!make_directory())
        return;
    std::vector<std::string> arguments = {
        "-screen", "0", std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24"};
    // The caller's arguments come after the screen's.
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    start(arguments);
}

namespace {

// The configuration of Xorg: the dummy driver's screen of depth 24, in the
// size that Xvfb's screen has; the monitor's ranges admit the standard modes
// of that size.
std::string xorg_conf() {
    // The raw string is split inside the mode's quotes: the first part ends with the opening quote
    // and the last begins with the closing one. A screen of 1024 by 768 would give Modes
    // "1024x768".
    return R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 16384
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 28.0-80.0
    VertRefresh 48.0-75.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes ")" + std::to_string(screen_width) + "x" + std::to_string(screen_height) + R"("
    EndSubSection
EndSection
Section "ServerLayout"
    Identifier "layout"
    Screen "screen"
EndSection
)";
}

// The server flags stand in the configuration directory of the server's own:
// it must hold a .conf file, or Xorg reads the machine's /etc/X11/xorg.conf.d
// instead.  AutoAddDevices off keeps the machine's input devices out; the
// core keyboard and pointer that Xorg then asks for have no driver, which it
// logs and carries on without.
const char xorg_flags_conf[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "AutoAddGPU" "false"
EndSection
)";

} // namespace

// Sorts failures in two kinds: what the machine lacks is set as missing, which lets Connect skip
// the test, while other failures keep their reason and fail it.
Xorg::Xorg() : ServerProcess("Xorg") {
    if (!on_path()) {
        set_missing("no Xorg on PATH (Debian packages xserver-xorg-core and xserver-xorg-video-dummy)");
        return;
    }
    if (geteuid() != 0) {
        set_missing("Xorg runs with a configuration of its own only as root; the tests run as uid " +
                    std::to_string(geteuid()));
        return;
    }
    if (!make_directory())
        return;
    const std::string config = directory() + "/xorg.conf";
    const std::string config_dir = directory() + "/xorg.conf.d";
    const std::string log = directory() + "/xorg.log";
    // The files must be complete before start, since Xorg reads them as it comes up.
    write_file(config, xorg_conf());
    mkdir(config_dir.c_str(), 0700);
    write_file(config_dir + "/flags.conf", xorg_flags_conf);
    start({"-config", config, "-configdir", config_dir, "-logfile", log, "-seat", "seat-wyr-test"});
    if (!display().empty())
        return;
    // The errors of Xorg's own log say more than its output.
    std::stringstream lines(read_file(log));
    std::string line, errors;
    while (std::getline(lines, line))
        if (line.find("(EE)") != std::string::npos)
            errors += line + "\n";
    // An absent dummy driver shows only once Xorg has run, so it is recognised by this log line.
    if (errors.find("Failed to load module \"dummy\"") != std::string::npos)
        set_missing("Xorg has no dummy video driver (Debian package xserver-xorg-video-dummy)");
    else
        add_to_why("errors in its log:\n" + errors);
}

// Shared by the tests of a suite, so the server starts once per suite and not once per test.
ServerProcess *ServerTest::server_ = nullptr;

// A fixture that declares its own SetUpTestSuite hides this one and can start another server.
void ServerTest::SetUpTestSuite() { start_server<Xvfb>(); }

void ServerTest::TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
}

std::string ServerTest::display() {
    return server_ ? server_->display() : std::string();
}

// Sets c, or leaves it null with the test skipped or failed. Those macros return from this
// function alone, so callers have to look at c or the test's state.
void ServerTest::Connect() {
    ASSERT_NE(server_, nullptr);
    if (server_->display().empty()) {
        // Where a server is required (WYR_REQUIRE_XSERVER=1, which CI sets
        // after build.sh installed the servers) a missing one is a failure.
        const char *required = std::getenv("WYR_REQUIRE_XSERVER");
        // Unset, empty and "0" all mean not required. A server that is present but did not start
        // fails the test whatever the variable says.
        if (server_->missing() && (!required || !*required || std::strcmp(required, "0") == 0))
            GTEST_SKIP() << server_->why();
        FAIL() << server_->name() << ": " << server_->why();
    }
    std::string why;
    c = wyr_x11_connect(server_->display().c_str(), &why);
    ASSERT_NE(c, nullptr) << why;
}

// The work is in a void helper because the skip and assertion macros return no value. Testing c
// alone would not do: a server without the extension leaves c connected and the test skipped.
bool ServerTest::UseExtension(const wyr_extension_t *ext) {
    use_extension_or_skip(ext);
    return c && !IsSkipped() && !HasFatalFailure();
}

void ServerTest::use_extension_or_skip(const wyr_extension_t *ext) {
    Connect();
    if (!c)
        return;
    if (!wyr_x11_query_extension(c, ext->name).present)
        GTEST_SKIP() << "the server does not offer " << ext->name;
    info = extension(ext);
}

// The caller owns the connection and hands it to close_clean. It can be null, as a failed EXPECT
// does not end the test.
wyr_connection_t *ServerTest::connect_another() {
    std::string why;
    wyr_connection_t *other = wyr_x11_connect(display().c_str(), &why);
    EXPECT_NE(other, nullptr) << why;
    return other;
}

// Errors are collected before the disconnect, and each record is freed here.
void ServerTest::close_clean(wyr_connection_t *other) {
    for (auto *error : wyr_x11_sync_errors(other)) {
        ADD_FAILURE() << "protocol error on a second connection: code " << int(error->error_code)
                      << ", major " << int(error->major_opcode) << ", minor " << error->minor_opcode;
        std::free(error);
    }
    EXPECT_EQ(wyr_x11_failure(other), "");
    wyr_x11_disconnect(other);
}

// Runs after skipped and failed tests too, hence the check of c. A test that provokes errors must
// take them itself, or they are reported here.
void ServerTest::TearDown() {
    if (!c)
        return;
    for (auto &error : take_errors())
        ADD_FAILURE() << "protocol error not caused on purpose: code " << int(error->error_code)
                      << ", major " << int(error->major_opcode) << ", minor " << error->minor_opcode
                      << ", value " << error->bad_value << ", sequence " << error->full_sequence;
    EXPECT_EQ(wyr_x11_failure(c), "");
    wyr_x11_disconnect(c);
    c = nullptr;
}

std::vector<Owned<wyr_error_record_t>> ServerTest::take_errors() {
    std::vector<Owned<wyr_error_record_t>> out;
    for (auto *error : wyr_x11_sync_errors(c))
        out.emplace_back(error);
    return out;
}

// Compares in order of arrival; the sizes are asserted first because the loop indexes both lists.
void ServerTest::expect_errors_left(uint8_t major, const std::vector<LeftError> &expected) {
    auto left = take_errors();
    ASSERT_EQ(left.size(), expected.size()) << "errors left to the connection";
    for (size_t k = 0; k < left.size(); ++k) {
        SCOPED_TRACE("error " + std::to_string(k) + " left to the connection");
        expect_error(left[k].get(), expected[k].code, expected[k].bad_value, major, expected[k].minor);
    }
}

std::vector<std::vector<uint8_t>> ServerTest::events() {
    wyr_x11_sync(c);
    return wyr_x11_take_events(c);
}

void ServerTest::expect_error(const wyr_error_record_t *error, uint8_t code, uint32_t bad_value,
                              uint8_t major, uint16_t minor) {
    ASSERT_NE(error, nullptr) << "expected error " << int(code) << ", got none";
    EXPECT_EQ(error->error_code, code);
    EXPECT_EQ(error->bad_value, bad_value);
    EXPECT_EQ(error->major_opcode, major);
    EXPECT_EQ(error->minor_opcode, minor);
}

void ServerTest::expect_error_code(const wyr_error_record_t *error, uint8_t code, uint8_t major,
                                   uint16_t minor) {
    ASSERT_NE(error, nullptr) << "expected error " << int(code) << ", got none";
    EXPECT_EQ(error->error_code, code);
    EXPECT_EQ(error->major_opcode, major);
    EXPECT_EQ(error->minor_opcode, minor);
}

// For a request that must fail: no reply is expected, and the error record goes into an Owned at
// once so that it is released however the comparison ends.
void ServerTest::expect_checked_error(uint32_t sequence, uint8_t code, uint32_t bad_value,
                                      uint8_t major, uint16_t minor) {
    wyr_error_record_t *error = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, sequence, &error), nullptr);
    Owned<wyr_error_record_t> owned(error);
    expect_error(error, code, bad_value, major, minor);
}

void ServerTest::expect_checked_error_code(uint32_t sequence, uint8_t code, uint8_t major, uint16_t minor) {
    wyr_error_record_t *error = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, sequence, &error), nullptr);
    Owned<wyr_error_record_t> owned(error);
    expect_error_code(error, code, major, minor);
}

void ServerTest::expect_no_error(uint32_t sequence) {
    wyr_error_record_t *error = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, sequence, &error), nullptr);
    Owned<wyr_error_record_t> owned(error);
    expect_no_error_record(error);
}

// The message reads through error, which is sound because the streamed part is evaluated only when
// the expectation fails, that is when error is not null.
void ServerTest::expect_no_error_record(const wyr_error_record_t *error) {
    EXPECT_EQ(error, nullptr) << "error " << int(error->error_code) << " on major "
                              << int(error->major_opcode) << " minor " << error->minor_opcode
                              << ", value " << error->bad_value;
}

} // namespace wyrxs
