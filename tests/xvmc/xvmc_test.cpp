// XvMC: the nine fixed-part requests, the surface-type and subpicture-type
// lists (the latter stepped with XVideo's image-format functions), the
// private-data words of the three Create replies, the identifier and
// surface-type iterators and the reply path.
#include <wyr/xv.h>
#include <wyr/xvmc.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_fixture.h"

namespace {

using wyrtest::Buffer;
using wyrtest::bytes;
using wyrtest::u16bytes;
using wyrtest::u32bytes;

using Bytes = std::vector<uint8_t>;

struct At {
    ptrdiff_t offset;
    int32_t remaining;
    int32_t index;
};

ptrdiff_t offset_of(const void *p, const void *record) {
    return static_cast<const uint8_t *>(p) - static_cast<const uint8_t *>(record);
}

template <class Iterator> void expect_at(const Iterator &it, const void *record, At want) {
    EXPECT_EQ(offset_of(it.data, record), want.offset);
    EXPECT_EQ(it.remaining, want.remaining);
    EXPECT_EQ(it.index, want.index);
}

uint16_t wire_length_field(const wyr_test::request_record &r) {
    uint16_t length = 0;
    if (r.wire.size() >= 4)
        std::memcpy(&length, r.wire.data() + 2, sizeof length);
    return length;
}

TEST(XvmcExtensionRecord, CarriesTheWireNameAndAZeroSlot) {
    ASSERT_NE(wyr_xvmc_id.name, nullptr);
    EXPECT_STREQ(wyr_xvmc_id.name, "XVideo-MotionCompensation");
    EXPECT_EQ(wyr_xvmc_id.slot, 0);
}

// ---------------------------------------------------------------------------
// Requests: every one is a fixed part and its pad element.

struct FixedSend {
    const char *name;
    uint32_t (*plain)(wyr_connection_t *);
    uint32_t (*other)(wyr_connection_t *); // _checked or _unchecked
    int plain_flags;
    int other_flags;
    uint8_t minor_opcode;
    uint8_t no_reply;
    int32_t fixed_size;
    Bytes body; // bytes 4 and on of the fixed part
};

const std::vector<FixedSend> &fixed_sends() {
    static const std::vector<FixedSend> cases = {
        {"QueryVersion", [](wyr_connection_t *c) { return wyr_xvmc_query_version(c).sequence; },
         [](wyr_connection_t *c) { return wyr_xvmc_query_version_unchecked(c).sequence; }, 1, 0,
         0, 0, 4, {}},
        {"ListSurfaceTypes",
         [](wyr_connection_t *c) { return wyr_xvmc_list_surface_types(c, 0x51).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xvmc_list_surface_types_unchecked(c, 0x51).sequence;
         },
         1, 0, 1, 0, 8, u32bytes(0x51)},
        // Width 65535 goes out as 0xFF 0xFF.
        {"CreateContext",
         [](wyr_connection_t *c) {
             return wyr_xvmc_create_context(c, 0x00600001, 0x51, 0x101, 65535, 576, 1).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xvmc_create_context_unchecked(c, 0x00600001, 0x51, 0x101, 65535, 576, 1)
                 .sequence;
         },
         1, 0, 2, 0, 24,
         bytes(u32bytes(0x00600001), u32bytes(0x51), u32bytes(0x101), {0xFF, 0xFF},
               u16bytes(576), u32bytes(1))},
        {"DestroyContext",
         [](wyr_connection_t *c) { return wyr_xvmc_destroy_context(c, 0x00600001).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xvmc_destroy_context_checked(c, 0x00600001).sequence;
         },
         0, 1, 3, 1, 8, u32bytes(0x00600001)},
        {"CreateSurface",
         [](wyr_connection_t *c) {
             return wyr_xvmc_create_surface(c, 0x00600002, 0x00600001).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xvmc_create_surface_unchecked(c, 0x00600002, 0x00600001).sequence;
         },
         1, 0, 4, 0, 12, bytes(u32bytes(0x00600002), u32bytes(0x00600001))},
        {"DestroySurface",
         [](wyr_connection_t *c) { return wyr_xvmc_destroy_surface(c, 0x00600002).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xvmc_destroy_surface_checked(c, 0x00600002).sequence;
         },
         0, 1, 5, 1, 8, u32bytes(0x00600002)},
        {"CreateSubpicture",
         [](wyr_connection_t *c) {
             return wyr_xvmc_create_subpicture(c, 0x00600003, 0x00600001, 0x34344941, 720, 65535)
                 .sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xvmc_create_subpicture_unchecked(c, 0x00600003, 0x00600001, 0x34344941,
                                                         720, 65535)
                 .sequence;
         },
         1, 0, 6, 0, 20,
         bytes(u32bytes(0x00600003), u32bytes(0x00600001), u32bytes(0x34344941), u16bytes(720),
               {0xFF, 0xFF})},
        {"DestroySubpicture",
         [](wyr_connection_t *c) { return wyr_xvmc_destroy_subpicture(c, 0x00600003).sequence; },
         [](wyr_connection_t *c) {
             return wyr_xvmc_destroy_subpicture_checked(c, 0x00600003).sequence;
         },
         0, 1, 7, 1, 8, u32bytes(0x00600003)},
        {"ListSubpictureTypes",
         [](wyr_connection_t *c) {
             return wyr_xvmc_list_subpicture_types(c, 0x51, 0x101).sequence;
         },
         [](wyr_connection_t *c) {
             return wyr_xvmc_list_subpicture_types_unchecked(c, 0x51, 0x101).sequence;
         },
         1, 0, 8, 0, 12, bytes(u32bytes(0x51), u32bytes(0x101))},
    };
    return cases;
}

class XvmcSend : public wyrtest::CoreTest {
protected:
    wyr_test::request_record check_fixed(const FixedSend &row,
                                         uint32_t (*send)(wyr_connection_t *), int flags) {
        uint32_t cookie = 0;
        const wyr_test::request_record r = sent([&] { cookie = send(c); });
        EXPECT_EQ(cookie, r.sequence);
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.description_copy.part_count, 2u);
        EXPECT_EQ(r.description_copy.extension, &wyr_xvmc_id);
        EXPECT_EQ(r.description_copy.minor_opcode, row.minor_opcode);
        EXPECT_EQ(r.description_copy.no_reply, row.no_reply);
        if (r.parts.size() != 2) {
            ADD_FAILURE() << "parts: " << r.parts.size();
            return r;
        }
        EXPECT_EQ(r.parts[0].length, row.fixed_size);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, 0);
        EXPECT_EQ(body(r), row.body);
        EXPECT_EQ(r.wire.size(), static_cast<size_t>(row.fixed_size));
        EXPECT_EQ(wire_length_field(r), row.fixed_size / 4);
        return r;
    }
};

TEST_F(XvmcSend, EveryRequestLaysOutItsFieldsAndDescribesItself) {
    for (const FixedSend &row : fixed_sends()) {
        SCOPED_TRACE(row.name);
        const auto plain = check_fixed(row, row.plain, row.plain_flags);
        const auto other = check_fixed(row, row.other, row.other_flags);
        EXPECT_NE(plain.description, other.description);
    }
}

// ---------------------------------------------------------------------------
// Private data.  CreateSurface and CreateSubpicture: the length word's words
// from byte 32.  CreateContext: the words from byte 36 that lie inside the
// reply's 32 + 4 x L bytes, one fewer than L, and none for L = 0.

struct PrivData {
    const char *name;
    uint32_t *(*words)(const void *);
    int (*length)(const void *);
    wyr_untyped_iterator_t (*end)(const void *);
    int (*size)(const void *);
};

#define XVMC_PRIV_DATA(request)                                                                \
    PrivData {                                                                                 \
        #request,                                                                              \
            [](const void *r) {                                                                \
                return wyr_xvmc_##request##_priv_data(                                         \
                    static_cast<const wyr_xvmc_##request##_reply_t *>(r));                     \
            },                                                                                 \
            [](const void *r) {                                                                \
                return wyr_xvmc_##request##_priv_data_length(                                  \
                    static_cast<const wyr_xvmc_##request##_reply_t *>(r));                     \
            },                                                                                 \
            [](const void *r) {                                                                \
                return wyr_xvmc_##request##_priv_data_end(                                     \
                    static_cast<const wyr_xvmc_##request##_reply_t *>(r));                     \
            },                                                                                 \
            wyr_xvmc_##request##_sizeof                                                        \
    }

struct PrivDataCase {
    PrivData reply;
    uint32_t length_word;
    int start;
    int words;
    int end; // the end's offset and index
    int size;
};

const PrivDataCase priv_data_cases[] = {
    {XVMC_PRIV_DATA(create_surface), 0, 32, 0, 32, 32},
    {XVMC_PRIV_DATA(create_surface), 3, 32, 3, 44, 44},
    {XVMC_PRIV_DATA(create_subpicture), 0, 32, 0, 32, 32},
    {XVMC_PRIV_DATA(create_subpicture), 3, 32, 3, 44, 44},
    // A 32-byte reply: no words, the list still starts at 36, and the size
    // is the reply's own.
    {XVMC_PRIV_DATA(create_context), 0, 36, 0, 36, 32},
    {XVMC_PRIV_DATA(create_context), 1, 36, 0, 36, 36},
    {XVMC_PRIV_DATA(create_context), 3, 36, 2, 44, 44},
};

#undef XVMC_PRIV_DATA

TEST(XvmcPrivData, CountsOnlyTheWordsInsideTheReply) {
    for (const PrivDataCase &row : priv_data_cases) {
        SCOPED_TRACE(std::string(row.reply.name) + ", L = " + std::to_string(row.length_word));
        // Exactly 32 + 4 x L bytes, so that a read past the reply shows.
        Buffer reply(32 + 4 * row.length_word);
        reply.fill(8, 24, 0xFF).put32(4, row.length_word);
        const void *r = reply.data();
        EXPECT_EQ(offset_of(row.reply.words(r), r), row.start);
        EXPECT_EQ(row.reply.length(r), row.words);
        expect_at(row.reply.end(r), r, {row.end, 0, row.end});
        EXPECT_EQ(row.reply.size(r), row.size);
    }
}

// ---------------------------------------------------------------------------
// The two type lists.

TEST(XvmcSurfaceTypes, TheListOf24ByteRecordsIsCountedAt8) {
    Buffer reply(104);
    reply.fill(8, 24, 0xFF).put32(4, 18).put32(8, 3);
    const auto *r = reply.as<wyr_xvmc_list_surface_types_reply_t>();
    EXPECT_EQ(offset_of(wyr_xvmc_list_surface_types_surfaces(r), r), 32);
    EXPECT_EQ(wyr_xvmc_list_surface_types_surfaces_length(r), 3);
    auto it = wyr_xvmc_list_surface_types_surfaces_iterator(r);
    expect_at(it, r, {32, 3, 32});
    expect_at(wyr_xvmc_surface_info_end(it), r, {104, 0, 104});
    wyr_xvmc_surface_info_next(&it);
    expect_at(it, r, {56, 2, 56});
    EXPECT_EQ(wyr_xvmc_list_surface_types_sizeof(r), 104);
}

// The subpicture types are XVideo's 128-byte image-format descriptions: the
// iterator this library returns is stepped by the XVideo library.
TEST(XvmcSubpictureTypes, AreSteppedWithXVideosImageFormatFunctions) {
    struct Case {
        uint32_t count;
        At after_next; // only for a count above 0
        int end;       // the end's offset and index, and the size
    };
    for (const Case &row : {Case{2, {160, 1, 160}, 288}, Case{0, {}, 32}, Case{1, {160, 0, 160}, 160}}) {
        SCOPED_TRACE(row.count);
        Buffer reply(row.end);
        reply.fill(8, 24, 0xFF).put32(4, 32 * row.count).put32(8, row.count);
        const auto *r = reply.as<wyr_xvmc_list_subpicture_types_reply_t>();
        EXPECT_EQ(offset_of(wyr_xvmc_list_subpicture_types_types(r), r), 32);
        EXPECT_EQ(wyr_xvmc_list_subpicture_types_types_length(r), static_cast<int>(row.count));
        wyr_xv_image_format_info_iterator_t it = wyr_xvmc_list_subpicture_types_types_iterator(r);
        expect_at(it, r, {32, static_cast<int32_t>(row.count), 32});
        expect_at(wyr_xv_image_format_info_end(it), r, {row.end, 0, row.end});
        if (row.count > 0) {
            wyr_xv_image_format_info_next(&it);
            expect_at(it, r, row.after_next);
        }
        EXPECT_EQ(wyr_xvmc_list_subpicture_types_sizeof(r), row.end);
    }
}

// ---------------------------------------------------------------------------
// The identifier iterators: 4-byte steps.

using NextFn = void (*)(wyr_untyped_iterator_t *);
using EndFn = wyr_untyped_iterator_t (*)(wyr_untyped_iterator_t);

#define XVMC_STEPS(type)                                                                       \
    #type,                                                                                     \
        [](wyr_untyped_iterator_t *i) {                                                        \
            wyr_xvmc_##type##_iterator_t t{static_cast<wyr_xvmc_##type##_t *>(i->data),        \
                                           i->remaining, i->index};                            \
            wyr_xvmc_##type##_next(&t);                                                        \
            *i = wyr_untyped_iterator_t{t.data, t.remaining, t.index};                         \
        },                                                                                     \
        [](wyr_untyped_iterator_t i) {                                                         \
            return wyr_xvmc_##type##_end(wyr_xvmc_##type##_iterator_t{                         \
                static_cast<wyr_xvmc_##type##_t *>(i.data), i.remaining, i.index});            \
        }

struct IdSteps {
    const char *name;
    NextFn next;
    EndFn end;
};

const IdSteps id_steps[] = {
    {XVMC_STEPS(context)},
    {XVMC_STEPS(surface)},
    {XVMC_STEPS(subpicture)},
};

#undef XVMC_STEPS

TEST(XvmcIdentifierIterators, StepByFourBytes) {
    Buffer list(64);
    uint8_t *p = list.data() + 16;
    for (const IdSteps &row : id_steps) {
        SCOPED_TRACE(row.name);
        wyr_untyped_iterator_t i{p, 3, 32};
        expect_at(row.end(i), p, {12, 0, 44});
        row.next(&i);
        expect_at(i, p, {4, 2, 36});
        expect_at(row.end(wyr_untyped_iterator_t{p, 0, 40}), p, {0, 0, 40});
    }
}

// ---------------------------------------------------------------------------
// Reply functions.

using ReplyFn = void *(*)(wyr_connection_t *, uint32_t, wyr_error_record_t **);

#define XVMC_REPLY(request)                                                                    \
    [](wyr_connection_t *c, uint32_t sequence, wyr_error_record_t **e) {                      \
        return static_cast<void *>(                                                            \
            wyr_xvmc_##request##_reply(c, wyr_xvmc_##request##_cookie_t{sequence}, e));        \
    }

const ReplyFn reply_functions[] = {
    XVMC_REPLY(query_version),     XVMC_REPLY(list_surface_types),
    XVMC_REPLY(create_context),    XVMC_REPLY(create_surface),
    XVMC_REPLY(create_subpicture), XVMC_REPLY(list_subpicture_types),
};

#undef XVMC_REPLY

class XvmcReply : public wyrtest::CoreTest {};

TEST_F(XvmcReply, PassesTheReplyAndTheErrorOutParameterThroughUnchanged) {
    uint32_t sequence = 10;
    for (size_t k = 0; k < std::size(reply_functions); ++k) {
        SCOPED_TRACE(k);
        Buffer reply(32);
        ++sequence;
        wyr_test_queue_reply(c, sequence, reply.data());
        wyr_error_record_t *error = nullptr;
        EXPECT_EQ(reply_functions[k](c, sequence, &error), static_cast<void *>(reply.data()));
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(wyr_test_waits(c).back().sequence, sequence);
        EXPECT_EQ(wyr_test_waits(c).back().error, &error);

        ++sequence;
        wyr_error_record_t *queued = wyr_test_error_new(9);
        wyr_test_queue_error(c, sequence, queued);
        EXPECT_EQ(reply_functions[k](c, sequence, &error), nullptr);
        EXPECT_EQ(error, queued);
        wyr_test_error_free(queued);
    }
}

} // namespace
