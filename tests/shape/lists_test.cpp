// SHAPE lists: a Rectangles request laid out in memory, the rectangles of a
// GetRectangles reply, and the step and end functions of the operation and
// kind iterators.
#include <wyr/shape.h>

#include "wyr_tables.h"

#include <cstdint>

namespace {

using namespace wyrtest::names;

// The lists here get their element counts from three sources. A Rectangles request has no count
// field, so the count is worked out from its length field; a GetRectangles reply stores it at byte
// 8; the operation and kind iterators carry it themselves. The tests fill in by hand just the
// fields an accessor needs, then compare the pointer, the count and the iterator with literal
// numbers.
TEST(ShapeRectanglesRequest, CountFollowsTheLengthField) {
    // Length fields below 4 leave no room even for the 16-byte fixed part.
    struct {
        uint16_t length_field;
        // The count is (4 * length - 16) / 8, rounded down and never below zero. Length 7 leaves
        // 12 bytes, which is one whole rectangle, and 0xFFFF leaves 262124 bytes, which is 32765.
        // Length 0 would come out as -2 without the lower limit.
        int count;
    } const cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {10, 3}, {0xFFFF, 32765}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << "length field " << row.length_field);
        // Forty bytes are enough even for length 0xFFFF, because no rectangle is read, only
        // located and counted.
        Buffer request(40);
        request.put8(1, 1).put16(2, row.length_field);
        const auto *r = request.as<wyr_shape_rectangles_request_t>();
        EXPECT_EQ(static_cast<const void *>(wyr_shape_rectangles_rectangles(r)), request.data() + 16);
        EXPECT_EQ(wyr_shape_rectangles_rectangles_length(r), row.count);
        const wyr_rectangle_iterator_t i = wyr_shape_rectangles_rectangles_iterator(r);
        expect_at(i, request.data(), {16, row.count, 16});
    }
}

TEST(ShapeRectanglesRequest, SizeFromTheCountAlone) {
    // The request is not read: a null one will do.
    struct {
        uint32_t count;
        // The size is 16 + 8 * count, so 0xFFFF rectangles give 16 + 524280 = 524296.
        int size;
    } const cases[] = {{0, 16}, {1, 24}, {3, 40}, {0xFFFF, 524296}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << row.count << " rectangles");
        EXPECT_EQ(wyr_shape_rectangles_sizeof(nullptr, row.count), row.size);
    }
}

TEST(ShapeRectanglesRequest, RectanglesAreReadInPlace) {
    // Length 8 means 32 bytes, room for two rectangles at bytes 16 and 24. Byte 20 is the first
    // one's width, and 0xFFFF must read as -1 because x is signed.
    Buffer request(32);
    request.put16(2, 8).put16(16, 0xFFFF).put16(20, 7).put16(24, 5);
    const wyr_rectangle_t *rects =
        wyr_shape_rectangles_rectangles(request.as<wyr_shape_rectangles_request_t>());
    EXPECT_EQ(rects[0].x, -1);
    EXPECT_EQ(rects[0].width, 7);
    EXPECT_EQ(rects[1].x, 5);
}

// A GetRectangles reply: 32 bytes and `count` rectangles, the count at byte 8.
Buffer rectangles_reply(uint32_t count) {
    Buffer reply(32 + 8 * count);
    // The length at byte 4 counts four-byte units after the first 32 bytes, hence two for each
    // 8-byte rectangle.
    reply.put8(0, 1).put32(4, 2 * count).put32(8, count);
    return reply;
}

TEST(ShapeGetRectanglesReply, AccessorsFollowTheCountAtByte8) {
    struct {
        uint32_t count;
        int size;
    } const cases[] = {{0, 32}, {1, 40}, {2, 48}, {5, 72}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << row.count << " rectangles");
        const Buffer reply = rectangles_reply(row.count);
        const auto *p = reply.as<wyr_shape_get_rectangles_reply_t>();
        EXPECT_EQ(wyr_shape_get_rectangles_sizeof(p), row.size);
        EXPECT_EQ(wyr_shape_get_rectangles_rectangles_length(p), int(row.count));
        EXPECT_EQ(static_cast<const void *>(wyr_shape_get_rectangles_rectangles(p)), reply.data() + 32);
        const wyr_rectangle_iterator_t i = wyr_shape_get_rectangles_rectangles_iterator(p);
        expect_at(i, reply.data(), {32, int(row.count), 32});
    }
}

TEST(ShapeGetRectanglesReply, CountIsTheWhole32BitField) {
    // The reply holds no rectangles, so the accessor must return the count without touching the
    // list. Reading only 16 bits of it would give 2.
    Buffer reply(32);
    reply.put32(8, 0x00010002);
    EXPECT_EQ(wyr_shape_get_rectangles_rectangles_length(reply.as<wyr_shape_get_rectangles_reply_t>()),
              0x00010002);
}

// The operation and kind iterators step one byte at a time.
template <class Iterator, void (*Next)(Iterator *), wyr_untyped_iterator_t (*End)(Iterator)>
void expect_byte_steps() {
    uint8_t list[8] = {};
    struct {
        // The end lies remaining bytes further on, and the index grows by the same amount: {3, 10}
        // ends at offset 3 with index 13. An iterator with nothing remaining is its own end.
        int32_t remaining, index;
        int end_offset, end_index;
    } const ends[] = {{3, 10, 3, 13}, {0, 10, 0, 10}, {5, 0, 5, 5}};
    for (const auto &row : ends) {
        SCOPED_TRACE(testing::Message() << "_end of {p, " << row.remaining << ", " << row.index << "}");
        const wyr_untyped_iterator_t end = End(Iterator{list, row.remaining, row.index});
        expect_at(end, list + row.end_offset, 0, row.end_index);
    }
    // Next changes the iterator in place, moving the pointer and index up by one and the remaining
    // count down by one, until {2, 10} has become {0, 12}.
    Iterator i{list, 2, 10};
    Next(&i);
    expect_at(i, list + 1, 1, 11);
    Next(&i);
    expect_at(i, list + 2, 0, 12);
}

TEST(ShapeIterators, OperationStepsOneByte) {
    expect_byte_steps<wyr_shape_op_iterator_t, wyr_shape_op_next, wyr_shape_op_end>();
}

TEST(ShapeIterators, KindStepsOneByte) {
    expect_byte_steps<wyr_shape_kind_iterator_t, wyr_shape_kind_next, wyr_shape_kind_end>();
}

} // namespace
