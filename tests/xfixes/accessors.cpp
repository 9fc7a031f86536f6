// XFIXES accessors over records laid out in memory: the lists of the four
// replies that carry them, the lists of the requests laid out with theirs,
// and the step and end functions of the region and barrier iterators.
#include <wyr/xfixes.h>

#include "wyr_tables.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace wyrtest::names;

// Byte distance of a pointer from the start of a record.
std::ptrdiff_t at(const void *p, const Buffer &record) {
    return static_cast<const uint8_t *>(p) - record.data();
}

// ------------------------------------------------------------ replies

struct CursorImageRow {
    uint16_t width, height;
    int count;
    int end; // offset of the pixel end, and its index
    int size;
};

// width at 12 and height at 14; every other byte of the fixed part is 0xFF so
// that a read of the wrong field shows.
const std::vector<CursorImageRow> kCursorImageRows = {
    {2, 3, 6, 56, 56},
    {1, 1, 1, 36, 36},
    {0, 7, 0, 32, 32},
    {7, 0, 0, 32, 32},
    {256, 256, 65536, 32 + 262144, 32 + 262144}, // the product needs more than 16 bits
};

TEST(ReplyAccessors, GetCursorImage) {
    for (const auto &row : kCursorImageRows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        Buffer record(row.size);
        record.fill(0, 32, 0xFF).put16(12, row.width).put16(14, row.height);
        const auto *r = record.as<wyr_xfixes_get_cursor_image_reply_t>();

        EXPECT_EQ(at(wyr_xfixes_get_cursor_image_cursor_image(r), record), 32);
        EXPECT_EQ(wyr_xfixes_get_cursor_image_cursor_image_length(r), row.count);
        const wyr_untyped_iterator_t end = wyr_xfixes_get_cursor_image_cursor_image_end(r);
        expect_at(end, record.data(), {row.end, 0, row.end});
        EXPECT_EQ(wyr_xfixes_get_cursor_image_sizeof(r), row.size);
    }
}

struct FetchRegionRow {
    uint32_t length_word;
    int count;
    int size;
    size_t record_size;
};

// The length word at 4 counts 4-byte units: two per rectangle; the extents
// rectangle at 8 is not part of the list.
const std::vector<FetchRegionRow> kFetchRegionRows = {
    {6, 3, 56, 56},
    {5, 2, 48, 52}, // an odd word counts the whole rectangles only
    {0, 0, 32, 32},
    {1, 0, 32, 36},
    // an unsigned quotient; the block of 2^32 bytes wraps to 0 in the size
    {0x80000000u, 0x40000000, 32, 32},
};

TEST(ReplyAccessors, FetchRegion) {
    for (const auto &row : kFetchRegionRows) {
        SCOPED_TRACE("length word " + std::to_string(row.length_word));
        Buffer record(row.record_size);
        record.fill(0, 32, 0xFF).put32(4, row.length_word);
        const auto *r = record.as<wyr_xfixes_fetch_region_reply_t>();

        EXPECT_EQ(at(wyr_xfixes_fetch_region_rectangles(r), record), 32);
        EXPECT_EQ(wyr_xfixes_fetch_region_rectangles_length(r), row.count);
        const wyr_rectangle_iterator_t it = wyr_xfixes_fetch_region_rectangles_iterator(r);
        expect_at(it, record.data(), {32, row.count, 32});
        EXPECT_EQ(wyr_xfixes_fetch_region_sizeof(r), row.size);
    }
}

struct CursorNameRow {
    uint16_t nbytes;
    int end; // offset of the name end, its index and the reply size
};

const std::vector<CursorNameRow> kCursorNameRows = {
    {5, 37},
    {0, 32}, // the end is the start
    {0xFFFF, 32 + 65535}, // the 16-bit length is widened unsigned
};

TEST(ReplyAccessors, GetCursorName) {
    for (const auto &row : kCursorNameRows) {
        SCOPED_TRACE("name length " + std::to_string(row.nbytes));
        Buffer record(row.end);
        record.fill(0, 32, 0xFF).put16(12, row.nbytes);
        const auto *r = record.as<wyr_xfixes_get_cursor_name_reply_t>();

        EXPECT_EQ(at(wyr_xfixes_get_cursor_name_name(r), record), 32);
        EXPECT_EQ(wyr_xfixes_get_cursor_name_name_length(r), row.nbytes);
        const wyr_untyped_iterator_t end = wyr_xfixes_get_cursor_name_name_end(r);
        expect_at(end, record.data(), {row.end, 0, row.end});
        EXPECT_EQ(wyr_xfixes_get_cursor_name_sizeof(r), row.end);
    }
}

struct ImageAndNameRow {
    uint16_t width, height, nbytes;
    int pixels;
    int pixel_end; // also where the name starts
    int name_end;  // also the reply size
};

// width at 12, height at 14, name length at 28; the name starts right after
// the last pixel.
const std::vector<ImageAndNameRow> kImageAndNameRows = {
    {2, 3, 5, 6, 56, 61},
    {0, 3, 4, 0, 32, 36},   // no pixels: the name starts at 32
    {3, 0, 0, 0, 32, 32},
    {2, 3, 0, 6, 56, 56},   // no name: its end is its start
    {1, 1, 0xFFFF, 1, 36, 36 + 65535},
    {256, 256, 3, 65536, 32 + 262144, 32 + 262144 + 3},
};

TEST(ReplyAccessors, GetCursorImageAndName) {
    for (const auto &row : kImageAndNameRows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + ", name " +
                     std::to_string(row.nbytes));
        Buffer record(row.name_end);
        record.fill(0, 32, 0xFF).put16(12, row.width).put16(14, row.height).put16(28, row.nbytes);
        const auto *r = record.as<wyr_xfixes_get_cursor_image_and_name_reply_t>();

        EXPECT_EQ(at(wyr_xfixes_get_cursor_image_and_name_cursor_image(r), record), 32);
        EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_cursor_image_length(r), row.pixels);
        const wyr_untyped_iterator_t pixel_end =
            wyr_xfixes_get_cursor_image_and_name_cursor_image_end(r);
        expect_at(pixel_end, record.data(), {row.pixel_end, 0, row.pixel_end});

        EXPECT_EQ(at(wyr_xfixes_get_cursor_image_and_name_name(r), record), row.pixel_end);
        EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_name_length(r), row.nbytes);
        const wyr_untyped_iterator_t name_end = wyr_xfixes_get_cursor_image_and_name_name_end(r);
        expect_at(name_end, record.data(), {row.name_end, 0, row.name_end});

        EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_sizeof(r), row.name_end);
    }
}

// ------------------------------------------------------------ requests laid out in memory

// CreateRegion and SetRegion carry no count: the accessors derive it from the
// length field at 2 (4-byte units), the fixed part being 8 bytes.
struct RectangleRequest {
    const char *name;
    const void *(*rectangles)(const void *);
    int (*length)(const void *);
    wyr_rectangle_iterator_t (*iterator)(const void *);
    int (*size)(const void *, uint32_t);
};

#define RECTANGLE_REQUEST(req)                                                                     \
    {                                                                                              \
        #req,                                                                                      \
            [](const void *r) -> const void * {                                                    \
                return wyr_xfixes_##req##_rectangles(                                              \
                    static_cast<const wyr_xfixes_##req##_request_t *>(r));                         \
            },                                                                                     \
            [](const void *r) -> int {                                                             \
                return wyr_xfixes_##req##_rectangles_length(                                       \
                    static_cast<const wyr_xfixes_##req##_request_t *>(r));                         \
            },                                                                                     \
            [](const void *r) {                                                                    \
                return wyr_xfixes_##req##_rectangles_iterator(                                     \
                    static_cast<const wyr_xfixes_##req##_request_t *>(r));                         \
            },                                                                                     \
            [](const void *r, uint32_t n) -> int { return wyr_xfixes_##req##_sizeof(r, n); }       \
    }

const RectangleRequest kRectangleRequests[] = {
    RECTANGLE_REQUEST(create_region),
    RECTANGLE_REQUEST(set_region),
};

struct LengthFieldRow {
    uint16_t length_field;
    int count;
};

const std::vector<LengthFieldRow> kLengthFieldRows = {
    {8, 3},
    {2, 0},
    {5, 1},          // 12 bytes after the fixed part: one whole rectangle
    {0xFFFF, 32766}, // 262140 bytes: the product is formed past 16 bits
};

TEST(RequestAccessors, RectangleCountFromTheRequestLength) {
    for (const auto &req : kRectangleRequests) {
        for (const auto &row : kLengthFieldRows) {
            SCOPED_TRACE(std::string(req.name) + ", length field " +
                         std::to_string(row.length_field));
            Buffer record(row.length_field * 4u);
            record.fill(0, 8, 0xFF).put16(2, row.length_field);

            EXPECT_EQ(at(req.rectangles(record.data()), record), 8);
            EXPECT_EQ(req.length(record.data()), row.count);
            const wyr_rectangle_iterator_t it = req.iterator(record.data());
            expect_at(it, record.data(), {8, row.count, 8});
        }
    }
}

// A length field below the fixed size (0 or 1 units) must not wrap to a huge
// count, nor place the list beyond the fixed part.
TEST(RequestAccessors, LengthFieldBelowTheFixedPartGivesNoRectangles) {
    for (const auto &req : kRectangleRequests) {
        for (uint16_t length_field : {uint16_t{0}, uint16_t{1}}) {
            SCOPED_TRACE(std::string(req.name) + ", length field " + std::to_string(length_field));
            Buffer record(8);
            record.fill(0, 8, 0xFF).put16(2, length_field);

            EXPECT_EQ(req.length(record.data()), 0);
            EXPECT_LE(at(req.rectangles(record.data()), record), 8);
            const wyr_rectangle_iterator_t it = req.iterator(record.data());
            EXPECT_EQ(it.remaining, 0);
            EXPECT_GE(at(it.data, record), 0);
            EXPECT_LE(at(it.data, record), 8);
        }
    }
}

// The size takes the count as an argument and never reads the record.
TEST(RequestAccessors, RectangleRequestSizeFromTheCount) {
    struct Row {
        uint32_t count;
        int size;
    };
    const Row rows[] = {{3, 32}, {0, 8}, {1, 16}, {0x20000000u, 8} /* 2^32 bytes wrap to 0 */};
    for (const auto &req : kRectangleRequests) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(req.name) + ", " + std::to_string(row.count) + " rectangles");
            EXPECT_EQ(req.size(nullptr, row.count), row.size);
        }
    }
}

// SetCursorName and ChangeCursorByName: the name length field at 8, the name
// at 12.
struct NameRequest {
    const char *name;
    const void *(*list)(const void *);
    int (*length)(const void *);
    wyr_untyped_iterator_t (*end)(const void *);
    int (*size)(const void *);
};

#define NAME_REQUEST(req)                                                                          \
    {                                                                                              \
        #req,                                                                                      \
            [](const void *r) -> const void * {                                                    \
                return wyr_xfixes_##req##_name(static_cast<const wyr_xfixes_##req##_request_t *>(r)); \
            },                                                                                     \
            [](const void *r) -> int {                                                             \
                return wyr_xfixes_##req##_name_length(                                             \
                    static_cast<const wyr_xfixes_##req##_request_t *>(r));                         \
            },                                                                                     \
            [](const void *r) {                                                                    \
                return wyr_xfixes_##req##_name_end(                                                \
                    static_cast<const wyr_xfixes_##req##_request_t *>(r));                         \
            },                                                                                     \
            [](const void *r) -> int { return wyr_xfixes_##req##_sizeof(r); }                      \
    }

const NameRequest kNameRequests[] = {
    NAME_REQUEST(set_cursor_name),
    NAME_REQUEST(change_cursor_by_name),
};

TEST(RequestAccessors, CursorNameRequests) {
    struct Row {
        uint16_t nbytes;
        int end; // offset of the name end, its index and the request size
    };
    const Row rows[] = {{5, 17}, {0, 12}, {0xFFFF, 12 + 65535}};
    for (const auto &req : kNameRequests) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(req.name) + ", name length " + std::to_string(row.nbytes));
            Buffer record(row.end);
            // The length field at 2 and the pad bytes at 10 hold other values:
            // the count is the name length field alone.
            record.fill(0, 12, 0xFF).put16(8, row.nbytes);

            EXPECT_EQ(at(req.list(record.data()), record), 12);
            EXPECT_EQ(req.length(record.data()), row.nbytes);
            const wyr_untyped_iterator_t end = req.end(record.data());
            expect_at(end, record.data(), {row.end, 0, row.end});
            EXPECT_EQ(req.size(record.data()), row.end);
        }
    }
}

// CreatePointerBarrier: the device count at 26, the 16-bit devices at 28.
TEST(RequestAccessors, CreatePointerBarrierDevices) {
    struct Row {
        uint16_t num_devices;
        int end; // offset of the list end, its index and the request size
    };
    const Row rows[] = {{3, 34}, {0, 28}, {0xFFFF, 28 + 131070}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.num_devices) + " devices");
        Buffer record(row.end);
        record.fill(0, 28, 0xFF).put16(26, row.num_devices);
        const auto *r = record.as<wyr_xfixes_create_pointer_barrier_request_t>();

        EXPECT_EQ(at(wyr_xfixes_create_pointer_barrier_devices(r), record), 28);
        EXPECT_EQ(wyr_xfixes_create_pointer_barrier_devices_length(r), row.num_devices);
        const wyr_untyped_iterator_t end = wyr_xfixes_create_pointer_barrier_devices_end(r);
        expect_at(end, record.data(), {row.end, 0, row.end});
        EXPECT_EQ(wyr_xfixes_create_pointer_barrier_sizeof(r), row.end);
    }
}

// ------------------------------------------------------------ region and barrier iterators

// Positions are given as {element offset from p, remaining, index}; the
// elements are 4 bytes.
struct Position {
    int element;
    int32_t remaining;
    int32_t index;
};

struct EndRow {
    Position from;
    Position to; // remaining is always 0
};

const std::vector<EndRow> kEndRows = {
    {{0, 3, 40}, {3, 0, 52}},
    {{0, 0, 40}, {0, 0, 40}},
    {{3, -3, 52}, {0, 0, 40}}, // the remaining count is signed
    {{0, 1, std::numeric_limits<int32_t>::max()},
     {1, 0, std::numeric_limits<int32_t>::min() + 3}}, // the index wraps at 32 bits
};

struct NextRow {
    Position from;
    int steps;
    Position to;
};

const std::vector<NextRow> kNextRows = {
    {{0, 3, 40}, 1, {1, 2, 44}},
    {{0, 3, 40}, 3, {3, 0, 52}},
    {{0, 0, 40}, 1, {1, -1, 44}}, // nothing is checked past the end
    {{0, 1, std::numeric_limits<int32_t>::max() - 1}, 1,
     {1, 0, std::numeric_limits<int32_t>::min() + 2}},
};

template <class Iterator>
void check_fixed_iterator(void (*next)(Iterator *), wyr_untyped_iterator_t (*end)(Iterator)) {
    uint32_t elements[8] = {};
    auto *p = reinterpret_cast<decltype(Iterator{}.data)>(elements);
    for (const auto &row : kEndRows) {
        SCOPED_TRACE("end of {p + " + std::to_string(4 * row.from.element) + ", " +
                     std::to_string(row.from.remaining) + ", " + std::to_string(row.from.index) +
                     "}");
        const Iterator it{p + row.from.element, row.from.remaining, row.from.index};
        const wyr_untyped_iterator_t e = end(it);
        expect_at(e, p + row.to.element, 0, row.to.index);
    }
    for (const auto &row : kNextRows) {
        SCOPED_TRACE(std::to_string(row.steps) + " steps from {p + " +
                     std::to_string(4 * row.from.element) + ", " +
                     std::to_string(row.from.remaining) + ", " + std::to_string(row.from.index) +
                     "}");
        Iterator it{p + row.from.element, row.from.remaining, row.from.index};
        for (int i = 0; i < row.steps; ++i)
            next(&it);
        expect_at(it, p + row.to.element, row.to.remaining, row.to.index);
    }
}

TEST(Iterators, Region) {
    check_fixed_iterator<wyr_xfixes_region_iterator_t>(wyr_xfixes_region_next,
                                                       wyr_xfixes_region_end);
}

TEST(Iterators, Barrier) {
    check_fixed_iterator<wyr_xfixes_barrier_iterator_t>(wyr_xfixes_barrier_next,
                                                        wyr_xfixes_barrier_end);
}

} // namespace
