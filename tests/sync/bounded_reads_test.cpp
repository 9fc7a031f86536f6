// The ListSystemCounters reply size for replies whose counter count promises
// more than they hold.  Each buffer is exactly 32 + 4 x the length word bytes,
// so the sanitizer build catches a read past the reply; the walk stops at the
// reply's end and the size is never more than that.
#include <wyr/sync.h>

#include <utility>
#include <vector>

#include "wyr_fixture.h"

namespace {

struct ShortReply {
    const char *name;
    uint32_t length_word;
    uint32_t count;
    std::vector<std::pair<size_t, uint16_t>> counters; // offset, name length
    int expected_size;
};

TEST(SyncBoundedReads, ListSystemCountersSizeStopsAtTheReplysEnd) {
    // A system counter is 14 bytes and its name, padded to a multiple of 4.
    const ShortReply rows[] = {
        {"nothing after the fixed part", 0, 2, {}, 32},
        {"the counter reaches past the end", 4, 1, {{32, 6}}, 48},
        {"the next fixed part would start at the end", 5, 2, {{32, 6}}, 52},
        {"the next fixed part is cut", 6, 2, {{32, 2}}, 56},
        {"well-formed", 5, 1, {{32, 6}}, 52},
    };
    for (const ShortReply &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(32 + 4 * static_cast<size_t>(row.length_word));
        b.put8(0, 1).put32(4, row.length_word).put32(8, row.count);
        for (const auto &[at, name] : row.counters)
            b.put16(at + 12, name);
        const auto *R = b.as<wyr_sync_list_system_counters_reply_t>();
        EXPECT_EQ(wyr_sync_list_system_counters_sizeof(R), row.expected_size);
        // The count from the fixed part stays as the reply gives it.
        EXPECT_EQ(wyr_sync_list_system_counters_counters_length(R), static_cast<int>(row.count));
    }
}

} // namespace
