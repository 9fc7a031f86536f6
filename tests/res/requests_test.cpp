// X-Resource send and reply functions against the stand-in core: the fixed
// part after the header (6 bytes for QueryVersion, the header alone for
// QueryClients), the vector with the caller's spec lists, the flags
// and the request description of every request, the two request sizes, and
// the reply path.
#include <wyr/res.h>

#include <cstring>
#include <string>
#include <vector>

#include "wyr_suite.h"

namespace {

using namespace wyrtest::names;

const wyr_res_client_id_spec_t id_specs[3] = {{0x00200000, 1}, {0, 3}, {0x00400000, 2}};
const wyr_res_resource_id_spec_t resource_specs[2] = {{0x00200001, 0}, {0x00200002, 0x17}};

constexpr uint8_t kMajor = 0x93;

// Every request has a reply.  The bytes are the fixed part's alone; the list
// is checked as the caller's array, sent in place, and by its length, and the
// request's size on the wire follows from the fixed part, the list and their
// pads.
const std::vector<wyrtest::RequestRow> &sends() {
    static const std::vector<wyrtest::RequestRow> cases = {
        {"QueryVersion: 6-byte fixed part, pad element of 2", 0, true,
         WYR_WITH_REPLY(wyr_res_query_version, 1, 2), 6, {1, 2}, 2},
        {"QueryClients: the header alone", 1, true, WYR_WITH_REPLY(wyr_res_query_clients), 4, {}},
        {"QueryClientResources", 2, true,
         WYR_WITH_REPLY(wyr_res_query_client_resources, 0x00200000), 8, u32bytes(0x00200000)},
        {"QueryClientPixmapBytes", 3, true,
         WYR_WITH_REPLY(wyr_res_query_client_pixmap_bytes, 0x00400000), 8, u32bytes(0x00400000)},
        {"QueryClientIds, no client-identifier specs", 4, true,
         WYR_WITH_REPLY(wyr_res_query_client_ids, 0, id_specs), 8, u32bytes(0), 0,
         {{id_specs, 0}}},
        {"QueryClientIds, 3 client-identifier specs", 4, true,
         WYR_WITH_REPLY(wyr_res_query_client_ids, 3, id_specs), 8, u32bytes(3), 0,
         {{id_specs, 24}}},
        {"QueryResourceBytes, 2 resource-identifier specs", 5, true,
         WYR_WITH_REPLY(wyr_res_query_resource_bytes, 0x00200000, 2, resource_specs), 12,
         bytes(u32bytes(0x00200000), u32bytes(2)), 0, {{resource_specs, 16}}},
    };
    return cases;
}

using ResSend = wyrtest::SendTest<&wyr_res_id, kMajor, wyrtest::Reach::fixed_part>;

TEST_F(ResSend, QueryVersionPadsItsSixBytesWithZeros) {
    const auto r = sent([&] { wyr_res_query_version(c, 0xFF, 0xFE); });
    ASSERT_EQ(r.wire.size(), 8u);
    EXPECT_EQ(Bytes(r.wire.begin() + 4, r.wire.end()), Bytes({0xFF, 0xFE, 0, 0}));
}

// ---------------------------------------------------------------------------
// The two size functions that measure the request, not its reply.

TEST(ResRequestSizes, MeasureTheRequestLaidOutInMemory) {
    struct Case {
        const char *name;
        int (*size)(const void *);
        size_t count_at;
        uint32_t count;
        int expected;
    };
    const Case rows[] = {
        {"QueryClientIds, 3", wyr_res_query_client_ids_sizeof, 4, 3, 32},
        {"QueryClientIds, 0", wyr_res_query_client_ids_sizeof, 4, 0, 8},
        {"QueryResourceBytes, 2", wyr_res_query_resource_bytes_sizeof, 8, 2, 28},
        {"QueryResourceBytes, 0", wyr_res_query_resource_bytes_sizeof, 8, 0, 12},
    };
    for (const Case &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(static_cast<size_t>(row.expected));
        b.put16(2, static_cast<uint16_t>(row.expected / 4)).put32(row.count_at, row.count);
        EXPECT_EQ(row.size(b.data()), row.expected);
    }
}

// ---------------------------------------------------------------------------
// Reply path.

const wyrtest::ReplyRow reply_paths[] = {
    WYR_REPLY_ROW(res, query_version),          WYR_REPLY_ROW(res, query_clients),
    WYR_REPLY_ROW(res, query_client_resources), WYR_REPLY_ROW(res, query_client_pixmap_bytes),
    WYR_REPLY_ROW(res, query_client_ids),       WYR_REPLY_ROW(res, query_resource_bytes)};

WYR_SUITE_TAIL(Res, "X-Resource", sends(), reply_paths)

} // namespace
