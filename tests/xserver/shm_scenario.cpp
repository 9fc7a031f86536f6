// MIT-SHM against Xvfb, through the library's exported functions.
//
// Segments of all three kinds: a System V segment attached by its
// identifier, a memfd attached by its descriptor, and a segment that the
// server creates and hands back as a descriptor.  The server's GetImage
// writes a window's pixels into each, PutImage draws from one, and a pixmap
// made over one shows the segment's bytes.  Images are ZPixmap at depth 24,
// 32 bits per pixel in the client's byte order (the connection's), so a
// pixel is the uint32_t 0x00RRGGBB.
#include "xserver_fixture.h"

#include <wyr/shm.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

using wyrxs::at;
using wyrxs::Owned;

constexpr uint8_t z_pixmap = 2;
constexpr uint32_t all_planes = 0xffffffff;
constexpr uint32_t rgb = 0x00ffffff; // the depth-24 bits of a 32-bit pixel
constexpr uint16_t side = 16;        // images are side x side pixels
constexpr uint32_t image_bytes = side * side * 4;
constexpr uint32_t segment_bytes = 4 * image_bytes;

// Memory shared with the server, mapped or attached in this process.
struct Mapping {
    uint32_t *pixels = nullptr;
    size_t size = 0;
    bool sysv = false;
    Mapping() = default;
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    ~Mapping() {
        if (pixels && sysv)
            shmdt(pixels);
        else if (pixels)
            munmap(pixels, size);
    }
    // The pixel at (x, y) of a side x side image that starts `offset` bytes in.
    uint32_t at(uint32_t offset, int x, int y) const {
        return pixels[offset / 4 + size_t(y) * side + size_t(x)] & rgb;
    }
};

class ShmScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        UseExtension(&wyr_shm_id);
    }

    // A mapped InputOutput window at depth 24, filled with `pixel`, and its
    // left half with `left`.
    uint32_t painted_window(uint32_t fill, uint32_t left) {
        uint32_t window = create_window(root(), 0, 0, side, side);
        map_window(window);
        paint(window, fill, 0, 0, side, side);
        paint(window, left, 0, 0, side / 2, side);
        return window;
    }

    // ShmGetImage of the whole window into the segment at `offset`, checked
    // through the reply.
    void get_image(uint32_t drawable, wyr_shm_seg_t seg, uint32_t offset, bool checked = true) {
        auto cookie = checked ? wyr_shm_get_image(c, drawable, 0, 0, side, side, all_planes, z_pixmap, seg, offset)
                              : wyr_shm_get_image_unchecked(c, drawable, 0, 0, side, side, all_planes,
                                                            z_pixmap, seg, offset);
        Owned<wyr_shm_get_image_reply_t> reply = expect_reply(wyr_shm_get_image_reply, cookie);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->depth, 24);
        EXPECT_EQ(reply->size, image_bytes);
        EXPECT_EQ(reply->length, 0u);
    }

    // A System V segment attached here; marked for removal at once, so that
    // it goes away when the last one detaches.
    void sysv_segment(Mapping &m, int &shmid) {
        shmid = shmget(IPC_PRIVATE, segment_bytes, IPC_CREAT | 0600);
        ASSERT_GE(shmid, 0) << "shmget: " << std::strerror(errno);
        void *p = shmat(shmid, nullptr, 0);
        ASSERT_NE(p, reinterpret_cast<void *>(-1)) << "shmat: " << std::strerror(errno);
        m.pixels = static_cast<uint32_t *>(p);
        m.size = segment_bytes;
        m.sysv = true;
    }

    // A memfd of the segment's size, mapped here; returns its descriptor.
    int memfd_segment(Mapping &m) {
        int fd = memfd_create("wyr-shm-scenario", MFD_CLOEXEC);
        EXPECT_GE(fd, 0) << "memfd_create: " << std::strerror(errno);
        if (fd < 0)
            return -1;
        EXPECT_EQ(ftruncate(fd, segment_bytes), 0);
        void *p = mmap(nullptr, segment_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        EXPECT_NE(p, MAP_FAILED);
        if (p != MAP_FAILED) {
            m.pixels = static_cast<uint32_t *>(p);
            m.size = segment_bytes;
        }
        return fd;
    }

    uint8_t bad_seg() const { return info.first_error + 0; }
};

TEST_F(ShmScenario, QueryVersionReportsSharedPixmapsAndTheServersOwner) {
    Owned<wyr_shm_query_version_reply_t> reply(
        wyr_shm_query_version_reply(c, wyr_shm_query_version(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 1);
    EXPECT_GE(reply->minor_version, 2); // descriptor passing
    EXPECT_EQ(reply->shared_pixmaps, 1);
    EXPECT_EQ(reply->pixmap_format, z_pixmap);
    // Xvfb runs as this test's user.
    EXPECT_EQ(reply->uid, uint16_t(geteuid()));
    EXPECT_EQ(reply->gid, uint16_t(getegid()));
    Owned<wyr_shm_query_version_reply_t> again(
        wyr_shm_query_version_reply(c, wyr_shm_query_version_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->minor_version, reply->minor_version);
}

TEST_F(ShmScenario, ASystemVSegmentIsWrittenByGetImageAndReadByPutImage) {
    Mapping m;
    int shmid = -1;
    ASSERT_NO_FATAL_FAILURE(sysv_segment(m, shmid));
    wyr_shm_seg_t seg = new_id();
    expect_no_error(wyr_shm_attach_checked(c, seg, uint32_t(shmid), 0).sequence);
    shmctl(shmid, IPC_RMID, nullptr);

    uint32_t window = painted_window(0x336699, 0xcc0000);
    std::memset(m.pixels, 0xff, segment_bytes);
    // At an offset: the image lands exactly there.
    get_image(window, seg, image_bytes);
    EXPECT_EQ(m.pixels[image_bytes / 4 - 1], 0xffffffffu); // the byte before it untouched
    EXPECT_EQ(m.at(image_bytes, 0, 0), 0xcc0000u);
    EXPECT_EQ(m.at(image_bytes, side / 2 - 1, side - 1), 0xcc0000u);
    EXPECT_EQ(m.at(image_bytes, side / 2, 0), 0x336699u);
    EXPECT_EQ(m.at(image_bytes, side - 1, side - 1), 0x336699u);
    // Unchecked, into the start.
    get_image(window, seg, 0, false);
    EXPECT_EQ(m.at(0, side - 1, 0), 0x336699u);

    // PutImage from the segment: a green image at offset 2 x image_bytes;
    // its part from (2, 3), 5 x 4 pixels, goes to (-1, 9) of the window, so
    // its first column falls outside.  With send_event the server reports
    // the completion.
    for (uint32_t i = 0; i < side * side; ++i)
        m.pixels[2 * image_bytes / 4 + i] = 0x00ff00 + i; // a pixel knows where it came from
    uint32_t gc = create_gc(window, 0);
    expect_no_error(wyr_shm_put_image_checked(c, window, gc, side, side, 2, 3, 5, 4, -1, 9, 24,
                                              z_pixmap, 1, seg, 2 * image_bytes)
                        .sequence);
    EXPECT_EQ(pixel(window, 0, 9), (0x00ff00u + 3 * side + 3) & rgb);   // source (3, 3)
    EXPECT_EQ(pixel(window, 3, 12), (0x00ff00u + 6 * side + 6) & rgb);  // source (6, 6)
    EXPECT_EQ(pixel(window, 4, 9), 0xcc0000u);                          // past the width
    EXPECT_EQ(pixel(window, 0, 13), 0xcc0000u);                         // past the height
    auto events = wyr_x11_take_events(c);
    ASSERT_EQ(events.size(), 1u);
    // ShmCompletion: drawable, minor event (PutImage), major event, segment, offset.
    EXPECT_EQ(events[0][0], info.first_event + 0);
    EXPECT_EQ(at<uint32_t>(events[0].data(), 4), window);
    EXPECT_EQ(at<uint16_t>(events[0].data(), 8), 3);
    EXPECT_EQ(events[0][10], info.major_opcode);
    EXPECT_EQ(at<uint32_t>(events[0].data(), 12), seg);
    EXPECT_EQ(at<uint32_t>(events[0].data(), 16), 2 * image_bytes);

    // The plain form, without the event: the whole image at (0, 0).
    wyr_shm_put_image(c, window, gc, side, side, 0, 0, side, side, 0, 0, 24, z_pixmap, 0, seg,
                      2 * image_bytes);
    EXPECT_EQ(pixel(window, side - 1, side - 1), (0x00ff00u + side * side - 1) & rgb);
    EXPECT_TRUE(wyr_x11_take_events(c).empty());
    free_gc(gc);

    expect_no_error(wyr_shm_detach_checked(c, seg).sequence);
    destroy_window(window);
}

TEST_F(ShmScenario, AMemfdAttachedByDescriptorIsWrittenByGetImage) {
    Mapping m;
    int fd = memfd_segment(m);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(m.pixels);
    wyr_shm_seg_t seg = new_id();
    expect_no_error(wyr_shm_attach_fd_checked(c, seg, fd, 0).sequence);
    // The descriptor went out with the request; the server holds its own.
    close(fd);
    uint32_t window = painted_window(0x102030, 0x405060);
    std::memset(m.pixels, 0, segment_bytes);
    get_image(window, seg, 3 * image_bytes);
    EXPECT_EQ(m.at(3 * image_bytes, 0, 0), 0x405060u);
    EXPECT_EQ(m.at(3 * image_bytes, side - 1, 0), 0x102030u);
    EXPECT_EQ(m.pixels[0], 0u);
    // A 2 x 2 rectangle from (7, 7), where the two halves meet above a
    // bottom-right quarter of a third colour.
    paint(window, 0x0f0f0f, side / 2, side / 2, side / 2, side / 2);
    Owned<wyr_shm_get_image_reply_t> part(wyr_shm_get_image_reply(
        c, wyr_shm_get_image(c, window, side / 2 - 1, side / 2 - 1, 2, 2, all_planes, z_pixmap, seg, 0), nullptr));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size, 16u);
    EXPECT_EQ(part->visual, screen().root_visual);
    EXPECT_EQ(m.pixels[0] & rgb, 0x405060u);
    EXPECT_EQ(m.pixels[1] & rgb, 0x102030u);
    EXPECT_EQ(m.pixels[2] & rgb, 0x405060u);
    EXPECT_EQ(m.pixels[3] & rgb, 0x0f0f0fu);

    // The plain form, read-only: GetImage may not write into it.
    Mapping second;
    int fd2 = memfd_segment(second);
    ASSERT_GE(fd2, 0);
    wyr_shm_seg_t read_only = new_id();
    wyr_shm_attach_fd(c, read_only, fd2, 1);
    close(fd2);
    expect_reply_error_code(wyr_shm_get_image_reply,
                            wyr_shm_get_image(c, window, 0, 0, side, side, all_planes, z_pixmap, read_only, 0),
                            wyr_x11::bad_access, info.major_opcode, 4);
    wyr_shm_detach(c, read_only);
    wyr_shm_detach(c, seg);
    destroy_window(window);
}

TEST_F(ShmScenario, ASegmentCreatedByTheServerComesBackAsADescriptor) {
    wyr_shm_seg_t seg = new_id();
    Owned<wyr_shm_create_segment_reply_t> reply =
        expect_reply(wyr_shm_create_segment_reply, wyr_shm_create_segment(c, seg, segment_bytes, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->nfd, 1);
    EXPECT_EQ(reply->length, 0u);
    const int *fds = wyr_shm_create_segment_reply_fds(c, reply.get());
    ASSERT_EQ(fds, reinterpret_cast<const int *>(reinterpret_cast<const uint8_t *>(reply.get()) + 32));
    int fd = fds[0];
    ASSERT_GE(fd, 0);
    Mapping m;
    void *p = mmap(nullptr, segment_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(p, MAP_FAILED) << std::strerror(errno);
    m.pixels = static_cast<uint32_t *>(p);
    m.size = segment_bytes;

    uint32_t window = painted_window(0xabcdef, 0x123456);
    get_image(window, seg, image_bytes);
    EXPECT_EQ(m.at(image_bytes, 1, 1), 0x123456u);
    EXPECT_EQ(m.at(image_bytes, side - 2, side - 2), 0xabcdefu);
    expect_no_error(wyr_shm_detach_checked(c, seg).sequence);

    // Unchecked, read-only: the segment's memory can still be mapped here
    // for reading, and GetImage may not write into it.
    wyr_shm_seg_t other = new_id();
    reply.reset(wyr_shm_create_segment_reply(c, wyr_shm_create_segment_unchecked(c, other, 4096, 1), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->nfd, 1);
    fd = wyr_shm_create_segment_reply_fds(c, reply.get())[0];
    ASSERT_GE(fd, 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 4096);
    close(fd);
    wyr_error_record_t *error = nullptr;
    EXPECT_EQ(wyr_shm_get_image_reply(c, wyr_shm_get_image_unchecked(c, window, 0, 0, 4, 4, all_planes,
                                                                     z_pixmap, other, 0),
                                      &error),
              nullptr);
    EXPECT_EQ(error, nullptr); // unchecked: the error goes to the connection
    auto left = take_errors();
    ASSERT_EQ(left.size(), 1u);
    expect_error_code(left[0].get(), wyr_x11::bad_access, info.major_opcode, 4);
    wyr_shm_detach(c, other);
    destroy_window(window);
}

TEST_F(ShmScenario, APixmapOverASegmentShowsItsBytes) {
    Mapping m;
    int shmid = -1;
    ASSERT_NO_FATAL_FAILURE(sysv_segment(m, shmid));
    wyr_shm_seg_t seg = new_id();
    wyr_shm_attach(c, seg, uint32_t(shmid), 0);
    wyr_x11_sync(c);
    shmctl(shmid, IPC_RMID, nullptr);
    for (uint32_t i = 0; i < side * side; ++i)
        m.pixels[image_bytes / 4 + i] = 0x010000 * (i % 256) + i / 256 + 0x50;
    // side x side at depth 24, from byte image_bytes of the segment.
    uint32_t pixmap = new_id();
    expect_no_error(
        wyr_shm_create_pixmap_checked(c, pixmap, root(), side, side, 24, seg, image_bytes).sequence);
    EXPECT_EQ(pixel(pixmap, 0, 0), 0x000050u);
    EXPECT_EQ(pixel(pixmap, 5, 2), 0x250050u);  // i = 37
    // Drawing into the pixmap changes the segment.
    paint(pixmap, 0x778899, 3, 4, 1, 1);
    EXPECT_EQ(m.at(image_bytes, 3, 4), 0x778899u);
    EXPECT_EQ(m.at(image_bytes, 4, 4), 0x010000u * 68 + 0x50);
    // Plain form: a 4 x 4 pixmap from the start.
    m.pixels[0] = 0x0000ff;
    uint32_t small = new_id();
    wyr_shm_create_pixmap(c, small, root(), 4, 4, 24, seg, 0);
    EXPECT_EQ(pixel(small, 0, 0), 0x0000ffu);
    free_pixmap(small);
    free_pixmap(pixmap);
    wyr_shm_detach(c, seg);
}

TEST_F(ShmScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint8_t major = info.major_opcode;
    const uint32_t bad = new_id(); // never attached
    uint32_t window = create_window(root(), 0, 0, side, side);
    map_window(window);
    uint32_t gc = create_gc(window, 0);
    const ValueErrorCase cases[] = {
        {"Detach", wyr_shm_detach_checked(c, bad).sequence, bad_seg(), bad, 2},
        {"PutImage", wyr_shm_put_image_checked(c, window, gc, side, side, 0, 0, side, side, 0, 0, 24,
                                               z_pixmap, 0, bad, 0).sequence,
         bad_seg(), bad, 3},
        {"PutImage drawable", wyr_shm_put_image_checked(c, bad, gc, side, side, 0, 0, side, side, 0, 0,
                                                        24, z_pixmap, 0, bad, 0).sequence,
         wyr_x11::bad_drawable, bad, 3},
        {"CreatePixmap", wyr_shm_create_pixmap_checked(c, new_id(), window, side, side, 24, bad, 0).sequence,
         bad_seg(), bad, 5},
        {"CreatePixmap drawable",
         wyr_shm_create_pixmap_checked(c, new_id(), bad, side, side, 24, bad, 0).sequence,
         wyr_x11::bad_drawable, bad, 5},
        // The read-only flag goes out as it is: 2 is neither True nor False.
        {"Attach read-only 2", wyr_shm_attach_checked(c, new_id(), 0, 2).sequence, wyr_x11::bad_value, 2, 1},
    };
    expect_checked_errors(cases, major);
    expect_reply_error(wyr_shm_get_image_reply,
                       wyr_shm_get_image(c, window, 0, 0, side, side, all_planes, z_pixmap, bad, 0), bad_seg(), bad,
                       major, 4);
    expect_reply_error(wyr_shm_get_image_reply,
                       wyr_shm_get_image(c, bad, 0, 0, side, side, all_planes, z_pixmap, bad, 0),
                       wyr_x11::bad_drawable, bad, major, 4);

    // An identifier already in use (the window's) may not name a new segment.
    expect_reply_error(wyr_shm_create_segment_reply, wyr_shm_create_segment(c, window, 4096, 0),
                       wyr_x11::bad_id_choice, window, major, 7);
    // Last, since the server leaves the descriptor of a refused AttachFd
    // unread, where a later AttachFd on this connection would take it.
    Mapping m;
    int fd = memfd_segment(m);
    ASSERT_GE(fd, 0);
    expect_checked_error(wyr_shm_attach_fd_checked(c, window, fd, 0).sequence, wyr_x11::bad_id_choice,
                         window, major, 6);
    close(fd);
    // Plain forms: the errors go to the connection.
    wyr_shm_detach(c, bad);
    wyr_shm_attach(c, window, 0, 0);
    expect_errors_left(major, {{bad_seg(), bad, 2}, {wyr_x11::bad_id_choice, window, 1}});
    free_gc(gc);
    destroy_window(window);
}

} // namespace
