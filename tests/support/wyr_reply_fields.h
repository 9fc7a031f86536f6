// Replies read back through their members: a reply laid out in memory with a
// value of its own in every field, and each field compared with the value the
// protocol gives it.  The suites write the field values and the expected
// values by hand; only the reply's frame and the comparison live here.
//
//   wyrtest::Buffer reply = wyrtest::patterned_reply(32, 0x81);
//   reply.put16(8, 0x8889);
//   const auto *r = reply.as<wyr_shm_query_version_reply_t>();
//   wyrtest::expect_reply_header(r);
//   WYR_EXPECT_FIELD(r->shared_pixmaps, 0x81);
//   WYR_EXPECT_FIELD(r->major_version, 0x8889);
#ifndef WYR_REPLY_FIELDS_H
#define WYR_REPLY_FIELDS_H

#include "wyr_fixture.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the patterned replies' expected values are written in little-endian order");

// A field read through its member against the value the protocol gives it,
// both widened to a signed 64-bit value: a field read with the wrong
// signedness cannot compare equal, a 32-bit one no less than a narrower one.
#define WYR_EXPECT_FIELD(value, expected)                                                          \
    EXPECT_EQ(static_cast<int64_t>(value), static_cast<int64_t>(expected)) << #value

namespace wyrtest {

// A reply whose byte i holds 0x80 + i (0x80 + i % 128 past byte 127): every
// field reads a value of its own that no pad byte or neighbouring field
// holds, with no field written by the suite.
inline Buffer counting_reply(size_t size) {
    Buffer b(size);
    for (size_t i = 0; i < size; ++i)
        b.put8(i, uint8_t(0x80 + (i & 0x7F)));
    return b;
}

// The header fields of a counting_reply: response type 0x80, sequence
// number 0x8382, length 0x87868584.
inline void expect_counting_header(const auto *r) {
    WYR_EXPECT_FIELD(r->response_type, 0x80);
    WYR_EXPECT_FIELD(r->sequence, 0x8382);
    WYR_EXPECT_FIELD(r->length, 0x87868584u);
}

// A reply of `size` bytes whose pads are 0xA5, with response type 1, the
// given byte 1, sequence number 0x8283 and the given length word; the suite
// puts a value of its own, top bit set, in each further field, so that a
// field read from its neighbour, from a pad or with the wrong sign reads
// another value.
inline Buffer patterned_reply(size_t size, uint8_t byte1 = 0xA5,
                              uint32_t length_word = 0x84858687) {
    Buffer reply(size);
    reply.fill(0, size, 0xA5);
    reply.put8(0, 0x01).put8(1, byte1).put16(2, 0x8283).put32(4, length_word);
    return reply;
}

// The header fields of a patterned_reply with that length word: response
// type, sequence number, length.
inline void expect_reply_header(const auto *r, uint32_t length_word = 0x84858687) {
    WYR_EXPECT_FIELD(r->response_type, 0x01);
    WYR_EXPECT_FIELD(r->sequence, 0x8283);
    WYR_EXPECT_FIELD(r->length, length_word);
}

} // namespace wyrtest

#endif
