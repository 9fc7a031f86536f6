// A part that follows a list of variable-size records in a reply is found by
// walking that list, and the walk stops at the reply's end: a reply whose
// counts promise more than its 32 + 4 x length bytes puts the part at the
// end, and nothing past the end is read (the buffers are exactly the reply's
// size, so AddressSanitizer reports a read past it).
#include <wyr/toy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Case {
    const char *name;
    uint32_t length_word;
    uint32_t count;
    uint32_t tail_len;
    std::vector<uint32_t> words; // from byte 32
    long tail_at;                // the tail's offset from the reply
    int32_t tail_end_index;
};

const Case cases[] = {
    // items: {n 1, 0xAAAA} (8 bytes) and {n 0} (4 bytes); the tail at 44.
    {"well-formed", 4, 2, 1, {1, 0xAAAA, 0, 0xBBBB}, 44, 48},
    // Five items promised, two and a tail word there: the walk reaches the end.
    {"more items than the reply holds", 4, 5, 1, {1, 0xAAAA, 0, 0xBBBB}, 48, 52},
    // An item whose word count runs past the end.
    {"an item past the end", 2, 1, 0, {5, 0}, 40, 40},
    // A count that would take 2^31 steps: each empty item is 4 bytes, and the
    // walk stops at the end after one.
    {"a count far past the end", 1, 0x7FFFFFFF, 0, {0}, 36, 36},
    // A word count whose size wraps to 0 (4 + 4 x 0x3FFFFFFF in 32 bits):
    // smaller than the item's fixed part, so it ends the walk at the end.
    {"a size that wraps below the fixed part", 1, 1, 0, {0x3FFFFFFF}, 36, 36},
    // A size of 2^31 + 4 (4 + 4 x 0x20000000), negative as a signed 32-bit
    // value: the walk moves forward by it, past the end, never back before
    // the reply.
    {"a size of 2^31 bytes or more", 1, 1, 0, {0x20000000}, 36, 36},
};

TEST(GeneratorWalks, APartAfterAVariableListStopsAtTheReplyEnd) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(32 + 4 * size_t{c.length_word});
        std::memcpy(bytes.data() + 4, &c.length_word, 4);
        std::memcpy(bytes.data() + 8, &c.count, 4);
        std::memcpy(bytes.data() + 12, &c.tail_len, 4);
        std::memcpy(bytes.data() + 32, c.words.data(),
                    std::min(c.words.size() * 4, bytes.size() - 32));
        const auto *R = reinterpret_cast<const wyr_toy_get_reply_t *>(bytes.data());
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(wyr_toy_get_tail(R)) - bytes.data(), c.tail_at);
        EXPECT_EQ(wyr_toy_get_tail_end(R).index, c.tail_end_index);
    }
}

} // namespace
