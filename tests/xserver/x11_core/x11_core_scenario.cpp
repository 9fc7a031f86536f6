// The real-socket core against Xvfb: setup data, the request header it fills
// in, sequence numbers past 16 bits, checked and unchecked errors, events,
// and descriptors in both directions (raw MIT-SHM requests).
#include "xserver_fixture.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

using wyrxs::at;
using wyrxs::Body;
using wyrxs::Owned;

class X11Core : public wyrxs::ServerTest {
protected:
    void SetUp() override { Connect(); }
};

TEST_F(X11Core, SetupDescribesTheScreenTheServerWasStartedWith) {
    EXPECT_EQ(screen().width, wyrxs::screen_width);
    EXPECT_EQ(screen().height, wyrxs::screen_height);
    EXPECT_EQ(screen().root_depth, 24);
    EXPECT_FALSE(wyr_x11_setup(c).vendor.empty());
    // GetGeometry of the root window agrees.
    wyrxs::Geometry g = geometry(root());
    EXPECT_EQ(g.depth, 24);
    EXPECT_EQ(g.root, root());
    EXPECT_EQ(g.width, wyrxs::screen_width);
    EXPECT_EQ(g.height, wyrxs::screen_height);
}

TEST_F(X11Core, ErrorsOfCheckedRequestsComeBackToTheirWaitAndTheOthersToTheList) {
    const uint32_t bad = new_id(); // never created
    // FreePixmap (no reply), checked and unchecked.
    expect_checked_error(wyr_x11_send_raw(c, 54, 0, Body().u32(bad).bytes, false), wyr_x11::bad_pixmap,
                         bad, 54, 0);
    uint32_t unchecked = wyr_x11_send_raw(c, 54, 0, Body().u32(bad).bytes, false, 0);
    wyr_error_record_t *error = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, unchecked, &error), nullptr);
    EXPECT_EQ(error, nullptr);
    // GetGeometry (reply), checked and unchecked.
    uint32_t checked_reply = wyr_x11_send_raw(c, 14, 0, Body().u32(bad).bytes, true);
    EXPECT_EQ(wyr_wait_for_reply(c, checked_reply, &error), nullptr);
    Owned<wyr_error_record_t> owned(error);
    expect_error(error, wyr_x11::bad_drawable, bad, 14, 0);
    EXPECT_EQ(error->full_sequence, checked_reply);
    uint32_t unchecked_reply = wyr_x11_send_raw(c, 14, 0, Body().u32(bad).bytes, true, 0);
    error = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, unchecked_reply, &error), nullptr);
    EXPECT_EQ(error, nullptr);

    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 2u);
    expect_error(errors[0].get(), wyr_x11::bad_pixmap, bad, 54, 0);
    EXPECT_EQ(errors[0]->full_sequence, unchecked);
    expect_error(errors[1].get(), wyr_x11::bad_drawable, bad, 14, 0);
    EXPECT_EQ(errors[1]->full_sequence, unchecked_reply);
}

TEST_F(X11Core, SequenceNumbersGoOnPastSixteenBits) {
    // 70000 NoOperation requests, none with a reply: the core must keep the
    // count across the wrap of the wire's 16-bit number.
    uint32_t first = wyr_x11_send_raw(c, 127, 0, {}, false, 0);
    for (int i = 1; i < 70000; ++i)
        wyr_x11_send_raw(c, 127, 0, {}, false, 0);
    EXPECT_EQ(intern_atom("PRIMARY"), 1u); // a predefined atom
    const uint32_t bad = new_id();
    uint32_t late = wyr_x11_send_raw(c, 54, 0, Body().u32(bad).bytes, false);
    EXPECT_GT(late, first + 70000);
    wyr_error_record_t *error = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, late, &error), nullptr);
    Owned<wyr_error_record_t> owned(error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->full_sequence, late);
    EXPECT_EQ(error->sequence, static_cast<uint16_t>(late));
}

TEST_F(X11Core, EventsAreKeptInOrder) {
    uint32_t window = create_window(root(), 0, 0, 10, 10, 1, 0x20000 /* StructureNotify */);
    map_window(window);
    destroy_window(window);
    wyr_x11_sync(c);
    auto events = wyr_x11_take_events(c);
    // A mapped window is unmapped before it is destroyed.
    ASSERT_EQ(events.size(), 3u);
    const uint8_t types[] = {19 /* MapNotify */, 18 /* UnmapNotify */, 17 /* DestroyNotify */};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i][0], types[i]);
        EXPECT_EQ(at<uint32_t>(events[i].data(), 4), window); // event window
        EXPECT_EQ(at<uint32_t>(events[i].data(), 8), window); // window
    }
}

TEST_F(X11Core, ARequestThroughTheCoreOperationsGetsItsHeaderAndPads) {
    static wyr_extension_t record{"XFIXES", 0};
    auto xfixes = wyr_x11_query_extension(c, "XFIXES");
    if (!xfixes.present)
        GTEST_SKIP() << "the server does not offer XFIXES";
    // XFIXES QueryVersion (minor 0) as a 4-byte header part and an 8-byte
    // part with the two version numbers: the core writes the header into
    // the first part.
    uint8_t header[4] = {0xff, 0xff, 0xff, 0xff};
    uint32_t versions[2] = {5, 0};
    wyr_iovec_t parts[6] = {};
    parts[2] = {header, 4};
    parts[3] = {nullptr, 0};
    parts[4] = {versions, 8};
    parts[5] = {nullptr, 0};
    static const wyr_request_description_t description{4, &record, 0, 0};
    uint32_t sequence = wyr_send_request(c, WYR_SEND_CHECKED, parts + 2, &description);
    EXPECT_EQ(header[0], xfixes.major_opcode);
    EXPECT_EQ(header[1], 0);
    EXPECT_EQ(at<uint16_t>(header, 2), 3); // 12 bytes
    EXPECT_EQ(wyr_x11_extension(c, &record).major_opcode, xfixes.major_opcode);
    wyr_error_record_t *error = nullptr;
    Owned<uint8_t> reply(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, &error)));
    EXPECT_EQ(error, nullptr);
    ASSERT_TRUE(reply);
    EXPECT_GE(at<uint32_t>(reply.get(), 8), 5u); // major version

    // XFIXES ChangeSaveSet (minor 1): header, mode and target (2 bytes), a
    // pad element of 2 bytes for map and the pad byte, then the window.  The
    // server names the window in its BadWindow error only when the core
    // supplied the 2 pad bytes that put it at byte 8.
    const uint32_t bad_window = new_id();
    uint8_t head[4];
    uint8_t mode_target[2] = {0 /* insert */, 0 /* nearest */};
    wyr_iovec_t save_parts[8] = {};
    save_parts[2] = {head, 4};
    save_parts[3] = {mode_target, 2};
    save_parts[4] = {nullptr, 2};
    save_parts[5] = {const_cast<uint32_t *>(&bad_window), 4};
    static const wyr_request_description_t save_description{4, &record, 1, 1};
    expect_checked_error(wyr_send_request(c, WYR_SEND_CHECKED, save_parts + 2, &save_description),
                         wyr_x11::bad_window, bad_window, xfixes.major_opcode, 1);
    EXPECT_EQ(at<uint16_t>(head, 2), 3);
}

// ListFontsWithInfo answers with a series of replies under one sequence
// number: one per font found, then a last one whose name length (byte 1) is
// 0.  Marked as a series, every reply is handed out in turn; requests after
// it are answered as usual.
TEST_F(X11Core, ASeriesOfRepliesIsHandedOutInTurn) {
    const std::string pattern = "*";
    Body body;
    body.u16(2 /* max names */).u16(static_cast<uint16_t>(pattern.size())).str(pattern);
    uint32_t sequence = wyr_x11_send_raw(c, 50, 0, body.bytes, true);
    wyr_x11_reply_series(c, sequence);
    std::vector<Owned<uint8_t>> replies;
    for (;;) {
        wyr_error_record_t *error = nullptr;
        Owned<uint8_t> reply(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, &error)));
        Owned<wyr_error_record_t> owned(error);
        ASSERT_EQ(error, nullptr);
        ASSERT_TRUE(reply) << "the series ended before its last reply";
        ASSERT_EQ(reply.get()[0], 1);
        EXPECT_EQ(at<uint16_t>(reply.get(), 2), static_cast<uint16_t>(sequence));
        bool last = reply.get()[1] == 0;
        replies.push_back(std::move(reply));
        if (last)
            break;
    }
    // Xvfb has at least the built-in "fixed" and "cursor" fonts; the series
    // holds at most the 2 asked for, and its end.
    EXPECT_EQ(replies.size(), 3u);
    EXPECT_EQ(at<uint32_t>(replies.back().get(), 4), 7u); // the last reply's length
    wyr_x11_end_reply_series(c, sequence);
    EXPECT_EQ(wyr_wait_for_reply(c, sequence, nullptr), nullptr);
    EXPECT_EQ(intern_atom("PRIMARY"), 1u);

    // A series ended by a response to a later request: what is kept is still
    // handed out, then the wait returns null without reading.
    body = Body();
    body.u16(1).u16(static_cast<uint16_t>(pattern.size())).str(pattern);
    sequence = wyr_x11_send_raw(c, 50, 0, body.bytes, true);
    wyr_x11_reply_series(c, sequence);
    EXPECT_EQ(intern_atom("SECONDARY"), 2u);
    Owned<uint8_t> first(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, nullptr)));
    Owned<uint8_t> end(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, nullptr)));
    ASSERT_TRUE(first);
    ASSERT_TRUE(end);
    EXPECT_NE(first.get()[1], 0);
    EXPECT_EQ(end.get()[1], 0);
    EXPECT_EQ(wyr_wait_for_reply(c, sequence, nullptr), nullptr);
    EXPECT_EQ(wyr_x11_failure(c), "");
}

// Descriptors both ways with raw MIT-SHM requests: a segment that the server
// creates (its descriptor comes with the CreateSegment reply) and a segment
// that the client attaches by descriptor (AttachFd); the server writes a
// pixmap's pixels into both with ShmGetImage.
TEST_F(X11Core, DescriptorsTravelBothWays) {
    auto shm = wyr_x11_query_extension(c, "MIT-SHM");
    if (!shm.present)
        GTEST_SKIP() << "the server does not offer MIT-SHM";
    const uint32_t pixel = 0x123456;
    uint32_t pixmap = create_pixmap(24, 4, 4);
    uint32_t gc = create_gc(pixmap, pixel);
    fill_rectangle(pixmap, gc, 0, 0, 4, 4);

    static wyr_extension_t record{"MIT-SHM", 0};
    // CreateSegment (minor 7): shmseg, size, read-only, 3 pad bytes; the reply brings one descriptor.
    const uint32_t created = new_id();
    uint8_t create[16] = {};
    std::memcpy(create + 4, &created, 4);
    const uint32_t size = 4096;
    std::memcpy(create + 8, &size, 4);
    wyr_iovec_t parts[4] = {};
    parts[2] = {create, 16};
    parts[3] = {nullptr, 0};
    static const wyr_request_description_t create_description{2, &record, 7, 0};
    uint32_t sequence =
        wyr_send_request(c, WYR_SEND_CHECKED | WYR_SEND_REPLY_FDS, parts + 2, &create_description);
    wyr_error_record_t *error = nullptr;
    Owned<uint8_t> reply(static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, &error)));
    Owned<wyr_error_record_t> owned(error);
    ASSERT_TRUE(reply) << "CreateSegment error " << int(error ? error->error_code : 0);
    ASSERT_EQ(reply.get()[1], 1); // one descriptor
    int server_fd = *wyr_get_reply_fds(c, reply.get(), 32 + 4 * at<uint32_t>(reply.get(), 4));
    ASSERT_GE(server_fd, 0);

    // AttachFd (minor 6): shmseg, read-only, 3 pad bytes; the descriptor goes with it.
    int client_fd = memfd_create("wyr-x11-core", MFD_CLOEXEC);
    ASSERT_GE(client_fd, 0);
    ASSERT_EQ(ftruncate(client_fd, size), 0);
    const uint32_t attached = new_id();
    uint8_t attach[12] = {};
    std::memcpy(attach + 4, &attached, 4);
    parts[2] = {attach, 12};
    static const wyr_request_description_t attach_description{2, &record, 6, 1};
    expect_no_error(
        wyr_send_request_with_fds(c, WYR_SEND_CHECKED, parts + 2, &attach_description, 1, &client_fd));

    for (auto [segment, fd] : {std::pair{created, server_fd}, std::pair{attached, client_fd}}) {
        // GetImage (minor 4): drawable, x, y, width, height, plane mask,
        // format (2, ZPixmap), 3 pad bytes, shmseg, offset.
        Body get;
        get.u32(pixmap).u16(0).u16(0).u16(4).u16(4).u32(0xffffffff).u8(2).pad(3).u32(segment).u32(0);
        Owned<uint8_t> image = round_trip(shm.major_opcode, 4, get);
        ASSERT_TRUE(image);
        EXPECT_EQ(image.get()[1], 24);                      // depth
        EXPECT_EQ(at<uint32_t>(image.get(), 12), 4u * 4 * 4); // size: 16 pixels of 32 bits
        auto *memory = static_cast<uint32_t *>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
        ASSERT_NE(memory, MAP_FAILED);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(memory[i] & 0xffffff, pixel) << "pixel " << i << " of segment " << segment;
        munmap(memory, size);
        // Detach (minor 2).
        expect_no_error(wyr_x11_send_raw(c, shm.major_opcode, 2, Body().u32(segment).bytes, false));
    }
    close(server_fd);
    close(client_fd);
    free_gc(gc);
    free_pixmap(pixmap);
}

} // namespace
