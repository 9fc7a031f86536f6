// MIT-SHM descriptor passing through the stand-in core: AttachFd sends the
// caller's own descriptor beside its bytes and leaves it open; a CreateSegment
// reply's descriptors come back unchanged and usable.
#include <wyr/shm.h>

#include "wyr_tables.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace wyrtest::names;

// The lowest free descriptor number: it moves when a descriptor is opened,
// duplicated or closed.
int lowest_free_descriptor() {
    int fd = fcntl(0, F_DUPFD, 0);
    close(fd);
    return fd;
}

// A shared-memory file of one page holding `text` at its start.
int shared_memory_with(const char *text) {
    int fd = memfd_create("wyr-shm-test", 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, 4096), 0);
    EXPECT_EQ(pwrite(fd, text, std::strlen(text), 0), static_cast<ssize_t>(std::strlen(text)));
    return fd;
}

using ShmDescriptors = wyrtest::CoreTest;

TEST_F(ShmDescriptors, AttachFdSendsTheCallersDescriptorAndLeavesItOpen) {
    const int fd = shared_memory_with("segment");
    const int free_before = lowest_free_descriptor();
    for (bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "checked" : "plain");
        const auto &r = sent([&] {
            if (checked)
                wyr_shm_attach_fd_checked(c, 0x1234, fd, 0);
            else
                wyr_shm_attach_fd(c, 0x1234, fd, 0);
        });
        EXPECT_TRUE(r.with_fds);
        EXPECT_EQ(r.fds, std::vector<int>{fd});
        EXPECT_EQ(r.wire.size(), 12u);
    }
    // Neither closed nor duplicated, and still the same open file.
    EXPECT_EQ(lowest_free_descriptor(), free_before);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    char back[8] = {};
    EXPECT_EQ(pread(fd, back, 7, 0), 7);
    EXPECT_STREQ(back, "segment");
    close(fd);
}

// The calling order for a server-created segment: send, collect the reply,
// fetch its descriptors; the descriptor received maps the segment.
TEST_F(ShmDescriptors, CreateSegmentRoundTrip) {
    const int fd = shared_memory_with("from the server");
    int reply_fds[1] = {fd};
    Buffer reply(32);
    reply.put8(0, 1).put8(1, 1); // a reply with one descriptor, length word 0

    const wyr_shm_create_segment_cookie_t cookie = wyr_shm_create_segment(c, 0x42, 4096, 0);
    wyr_test_queue_reply(c, cookie.sequence, reply.data());
    wyr_test_queue_reply_fds(c, reply.data(), reply_fds);
    EXPECT_EQ(wyr_test_requests(c).back().flags, WYR_SEND_CHECKED | WYR_SEND_REPLY_FDS);

    wyr_error_record_t *e = nullptr;
    wyr_shm_create_segment_reply_t *r = wyr_shm_create_segment_reply(c, cookie, &e);
    ASSERT_EQ(static_cast<void *>(r), reply.data());
    EXPECT_EQ(r->nfd, 1);
    const int free_before = lowest_free_descriptor();
    int *fds = wyr_shm_create_segment_reply_fds(c, r);
    EXPECT_EQ(lowest_free_descriptor(), free_before);
    ASSERT_EQ(fds, reply_fds);

    void *segment = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fds[0], 0);
    ASSERT_NE(segment, MAP_FAILED);
    EXPECT_STREQ(static_cast<const char *>(segment), "from the server");
    munmap(segment, 4096);

    const auto &calls = wyr_test_reply_fds_calls(c);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].reply, reply.data());
    EXPECT_EQ(calls[0].size, 32u);
    close(fd);
}

// The size passed is the reply's: 32 + 4 x its length word, for every length
// word (the product does not wrap at 2^32).  The core's answer, null
// included, comes back unchanged.
TEST_F(ShmDescriptors, ReplyFdsPassesTheReplySize) {
    struct Case {
        uint32_t length_word;
        size_t buffer; // the reply's bytes, where they can be laid out
        uint64_t size;
    };
    const Case cases[] = {
        {0, 32, 32},
        {3, 44, 44},
        {0x3FFFFFFF, 32, 4294967324u},
        {0x40000000, 32, 4294967328u},
        {0xFFFFFFFF, 32, 17179869212u},
    };
    int queued[2] = {5, 6};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.length_word);
        Buffer reply(tc.buffer);
        reply.put8(0, 1).put32(4, tc.length_word);
        wyr_test_queue_reply_fds(c, reply.data(), tc.length_word == 3 ? queued : nullptr);
        int *fds = wyr_shm_create_segment_reply_fds(
            c, reinterpret_cast<wyr_shm_create_segment_reply_t *>(reply.data()));
        EXPECT_EQ(fds, tc.length_word == 3 ? queued : nullptr);
        const auto &call = wyr_test_reply_fds_calls(c).back();
        EXPECT_EQ(call.reply, reply.data());
        EXPECT_EQ(call.size, tc.size);
    }
}

} // namespace
