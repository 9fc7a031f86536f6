// X-Resource send and reply functions against the stand-in core: the fixed
// part after the header (6 bytes for QueryVersion, the header alone for
// QueryClients), the vector with the caller's specification lists, the flags
// and the request description of every request, the two request sizes, and
// the reply path.
#include <wyr/res.h>

#include <cstring>
#include <string>
#include <vector>

#include "wyr_fixture.h"

namespace {

using wyrtest::bytes;
using wyrtest::u32bytes;

using Bytes = std::vector<uint8_t>;

TEST(ResExtensionRecord, CarriesTheWireNameAndAZeroSlot) {
    ASSERT_NE(wyr_res_id.name, nullptr);
    EXPECT_STREQ(wyr_res_id.name, "X-Resource");
    EXPECT_EQ(wyr_res_id.slot, 0);
}

const wyr_res_client_id_spec_t id_specs[3] = {{0x00200000, 1}, {0, 3}, {0x00400000, 2}};
const wyr_res_resource_id_spec_t resource_specs[2] = {{0x00200001, 0}, {0x00200002, 0x17}};

struct Send {
    const char *name;
    uint32_t (*plain)(wyr_connection_t *);
    uint32_t (*unchecked)(wyr_connection_t *);
    uint8_t minor_opcode;
    std::vector<int32_t> lengths; // every vector element, pads included
    const void *list;             // the caller's array, sent in place
    Bytes body;                   // bytes 4 and on of the fixed part
    size_t wire;                  // bytes on the wire
};

const std::vector<Send> &sends() {
    static const std::vector<Send> cases = {
        {"QueryVersion: 6-byte fixed part, pad element of 2",
         [](wyr_connection_t *c) { return wyr_res_query_version(c, 1, 2).sequence; },
         [](wyr_connection_t *c) { return wyr_res_query_version_unchecked(c, 1, 2).sequence; }, 0,
         {6, 2}, nullptr, {1, 2}, 8},
        {"QueryClients: the header alone",
         [](wyr_connection_t *c) { return wyr_res_query_clients(c).sequence; },
         [](wyr_connection_t *c) { return wyr_res_query_clients_unchecked(c).sequence; }, 1,
         {4, 0}, nullptr, {}, 4},
        {"QueryClientResources",
         [](wyr_connection_t *c) { return wyr_res_query_client_resources(c, 0x00200000).sequence; },
         [](wyr_connection_t *c) {
             return wyr_res_query_client_resources_unchecked(c, 0x00200000).sequence;
         },
         2, {8, 0}, nullptr, u32bytes(0x00200000), 8},
        {"QueryClientPixmapBytes",
         [](wyr_connection_t *c) {
             return wyr_res_query_client_pixmap_bytes(c, 0x00400000).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_res_query_client_pixmap_bytes_unchecked(c, 0x00400000).sequence;
         },
         3, {8, 0}, nullptr, u32bytes(0x00400000), 8},
        {"QueryClientIds, no specifications",
         [](wyr_connection_t *c) { return wyr_res_query_client_ids(c, 0, id_specs).sequence; },
         [](wyr_connection_t *c) {
             return wyr_res_query_client_ids_unchecked(c, 0, id_specs).sequence;
         },
         4, {8, 0, 0, 0}, id_specs, u32bytes(0), 8},
        {"QueryClientIds, 3 specifications",
         [](wyr_connection_t *c) { return wyr_res_query_client_ids(c, 3, id_specs).sequence; },
         [](wyr_connection_t *c) {
             return wyr_res_query_client_ids_unchecked(c, 3, id_specs).sequence;
         },
         4, {8, 0, 24, 0}, id_specs, u32bytes(3), 32},
        {"QueryResourceBytes, 2 specifications",
         [](wyr_connection_t *c) {
             return wyr_res_query_resource_bytes(c, 0x00200000, 2, resource_specs).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_res_query_resource_bytes_unchecked(c, 0x00200000, 2, resource_specs)
                 .sequence;
         },
         5, {12, 0, 16, 0}, resource_specs, bytes(u32bytes(0x00200000), u32bytes(2)), 28},
    };
    return cases;
}

class ResSend : public wyrtest::CoreTest {
protected:
    wyr_test::request_record check(const Send &row, uint32_t (*send)(wyr_connection_t *),
                                   int flags) {
        uint32_t cookie = 0;
        const wyr_test::request_record r = sent([&] { cookie = send(c); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.description_copy.part_count, row.lengths.size());
        EXPECT_EQ(r.description_copy.extension, &wyr_res_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, 0);
        if (r.parts.size() != row.lengths.size()) {
            ADD_FAILURE() << "parts: " << r.parts.size();
            return r;
        }
        for (size_t k = 0; k < r.parts.size(); ++k) {
            SCOPED_TRACE("element " + std::to_string(k + 2));
            EXPECT_EQ(r.parts[k].length, row.lengths[k]);
            if (k % 2 == 1) {
                EXPECT_EQ(r.parts[k].base, nullptr);
            } else if (k == 2) {
                EXPECT_EQ(r.parts[k].base, row.list);
            }
        }
        EXPECT_EQ(body(r), row.body);
        EXPECT_EQ(r.wire.size(), row.wire);
        if (r.wire.size() >= 4) {
            uint16_t length = 0;
            std::memcpy(&length, r.wire.data() + 2, sizeof length);
            EXPECT_EQ(length, row.wire / 4);
        }
        return r;
    }
};

TEST_F(ResSend, EveryRequestLaysOutItsFixedPartAndSendsTheCallersList) {
    for (const Send &row : sends()) {
        SCOPED_TRACE(row.name);
        const auto plain = check(row, row.plain, 1);
        const auto unchecked = check(row, row.unchecked, 0);
        EXPECT_NE(plain.description, unchecked.description);
        EXPECT_EQ(plain.wire, unchecked.wire);
    }
}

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

struct ReplyPath {
    const char *name;
    void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

#define RES_REPLY(request)                                                                    \
    ReplyPath {                                                                               \
        #request, [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> void * {     \
            return wyr_res_##request##_reply(c, wyr_res_##request##_cookie_t{s}, e);          \
        }                                                                                     \
    }

class ResReply : public wyrtest::CoreTest {};

TEST_F(ResReply, PassesTheReplyAndTheErrorOutParameterThroughUnchanged) {
    const ReplyPath paths[] = {RES_REPLY(query_version),          RES_REPLY(query_clients),
                               RES_REPLY(query_client_resources), RES_REPLY(query_client_pixmap_bytes),
                               RES_REPLY(query_client_ids),       RES_REPLY(query_resource_bytes)};
    uint32_t sequence = 10;
    for (const ReplyPath &row : paths) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer reply(32);
        wyr_test_queue_reply(c, ++sequence, reply.data());
        wyr_error_record_t *error = nullptr;
        EXPECT_EQ(row.reply(c, sequence, &error), static_cast<void *>(reply.data()));
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(wyr_test_waits(c).back().sequence, sequence);
        EXPECT_EQ(wyr_test_waits(c).back().error, &error);

        wyr_error_record_t *queued = wyr_test_error_new(2);
        wyr_test_queue_error(c, ++sequence, queued);
        EXPECT_EQ(row.reply(c, sequence, &error), nullptr);
        EXPECT_EQ(error, queued);
        wyr_test_error_free(queued);
    }
}

#undef RES_REPLY

} // namespace
