// Table-driven checks that every suite shares: a request pair against a row of
// hand-written expected values (fixed part, pad elements, lists, or a value
// list), the reply functions' pass-through of the reply and the error
// out-parameter, iterator positions and the steps of fixed-size iterators,
// records laid out in memory, and the extension record.  The tables of
// expected values stay in the suites; only the checking lives here.
#ifndef WYR_TABLES_H
#define WYR_TABLES_H

#include "wyr_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wyrtest {

using Bytes = std::vector<uint8_t>;

// Fills the stack below the caller with a non-zero pattern, so that a pad
// byte that a request function leaves unwritten shows in what it sends.
[[gnu::noinline]] inline void dirty_stack() {
    volatile uint8_t junk[8192];
    for (volatile uint8_t &b : junk)
        b = 0xA5;
}

// The 16-bit length field of a request on the wire (bytes 2-3, machine byte
// order); 0 when fewer than 4 bytes went out.
inline uint16_t wire_length_field(const wyr_test::request_record &r) {
    uint16_t length = 0;
    if (r.wire.size() >= 4)
        std::memcpy(&length, r.wire.data() + 2, sizeof length);
    return length;
}

// ---------------------------------------------------------------------------
// Request pairs.

// Sends one request and returns its cookie's sequence number.
using SendFn = std::function<uint32_t(wyr_connection_t *)>;

// The two functions of a pair, checked first, for a row: without a reply
// _checked passes WYR_SEND_CHECKED and the plain function 0; with a reply the
// plain function passes WYR_SEND_CHECKED and _unchecked 0.
#define WYR_NO_REPLY(fn, ...)                                                                      \
    [](wyr_connection_t *c) { return fn##_checked(c __VA_OPT__(, ) __VA_ARGS__).sequence; },       \
        [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; }
#define WYR_WITH_REPLY(fn, ...)                                                                    \
    [](wyr_connection_t *c) { return fn(c __VA_OPT__(, ) __VA_ARGS__).sequence; },                 \
        [](wyr_connection_t *c) { return fn##_unchecked(c __VA_OPT__(, ) __VA_ARGS__).sequence; }

// A list element of a request and the pad element after it.
struct ListPart {
    const void *base; // the caller's array: it goes out in place, never copied
    int32_t length;   // the list element's byte length
    int32_t pad = 0;  // the pad element's length
    std::optional<Bytes> bytes = std::nullopt; // the list's bytes, where the row writes them out
};

// One request: its pair of send functions and what both must hand to the
// core, written out by hand.
struct RequestRow {
    const char *name;
    uint8_t minor_opcode;
    bool has_reply;
    SendFn checked;   // the function that passes WYR_SEND_CHECKED
    SendFn unchecked; // the other one of the pair: flags 0
    int32_t fixed_size;
    Bytes after_header;    // from byte 4 on, as far as the table's Reach says
    int32_t fixed_pad = 0; // the pad element after the fixed part
    std::vector<ListPart> lists = {};
    int extra_flags = 0;       // passed by both functions of the pair (WYR_SEND_REPLY_FDS)
    std::vector<int> fds = {}; // descriptors sent beside the bytes
};

inline void PrintTo(const RequestRow &row, std::ostream *os) { *os << row.name; }

// How far the hand-written bytes of a table's rows reach.
enum class Reach {
    // The whole request from byte 4: the fixed part and its pad as zero bytes,
    // then each list's bytes (every list gives them) and its pad as zero bytes.
    wire,
    // The fixed part alone from byte 4; the rest of the request is checked by
    // its size, and each list's bytes where the row gives them.
    fixed_part,
};

// What a suite's requests go out under: the extension record, the major
// opcode the suite gives it, and how far its rows' bytes reach.
struct Requests {
    const wyr_extension_t *extension;
    uint8_t major_opcode;
    Reach reach;
};

// A stand-in connection on which the suite's extension has its major opcode.
class RequestTest : public CoreTest {
protected:
    explicit RequestTest(Requests requests) : requests_(requests) {}

    void SetUp() override {
        CoreTest::SetUp();
        wyr_test_set_major_opcode(c, requests_.extension, requests_.major_opcode);
    }

    // One recorded request against the row: flags, descriptors, description,
    // vector and bytes.
    void expect_request(const wyr_test::request_record &r, const RequestRow &row, int flags) const {
        EXPECT_EQ(r.flags, flags);
        EXPECT_EQ(r.with_fds, !row.fds.empty());
        EXPECT_EQ(r.fds, row.fds);

        const size_t parts = 2 + 2 * row.lists.size();
        const wyr_request_description_t &d = r.description_copy;
        EXPECT_EQ(d.part_count, parts);
        EXPECT_EQ(d.extension, requests_.extension);
        EXPECT_EQ(d.minor_opcode, row.minor_opcode);
        EXPECT_EQ(d.no_reply, row.has_reply ? 0 : 1);
        if (r.description) { // the function's own record, left as it was by the send
            EXPECT_EQ(r.description->minor_opcode, row.minor_opcode);
            EXPECT_EQ(r.description->no_reply, row.has_reply ? 0 : 1);
        }
        ASSERT_EQ(r.parts.size(), parts);

        EXPECT_NE(r.parts[0].base, nullptr);
        EXPECT_EQ(r.parts[0].length, row.fixed_size);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, row.fixed_pad);
        size_t total = size_t(row.fixed_size) + size_t(row.fixed_pad);
        Bytes wire_after_header = row.after_header;
        for (size_t i = 0; i < row.lists.size(); ++i) {
            SCOPED_TRACE("list " + std::to_string(i));
            const ListPart &want = row.lists[i];
            const auto &list = r.parts[2 + 2 * i];
            const auto &pad = r.parts[3 + 2 * i];
            EXPECT_EQ(list.base, want.base);
            EXPECT_EQ(list.length, want.length);
            EXPECT_EQ(pad.base, nullptr);
            EXPECT_EQ(pad.length, want.pad);
            if (want.bytes) {
                EXPECT_EQ(list.bytes, *want.bytes);
                wire_after_header.insert(wire_after_header.end(), want.bytes->begin(),
                                         want.bytes->end());
                wire_after_header.insert(wire_after_header.end(), size_t(want.pad), 0);
            } else if (requests_.reach == Reach::wire) {
                ADD_FAILURE() << "a row of a whole-wire table gives no bytes for list " << i;
            }
            total += size_t(want.length) + size_t(want.pad);
        }

        const Bytes header =
            bytes({requests_.major_opcode, row.minor_opcode}, u16bytes(uint16_t(total / 4)));
        if (requests_.reach == Reach::wire) {
            EXPECT_EQ(r.wire, bytes(header, wire_after_header));
        } else {
            EXPECT_EQ(body(r), row.after_header);
            EXPECT_EQ(r.wire.size(), total);
            if (r.wire.size() >= 4) {
                EXPECT_EQ(Bytes(r.wire.begin(), r.wire.begin() + 4), header);
            }
        }
    }

    // Both functions of the row's pair, each once over a dirtied stack: each
    // returns the sequence number the core gave it, sends what the row says
    // with its own flags, and the two use descriptions of equal content at
    // different addresses and send the same bytes.
    void expect_pair(const RequestRow &row) {
        uint32_t cookies[2] = {};
        const auto &checked = sent([&] {
            dirty_stack();
            cookies[0] = row.checked(c);
        });
        const auto &unchecked = sent([&] {
            dirty_stack();
            cookies[1] = row.unchecked(c);
        });
        {
            SCOPED_TRACE("checked function");
            EXPECT_EQ(cookies[0], checked.sequence);
            expect_request(checked, row, WYR_SEND_CHECKED | row.extra_flags);
        }
        {
            SCOPED_TRACE("unchecked function");
            EXPECT_EQ(cookies[1], unchecked.sequence);
            expect_request(unchecked, row, row.extra_flags);
        }
        EXPECT_NE(checked.description, unchecked.description);
        EXPECT_EQ(checked.wire, unchecked.wire);
    }

    // A request without a reply whose value list, packed, follows the fixed
    // part and its pad element, with no pad element after it: the fixed part
    // from byte 4 and the packed list written out by hand, the whole request
    // on the wire checked against them.
    void expect_value_list_request(const wyr_test::request_record &r, uint8_t minor_opcode,
                                   int32_t fixed_size, const Bytes &after_header,
                                   int32_t list_length, const Bytes &packed) const {
        const wyr_request_description_t &d = r.description_copy;
        EXPECT_EQ(d.part_count, 3u);
        EXPECT_EQ(d.extension, requests_.extension);
        EXPECT_EQ(d.minor_opcode, minor_opcode);
        EXPECT_EQ(d.no_reply, 1);
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_EQ(r.parts[0].length, fixed_size);
        EXPECT_EQ(body(r), after_header);
        EXPECT_EQ(r.parts[1].base, nullptr);
        EXPECT_EQ(r.parts[1].length, 0);
        EXPECT_EQ(r.parts[2].length, list_length);
        EXPECT_EQ(r.parts[2].bytes, packed);
        const uint16_t length = static_cast<uint16_t>((fixed_size + list_length) / 4);
        EXPECT_EQ(r.wire, bytes({requests_.major_opcode, minor_opcode}, u16bytes(length),
                                after_header, packed));
    }

    // Every row of a table, each under its name.
    template <class Rows> void expect_pairs(const Rows &rows) {
        for (const RequestRow &row : rows) {
            SCOPED_TRACE(row.name);
            expect_pair(row);
        }
    }

private:
    Requests requests_;
};

// The descriptions that the functions of one request passed (plain,
// _checked, _aux ...): each function has its own, all of equal content.
inline void expect_own_descriptions_of_equal_content(
    std::initializer_list<const wyr_request_description_t *> seen) {
    const std::vector<const wyr_request_description_t *> d(seen);
    for (size_t i = 0; i < d.size(); ++i) {
        ASSERT_NE(d[i], nullptr);
        for (size_t j = i + 1; j < d.size(); ++j) {
            ASSERT_NE(d[j], nullptr);
            EXPECT_NE(d[i], d[j]);
            EXPECT_EQ(d[i]->part_count, d[j]->part_count);
            EXPECT_EQ(d[i]->extension, d[j]->extension);
            EXPECT_EQ(d[i]->minor_opcode, d[j]->minor_opcode);
            EXPECT_EQ(d[i]->no_reply, d[j]->no_reply);
        }
    }
}

// ---------------------------------------------------------------------------
// Reply functions.

// Calls a reply function with a cookie of the given sequence number.
using ReplyFn = std::function<const void *(wyr_connection_t *, uint32_t, wyr_error_record_t **)>;

struct ReplyRow {
    const char *name;
    ReplyFn reply;
};

inline void PrintTo(const ReplyRow &row, std::ostream *os) { *os << row.name; }

// The row of a request's reply function: WYR_REPLY_ROW(composite, query_version).
#define WYR_REPLY_ROW(prefix, request)                                                             \
    wyrtest::ReplyRow {                                                                            \
        #request, [](wyr_connection_t *c, uint32_t s, wyr_error_record_t **e) -> const void * {    \
            return wyr_##prefix##_##request##_reply(c, wyr_##prefix##_##request##_cookie_t{s}, e); \
        }                                                                                          \
    }

// What an out-parameter held before the call: a reply function that writes
// to it on success shows as a change.  Never dereferenced.
inline wyr_error_record_t *untouched_error() {
    static int placeholder;
    return reinterpret_cast<wyr_error_record_t *>(&placeholder);
}

// Each check below makes one reply call and finds one wait in the log, for
// the sequence number given and with the caller's out-parameter.

// A queued reply comes back as it is, the out-parameter untouched.
inline void expect_reply_returned(wyr_connection_t *c, const ReplyFn &reply, uint32_t sequence) {
    Buffer record(32);
    const size_t waits = wyr_test_waits(c).size();
    wyr_test_queue_reply(c, sequence, record.data());
    wyr_error_record_t *e = untouched_error();
    EXPECT_EQ(reply(c, sequence, &e), static_cast<const void *>(record.data()));
    EXPECT_EQ(e, untouched_error());
    const auto &log = wyr_test_waits(c);
    ASSERT_EQ(log.size(), waits + 1);
    EXPECT_EQ(log[waits].sequence, sequence);
    EXPECT_EQ(log[waits].error, &e);
}

// Nothing queued: null, the out-parameter untouched.
inline void expect_nothing_came(wyr_connection_t *c, const ReplyFn &reply, uint32_t sequence) {
    const size_t waits = wyr_test_waits(c).size();
    wyr_error_record_t *e = untouched_error();
    EXPECT_EQ(reply(c, sequence, &e), nullptr);
    EXPECT_EQ(e, untouched_error());
    const auto &log = wyr_test_waits(c);
    ASSERT_EQ(log.size(), waits + 1);
    EXPECT_EQ(log[waits].sequence, sequence);
    EXPECT_EQ(log[waits].error, &e);
}

// A queued error comes back through the out-parameter, the reply null.
inline void expect_error_through(wyr_connection_t *c, const ReplyFn &reply, uint32_t sequence) {
    wyr_error_record_t *error = wyr_test_error_new(3);
    const size_t waits = wyr_test_waits(c).size();
    wyr_test_queue_error(c, sequence, error);
    wyr_error_record_t *e = nullptr;
    EXPECT_EQ(reply(c, sequence, &e), nullptr);
    EXPECT_EQ(e, error);
    const auto &log = wyr_test_waits(c);
    if (log.size() == waits + 1) {
        EXPECT_EQ(log[waits].sequence, sequence);
        EXPECT_EQ(log[waits].error, &e);
    } else {
        ADD_FAILURE() << "expected one wait, got " << log.size() - waits;
    }
    wyr_test_error_free(error);
}

// A null out-parameter is passed on as null.
inline void expect_null_out_parameter(wyr_connection_t *c, const ReplyFn &reply,
                                      uint32_t sequence) {
    Buffer record(32);
    const size_t waits = wyr_test_waits(c).size();
    wyr_test_queue_reply(c, sequence, record.data());
    EXPECT_EQ(reply(c, sequence, nullptr), static_cast<const void *>(record.data()));
    const auto &log = wyr_test_waits(c);
    ASSERT_EQ(log.size(), waits + 1);
    EXPECT_EQ(log[waits].sequence, sequence);
    EXPECT_EQ(log[waits].error, nullptr);
}

// All four, for every row of a table, each under its name.
template <class Rows> void expect_replies_pass_through(wyr_connection_t *c, const Rows &rows) {
    for (const ReplyRow &row : rows) {
        SCOPED_TRACE(row.name);
        expect_reply_returned(c, row.reply, 0xFFFFFFF0);
        expect_nothing_came(c, row.reply, 7);
        expect_error_through(c, row.reply, 0xFFFFFFFF);
        expect_null_out_parameter(c, row.reply, 1);
    }
}

// ---------------------------------------------------------------------------
// Positions in a record.

// The byte offset of p from the record's start.
inline ptrdiff_t offset_of(const void *p, const void *record) {
    return static_cast<const uint8_t *>(p) - static_cast<const uint8_t *>(record);
}

// An expected iterator position: byte offset of the pointer from the record,
// remaining count, byte index.
struct At {
    ptrdiff_t offset;
    int32_t remaining;
    int32_t index;
};

// Any iterator, typed or untyped, against an expected position ...
template <class Iterator> void expect_at(const Iterator &it, const void *record, At want) {
    EXPECT_EQ(offset_of(it.data, record), want.offset);
    EXPECT_EQ(it.remaining, want.remaining);
    EXPECT_EQ(it.index, want.index);
}

// ... or against an expected pointer, for iterators over a caller's array.
template <class Iterator>
void expect_at(const Iterator &it, const void *data, int32_t remaining, int32_t index) {
    EXPECT_EQ(static_cast<const void *>(it.data), data);
    EXPECT_EQ(it.remaining, remaining);
    EXPECT_EQ(it.index, index);
}

// A typed iterator's _next and _end over the untyped layout, so that one
// table covers iterators of every type.
using NextFn = void (*)(wyr_untyped_iterator_t *);
using EndFn = wyr_untyped_iterator_t (*)(wyr_untyped_iterator_t);

template <class Iterator> Iterator typed(wyr_untyped_iterator_t u) {
    Iterator i{};
    i.data = static_cast<decltype(i.data)>(u.data);
    i.remaining = u.remaining;
    i.index = u.index;
    return i;
}

template <class Iterator, void (*Next)(Iterator *)> void untyped_next(wyr_untyped_iterator_t *u) {
    Iterator i = typed<Iterator>(*u);
    Next(&i);
    *u = wyr_untyped_iterator_t{i.data, i.remaining, i.index};
}

template <class Iterator, wyr_untyped_iterator_t (*End)(Iterator)>
wyr_untyped_iterator_t untyped_end(wyr_untyped_iterator_t u) {
    return End(typed<Iterator>(u));
}

// The NextFn and EndFn of a type: WYR_UNTYPED_STEPS(wyr_record_range).
#define WYR_UNTYPED_STEPS(type)                                                                    \
    wyrtest::untyped_next<type##_iterator_t, type##_next>,                                         \
        wyrtest::untyped_end<type##_iterator_t, type##_end>

// A fixed-size type's steps from {base, remaining, index}: where _next moves
// the position, and where _end of it lies.
struct StepRow {
    const char *name;
    NextFn next;
    EndFn end;
    int32_t remaining;
    int32_t index;
    At after_next;
    At at_end;
};

inline void expect_steps(const StepRow &row, void *base) {
    const wyr_untyped_iterator_t start{base, row.remaining, row.index};
    wyr_untyped_iterator_t i = start;
    row.next(&i);
    expect_at(i, base, row.after_next);
    expect_at(row.end(start), base, row.at_end);
}

// ---------------------------------------------------------------------------
// Records and lists in memory.

// A record whose bytes are 1, 2, ..., sizeof(T), for records up to 255 bytes.
template <class T> T numbered_record() {
    static_assert(sizeof(T) <= 255);
    T record;
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<uint8_t>(i + 1);
    std::memcpy(&record, b, sizeof record);
    return record;
}

// The bytes of a value as they lie in memory.
template <class T> Bytes bytes_of(const T &v) {
    const auto *p = reinterpret_cast<const uint8_t *>(&v);
    return Bytes(p, p + sizeof v);
}

// The bytes in a heap block of exactly their length, so that a read past
// them is caught by AddressSanitizer.
inline std::unique_ptr<uint8_t[]> exact_copy(const Bytes &b) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[b.size()]);
    if (!b.empty())
        std::memcpy(out.get(), b.data(), b.size());
    return out;
}

// ---------------------------------------------------------------------------
// The extension record: the name a client asks the server for, and the slot
// the core fills in at first use, zero until then.
inline void expect_extension_record(const wyr_extension_t &ext, const char *name) {
    ASSERT_NE(ext.name, nullptr);
    EXPECT_STREQ(ext.name, name);
    EXPECT_EQ(ext.slot, 0);
}

// The names the suites use unqualified: `using namespace wyrtest::names;`.
namespace names {
using wyrtest::At;
using wyrtest::Buffer;
using wyrtest::bytes;
using wyrtest::Bytes;
using wyrtest::bytes_of;
using wyrtest::dirty_stack;
using wyrtest::EndFn;
using wyrtest::exact_copy;
using wyrtest::expect_at;
using wyrtest::NextFn;
using wyrtest::numbered_record;
using wyrtest::offset_of;
using wyrtest::u16bytes;
using wyrtest::u32bytes;
using wyrtest::wire_length_field;
} // namespace names

} // namespace wyrtest

#endif // WYR_TABLES_H
