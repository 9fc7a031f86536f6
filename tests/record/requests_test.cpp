// RECORD send and reply functions against the stand-in core: the fixed part
// after the header, the vector with the caller's lists, the flags and the
// request description of every request, and the reply path.
#include <wyr/record.h>

#include <cstring>
#include <string>
#include <vector>

#include "wyr_fixture.h"

namespace {

using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;

using Bytes = std::vector<uint8_t>;

TEST(RecordExtensionRecord, CarriesTheWireNameAndAZeroSlot) {
    ASSERT_NE(wyr_record_id.name, nullptr);
    EXPECT_STREQ(wyr_record_id.name, "RECORD");
    EXPECT_EQ(wyr_record_id.slot, 0);
}

// The caller's lists: two client specifications and one range.
const wyr_record_client_spec_t specs[2] = {0x00200000, 1};
const wyr_record_range_t ranges[1] = {{{1, 127}, {0, 0}, {{128, 130}, {0, 9}}, {{0, 0}, {0, 0}},
                                       {2, 34}, {0, 0}, {0, 0}, 1, 1}};

struct Send {
    const char *name;
    uint32_t (*plain)(wyr_connection_t *);
    uint32_t (*other)(wyr_connection_t *); // _checked or _unchecked
    int plain_flags;
    int other_flags;
    uint8_t minor_opcode;
    uint8_t no_reply;
    std::vector<int32_t> lengths;    // every vector element, pads included
    std::vector<const void *> lists; // the caller's arrays, sent in place
    Bytes body;                      // bytes 4 and on of the fixed part
};

const std::vector<Send> &sends() {
    static const std::vector<Send> cases = {
        {"QueryVersion",
         [](wyr_connection_t *c) { return wyr_record_query_version(c, 1, 13).sequence; },
         [](wyr_connection_t *c) { return wyr_record_query_version_unchecked(c, 1, 13).sequence; },
         1, 0, 0, 0, {8, 0}, {}, bytes(u16bytes(1), u16bytes(13))},
        // Element header at byte 8; bytes 9-11 zero whatever else is passed.
        {"CreateContext, 2 specifications and 1 range",
         [](wyr_connection_t *c) {
             return wyr_record_create_context_checked(c, 0x00A00001, 0xFF, 2, 1, specs, ranges)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_record_create_context(c, 0x00A00001, 0xFF, 2, 1, specs, ranges).sequence;
         },
         1, 0, 1, 1, {20, 0, 8, 0, 24, 0}, {specs, ranges},
         bytes(u32bytes(0x00A00001), {0xFF, 0, 0, 0}, u32bytes(2), u32bytes(1))},
        {"CreateContext, no lists",
         [](wyr_connection_t *c) {
             return wyr_record_create_context_checked(c, 0x00A00002, 3, 0, 0, specs, ranges)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_record_create_context(c, 0x00A00002, 3, 0, 0, specs, ranges).sequence;
         },
         1, 0, 1, 1, {20, 0, 0, 0, 0, 0}, {specs, ranges},
         bytes(u32bytes(0x00A00002), {3, 0, 0, 0}, u32bytes(0), u32bytes(0))},
        {"RegisterClients",
         [](wyr_connection_t *c) {
             return wyr_record_register_clients_checked(c, 0x00A00001, 0xFF, 2, 1, specs, ranges)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_record_register_clients(c, 0x00A00001, 0xFF, 2, 1, specs, ranges).sequence;
         },
         1, 0, 2, 1, {20, 0, 8, 0, 24, 0}, {specs, ranges},
         bytes(u32bytes(0x00A00001), {0xFF, 0, 0, 0}, u32bytes(2), u32bytes(1))},
        {"UnregisterClients",
         [](wyr_connection_t *c) {
             return wyr_record_unregister_clients_checked(c, 0x00A00001, 2, specs).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_record_unregister_clients(c, 0x00A00001, 2, specs).sequence;
         },
         1, 0, 3, 1, {12, 0, 8, 0}, {specs}, bytes(u32bytes(0x00A00001), u32bytes(2))},
        {"GetContext",
         [](wyr_connection_t *c) { return wyr_record_get_context(c, 0x00A00003).sequence; },
         [](wyr_connection_t *c) { return wyr_record_get_context_unchecked(c, 0x00A00003).sequence; },
         1, 0, 4, 0, {8, 0}, {}, u32bytes(0x00A00003)},
        {"EnableContext",
         [](wyr_connection_t *c) { return wyr_record_enable_context(c, 0x00A00004).sequence; },
         [](wyr_connection_t *c) {
             return wyr_record_enable_context_unchecked(c, 0x00A00004).sequence;
         },
         1, 0, 5, 0, {8, 0}, {}, u32bytes(0x00A00004)},
        {"DisableContext",
         [](wyr_connection_t *c) {
             return wyr_record_disable_context_checked(c, 0x00A00005).sequence;
         },
         [](wyr_connection_t *c) { return wyr_record_disable_context(c, 0x00A00005).sequence; },
         1, 0, 6, 1, {8, 0}, {}, u32bytes(0x00A00005)},
        {"FreeContext",
         [](wyr_connection_t *c) { return wyr_record_free_context_checked(c, 0x00A00006).sequence; },
         [](wyr_connection_t *c) { return wyr_record_free_context(c, 0x00A00006).sequence; }, 1, 0,
         7, 1, {8, 0}, {}, u32bytes(0x00A00006)},
    };
    return cases;
}

class RecordSend : public wyrtest::CoreTest {
protected:
    wyr_test::request_record check(const Send &row, uint32_t (*send)(wyr_connection_t *),
                                   int flags) {
        uint32_t cookie = 0;
        const wyr_test::request_record r = sent([&] { cookie = send(c); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.description_copy.part_count, row.lengths.size());
        EXPECT_EQ(r.description_copy.extension, &wyr_record_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, row.no_reply);
        if (r.parts.size() != row.lengths.size()) {
            ADD_FAILURE() << "parts: " << r.parts.size();
            return r;
        }
        size_t total = 0;
        for (size_t k = 0; k < r.parts.size(); ++k) {
            SCOPED_TRACE("element " + std::to_string(k + 2));
            EXPECT_EQ(r.parts[k].length, row.lengths[k]);
            if (k % 2 == 1) {
                EXPECT_EQ(r.parts[k].base, nullptr);
            } else if (k > 0) {
                EXPECT_EQ(r.parts[k].base, row.lists[k / 2 - 1]);
            }
            total += static_cast<size_t>(row.lengths[k]);
        }
        EXPECT_EQ(body(r), row.body);
        EXPECT_EQ(r.wire.size(), total);
        if (r.wire.size() >= 4) {
            uint16_t length = 0;
            std::memcpy(&length, r.wire.data() + 2, sizeof length);
            EXPECT_EQ(length, total / 4);
        }
        return r;
    }
};

TEST_F(RecordSend, EveryRequestLaysOutItsFixedPartAndSendsTheCallersLists) {
    for (const Send &row : sends()) {
        SCOPED_TRACE(row.name);
        const auto plain = check(row, row.plain, row.plain_flags);
        const auto other = check(row, row.other, row.other_flags);
        EXPECT_NE(plain.description, other.description);
        EXPECT_EQ(plain.wire, other.wire);
    }
}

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

struct ReplyPath {
    const char *name;
    void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
};

#define RECORD_REPLY(request)                                                                 \
    ReplyPath {                                                                               \
        #request, [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> void * {     \
            return wyr_record_##request##_reply(c, wyr_record_##request##_cookie_t{s}, e);    \
        }                                                                                     \
    }

class RecordReply : public wyrtest::CoreTest {};

TEST_F(RecordReply, PassesTheReplyAndTheErrorOutParameterThroughUnchanged) {
    const ReplyPath paths[] = {RECORD_REPLY(query_version), RECORD_REPLY(get_context),
                               RECORD_REPLY(enable_context)};
    uint32_t sequence = 20;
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

#undef RECORD_REPLY

} // namespace
