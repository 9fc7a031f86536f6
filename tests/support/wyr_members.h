// Member tables: each member of a public C record, found by its name, checked
// for its byte offset, its width and its signedness against values written
// out by hand from the protocol's encoding.  A request function's parameters
// are named after its request record's members, so a table of the request
// record also pins the order in which a caller's values go out.
//
//   const wyrtest::MemberRow rows[] = {
//       WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shape_extents_x, 12, 2, Signed),
//       WYR_MEMBER(wyr_shape_query_extents_reply_t, bounding_shape_extents_width, 16, 2, Unsigned),
//       WYR_MEMBER(wyr_sync_waitcondition_t, trigger, 0, 20, Record),
//   };
//   wyrtest::expect_members(rows);
//
// The signedness is read, not asked of the type: the member's bytes are all
// set, so their top bit is set, and the value read back through the member
// is negative exactly when the member is signed.  For a fixed array the
// width is the whole array's and the signedness its elements'.
#ifndef WYR_MEMBERS_H
#define WYR_MEMBERS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace wyrtest {

enum class Sign {
    Unsigned, // an integer whose value with the top bit set reads as positive
    Signed,   // ... reads as negative
    Record,   // a record or an array of records: no sign of its own
};

struct MemberRow {
    const char *name; // record.member
    size_t offset;    // offsetof, from the C declaration
    size_t width;     // sizeof the member
    Sign sign;        // read back through the member
    size_t expected_offset;
    size_t expected_width;
    Sign expected_sign;
};

// Sets every byte of a record to 0xFF and reads the member back.
template <class Record, class Read> Sign read_sign(Read read) {
    Record r;
    std::memset(static_cast<void *>(&r), 0xFF, sizeof r);
    const auto &member = read(r);
    using Member = std::remove_cvref_t<decltype(member)>;
    using Element = std::remove_all_extents_t<Member>;
    if constexpr (std::is_arithmetic_v<Element>) {
        Element value;
        std::memcpy(&value, &member, sizeof value);
        return value < 0 ? Sign::Signed : Sign::Unsigned;
    } else {
        return Sign::Record;
    }
}

inline const char *sign_name(Sign s) {
    switch (s) {
    case Sign::Unsigned:
        return "unsigned";
    case Sign::Signed:
        return "signed";
    case Sign::Record:
        return "record";
    }
    return "?";
}

template <size_t N> void expect_members(const MemberRow (&rows)[N]) {
    for (const MemberRow &row : rows) {
        EXPECT_EQ(row.offset, row.expected_offset) << row.name << ": offset";
        EXPECT_EQ(row.width, row.expected_width) << row.name << ": width";
        EXPECT_EQ(row.sign, row.expected_sign)
            << row.name << ": reads as " << sign_name(row.sign) << ", the protocol says "
            << sign_name(row.expected_sign);
    }
}

} // namespace wyrtest

#define WYR_MEMBER(record, member, offset, width, sign)                                            \
    ::wyrtest::MemberRow {                                                                         \
        #record "." #member, offsetof(record, member), sizeof(static_cast<record *>(nullptr)->member), \
            ::wyrtest::read_sign<record>([](const record &r) -> const auto & { return r.member; }), \
            offset, width, ::wyrtest::Sign::sign                                                   \
    }

// The rows that many records share, each member still a row of its own.

// Bytes 0-3 of every request record: major opcode, minor opcode, length in
// words, as the core connection library fills them.
#define WYR_REQUEST_HEADER(record)                                                                 \
    WYR_MEMBER(record, major_opcode, 0, 1, Unsigned),                                              \
        WYR_MEMBER(record, minor_opcode, 1, 1, Unsigned),                                          \
        WYR_MEMBER(record, length, 2, 2, Unsigned)
// Bytes 0 and 2-7 of every reply record: response type, sequence number and
// length in words.  Byte 1 is each reply's own and stays a row of its record.
#define WYR_REPLY_HEADER(record)                                                                   \
    WYR_MEMBER(record, response_type, 0, 1, Unsigned),                                             \
        WYR_MEMBER(record, sequence, 2, 2, Unsigned), WYR_MEMBER(record, length, 4, 4, Unsigned)
// Bytes 0-7 of a reply whose byte 1 is unused (pad0), as in every reply of
// some extensions.
#define WYR_REPLY_HEADER_PAD0(record)                                                              \
    WYR_REPLY_HEADER(record), WYR_MEMBER(record, pad0, 1, 1, Unsigned)
// A typed iterator: element pointer, signed remaining count, signed byte index.
#define WYR_ITERATOR(iterator)                                                                     \
    WYR_MEMBER(iterator, data, 0, sizeof(void *), Record),                                         \
        WYR_MEMBER(iterator, remaining, sizeof(void *), 4, Signed),                                \
        WYR_MEMBER(iterator, index, sizeof(void *) + 4, 4, Signed)

#endif
