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

#include "wyr_suite.h"

namespace {

using namespace wyrtest::names;

// The request table and the reply rows go to the shared suite at the end, and the tests between
// them call the list accessors directly on replies built by hand. Those buffers follow one
// pattern: 0xFF from byte 8, then the length word at 4 and, for the lists, the count at 8, so a
// value read from the wrong place comes out far from the expected one. Function tables with
// untyped pointers let one test body run over several reply or identifier types. Iterators are
// compared as offset, elements remaining and index.
constexpr uint8_t kMajor = 0x96;

// ---------------------------------------------------------------------------
// Requests: every one is a fixed part and its pad element.

const std::vector<wyrtest::RequestRow> &fixed_sends() {
    // Each size is the 4-byte header plus the expected body: CreateContext has three identifiers,
    // two 16-bit values and one flags word, 4 + 12 + 4 + 4 = 24. The three Create requests have
    // replies, while the three Destroy requests have none. Widths and heights of 65535 test the
    // top of the unsigned 16-bit range.
    static const std::vector<wyrtest::RequestRow> cases = {
        {"QueryVersion", 0, true, WYR_WITH_REPLY(wyr_xvmc_query_version), 4, {}},
        {"ListSurfaceTypes", 1, true, WYR_WITH_REPLY(wyr_xvmc_list_surface_types, 0x51), 8,
         u32bytes(0x51)},
        // Width 65535 goes out as 0xFF 0xFF.
        {"CreateContext", 2, true,
         WYR_WITH_REPLY(wyr_xvmc_create_context, 0x00600001, 0x51, 0x101, 65535, 576, 1), 24,
         bytes(u32bytes(0x00600001), u32bytes(0x51), u32bytes(0x101), {0xFF, 0xFF}, u16bytes(576),
               u32bytes(1))},
        {"DestroyContext", 3, false, WYR_NO_REPLY(wyr_xvmc_destroy_context, 0x00600001), 8,
         u32bytes(0x00600001)},
        {"CreateSurface", 4, true, WYR_WITH_REPLY(wyr_xvmc_create_surface, 0x00600002, 0x00600001),
         12, bytes(u32bytes(0x00600002), u32bytes(0x00600001))},
        {"DestroySurface", 5, false, WYR_NO_REPLY(wyr_xvmc_destroy_surface, 0x00600002), 8,
         u32bytes(0x00600002)},
        {"CreateSubpicture", 6, true,
         WYR_WITH_REPLY(wyr_xvmc_create_subpicture, 0x00600003, 0x00600001, 0x34344941, 720, 65535),
         20,
         bytes(u32bytes(0x00600003), u32bytes(0x00600001), u32bytes(0x34344941), u16bytes(720),
               {0xFF, 0xFF})},
        {"DestroySubpicture", 7, false, WYR_NO_REPLY(wyr_xvmc_destroy_subpicture, 0x00600003), 8,
         u32bytes(0x00600003)},
        {"ListSubpictureTypes", 8, true,
         WYR_WITH_REPLY(wyr_xvmc_list_subpicture_types, 0x51, 0x101), 12,
         bytes(u32bytes(0x51), u32bytes(0x101))},
    };
    return cases;
}

using XvmcSend = wyrtest::SendTest<&wyr_xvmc_id, kMajor, wyrtest::Reach::wire>;

// ---------------------------------------------------------------------------
// Private data.  CreateSurface and CreateSubpicture: the length word's words
// from byte 32.  CreateContext: the words from byte 36 that lie inside the
// reply's 32 + 4 x L bytes, one fewer than L, and none for L = 0.

struct PrivData {
    // Goes into the trace message, so a failure names the reply type.
    const char *name;
    // The accessors take the reply as an untyped pointer, so that three reply types fit in one
    // table.
    uint32_t *(*words)(const void *);
    int (*length)(const void *);
    wyr_untyped_iterator_t (*end)(const void *);
    int (*size)(const void *);
};

// The lambdas capture nothing and so convert to plain function pointers; each casts the untyped
// pointer back to its own reply type. The sizeof function needs no wrapper because it already
// takes an untyped pointer.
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
    // The L of the arithmetic above, written at byte 4 of the reply.
    uint32_t length_word;
    // Offset of the first word, which depends on the reply type and not on L.
    int start;
    // Expected count in 4-byte words, not in bytes.
    int words;
    int end; // the end's offset and index
    // Whole reply in bytes, 32 + 4 x L in each row, even where the start of the data lies beyond
    // it.
    int size;
};

// For L = 3 all the replies are 44 bytes long, but the count differs: from 32 there is room for
// three words, from 36 for two. With L = 1 the CreateContext reply ends right at its 36-byte fixed
// part, so the count is 0, as it is for L = 0 and not -1.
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
        // The 0xFF bytes lie after the length word, so a count taken from the body of the reply
        // would not match any row.
        reply.fill(8, 24, 0xFF).put32(4, row.length_word);
        const void *r = reply.data();
        EXPECT_EQ(offset_of(row.reply.words(r), r), row.start);
        EXPECT_EQ(row.reply.length(r), row.words);
        // Comparing addresses is enough here; the words themselves are not read. For CreateContext
        // with L = 0 the end is at 36 while the buffer stops at 32.
        expect_at(row.reply.end(r), r, {row.end, 0, row.end});
        EXPECT_EQ(row.reply.size(r), row.size);
    }
}

// ---------------------------------------------------------------------------
// The two type lists.

TEST(XvmcSurfaceTypes, TheListOf24ByteRecordsIsCountedAt8) {
    // Three records of 24 bytes after the fixed part: 32 + 72 = 104, and 72 / 4 gives the length
    // word 18.
    Buffer reply(104);
    // The fill comes first because it covers byte 8, where the count is then written.
    reply.fill(8, 24, 0xFF).put32(4, 18).put32(8, 3);
    const auto *r = reply.as<wyr_xvmc_list_surface_types_reply_t>();
    EXPECT_EQ(offset_of(wyr_xvmc_list_surface_types_surfaces(r), r), 32);
    EXPECT_EQ(wyr_xvmc_list_surface_types_surfaces_length(r), 3);
    auto it = wyr_xvmc_list_surface_types_surfaces_iterator(r);
    expect_at(it, r, {32, 3, 32});
    // The end function gets the iterator by value, so the iterator still stands at the first
    // record for the step that follows.
    expect_at(wyr_xvmc_surface_info_end(it), r, {104, 0, 104});
    wyr_xvmc_surface_info_next(&it);
    // One step adds 24 to both the pointer and the index and takes one from the elements
    // remaining.
    expect_at(it, r, {56, 2, 56});
    EXPECT_EQ(wyr_xvmc_list_surface_types_sizeof(r), 104);
}

// The subpicture types are XVideo's 128-byte image-format descriptions: the
// iterator this library returns is stepped by the XVideo library.
TEST(XvmcSubpictureTypes, AreSteppedWithXVideosImageFormatFunctions) {
    // A count of 0 leaves after_next empty, since there is no element to step over.
    struct Case {
        uint32_t count;
        At after_next; // only for a count above 0
        int end;       // the end's offset and index, and the size
    };
    // Two elements: 32 + 2 x 128 = 288, and one step lands on 160 with one left. With a single
    // element the step lands on 160 with none left, the same place as the end. An empty list ends
    // where it starts, at 32.
    for (const Case &row : {Case{2, {160, 1, 160}, 288}, Case{0, {}, 32}, Case{1, {160, 0, 160}, 160}}) {
        SCOPED_TRACE(row.count);
        Buffer reply(row.end);
        // Each element is 128 bytes, so it adds 32 words to the length.
        reply.fill(8, 24, 0xFF).put32(4, 32 * row.count).put32(8, row.count);
        const auto *r = reply.as<wyr_xvmc_list_subpicture_types_reply_t>();
        EXPECT_EQ(offset_of(wyr_xvmc_list_subpicture_types_types(r), r), 32);
        EXPECT_EQ(wyr_xvmc_list_subpicture_types_types_length(r), static_cast<int>(row.count));
        // Declaring the variable with XVideo's type makes the compiler check that the two
        // libraries agree on the iterator.
        wyr_xv_image_format_info_iterator_t it = wyr_xvmc_list_subpicture_types_types_iterator(r);
        expect_at(it, r, {32, static_cast<int32_t>(row.count), 32});
        expect_at(wyr_xv_image_format_info_end(it), r, {row.end, 0, row.end});
        // Stepping is left out for an empty list, where the buffer ends right after the fixed
        // part.
        if (row.count > 0) {
            wyr_xv_image_format_info_next(&it);
            expect_at(it, r, row.after_next);
        }
        EXPECT_EQ(wyr_xvmc_list_subpicture_types_sizeof(r), row.end);
    }
}

// ---------------------------------------------------------------------------
// The identifier iterators: 4-byte steps.

struct IdSteps {
    // The three identifier types share one row shape through untyped iterators, so the same steps
    // are checked for each.
    const char *name;
    wyrtest::NextFn next;
    wyrtest::EndFn end;
};

const IdSteps id_steps[] = {
    {"context", WYR_UNTYPED_STEPS(wyr_xvmc_context)},
    {"surface", WYR_UNTYPED_STEPS(wyr_xvmc_surface)},
    {"subpicture", WYR_UNTYPED_STEPS(wyr_xvmc_subpicture)},
};

TEST(XvmcIdentifierIterators, StepByFourBytes) {
    // The list starts 16 bytes into the buffer, which leaves room for the 12 bytes that three
    // identifiers take.
    Buffer list(64);
    uint8_t *p = list.data() + 16;
    for (const IdSteps &row : id_steps) {
        SCOPED_TRACE(row.name);
        // The index starts at 32, unrelated to the pointer's place in the buffer, so a function
        // that worked out one from the other would show.
        wyr_untyped_iterator_t i{p, 3, 32};
        // Three elements of 4 bytes: the pointer moves by 12 and the index from 32 to 44. This
        // comes before the step, which changes the iterator.
        expect_at(row.end(i), p, {12, 0, 44});
        row.next(&i);
        expect_at(i, p, {4, 2, 36});
        // With nothing remaining, the end is the iterator's own position, pointer and index
        // unchanged.
        expect_at(row.end(wyr_untyped_iterator_t{p, 0, 40}), p, {0, 0, 40});
    }
}

// ---------------------------------------------------------------------------
// Reply functions.

const wyrtest::ReplyRow reply_functions[] = {
    WYR_REPLY_ROW(xvmc, query_version),
    WYR_REPLY_ROW(xvmc, list_surface_types),
    WYR_REPLY_ROW(xvmc, create_context),
    WYR_REPLY_ROW(xvmc, create_surface),
    WYR_REPLY_ROW(xvmc, create_subpicture),
    WYR_REPLY_ROW(xvmc, list_subpicture_types),
};

// reply_functions lists the six requests that fixed_sends() marks as having a reply; the Destroy
// requests appear only in the first table.
WYR_SUITE_TAIL(Xvmc, "XVideo-MotionCompensation", fixed_sends(), reply_functions)

} // namespace
