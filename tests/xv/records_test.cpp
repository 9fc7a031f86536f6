// XVideo wire types, variable-size records and reply lists: sizes, list
// accessors, fixed- and variable-size iterators, the reply accessors and a
// client walking a QueryAdaptors reply.
#include <wyr/xv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "wyr_tables.h"

namespace {

using namespace wyrtest::names;

// ---------------------------------------------------------------------------
// Fixed-size types: _next adds the size to pointer and index, _end jumps
// remaining x size.

// after_next only for remaining > 0.
using FixedSteps = wyrtest::StepRow;

// In the "port" row, one step moves 4 bytes, leaves 2 and raises the index from 32 to 36, and _end
// moves 3 x 4 = 12 bytes to index 44. Starting at index 40 shows that the index is added to, not
// set. With remaining -1 the jump goes backwards: -1 x 128 gives offset -128 and index 32 - 128 =
// -96, and remaining still comes out as 0.
const FixedSteps fixed_steps[] = {
    {"port", WYR_UNTYPED_STEPS(wyr_xv_port), 3, 32, {4, 2, 36}, {12, 0, 44}},
    {"port from 40", WYR_UNTYPED_STEPS(wyr_xv_port), 3, 40, {4, 2, 44}, {12, 0, 52}},
    {"port, none left", WYR_UNTYPED_STEPS(wyr_xv_port), 0, 40, {}, {0, 0, 40}},
    {"port, remaining -1", WYR_UNTYPED_STEPS(wyr_xv_port), -1, 40, {}, {-4, 0, 36}},
    {"encoding", WYR_UNTYPED_STEPS(wyr_xv_encoding), 3, 32, {4, 2, 36}, {12, 0, 44}},
    {"rational", WYR_UNTYPED_STEPS(wyr_xv_rational), 3, 32, {8, 2, 40}, {24, 0, 56}},
    {"format", WYR_UNTYPED_STEPS(wyr_xv_format), 3, 32, {8, 2, 40}, {24, 0, 56}},
    {"format, remaining -1", WYR_UNTYPED_STEPS(wyr_xv_format), -1, 32, {}, {-8, 0, 24}},
    {"image_format_info", WYR_UNTYPED_STEPS(wyr_xv_image_format_info), 2, 32,
     {128, 1, 160}, {256, 0, 288}},
    {"image_format_info, remaining -1", WYR_UNTYPED_STEPS(wyr_xv_image_format_info),
     -1, 32, {}, {-128, 0, -96}},
};

TEST(XvFixedSizeIterators, NextAddsTheSizeAndEndJumpsPastTheRest) {
    wyrtest::Buffer buffer(1024);
    // Start in the middle, because the rows with remaining -1 move the pointer back, by as much as
    // 128 bytes, while the longest forward jump is 256 bytes. Both stay inside the 1024-byte
    // buffer.
    uint8_t *p = buffer.data() + 512;
    for (const FixedSteps &row : fixed_steps) {
        SCOPED_TRACE(row.name);
        const wyr_untyped_iterator_t start{p, row.remaining, row.index};

        // _end takes the iterator by value, so start is still at the beginning when it is copied
        // for the _next steps below.
        expect_at(row.end(start), p, row.at_end);

        // The rows with remaining 0 or -1 leave after_next empty, so there is nothing to compare a
        // single step against.
        if (row.remaining > 0) {
            wyr_untyped_iterator_t i = start;
            row.next(&i);
            expect_at(i, p, row.after_next);
            // Stepping to the end lands where _end points.
            for (int32_t k = 1; k < row.remaining; ++k)
                row.next(&i);
            // For three ports, the step above plus two more give offset 12, remaining 0 and index
            // 44, the same as the single _end jump.
            expect_at(i, p, row.at_end);
        }
    }
}

// ---------------------------------------------------------------------------
// Variable-size records, one table each: sizes with and without names, the
// name pads, and where each following list starts.

struct AdaptorInfoCase {
    uint16_t name_size;
    uint16_t num_formats;
    int size;
    // The name ends before its pad bytes and the formats start after them, so these two differ
    // unless the name length is a multiple of four.
    int name_end;
    int formats;
};

// The name starts at 12, is padded to a multiple of four, and is followed by 8-byte formats. For
// {5, 2}: 12 + 5 = 17, rounded up to 20, plus 2 x 8 gives 36. For the longest name, 12 + 65535 =
// 65547 and one pad byte makes 65548; a count read as signed would give -1 instead.
const AdaptorInfoCase adaptor_info_cases[] = {
    {5, 2, 36, 17, 20},          // 3 pad bytes after the name
    {0, 0, 12, 12, 12},          // no name, no formats
    {4, 1, 24, 16, 16},          // no pad
    {1, 3, 40, 13, 16},
    {65535, 0, 65548, 65547, 65548}, // the 16-bit count zero-extended
};

TEST(XvAdaptorInfo, SizeNameAndFormatsFollowTheCounts) {
    for (const AdaptorInfoCase &row : adaptor_info_cases) {
        SCOPED_TRACE(row.name_size);
        wyrtest::Buffer b(row.size);
        // base_id, num_ports and the bytes from type on are set to all ones. They take no part in
        // the size, so an accessor that read a count from the wrong offset, or too wide, would
        // give a visibly wrong number.
        b.put32(0, 0xFFFFFFFF).put16(4, row.name_size).put16(6, 0xFFFF).put16(8, row.num_formats);
        b.put8(10, 0xFF).put8(11, 0xFF);
        const auto *r = b.as<wyr_xv_adaptor_info_t>();

        EXPECT_EQ(wyr_xv_adaptor_info_sizeof(r), row.size);
        EXPECT_EQ(offset_of(wyr_xv_adaptor_info_name(r), r), 12);
        EXPECT_EQ(wyr_xv_adaptor_info_name_length(r), row.name_size);
        // An _end accessor returns an iterator with nothing remaining, whose index equals its byte
        // offset from the start of the record.
        expect_at(wyr_xv_adaptor_info_name_end(r), r, {row.name_end, 0, row.name_end});
        EXPECT_EQ(offset_of(wyr_xv_adaptor_info_formats(r), r), row.formats);
        EXPECT_EQ(wyr_xv_adaptor_info_formats_length(r), row.num_formats);
        // The iterator starts with the index at the list's offset in the record, not at 0, and
        // remaining is the count, including when that is 0.
        expect_at(wyr_xv_adaptor_info_formats_iterator(r), r,
                  {row.formats, row.num_formats, row.formats});
    }
}

struct NamedCase {
    // Wide enough for the 32-bit name length of attribute_info. The encoding_info test narrows it
    // to that record's 16-bit field.
    uint32_t name_size;
    int size;
};

// The size is 20 + name_size rounded up to a multiple of four: 1 gives 21 and so 24, 3 gives 23
// and so 24, while 4 gives exactly 24 and 0 leaves the bare 20 bytes.
const NamedCase encoding_info_cases[] = {{1, 24}, {8, 28}, {0, 20}, {3, 24}, {4, 24}};

TEST(XvEncodingInfo, SizeAndNameFollowTheNameLength) {
    for (const NamedCase &row : encoding_info_cases) {
        SCOPED_TRACE(row.name_size);
        wyrtest::Buffer b(row.size);
        b.put32(0, 0xFFFFFFFF).put16(4, static_cast<uint16_t>(row.name_size));
        // Fills everything between the name length and the name: width, height, the two bytes
        // after them and the 8-byte rate at 12..19. None of it may affect the size.
        b.put16(6, 0xFFFF).put16(8, 0xFFFF).fill(10, 10, 0xFF);
        const auto *r = b.as<wyr_xv_encoding_info_t>();

        EXPECT_EQ(wyr_xv_encoding_info_sizeof(r), row.size);
        EXPECT_EQ(offset_of(wyr_xv_encoding_info_name(r), r), 20);
        EXPECT_EQ(wyr_xv_encoding_info_name_length(r), static_cast<int>(row.name_size));
        // The end of the name leaves out the padding: a one-byte name ends at 21 although the
        // record is 24 bytes long.
        const int end = 20 + static_cast<int>(row.name_size);
        expect_at(wyr_xv_encoding_info_name_end(r), r, {end, 0, end});
    }
}

// Here the name starts at 16: 16 + 6 = 22 is padded to 24, 16 + 1 = 17 to 20, and lengths 0 and 4
// need no padding.
const NamedCase attribute_info_cases[] = {{6, 24}, {0, 16}, {4, 20}, {1, 20}};

TEST(XvAttributeInfo, SizeAndNameFollowTheNameLength) {
    for (const NamedCase &row : attribute_info_cases) {
        SCOPED_TRACE(row.name_size);
        wyrtest::Buffer b(row.size);
        // flags, min and max are all ones and come before the length at +12, which is a full
        // 32-bit word here, unlike the 16-bit one in encoding_info.
        b.put32(0, 0xFFFFFFFF).put32(4, 0xFFFFFFFF).put32(8, 0xFFFFFFFF).put32(12, row.name_size);
        const auto *r = b.as<wyr_xv_attribute_info_t>();

        EXPECT_EQ(wyr_xv_attribute_info_sizeof(r), row.size);
        EXPECT_EQ(offset_of(wyr_xv_attribute_info_name(r), r), 16);
        EXPECT_EQ(wyr_xv_attribute_info_name_length(r), static_cast<int>(row.name_size));
        const int end = 16 + static_cast<int>(row.name_size);
        expect_at(wyr_xv_attribute_info_name_end(r), r, {end, 0, end});
    }
}

struct ImageCase {
    // One count serves two lists, pitches and offsets, each with this many 4-byte entries.
    uint32_t num_planes;
    uint32_t data_size;
    int size;
    int pitches_end; // = offsets start
    int offsets_end; // = data start, no pad
    int data_end;
};

// For 3 planes and 7 bytes: pitches run from 16 to 16 + 12 = 28, offsets to 28 + 12 = 40, and data
// to 40 + 7 = 47. The size is not rounded up to 48, unlike the padded names in the records above.
const ImageCase image_cases[] = {
    {3, 7, 47, 28, 40, 47}, // odd data size, odd record size
    {0, 0, 16, 16, 16, 16}, // every list at +16
    {1, 1, 25, 20, 24, 25},
    {2, 0, 32, 24, 32, 32},
};

TEST(XvImage, PitchesOffsetsAndDataFollowOneAnotherUnpadded) {
    for (const ImageCase &row : image_cases) {
        SCOPED_TRACE(std::to_string(row.num_planes) + " planes, " +
                     std::to_string(row.data_size) + " bytes");
        wyrtest::Buffer b(row.size);
        b.put32(0, 0xFFFFFFFF).put16(4, 0xFFFF).put16(6, 0xFFFF);
        b.put32(8, row.data_size).put32(12, row.num_planes);
        const auto *r = b.as<wyr_xv_image_t>();
        const int planes = static_cast<int>(row.num_planes);

        EXPECT_EQ(wyr_xv_image_sizeof(r), row.size);
        EXPECT_EQ(offset_of(wyr_xv_image_pitches(r), r), 16);
        EXPECT_EQ(wyr_xv_image_pitches_length(r), planes);
        expect_at(wyr_xv_image_pitches_end(r), r, {row.pitches_end, 0, row.pitches_end});
        // The start of each later list is found from the end of the one before it, so a mistake in
        // the pitches would also shift the offsets and the data.
        EXPECT_EQ(offset_of(wyr_xv_image_offsets(r), r), row.pitches_end);
        EXPECT_EQ(wyr_xv_image_offsets_length(r), planes);
        expect_at(wyr_xv_image_offsets_end(r), r, {row.offsets_end, 0, row.offsets_end});
        EXPECT_EQ(offset_of(wyr_xv_image_data(r), r), row.offsets_end);
        EXPECT_EQ(wyr_xv_image_data_length(r), static_cast<int>(row.data_size));
        expect_at(wyr_xv_image_data_end(r), r, {row.data_end, 0, row.data_end});
    }
}

TEST(XvRecordCounts, ThirtyTwoBitCountsReadAsTheirBitsSigned) {
    wyrtest::Buffer attribute(16);
    // Only the _length accessors are called on these buffers. They hold just the 16 fixed bytes,
    // so walking lists with such counts would leave the buffer.
    attribute.put32(12, 0x80000000u);
    EXPECT_EQ(wyr_xv_attribute_info_name_length(attribute.as<wyr_xv_attribute_info_t>()),
              INT32_MIN);

    wyrtest::Buffer image(16);
    // num_planes is read by both the pitches and the offsets accessor, so the one value 0xFFFFFFFF
    // comes back as -1 from each.
    image.put32(8, 0x80000000u).put32(12, 0xFFFFFFFFu);
    const auto *r = image.as<wyr_xv_image_t>();
    EXPECT_EQ(wyr_xv_image_data_length(r), INT32_MIN);
    EXPECT_EQ(wyr_xv_image_pitches_length(r), -1);
    EXPECT_EQ(wyr_xv_image_offsets_length(r), -1);
}

// ---------------------------------------------------------------------------
// Lists of variable-size records: two elements laid out from byte 32 of an
// enclosing record.  _next sets the index to the size just passed; _end
// steps a copy to the end.

struct VariableList {
    const char *name;
    size_t total; // enclosing record: 32 + both elements
    // Writes the count fields that decide each element's size. It has to run before any step,
    // since _next reads them to find where the following element starts.
    void (*lay_out)(wyrtest::Buffer &);
    NextFn next;
    EndFn end;
    // Offsets here and in after_second are measured from the first element, not from the start of
    // the enclosing record.
    At after_first;
    At after_second;
};

// First: 12 + 5 + 3 pad + 2 x 8 = 36, so the second starts at 32 + 36 = 68. Second: 12 + 4 + 8 =
// 24, ending at 92.
void two_adaptors(wyrtest::Buffer &b) { // 36 and 24 bytes
    b.put16(32 + 4, 5).put16(32 + 8, 2);
    b.put16(68 + 4, 4).put16(68 + 8, 1);
}
// First: 20 + 1 + 3 pad = 24, so the second starts at 56. Second: 20 + 8 = 28, ending at 84.
void two_encodings(wyrtest::Buffer &b) { // 24 and 28 bytes
    b.put16(32 + 4, 1);
    b.put16(56 + 4, 8);
}
// First: 16 + 4 + 4 + 4 data bytes = 28, which keeps the second on a multiple of four, at 60.
// Second: 16 + 12 + 12 + 7 = 47, ending at 107.
void two_images(wyrtest::Buffer &b) { // 28 and 47 bytes
    b.put32(32 + 8, 4).put32(32 + 12, 1);
    b.put32(60 + 8, 7).put32(60 + 12, 3);
}
// First: 16 + 6 + 2 pad = 24, so the second starts at 56. Second: a nameless record of 16 bytes,
// ending at 72.
void two_attributes(wyrtest::Buffer &b) { // 24 and 16 bytes
    b.put32(32 + 12, 6);
    b.put32(56 + 12, 0);
}

// The offsets add up but the indexes do not: after two adaptors the offset is 36 + 24 = 60 while
// the index is 24, the size of the last one alone. The fixed-size iterators differ, as their index
// keeps growing.
const VariableList variable_lists[] = {
    {"adaptor_info", 92, two_adaptors, WYR_UNTYPED_STEPS(wyr_xv_adaptor_info),
     {36, 1, 36}, {60, 0, 24}},
    {"encoding_info", 84, two_encodings, WYR_UNTYPED_STEPS(wyr_xv_encoding_info),
     {24, 1, 24}, {52, 0, 28}},
    {"image", 107, two_images, WYR_UNTYPED_STEPS(wyr_xv_image), {28, 1, 28}, {75, 0, 47}},
    {"attribute_info", 72, two_attributes, WYR_UNTYPED_STEPS(wyr_xv_attribute_info),
     {24, 1, 24}, {40, 0, 16}},
};

TEST(XvVariableSizeIterators, NextStepsBySizeofAndEndStepsACopy) {
    for (const VariableList &row : variable_lists) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(row.total);
        row.lay_out(b);
        uint8_t *e = b.data() + 32;

        // The starting index 32 matches no element size in the table, so an index left unchanged,
        // or added to, would show.
        wyr_untyped_iterator_t i{e, 2, 32};
        row.next(&i);
        expect_at(i, e, row.after_first);
        row.next(&i);
        expect_at(i, e, row.after_second);

        const wyr_untyped_iterator_t callers{e, 2, 32};
        expect_at(row.end(callers), e, row.after_second);
        expect_at(callers, e, {0, 2, 32});
        // With one element remaining, _end stops after the first, for adaptors at offset 36 with
        // index 36, although another element follows in the buffer.
        expect_at(row.end(wyr_untyped_iterator_t{e, 1, 32}), e,
                  {row.after_first.offset, 0, row.after_first.index});

        // Nothing left, or less than nothing: the iterator comes back as it was.
        expect_at(row.end(wyr_untyped_iterator_t{e, 0, 32}), e, {0, 0, 32});
        // This differs from the fixed-size _end, which multiplies and so moves back for -1 and
        // sets remaining to 0. Here the negative count is kept and the pointer stays.
        expect_at(row.end(wyr_untyped_iterator_t{e, -1, 32}), e, {0, -1, 32});
    }
}

TEST(XvVariableSizeIterators, EndLeavesTheCallersTypedIteratorAsItWas) {
    wyrtest::Buffer b(92);
    two_adaptors(b);
    auto *e = reinterpret_cast<wyr_xv_adaptor_info_t *>(b.data() + 32);
    const wyr_xv_adaptor_info_iterator_t it{e, 2, 32};
    const wyr_untyped_iterator_t end = wyr_xv_adaptor_info_end(it);
    // Measured from the start of the buffer this time: 32 + 36 + 24 = 92, with the index at 24,
    // the size of the second adaptor.
    expect_at(end, b.data(), {92, 0, 24});
    expect_at(it, b.data(), {32, 2, 32});
}

// ---------------------------------------------------------------------------
// Reply lists.

struct RecordListReply {
    const char *name;
    size_t total;
    uint16_t count;
    // Chooses how the count is written: QueryPortAttributes has a 32-bit one, while QueryAdaptors
    // and QueryEncodings have 16-bit ones.
    bool count_is_32_bit; // at +8
    void (*lay_out)(wyrtest::Buffer &);
    int (*size)(const void *);
    // This and iterator are filled by the two lambdas of XV_REPLY_LIST. They take const void * so
    // that replies of different types fit in one table.
    int (*length)(const void *);
    wyr_untyped_iterator_t (*iterator)(const void *);
    int expected_size;
};

// Stands in for a layout when the list is empty, so the test can call lay_out without checking for
// null.
void nothing(wyrtest::Buffer &) {}

// Expands to two initialisers separated by a comma, in the order of the length and iterator
// fields. The lambdas capture nothing, which lets them convert to plain function pointers. The
// second copies the typed iterator member by member into an untyped one, so that the replies share
// a return type.
#define XV_REPLY_LIST(request, list)                                                        \
    [](const void *r) {                                                                     \
        return wyr_xv_##request##_##list##_length(                                          \
            static_cast<const wyr_xv_##request##_reply_t *>(r));                            \
    },                                                                                      \
        [](const void *r) {                                                                 \
            const auto it = wyr_xv_##request##_##list##_iterator(                           \
                static_cast<const wyr_xv_##request##_reply_t *>(r));                        \
            return wyr_untyped_iterator_t{it.data, it.remaining, it.index};                 \
        }

const RecordListReply record_list_replies[] = {
    {"QueryAdaptors, none", 32, 0, false, nothing, wyr_xv_query_adaptors_sizeof,
     XV_REPLY_LIST(query_adaptors, info), 32},
    {"QueryAdaptors, two", 92, 2, false, two_adaptors, wyr_xv_query_adaptors_sizeof,
     XV_REPLY_LIST(query_adaptors, info), 92},
    {"QueryEncodings, none", 32, 0, false, nothing, wyr_xv_query_encodings_sizeof,
     XV_REPLY_LIST(query_encodings, info), 32},
    {"QueryEncodings, two", 84, 2, false, two_encodings, wyr_xv_query_encodings_sizeof,
     XV_REPLY_LIST(query_encodings, info), 84},
    {"QueryPortAttributes, none", 32, 0, true, nothing, wyr_xv_query_port_attributes_sizeof,
     XV_REPLY_LIST(query_port_attributes, attributes), 32},
    {"QueryPortAttributes, two", 72, 2, true, two_attributes,
     wyr_xv_query_port_attributes_sizeof, XV_REPLY_LIST(query_port_attributes, attributes), 72},
};

TEST(XvReplyRecordLists, SizeofSumsTheElementsAndTheIteratorStartsAt32) {
    for (const RecordListReply &row : record_list_replies) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(row.total);
        // The length word counts the 4-byte units beyond the first 32 bytes: for two adaptors, (92
        // - 32) / 4 = 15.
        b.put32(4, static_cast<uint32_t>((row.total - 32) / 4)); // the reply's length word
        if (row.count_is_32_bit)
            b.put32(8, row.count);
        else
            b.put16(8, row.count);
        // The layouts write from byte 32 on, so they leave the count and the length word set above
        // untouched.
        row.lay_out(b);

        EXPECT_EQ(row.size(b.data()), row.expected_size);
        EXPECT_EQ(row.length(b.data()), row.count);
        // Offset and index both start at 32, the size of the fixed part, even for an empty list,
        // where remaining is 0.
        expect_at(row.iterator(b.data()), b.data(), {32, row.count, 32});
    }
}

struct ImageFormatsCase {
    uint32_t count;
    // 32 + 128 x count: three formats give 32 + 384 = 416, and none leaves the 32-byte reply.
    int size;
};

TEST(XvListImageFormats, FormatsAre128ByteRecordsFrom32) {
    for (const ImageFormatsCase row : {ImageFormatsCase{3, 416}, ImageFormatsCase{0, 32},
                                       ImageFormatsCase{1, 160}}) {
        SCOPED_TRACE(row.count);
        wyrtest::Buffer b(row.size);
        b.put32(8, row.count);
        const auto *r = b.as<wyr_xv_list_image_formats_reply_t>();
        const int count = static_cast<int>(row.count);

        EXPECT_EQ(wyr_xv_list_image_formats_sizeof(r), row.size);
        EXPECT_EQ(offset_of(wyr_xv_list_image_formats_format(r), r), 32);
        EXPECT_EQ(wyr_xv_list_image_formats_format_length(r), count);
        const wyr_xv_image_format_info_iterator_t it = wyr_xv_list_image_formats_format_iterator(r);
        expect_at(it, r, {32, count, 32});
        // The iterator's index began at its offset, 32, and the fixed-size jump adds the same
        // amount to both, so they are equal again at the end of the reply.
        expect_at(wyr_xv_image_format_info_end(it), r, {row.size, 0, row.size});
    }
}

struct ImageAttributesCase {
    uint32_t num_planes;
    // 32 + 2 x 4 x num_planes, as pitches and offsets have one 4-byte entry per plane: for 3
    // planes, pitches end at 32 + 12 = 44 and offsets at 44 + 12 = 56.
    int size;
    int pitches_end; // = offsets start
};

TEST(XvQueryImageAttributes, OffsetsFollowThePitches) {
    for (const ImageAttributesCase row :
         {ImageAttributesCase{3, 56, 44}, ImageAttributesCase{0, 32, 32},
          ImageAttributesCase{1, 40, 36}}) {
        SCOPED_TRACE(row.num_planes);
        wyrtest::Buffer b(row.size);
        // data_size, width and height are all ones. The reply describes an image but carries no
        // pixel data, so even the largest data_size must not change its size.
        b.put32(8, row.num_planes).put32(12, 0xFFFFFFFF).put16(16, 0xFFFF).put16(18, 0xFFFF);
        const auto *r = b.as<wyr_xv_query_image_attributes_reply_t>();
        const int planes = static_cast<int>(row.num_planes);

        EXPECT_EQ(wyr_xv_query_image_attributes_sizeof(r), row.size);
        EXPECT_EQ(offset_of(wyr_xv_query_image_attributes_pitches(r), r), 32);
        EXPECT_EQ(wyr_xv_query_image_attributes_pitches_length(r), planes);
        expect_at(wyr_xv_query_image_attributes_pitches_end(r), r,
                  {row.pitches_end, 0, row.pitches_end});
        EXPECT_EQ(offset_of(wyr_xv_query_image_attributes_offsets(r), r), row.pitches_end);
        EXPECT_EQ(wyr_xv_query_image_attributes_offsets_length(r), planes);
        expect_at(wyr_xv_query_image_attributes_offsets_end(r), r, {row.size, 0, row.size});
    }
}

TEST(XvReplyCounts, SixteenBitCountsZeroExtendAndThirtyTwoBitOnesReadSigned) {
    // One 32-byte buffer is viewed as several reply types in turn, which works because their
    // counts all lie at +8.
    wyrtest::Buffer b(32);
    // On a little-endian machine, reading 32 bits here would give 0x1FFFF, or 131071, instead of
    // 65535.
    b.put16(8, 0xFFFF).put16(10, 0x0001); // the byte after a 16-bit count is not part of it
    EXPECT_EQ(wyr_xv_query_adaptors_info_length(b.as<wyr_xv_query_adaptors_reply_t>()), 65535);
    EXPECT_EQ(wyr_xv_query_encodings_info_length(b.as<wyr_xv_query_encodings_reply_t>()), 65535);

    // Replaces both 16-bit values written before with one full word, as the replies checked from
    // here on have 32-bit counts.
    b.put32(8, 0xFFFFFFFFu);
    EXPECT_EQ(wyr_xv_list_image_formats_format_length(b.as<wyr_xv_list_image_formats_reply_t>()),
              -1);
    EXPECT_EQ(wyr_xv_query_image_attributes_pitches_length(
                  b.as<wyr_xv_query_image_attributes_reply_t>()),
              -1);
    EXPECT_EQ(wyr_xv_query_image_attributes_offsets_length(
                  b.as<wyr_xv_query_image_attributes_reply_t>()),
              -1);
    b.put32(8, 0x80000000u);
    EXPECT_EQ(wyr_xv_query_port_attributes_attributes_length(
                  b.as<wyr_xv_query_port_attributes_reply_t>()),
              INT32_MIN);
}

// ---------------------------------------------------------------------------
// Where a client finds the fields of the records it reads.

struct MemberAt {
    const char *name;
    size_t offset;
    size_t expected;
};

// Turns the record and member names into text as well, so a failed row can say which member it is
// about.
#define XV_AT(record, member, expected) \
    MemberAt { #record "." #member, offsetof(record, member), expected }

// The expected offsets are written out as numbers rather than computed, so a changed member type
// or order in a record shows up here. In encoding_info, for instance, height at 8 is two bytes
// wide but rate starts at 12, leaving a two-byte gap.
const MemberAt member_offsets[] = {
    XV_AT(wyr_xv_query_extension_reply_t, major, 8),
    XV_AT(wyr_xv_query_extension_reply_t, minor, 10),
    XV_AT(wyr_xv_query_adaptors_reply_t, num_adaptors, 8),
    XV_AT(wyr_xv_query_encodings_reply_t, num_encodings, 8),
    XV_AT(wyr_xv_grab_port_reply_t, result, 1),
    XV_AT(wyr_xv_query_best_size_reply_t, actual_width, 8),
    XV_AT(wyr_xv_query_best_size_reply_t, actual_height, 10),
    XV_AT(wyr_xv_get_port_attribute_reply_t, value, 8),
    XV_AT(wyr_xv_query_port_attributes_reply_t, num_attributes, 8),
    XV_AT(wyr_xv_query_port_attributes_reply_t, text_size, 12),
    XV_AT(wyr_xv_list_image_formats_reply_t, num_formats, 8),
    XV_AT(wyr_xv_query_image_attributes_reply_t, num_planes, 8),
    XV_AT(wyr_xv_query_image_attributes_reply_t, data_size, 12),
    XV_AT(wyr_xv_query_image_attributes_reply_t, width, 16),
    XV_AT(wyr_xv_query_image_attributes_reply_t, height, 18),
    XV_AT(wyr_xv_rational_t, numerator, 0),
    XV_AT(wyr_xv_rational_t, denominator, 4),
    XV_AT(wyr_xv_format_t, visual, 0),
    XV_AT(wyr_xv_format_t, depth, 4),
    XV_AT(wyr_xv_adaptor_info_t, base_id, 0),
    XV_AT(wyr_xv_adaptor_info_t, name_size, 4),
    XV_AT(wyr_xv_adaptor_info_t, num_ports, 6),
    XV_AT(wyr_xv_adaptor_info_t, num_formats, 8),
    XV_AT(wyr_xv_adaptor_info_t, type, 10),
    XV_AT(wyr_xv_encoding_info_t, encoding, 0),
    XV_AT(wyr_xv_encoding_info_t, name_size, 4),
    XV_AT(wyr_xv_encoding_info_t, width, 6),
    XV_AT(wyr_xv_encoding_info_t, height, 8),
    XV_AT(wyr_xv_encoding_info_t, rate, 12),
    XV_AT(wyr_xv_image_t, id, 0),
    XV_AT(wyr_xv_image_t, width, 4),
    XV_AT(wyr_xv_image_t, height, 6),
    XV_AT(wyr_xv_image_t, data_size, 8),
    XV_AT(wyr_xv_image_t, num_planes, 12),
    XV_AT(wyr_xv_attribute_info_t, flags, 0),
    XV_AT(wyr_xv_attribute_info_t, min, 4),
    XV_AT(wyr_xv_attribute_info_t, max, 8),
    XV_AT(wyr_xv_attribute_info_t, size, 12),
    XV_AT(wyr_xv_shm_put_image_request_t, shmseg, 16),
    XV_AT(wyr_xv_shm_put_image_request_t, offset, 24),
    XV_AT(wyr_xv_shm_put_image_request_t, send_event, 48),
};

#undef XV_AT

TEST(XvLayouts, MembersLieWhereTheProtocolPutsThem) {
    // The rows are independent and EXPECT_EQ does not stop the test, so one run reports every
    // member that is out of place.
    for (const MemberAt &m : member_offsets)
        EXPECT_EQ(m.offset, m.expected) << m.name;
}

// ---------------------------------------------------------------------------
// A client walks a QueryAdaptors reply of two adaptors with names and
// formats, as a server would send it.

struct FormatSeen {
    uint32_t visual;
    uint8_t depth;
    int offset; // in the reply
};

struct AdaptorSeen {
    // Offsets in this struct count from the start of the reply, while the library's indexes count
    // from the enclosing record or give the size just passed. The test converts between them.
    int offset; // in the reply
    uint32_t base_id;
    std::string name;
    uint16_t num_ports;
    uint8_t type;
    int formats; // offset of the formats in the reply
    std::vector<FormatSeen> format_list;
    int size;
};

TEST(XvQueryAdaptorsClient, WalksTwoAdaptorsWithNamesAndFormats) {
    // 0..31 reply header; 32..67 "Video" (5 bytes, 3 pad) with two formats;
    // 68..91 "Text" (4 bytes, no pad) with one format.
    wyrtest::Buffer b(92);
    // The header holds response type 1, sequence number 7, length (92 - 32) / 4 = 15 and two
    // adaptors.
    b.put8(0, 1).put16(2, 7).put32(4, 15).put16(8, 2);
    // The first record starts at 32, so name_size is at 36, num_ports at 38, num_formats at 40 and
    // type at 42. Its name follows at 32 + 12 = 44.
    b.put32(32, 0x41).put16(36, 5).put16(38, 4).put16(40, 2).put8(42, 0x11);
    std::memcpy(b.data() + 44, "Video", 5);
    // Five name bytes end at 49 and are padded to 52. Each format takes 8 bytes, with the visual
    // first and the depth 4 bytes in.
    b.put32(52, 0x21).put8(56, 24);
    b.put32(60, 0x22).put8(64, 32);
    b.put32(68, 0x45).put16(72, 4).put16(74, 1).put16(76, 1).put8(78, 0x12);
    // The name at 68 + 12 = 80 ends at 84, exactly where its format begins, with no pad or
    // terminating zero between them.
    std::memcpy(b.data() + 80, "Text", 4);
    b.put32(84, 0x23).put8(88, 16);

    const std::vector<AdaptorSeen> expected = {
        {32, 0x41, "Video", 4, 0x11, 52, {{0x21, 24, 52}, {0x22, 32, 60}}, 36},
        {68, 0x45, "Text", 1, 0x12, 84, {{0x23, 16, 84}}, 24},
    };

    const auto *reply = b.as<wyr_xv_query_adaptors_reply_t>();
    EXPECT_EQ(reply->num_adaptors, 2);
    EXPECT_EQ(reply->length, 15u);
    EXPECT_EQ(wyr_xv_query_adaptors_sizeof(reply), 92);
    // Stops the test on a wrong count, because the loop below reads one record for each expected
    // adaptor.
    ASSERT_EQ(wyr_xv_query_adaptors_info_length(reply), 2);

    wyr_xv_adaptor_info_iterator_t it = wyr_xv_query_adaptors_info_iterator(reply);
    expect_at(it, reply, {32, 2, 32});
    for (const AdaptorSeen &want : expected) {
        SCOPED_TRACE(want.name);
        const wyr_xv_adaptor_info_t *a = it.data;
        // Fatal as well: the fields below are read through this pointer, so it must first be known
        // to stand on the expected record.
        ASSERT_EQ(offset_of(a, reply), want.offset);
        EXPECT_EQ(a->base_id, want.base_id);
        EXPECT_EQ(static_cast<size_t>(a->name_size), want.name.size());
        EXPECT_EQ(a->num_ports, want.num_ports);
        EXPECT_EQ(static_cast<size_t>(a->num_formats), want.format_list.size());
        EXPECT_EQ(a->type, want.type);
        EXPECT_EQ(wyr_xv_adaptor_info_sizeof(a), want.size);

        const char *name = wyr_xv_adaptor_info_name(a);
        EXPECT_EQ(offset_of(name, reply), want.offset + 12);
        // The name has no terminating zero, so the string is built from its length. Reading "Text"
        // as a C string would run on into the format after it.
        EXPECT_EQ(std::string(name, wyr_xv_adaptor_info_name_length(a)), want.name);

        EXPECT_EQ(offset_of(wyr_xv_adaptor_info_formats(a), reply), want.formats);
        ASSERT_EQ(wyr_xv_adaptor_info_formats_length(a),
                  static_cast<int>(want.format_list.size()));
        wyr_xv_format_iterator_t f = wyr_xv_adaptor_info_formats_iterator(a);
        // The index counts from the adaptor record, not from the reply.
        const int first = want.formats - want.offset;
        expect_at(f, a, {first, static_cast<int32_t>(want.format_list.size()), first});
        // Computed before the loop, because _next changes f in place.
        const wyr_untyped_iterator_t formats_end = wyr_xv_format_end(f);
        for (const FormatSeen &format : want.format_list) {
            EXPECT_EQ(offset_of(f.data, reply), format.offset);
            EXPECT_EQ(f.data->visual, format.visual);
            EXPECT_EQ(f.data->depth, format.depth);
            wyr_xv_format_next(&f);
        }
        EXPECT_EQ(f.data, formats_end.data);
        // The formats are the last part of the record, so their end is also where the next adaptor
        // starts: 32 + 36 = 68 for the first.
        EXPECT_EQ(offset_of(formats_end.data, reply), want.offset + want.size);

        // Saved first, because _next lowers the count in the iterator itself.
        const int32_t remaining = it.remaining;
        wyr_xv_adaptor_info_next(&it);
        // After "Video" the iterator is at 68 with 1 remaining and index 36, and after "Text" at
        // 92 with 0 remaining and index 24.
        expect_at(it, reply, {want.offset + want.size, remaining - 1, want.size});
    }
    // Starts from a fresh iterator, as the loop has used up the other one. A single _end call must
    // give the same final position as the walk.
    expect_at(wyr_xv_adaptor_info_end(wyr_xv_query_adaptors_info_iterator(reply)), reply,
              {92, 0, 24});
}

} // namespace
