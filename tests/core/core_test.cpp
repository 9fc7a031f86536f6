// The stand-in core connection library: request assembly, numbering, scratch
// elements, the replies, errors and descriptors it hands out, and its records
// as the C interface hands them out.
#include "wyr_fixture.h"

#include <gtest/gtest-spi.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;

const wyr_extension_t fake_a{"FAKE-A", 0};
const wyr_extension_t fake_b{"FAKE-B", 0};

// A request function's vector on the heap, exactly 2 + part count elements
// long, so that AddressSanitizer sees any element read or written past it.
struct Frame {
    std::vector<wyr_iovec_t> elements;
    explicit Frame(std::vector<wyr_iovec_t> parts) : elements(2 + parts.size()) {
        std::copy(parts.begin(), parts.end(), elements.begin() + 2);
    }
    wyr_iovec_t *parts() { return elements.data() + 2; }
};

wyr_request_description_t description(const wyr_extension_t *ext, uint8_t minor, uint64_t part_count,
                                      uint8_t no_reply = 1) {
    return {part_count, ext, minor, no_reply};
}

uint32_t send(wyr_connection_t *c, const wyr_request_description_t &d, std::vector<wyr_iovec_t> parts,
              int flags = 0) {
    Frame frame(std::move(parts));
    return wyr_send_request(c, flags, frame.parts(), &d);
}

using Core = wyrtest::CoreTest;

TEST_F(Core, FillsHeaderInCallersFixedPartAndWire) {
    alignas(4) uint8_t fixed[8] = {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 4};
    const auto d = description(&fake_a, 5, 2);
    Frame frame({{fixed, 8}, {nullptr, 0}});
    wyr_send_request(c, 0, frame.parts(), &d);

    const auto header = bytes({128, 5}, u16bytes(2));
    EXPECT_EQ(std::vector<uint8_t>(fixed, fixed + 4), header);
    const auto &r = wyr_test_requests(c).at(0);
    EXPECT_EQ(r.wire, bytes(header, {1, 2, 3, 4}));
    EXPECT_EQ(r.parts.at(0).bytes, r.wire);
    EXPECT_EQ(wyrtest::CoreTest::body(r), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Core, MajorOpcodePerExtensionInOrderOfFirstUse) {
    alignas(4) uint8_t fixed[4] = {};
    auto major_sent = [&](const wyr_extension_t *ext) {
        const auto d = description(ext, 1, 1);
        send(c, d, {{fixed, 4}});
        return wyr_test_requests(c).back().wire.at(0);
    };
    EXPECT_EQ(major_sent(&fake_b), 128);
    EXPECT_EQ(major_sent(&fake_a), 129);
    EXPECT_EQ(major_sent(&fake_b), 128);
    EXPECT_EQ(wyr_test_major_opcode(c, &fake_a), 129);

    const wyr_extension_t fake_c{"FAKE-C", 0};
    EXPECT_EQ(wyr_test_major_opcode(c, &fake_c), 130);  // a query is a use too
    wyr_test_set_major_opcode(c, &fake_a, 140);
    EXPECT_EQ(major_sent(&fake_a), 140);
    EXPECT_EQ(wyr_test_major_opcode(c, &fake_a), 140);

    // Each connection has its own table.
    wyr_connection_t *other = wyr_test_connect();
    EXPECT_EQ(wyr_test_major_opcode(other, &fake_a), 128);
    wyr_test_disconnect(other);
}

// Length word and wire bytes for vectors of several shapes: pad elements become
// that many zero bytes, a pad of 0 adds nothing, the length counts every part.
TEST_F(Core, LengthAndWireCoverAllParts) {
    struct Case {
        std::string name;
        std::vector<uint8_t> fixed;  // header bytes included, left unwritten (0xEE)
        std::vector<std::vector<uint8_t>> lists;  // each followed by its pad element
        std::vector<int32_t> pads;                // one per part: fixed part's, then each list's
        uint16_t length;
        std::vector<uint8_t> wire_after_header;
    };
    const std::vector<Case> cases = {
        {"fixed part only", {0xEE, 0xEE, 0xEE, 0xEE, 9, 8, 7, 6}, {}, {0}, 2, {9, 8, 7, 6}},
        {"6-byte fixed part, pad 2", {0xEE, 0xEE, 0xEE, 0xEE, 0x11, 0x22}, {}, {2}, 2,
         {0x11, 0x22, 0, 0}},
        {"list of 5 bytes, pad 3", {0xEE, 0xEE, 0xEE, 0xEE}, {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5}}, {0, 3},
         3, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0, 0, 0}},
        {"empty list, two lists", {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 4}, {{}, {0xB1, 0xB2}}, {0, 0, 2},
         3, {1, 2, 3, 4, 0xB1, 0xB2, 0, 0}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<uint8_t> fixed = tc.fixed;
        std::vector<std::vector<uint8_t>> lists = tc.lists;
        std::vector<wyr_iovec_t> parts = {{fixed.data(), static_cast<int32_t>(fixed.size())},
                                          {nullptr, tc.pads.at(0)}};
        for (size_t i = 0; i < lists.size(); ++i) {
            parts.push_back({lists[i].empty() ? nullptr : lists[i].data(),
                             static_cast<int32_t>(lists[i].size())});
            parts.push_back({nullptr, tc.pads.at(i + 1)});
        }
        const auto d = description(&fake_a, 7, parts.size());
        send(c, d, parts);

        const auto &r = wyr_test_requests(c).back();
        EXPECT_EQ(r.wire, bytes({{128, 7}, u16bytes(tc.length), tc.wire_after_header}));
        ASSERT_EQ(r.parts.size(), parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(r.parts[i].base, parts[i].base) << "part " << i;
            EXPECT_EQ(r.parts[i].length, parts[i].length) << "part " << i;
        }
        // Pad elements record no bytes; data parts record theirs.
        EXPECT_TRUE(r.parts[1].bytes.empty());
        for (size_t i = 0; i < lists.size(); ++i) {
            EXPECT_EQ(r.parts[2 + 2 * i].bytes, tc.lists[i]);
            EXPECT_TRUE(r.parts[3 + 2 * i].bytes.empty());
        }
    }
}

// The length word is 16 bits: the largest request that fits is 65535 units.
TEST_F(Core, LengthOfLargestRequest) {
    alignas(4) uint8_t fixed[4] = {};
    std::vector<uint8_t> list(262136, 0x5A);
    const auto d = description(&fake_a, 2, 3);
    send(c, d, {{fixed, 4}, {list.data(), static_cast<int32_t>(list.size())}, {nullptr, 0}});
    EXPECT_EQ(std::vector<uint8_t>(fixed + 2, fixed + 4), u16bytes(0xFFFF));
    EXPECT_EQ(wyr_test_requests(c).back().wire.size(), 262140u);
}

TEST_F(Core, RecordsFlagsAddressesAndDescriptionContents) {
    alignas(4) uint8_t fixed[4] = {};
    auto d = description(&fake_b, 33, 2, 0);
    Frame frame({{fixed, 4}, {nullptr, 0}});
    wyr_send_request(c, WYR_SEND_CHECKED | WYR_SEND_REPLY_FDS, frame.parts(), &d);
    d.minor_opcode = 99;  // the copy keeps the contents at the time of the call

    const auto &r = wyr_test_requests(c).at(0);
    EXPECT_EQ(r.flags, WYR_SEND_CHECKED | WYR_SEND_REPLY_FDS);
    EXPECT_EQ(r.description, &d);
    EXPECT_EQ(r.description_copy.part_count, 2u);
    EXPECT_EQ(r.description_copy.extension, &fake_b);
    EXPECT_EQ(r.description_copy.minor_opcode, 33);
    EXPECT_EQ(r.description_copy.no_reply, 0);
    EXPECT_EQ(r.vector, frame.parts());
    EXPECT_FALSE(r.with_fds);
    EXPECT_TRUE(r.fds.empty());
}

TEST_F(Core, NumbersRequestsFromOnePerConnection) {
    alignas(4) uint8_t fixed[4] = {};
    const auto d = description(&fake_a, 1, 1);
    EXPECT_EQ(send(c, d, {{fixed, 4}}), 1u);
    EXPECT_EQ(send(c, d, {{fixed, 4}}), 2u);
    int fd = 0;
    Frame frame({{fixed, 4}});
    EXPECT_EQ(wyr_send_request_with_fds(c, 0, frame.parts(), &d, 1, &fd), 3u);
    const auto &log = wyr_test_requests(c);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].sequence, 1u);
    EXPECT_EQ(log[2].sequence, 3u);

    wyr_connection_t *other = wyr_test_connect();
    EXPECT_EQ(send(other, d, {{fixed, 4}}), 1u);
    wyr_test_disconnect(other);
    EXPECT_EQ(send(c, d, {{fixed, 4}}), 4u);
}

// The two elements before the caller's parts are written on every request;
// nothing after the last part is touched.
TEST_F(Core, WritesBothScratchElementsAndNothingPastTheParts) {
    alignas(4) uint8_t fixed[8] = {};
    int marker = 0;
    const wyr_iovec_t untouched{&marker, 12345};
    std::vector<wyr_iovec_t> frame = {untouched, untouched, {fixed, 6}, {nullptr, 2}, untouched};
    const auto d = description(&fake_a, 1, 2);
    wyr_send_request(c, 0, frame.data() + 2, &d);

    const wyr_standin_request_t *r = wyr_standin_request(c, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(frame[0].base, r->wire);
    EXPECT_EQ(frame[0].length, 8);
    EXPECT_EQ(frame[1].base, c);
    EXPECT_EQ(frame[1].length, 1);
    EXPECT_EQ(frame[4].base, &marker);
    EXPECT_EQ(frame[4].length, 12345);
}

// The lowest free descriptor number: it moves when a descriptor is opened or closed.
int lowest_free_descriptor() {
    int fd = fcntl(0, F_DUPFD, 0);
    close(fd);
    return fd;
}

TEST_F(Core, DescriptorsAreRecordedNotClosedNotDuplicated) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    alignas(4) uint8_t fixed[12] = {};
    const auto d = description(&fake_a, 6, 2);
    Frame frame({{fixed, 12}, {nullptr, 0}});
    int fds[1] = {pipe_fds[0]};
    const int free_before = lowest_free_descriptor();
    wyr_send_request_with_fds(c, 0, frame.parts(), &d, 1, fds);

    const auto &r = wyr_test_requests(c).at(0);
    EXPECT_TRUE(r.with_fds);
    EXPECT_EQ(r.fds, std::vector<int>{pipe_fds[0]});
    EXPECT_EQ(r.wire.size(), 12u);  // the descriptor travels beside the bytes
    EXPECT_NE(fcntl(pipe_fds[0], F_GETFD), -1);
    EXPECT_EQ(lowest_free_descriptor(), free_before);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

TEST_F(Core, HandsOutQueuedRepliesAndErrors) {
    alignas(16) uint8_t reply[32] = {1};
    wyr_error_record_t *error = wyr_test_error_new(3);
    wyr_test_queue_reply(c, 2, reply);
    wyr_test_queue_error(c, 3, error);

    auto *const sentinel = reinterpret_cast<wyr_error_record_t *>(&reply[8]);
    wyr_error_record_t *e = sentinel;
    EXPECT_EQ(wyr_wait_for_reply(c, 2, &e), reply);
    EXPECT_EQ(e, sentinel);  // left alone on success
    EXPECT_EQ(wyr_wait_for_reply(c, 1, &e), nullptr);
    EXPECT_EQ(e, sentinel);  // left alone with nothing queued
    EXPECT_EQ(wyr_wait_for_reply(c, 3, &e), nullptr);
    EXPECT_EQ(e, error);
    EXPECT_EQ(wyr_test_error_code(e), 3);
    EXPECT_EQ(wyr_wait_for_reply(c, 3, nullptr), nullptr);  // no out-parameter: nothing stored

    const auto &waits = wyr_test_waits(c);
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[0].sequence, 2u);
    EXPECT_EQ(waits[0].error, &e);
    EXPECT_EQ(waits[0].result, reply);
    EXPECT_EQ(waits[1].sequence, 1u);
    EXPECT_EQ(waits[1].result, nullptr);
    EXPECT_EQ(waits[2].sequence, 3u);
    EXPECT_EQ(waits[2].result, nullptr);
    EXPECT_EQ(waits[3].error, nullptr);
    wyr_test_error_free(error);
}

TEST_F(Core, HandsOutQueuedReplyDescriptors) {
    alignas(16) uint8_t reply[32] = {};
    alignas(16) uint8_t other_reply[32] = {};
    int fds[1] = {7};
    wyr_test_queue_reply_fds(c, reply, fds);

    EXPECT_EQ(wyr_get_reply_fds(c, reply, 32), fds);
    EXPECT_EQ(wyr_get_reply_fds(c, other_reply, 36), nullptr);

    const auto &calls = wyr_test_reply_fds_calls(c);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].reply, reply);
    EXPECT_EQ(calls[0].size, 32u);
    EXPECT_EQ(calls[0].result, fds);
    EXPECT_EQ(calls[1].reply, other_reply);
    EXPECT_EQ(calls[1].size, 36u);
    EXPECT_EQ(calls[1].result, nullptr);
}

// The fixture's sent() fails the test unless exactly one request went out, and
// its records outlive later requests.
TEST_F(Core, SentWantsExactlyOneRequest) {
    alignas(4) uint8_t fixed[4] = {};
    const auto d = description(&fake_a, 1, 1);
    EXPECT_NONFATAL_FAILURE(
        { EXPECT_TRUE(sent([] {}).parts.empty()); }, "exactly one request, got 0");
    EXPECT_NONFATAL_FAILURE(
        {
            EXPECT_TRUE(sent([&] {
                            send(c, d, {{fixed, 4}});
                            send(c, d, {{fixed, 4}});
                        }).parts.empty());
        },
        "exactly one request, got 2");

    const auto &first = sent([&] { send(c, d, {{fixed, 4}}); });
    for (int i = 0; i < 100; ++i)
        send(c, d, {{fixed, 4}});
    EXPECT_EQ(first.sequence, 3u);
    EXPECT_EQ(first.wire, bytes({128, 1}, u16bytes(1)));
}

// The C interface's records: what it hands out for a request stays where it is
// and as it was while later requests are logged, until the disconnection.
TEST_F(Core, CRecordsStayPutUntilDisconnection) {
    alignas(4) uint8_t fixed[8] = {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 4};
    uint8_t list[3] = {0xA1, 0xA2, 0xA3};
    const auto d = description(&fake_a, 9, 4);
    Frame frame({{fixed, 8}, {nullptr, 0}, {list, 3}, {nullptr, 1}});
    wyr_send_request(c, WYR_SEND_CHECKED, frame.parts(), &d);
    ASSERT_EQ(wyr_standin_request_count(c), 1u);
    EXPECT_EQ(wyr_standin_request(c, 1), nullptr);
    const wyr_standin_request_t *r = wyr_standin_request(c, 0);
    ASSERT_NE(r, nullptr);

    alignas(4) uint8_t other[4] = {};
    for (int i = 0; i < 200; ++i)
        send(c, description(&fake_b, 1, 1), {{other, 4}});
    ASSERT_EQ(wyr_standin_request_count(c), 201u);
    ASSERT_EQ(wyr_standin_request(c, 0), r);

    EXPECT_EQ(r->sequence, 1u);
    EXPECT_EQ(r->flags, WYR_SEND_CHECKED);
    EXPECT_EQ(std::vector<uint8_t>(r->wire, r->wire + r->wire_length),
              bytes({128, 9}, u16bytes(3), {1, 2, 3, 4, 0xA1, 0xA2, 0xA3, 0}));
    EXPECT_EQ(r->description, &d);
    EXPECT_EQ(r->vector, frame.parts());
    ASSERT_EQ(r->part_count, 4u);
    EXPECT_EQ(r->parts[1].base, nullptr);
    EXPECT_EQ(r->parts[1].bytes, nullptr); // a pad element has no copy
    EXPECT_EQ(r->parts[1].byte_count, 0u);
    EXPECT_EQ(r->parts[2].base, list);
    EXPECT_EQ(std::vector<uint8_t>(r->parts[2].bytes, r->parts[2].bytes + r->parts[2].byte_count),
              (std::vector<uint8_t>{0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(r->parts[3].length, 1);
    EXPECT_EQ(r->with_fds, 0);
    EXPECT_EQ(r->fds, nullptr);
    EXPECT_EQ(r->fd_count, 0u);

    // Waits and descriptor look-ups, likewise, in call order.
    alignas(16) uint8_t reply[32] = {};
    int fds[1] = {5};
    wyr_standin_queue_reply(c, 1, reply);
    wyr_standin_queue_reply_fds(c, reply, fds);
    wyr_error_record_t *e = nullptr;
    EXPECT_EQ(wyr_wait_for_reply(c, 1, &e), reply);
    EXPECT_EQ(wyr_get_reply_fds(c, reply, 32), fds);
    ASSERT_EQ(wyr_standin_wait_count(c), 1u);
    EXPECT_EQ(wyr_standin_wait(c, 1), nullptr);
    EXPECT_EQ(wyr_standin_wait(c, 0)->sequence, 1u);
    EXPECT_EQ(wyr_standin_wait(c, 0)->error, &e);
    EXPECT_EQ(wyr_standin_wait(c, 0)->result, reply);
    ASSERT_EQ(wyr_standin_reply_fds_call_count(c), 1u);
    EXPECT_EQ(wyr_standin_reply_fds_call(c, 1), nullptr);
    EXPECT_EQ(wyr_standin_reply_fds_call(c, 0)->size, 32u);
    EXPECT_EQ(wyr_standin_reply_fds_call(c, 0)->result, fds);
}

// The C++ view follows the C records: a connection released and a fresh one
// (which may get the same address) starts from an empty log.
TEST_F(Core, ViewStartsEmptyForAFreshConnection) {
    alignas(4) uint8_t fixed[4] = {};
    const auto d = description(&fake_a, 1, 1);
    for (int round = 0; round < 3; ++round) {
        wyr_connection_t *other = wyr_test_connect();
        EXPECT_TRUE(wyr_test_requests(other).empty());
        send(other, d, {{fixed, 4}});
        EXPECT_EQ(wyr_test_requests(other).size(), 1u);
        wyr_test_disconnect(other);
    }
}

TEST(Fixture, BufferAndByteHelpers) {
    wyrtest::Buffer b(10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 16, 0u);
    b.put8(0, 0x12).put16(2, 0x3456).put32(4, 0x789ABCDE).fill(8, 2, 0xFF);
    const std::vector<uint8_t> laid(b.data(), b.data() + b.size());
    EXPECT_EQ(laid, bytes({{0x12, 0}, u16bytes(0x3456), u32bytes(0x789ABCDE), {0xFF, 0xFF}}));
    struct record {
        uint8_t a;
        uint8_t pad;
        uint16_t b;
        uint32_t c;
    };
    EXPECT_EQ(b.as<record>()->a, 0x12);
    EXPECT_EQ(b.as<record>()->b, 0x3456);
    EXPECT_EQ(b.as<record>()->c, 0x789ABCDEu);
    EXPECT_NONFATAL_FAILURE(b.put32(8, 1), "no room for 4 bytes at offset 8");
    EXPECT_EQ(b.data()[8], 0xFF);  // nothing written
}

} // namespace
