// Private helpers that the generated libraries call: the request frame, the
// list accessors, the iterator steps and the value-list packing.  Each rule
// of the libraries lives here once; generated code only stores fields and
// calls these.  Header-only and free of the C++ runtime: the libraries link
// against libc and the core connection library alone.
#pragma once

#include <wyr/wyr.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define WYR_EXPORT __attribute__((visibility("default")))

namespace wyr {

// ---------------------------------------------------------------------------
// Request frame

// Puts a part into the vector and the pad element after it: {base, length},
// then {null, (-length) & 3}, the pad computed from the length just stored.
inline void put_part(wyr_iovec_t *element, void *base, uint32_t length) {
    element[0].base = base;
    element[0].length = static_cast<int32_t>(length);
    element[1].base = nullptr;
    element[1].length = static_cast<int32_t>((0u - static_cast<uint32_t>(element[0].length)) & 3u);
}

// A list or data part is sent from the caller's memory, which the core only
// reads.
inline void put_list(wyr_iovec_t *element, const void *list, uint32_t length) {
    put_part(element, const_cast<void *>(list), length);
}

// Byte length of a list sent from a count: count x size formed in 64 bits
// and kept to its low 32 bits.
inline uint32_t list_bytes(uint64_t count, uint32_t size) {
    return static_cast<uint32_t>(count * size);
}

// ---------------------------------------------------------------------------
// Lists inside records

inline const char *at(const void *record, uint32_t offset) {
    return static_cast<const char *>(record) + offset;
}

// Byte distance from the record to a position, cut to 32 bits.
inline int32_t index_of(const void *record, const void *position) {
    uintptr_t distance = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(record);
    return static_cast<int32_t>(static_cast<uint32_t>(distance));
}

// Advances a position by a signed 64-bit byte count without forming an
// out-of-range pointer expression.
inline char *advance(const void *position, int64_t bytes) {
    return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(position) +
                                    static_cast<uintptr_t>(bytes));
}

// Element count of a request list whose count is no field: what the
// request's 16-bit length (in 4-byte units) leaves after the fixed part,
// in whole elements.  A length shorter than the fixed part leaves nothing,
// so the count never wraps around from a negative byte length.
inline uint64_t request_count(uint16_t length_field, uint32_t fixed, uint32_t size) {
    int64_t bytes = static_cast<int32_t>(static_cast<uint32_t>(length_field) * 4u);
    if (bytes < static_cast<int64_t>(fixed)) {
        return 0;
    }
    return static_cast<uint64_t>(bytes - fixed) / size;
}

// The position past a list of plain values: {start + count x size, 0, offset}.
inline wyr_untyped_iterator_t list_end(const void *record, const void *start, int64_t count,
                                       uint32_t size) {
    char *end = advance(start, count * static_cast<int64_t>(size));
    return wyr_untyped_iterator_t{end, 0, index_of(record, end)};
}

// Start of a part that follows a variable part: the end of the part before
// it, moved up so that its offset from the record's start is aligned by the
// mask (3 for elements of 4 bytes or more, 0 for bytes).
inline char *follow(wyr_untyped_iterator_t previous, uint32_t mask) {
    uint32_t skip = (0u - static_cast<uint32_t>(previous.index)) & mask;
    return static_cast<char *>(previous.data) + skip;
}

template <class Iterator>
inline Iterator list_iterator(const void *record, const void *start, int32_t count) {
    Iterator i;
    i.data = static_cast<decltype(i.data)>(const_cast<void *>(start));
    i.remaining = count;
    i.index = index_of(record, start);
    return i;
}

// ---------------------------------------------------------------------------
// Sizes, unsigned 32-bit, wrapping

// A list's block and the pad that aligns it, taken on the block alone.
inline uint32_t padded_block(uint64_t count, uint32_t size, uint32_t align) {
    uint32_t block = static_cast<uint32_t>(count * size);
    return block + ((0u - block) & (align - 1u));
}

// A pad that the format places after a list: brings the running size to a
// multiple of `to`.
inline uint32_t pad_to(uint32_t total, uint32_t to) {
    return total + ((0u - total) & (to - 1u));
}

// The block of a list of variable-size records: the sum of the element
// sizes, walked from the first element, and one pad after the last.  The
// element size function is a template argument, so that the compiler sees
// through the call.
template <int (*ElementSizeof)(const void *)>
inline uint32_t variable_block(const void *first, uint64_t count, uint32_t align) {
    const char *position = static_cast<const char *>(first);
    uint32_t block = 0;
    for (uint64_t k = 0; k < count; ++k) {
        uint32_t s = static_cast<uint32_t>(ElementSizeof(position));
        block += s;
        position += s;
    }
    return block + ((0u - block) & (align - 1u));
}

// ---------------------------------------------------------------------------
// Walks inside a reply, which a server that is buggy or hostile may fill with
// counts that promise more than it sent.  A reply holds 32 + 4 x its length
// word bytes, its bound; a walk over a list of variable-size records in it
// reads an element's size only when the element's whole fixed part lies
// inside the reply, and stops at the bound when an element's fixed part does
// not fit or its size reaches past it.  A well-formed reply walks exactly as
// without the bound.
//
// The walk keeps its position as a 64-bit offset from the reply's start, as
// hand-written C would: the offset starts at most at the bound and grows by
// less than 2^32 per element, and the walk stops once it passes the bound, so
// no sum wraps and one compare per element against the bound suffices.

// The bound of a reply, in 64 bits.
inline uint64_t reply_bound(uint32_t length_word) {
    return 32 + 4 * static_cast<uint64_t>(length_word);
}

// Whether the 32-bit size of an element can wrap.  The generator knows which
// records have counts so wide that their size can: for the others, a size
// below the fixed part cannot happen, and the walk does not test for it.
enum class element_size { fits_in_32_bits, may_wrap };

// Where a walk ended: the offset past its last element, or above the bound
// when it was cut short; and the size of the last element it passed.
struct walked {
    uint64_t offset;
    uint32_t last;
};

// Walks count variable-size records of a record from offset, which is at
// most the bound.  One compare per element: an element whose size reaches
// past the bound leaves too little room for the next fixed part, or leaves
// the offset past the bound at the end, which the caller compares once.  A
// record is never smaller than its fixed part, so a smaller size is a count
// that wrapped: that record cannot lie inside the reply either, and the walk
// never stands still on it.  Sizes are taken unsigned, so a walk only moves
// forward.
template <int (*ElementSizeof)(const void *), element_size Size>
inline walked walk_within(const void *record, uint64_t offset, uint64_t count, uint64_t bound,
                          uint32_t fixed) {
    constexpr uint64_t cut = ~uint64_t{0};
    uint32_t s = 0;
    for (uint64_t k = 0; k < count; ++k) {
        if (offset + fixed > bound) {
            return walked{cut, s};
        }
        s = static_cast<uint32_t>(ElementSizeof(advance(record, static_cast<int64_t>(offset))));
        if constexpr (Size == element_size::may_wrap) {
            if (s < fixed) {
                return walked{cut, s};
            }
        }
        offset += s;
    }
    return walked{offset, s};
}

// variable_block, bounded by the reply's bound: the bytes walked from offset
// at and one pad after the last element.  A list that starts past the bound
// walks nothing; a walk cut short ends at the bound.
template <int (*ElementSizeof)(const void *), element_size Size>
inline uint32_t variable_block_within(const void *record, uint32_t at, uint64_t count,
                                      uint64_t bound, uint32_t fixed, uint32_t align) {
    if (at > bound) {
        return 0;
    }
    uint64_t end = walk_within<ElementSizeof, Size>(record, at, count, bound, fixed).offset;
    uint32_t block = static_cast<uint32_t>((end > bound ? bound : end) - at);
    return block + ((0u - block) & (align - 1u));
}

// ---------------------------------------------------------------------------
// Iterator steps

inline int32_t one_less(int32_t remaining) {
    return static_cast<int32_t>(static_cast<uint32_t>(remaining) - 1u);
}

// Fixed-size step: one element on; the index stays the running offset.
template <class Iterator> inline void fixed_next(Iterator *i, uint32_t size) {
    i->remaining = one_less(i->remaining);
    i->data = reinterpret_cast<decltype(i->data)>(advance(i->data, size));
    i->index = static_cast<int32_t>(static_cast<uint32_t>(i->index) + size);
}

// Fixed-size end: past the last element, without reading any.
template <class Iterator> inline wyr_untyped_iterator_t fixed_end(Iterator i, uint32_t size) {
    int64_t distance = static_cast<int64_t>(i.remaining) * size;
    char *end = advance(i.data, distance);
    int32_t index = static_cast<int32_t>(static_cast<uint32_t>(i.index) + static_cast<uint32_t>(distance));
    return wyr_untyped_iterator_t{end, 0, index};
}

// One step over a variable-size record of s bytes, which becomes the index.
template <class Iterator> inline void step_over(Iterator *i, int32_t s) {
    char *child = advance(i->data, s);
    i->index = index_of(i->data, child);
    i->remaining = one_less(i->remaining);
    i->data = reinterpret_cast<decltype(i->data)>(child);
}

// Variable-size step: on by the element's own size.
template <int (*ElementSizeof)(const void *), class Iterator>
inline void variable_next(Iterator *i) {
    step_over(i, ElementSizeof(i->data));
}

// Variable-size end: steps a copy with the type's exported step while
// elements remain, and returns the copy as it then stands.
template <auto Next, class Iterator>
inline wyr_untyped_iterator_t variable_end(Iterator i) {
    while (i.remaining > 0) {
        Next(&i);
    }
    return wyr_untyped_iterator_t{i.data, i.remaining, i.index};
}

// variable_end over a list inside a reply, bounded by the reply's bound as
// walk_within is.  A walk whose last element ends inside the reply gives what
// variable_end gives (an element of 2^31 bytes or more, which variable_next
// would step back over, moves it forward as walk_within does).  A walk cut
// short, or one that starts outside the reply (a start before the reply
// counts as an offset past the bound), returns the reply's end itself,
// remaining 0 and the end's offset from the reply as the index (the
// iterator's index counts from the reply), so that a part placed after the
// list starts at the end.
template <int (*ElementSizeof)(const void *), element_size Size, class Iterator>
inline wyr_untyped_iterator_t variable_end_within(Iterator i, const void *record, uint64_t bound,
                                                  uint32_t fixed) {
    const uint64_t first = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(i.data) -
                                                 reinterpret_cast<uintptr_t>(record));
    if (first <= bound) {
        if (i.remaining <= 0) {
            return wyr_untyped_iterator_t{i.data, i.remaining, i.index};
        }
        walked w = walk_within<ElementSizeof, Size>(record, first,
                                                    static_cast<uint64_t>(i.remaining), bound, fixed);
        if (w.offset <= bound) {
            return wyr_untyped_iterator_t{advance(record, static_cast<int64_t>(w.offset)), 0,
                                          static_cast<int32_t>(w.last)};
        }
    }
    uint32_t index = static_cast<uint32_t>(i.index) + static_cast<uint32_t>(bound - first);
    return wyr_untyped_iterator_t{advance(record, static_cast<int64_t>(bound)), 0,
                                  static_cast<int32_t>(index)};
}

// ---------------------------------------------------------------------------
// Bitmask-selected value lists


// One member of an unpacked value-list record.  Every member is 4 or 8
// bytes wide (the description reader allows no other), so a packed list is
// always a whole number of 4-byte units and never carries a pad.
struct value_member {
    uint32_t bit;    // mask bit that selects it
    uint32_t offset; // in the unpacked record
    uint32_t width;  // on the wire
};

// The functions below take the member table, a constant array of
// value_member in ascending bit order, as a template argument and expand
// into one test of the mask and one fixed-width copy per member.
template <const auto &Members> constexpr size_t member_count = sizeof(Members) / sizeof(Members[0]);

// The sum of the selected members' widths.
constexpr uint32_t log2_of(uint32_t width) {
    uint32_t l = 0;
    while ((1u << l) < width) {
        ++l;
    }
    return l;
}

// The width of member I when the mask selects it, else 0.  A width that is
// a power of two is formed by moving the mask bit to the width's place,
// which costs a shift and an AND and no test.
template <const auto &Members, size_t I> inline uint32_t selected_width(uint32_t mask) {
    constexpr value_member m = Members[I];
    if constexpr (m.width != 0 && (m.width & (m.width - 1u)) == 0) {
        constexpr uint32_t place = log2_of(m.width);
        if constexpr (place >= m.bit) {
            return (mask << (place - m.bit)) & m.width;
        } else {
            return (mask >> (m.bit - place)) & m.width;
        }
    } else {
        return (mask & (1u << m.bit)) ? m.width : 0u;
    }
}

// The width every member shares, or 0 when widths differ.
template <const auto &Members> constexpr uint32_t shared_width() {
    for (const value_member &m : Members) {
        if (m.width != Members[0].width) {
            return 0;
        }
    }
    return Members[0].width;
}

// The mask bits that name a member.
template <const auto &Members> constexpr uint32_t member_bits() {
    uint32_t bits = 0;
    for (const value_member &m : Members) {
        bits |= 1u << m.bit;
    }
    return bits;
}

// The number of bits set, in a dozen instructions and no call: the machine's
// count instruction is not assumed, and the compiler's builtin would call
// into libgcc.
inline uint32_t bit_count(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
}

template <const auto &Members, size_t I = 0>
inline uint32_t value_list_block(uint32_t mask, uint32_t block = 0) {
    if constexpr (I == 0 && shared_width<Members>() != 0) {
        // Every member has the same width: the block is that width times the
        // number of members selected.  Needed by the bench rows "value-list
        // _sizeof (15 members)" and "value-list serialize (15 members)": a
        // shift and an AND per member cost 3.17 and 1.35 times the baseline.
        (void)block;
        return shared_width<Members>() * bit_count(mask & member_bits<Members>());
    } else if constexpr (I < member_count<Members>) {
        return value_list_block<Members, I + 1>(mask, block + selected_width<Members, I>(mask));
    } else {
        (void)mask;
        return block;
    }
}

// The packed length a mask selects: the sum of the selected members'
// widths.  The length that unpacking returns, found without reading the list.
template <const auto &Members> inline uint32_t value_list_length(uint32_t mask) {
    return value_list_block<Members>(mask);
}

template <const auto &Members, size_t I = 0>
inline void pack_members(char *&write, uint32_t mask, const char *unpacked) {
    if constexpr (I < member_count<Members>) {
        constexpr value_member m = Members[I];
        if (mask & (1u << m.bit)) {
            memcpy(write, unpacked + m.offset, m.width);
            write += m.width;
        }
        pack_members<Members, I + 1>(write, mask, unpacked);
    }
}

template <const auto &Members, size_t I = 0>
inline void unpack_members(const char *&read, uint32_t mask, char *unpacked) {
    if constexpr (I < member_count<Members>) {
        constexpr value_member m = Members[I];
        if (mask & (1u << m.bit)) {
            memcpy(unpacked + m.offset, read, m.width);
            read += m.width;
        }
        unpack_members<Members, I + 1>(read, mask, unpacked);
    }
}

// Packs the selected members, in ascending bit order, into *buffer, or into a
// fresh malloc'd buffer handed back through it when *buffer is null.
// Returns the packed length, or -1 when the buffer could not be allocated
// (nothing is written and *buffer stays null).
template <const auto &Members>
inline int value_list_serialize(void **buffer, uint32_t mask, const void *unpacked) {
    uint32_t total = value_list_block<Members>(mask);
    // The packing tests the mask afresh: left to itself the compiler keeps
    // one flag per member alive from the length above, across the
    // allocation, which costs more than testing again.  Needed by the bench
    // row "value-list serialize (6 members)": 1.09 times the baseline without.
    asm("" : "+r"(mask));
    char *out = static_cast<char *>(*buffer);
    if (out == nullptr) {
        out = static_cast<char *>(malloc(total));
        if (out == nullptr && total != 0) {
            return -1;
        }
        *buffer = out;
    }
    char *write = out;
    pack_members<Members>(write, mask, static_cast<const char *>(unpacked));
    return static_cast<int>(total);
}

// Reads a packed list back into the unpacked record; members whose bits are
// clear keep their contents.  Returns the packed length.
template <const auto &Members>
inline int value_list_unpack(const void *packed, uint32_t mask, void *unpacked) {
    const char *read = static_cast<const char *>(packed);
    unpack_members<Members>(read, mask, static_cast<char *>(unpacked));
    return static_cast<int>(read - static_cast<const char *>(packed));
}

} // namespace wyr
