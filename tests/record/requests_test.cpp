// RECORD send and reply functions against the stand-in core: the fixed part
// after the header, the vector with the caller's lists, the flags and the
// request description of every request, and the reply path.
#include <wyr/record.h>

#include <cstring>
#include <string>
#include <vector>

#include "wyr_suite.h"

namespace {

using namespace wyrtest::names;

// The caller's lists: two client specs and one range.
const wyr_record_client_spec_t specs[2] = {0x00200000, 1};
const wyr_record_range_t ranges[1] = {{{1, 127}, {0, 0}, {{128, 130}, {0, 9}}, {{0, 0}, {0, 0}},
                                       {2, 34}, {0, 0}, {0, 0}, 1, 1}};

constexpr uint8_t kMajor = 0x94;

// The bytes are the fixed part's alone; the lists are checked as the
// caller's arrays, sent in place, and by their lengths.
const std::vector<wyrtest::RequestRow> &sends() {
    static const std::vector<wyrtest::RequestRow> cases = {
        {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_record_query_version, 1, 13), 8,
         bytes(u16bytes(1), u16bytes(13))},
        // Element header at byte 8; bytes 9-11 zero whatever else is passed.
        {"CreateContext, 2 client specs and 1 range", 1, false,
         WYR_NO_REPLY(wyr_record_create_context, 0x00A00001, 0xFF, 2, 1, specs, ranges), 20,
         bytes(u32bytes(0x00A00001), {0xFF, 0, 0, 0}, u32bytes(2), u32bytes(1)), 0,
         {{specs, 8}, {ranges, 24}}},
        {"CreateContext, no lists", 1, false,
         WYR_NO_REPLY(wyr_record_create_context, 0x00A00002, 3, 0, 0, specs, ranges), 20,
         bytes(u32bytes(0x00A00002), {3, 0, 0, 0}, u32bytes(0), u32bytes(0)), 0,
         {{specs, 0}, {ranges, 0}}},
        {"RegisterClients", 2, false,
         WYR_NO_REPLY(wyr_record_register_clients, 0x00A00001, 0xFF, 2, 1, specs, ranges), 20,
         bytes(u32bytes(0x00A00001), {0xFF, 0, 0, 0}, u32bytes(2), u32bytes(1)), 0,
         {{specs, 8}, {ranges, 24}}},
        {"UnregisterClients", 3, false,
         WYR_NO_REPLY(wyr_record_unregister_clients, 0x00A00001, 2, specs), 12,
         bytes(u32bytes(0x00A00001), u32bytes(2)), 0, {{specs, 8}}},
        {"GetContext", 4, true, WYR_WITH_REPLY(wyr_record_get_context, 0x00A00003), 8,
         u32bytes(0x00A00003)},
        {"EnableContext", 5, true, WYR_WITH_REPLY(wyr_record_enable_context, 0x00A00004), 8,
         u32bytes(0x00A00004)},
        {"DisableContext", 6, false, WYR_NO_REPLY(wyr_record_disable_context, 0x00A00005), 8,
         u32bytes(0x00A00005)},
        {"FreeContext", 7, false, WYR_NO_REPLY(wyr_record_free_context, 0x00A00006), 8,
         u32bytes(0x00A00006)},
    };
    return cases;
}

using RecordSend = wyrtest::SendTest<&wyr_record_id, kMajor, wyrtest::Reach::fixed_part>;

TEST_F(RecordSend, ListsTravelAsTheCallerLaidThemOut) {
    const auto r = sent([&] { wyr_record_create_context(c, 1, 0, 2, 1, specs, ranges); });
    ASSERT_EQ(r.wire.size(), 52u);
    EXPECT_EQ(Bytes(r.wire.begin() + 20, r.wire.begin() + 28),
              bytes(u32bytes(0x00200000), u32bytes(1)));
    // The 16-bit minor-opcode range lies in machine byte order at bytes 6-9.
    const Bytes expected_range = bytes({1, 127, 0, 0, 128, 130}, u16bytes(0), u16bytes(9),
                                       {0, 0, 0, 0, 0, 0, 2, 34, 0, 0, 0, 0, 1, 1});
    EXPECT_EQ(Bytes(r.wire.begin() + 28, r.wire.end()), expected_range);
}

// ---------------------------------------------------------------------------
// Reply path.

const wyrtest::ReplyRow reply_paths[] = {WYR_REPLY_ROW(record, query_version),
                                          WYR_REPLY_ROW(record, get_context),
                                          WYR_REPLY_ROW(record, enable_context)};

WYR_SUITE_TAIL(Record, "RECORD", sends(), reply_paths)

} // namespace
