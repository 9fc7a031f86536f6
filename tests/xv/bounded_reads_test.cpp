// XVideo reply sizes over lists of variable-size records, for replies whose
// counts promise more than they hold.  Each buffer is exactly 32 + 4 x the
// length word bytes, so the sanitizer build catches a read past the reply;
// the walk stops at the reply's end and the size is never more than that.
#include <wyr/xv.h>

#include <utility>
#include <vector>

#include "wyr_fixture.h"

namespace {

enum class Record { Adaptor, Encoding, Attribute };

struct ShortReply {
    const char *name;
    int (*size)(const void *);
    Record element;
    uint32_t length_word;
    uint32_t count;
    std::vector<std::pair<size_t, uint32_t>> elements; // offset, name length
    uint16_t formats;                                  // of each adaptor
    int expected_size;
};

void lay_out(wyrtest::Buffer &b, const ShortReply &row) {
    b.put8(0, 1).put32(4, row.length_word);
    if (row.element == Record::Attribute)
        b.put32(8, row.count);
    else
        b.put16(8, static_cast<uint16_t>(row.count));
    for (const auto &[at, name] : row.elements) {
        switch (row.element) {
        case Record::Adaptor: // 12 + name padded to 4 + 8 per format
            b.put16(at + 4, static_cast<uint16_t>(name)).put16(at + 8, row.formats);
            break;
        case Record::Encoding: // 20 + name padded to 4
            b.put16(at + 4, static_cast<uint16_t>(name));
            break;
        case Record::Attribute: // 16 + name padded to 4
            b.put32(at + 12, name);
            break;
        }
    }
}

const ShortReply rows[] = {
    {"QueryAdaptors, nothing after the fixed part", wyr_xv_query_adaptors_sizeof, Record::Adaptor,
     0, 3, {}, 0, 32},
    {"QueryAdaptors, the next fixed part would start at the end", wyr_xv_query_adaptors_sizeof,
     Record::Adaptor, 3, 2, {{32, 0}}, 0, 44},
    {"QueryAdaptors, the next fixed part is cut", wyr_xv_query_adaptors_sizeof, Record::Adaptor, 4,
     2, {{32, 0}}, 0, 48},
    {"QueryAdaptors, the element reaches past the end", wyr_xv_query_adaptors_sizeof,
     Record::Adaptor, 5, 1, {{32, 5}}, 2, 52},
    {"QueryAdaptors, well-formed", wyr_xv_query_adaptors_sizeof, Record::Adaptor, 9, 1, {{32, 5}},
     2, 68},
    {"QueryEncodings, nothing after the fixed part", wyr_xv_query_encodings_sizeof,
     Record::Encoding, 0, 1, {}, 0, 32},
    {"QueryEncodings, the next fixed part would start at the end", wyr_xv_query_encodings_sizeof,
     Record::Encoding, 6, 2, {{32, 1}}, 0, 56},
    {"QueryEncodings, the next fixed part is cut", wyr_xv_query_encodings_sizeof,
     Record::Encoding, 7, 2, {{32, 0}}, 0, 60},
    {"QueryEncodings, the element reaches past the end", wyr_xv_query_encodings_sizeof,
     Record::Encoding, 5, 1, {{32, 8}}, 0, 52},
    {"QueryPortAttributes, the next fixed part is cut", wyr_xv_query_port_attributes_sizeof,
     Record::Attribute, 7, 3, {{32, 6}}, 0, 60},
    {"QueryPortAttributes, the element reaches past the end",
     wyr_xv_query_port_attributes_sizeof, Record::Attribute, 4, 1, {{32, 0xFFFF}}, 0, 48},
    // 16 + 0xFFFFFFF0 is 0 in 32 bits: a size below the fixed part ends the
    // walk at the end instead of standing still on the record.
    {"QueryPortAttributes, a name length whose size wraps", wyr_xv_query_port_attributes_sizeof,
     Record::Attribute, 4, 2, {{32, 0xFFFFFFF0u}}, 0, 48},
};

TEST(XvBoundedReads, ReplySizeStopsAtTheReplysEnd) {
    for (const ShortReply &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(32 + 4 * static_cast<size_t>(row.length_word));
        lay_out(b, row);
        EXPECT_EQ(row.size(b.data()), row.expected_size);
    }
}

} // namespace
