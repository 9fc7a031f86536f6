// What the generated fuzz targets share: records of exactly the size they
// claim, made from a fuzzer's input, and a way to keep a result alive.
#ifndef WYR_FUZZ_H
#define WYR_FUZZ_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace wyr_fuzz {

// A record in a heap block of exactly its size, so that AddressSanitizer
// reports the first byte read past it.
class Record {
public:
    Record(const uint8_t *data, size_t size) : Record(data, size, size) {}

    // A reply: 32 + 4 x L bytes, as many whole words as the input gives
    // beyond the 32-byte header, and its length word at byte 4 set to L.
    static Record reply(const uint8_t *data, size_t size) {
        size_t words = size > 32 ? (size - 32) / 4 : 0;
        if (words > 0xffff) {
            words = 0xffff;
        }
        Record r(data, size, 32 + 4 * words);
        uint32_t length = static_cast<uint32_t>(words);
        memcpy(r.data_ + 4, &length, 4);
        return r;
    }

    // A request laid out in memory: 4 x its 16-bit length field bytes, at
    // least its fixed part, the length field at byte 2 set to match.
    static Record request(const uint8_t *data, size_t size, uint32_t fixed) {
        size_t bytes = whole_words(size, fixed);
        if (bytes > 4 * 0xffff) {
            bytes = 4 * 0xffff;
        }
        Record r(data, size, bytes);
        uint16_t length = static_cast<uint16_t>(bytes / 4);
        memcpy(r.data_ + 2, &length, 2);
        return r;
    }

    // A record whose 32-bit word at `word` counts its whole length in 4-byte
    // units: 4 x that word bytes, at least its fixed part.
    static Record counted(const uint8_t *data, size_t size, uint32_t fixed, uint32_t word) {
        size_t bytes = whole_words(size, fixed);
        Record r(data, size, bytes);
        uint32_t length = static_cast<uint32_t>(bytes / 4);
        memcpy(r.data_ + word, &length, 4);
        return r;
    }

    // A record of the input's bytes, at least its fixed part.
    static Record at_least(const uint8_t *data, size_t size, uint32_t fixed) {
        return Record(data, size, size < fixed ? fixed : size);
    }

    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    Record(Record &&other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
    }
    ~Record() { free(data_); }

    uint8_t *data() const { return data_; }
    const uint8_t *end() const { return data_ + size_; }

private:
    // The input's whole 4-byte words, and at least the fixed part rounded up
    // to a word.
    static size_t whole_words(size_t size, uint32_t fixed) {
        size_t bytes = size / 4 * 4;
        size_t least = (fixed + 3u) / 4u * 4u;
        return bytes < least ? least : bytes;
    }

    Record(const uint8_t *data, size_t size, size_t bytes)
        : data_(static_cast<uint8_t *>(malloc(bytes == 0 ? 1 : bytes))), size_(bytes) {
        if (data_ == nullptr) {
            abort();
        }
        memset(data_, 0, bytes);
        memcpy(data_, data, size < bytes ? size : bytes);
    }

    uint8_t *data_;
    size_t size_;
};

template <class T> inline const uint8_t *bytes(const T *p) {
    return reinterpret_cast<const uint8_t *>(p);
}

// Whether `count` bytes from p lie within the record [begin, end).
inline bool fits(const void *p, uint32_t count, const uint8_t *begin, const uint8_t *end) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = reinterpret_cast<uintptr_t>(begin);
    uintptr_t limit = reinterpret_cast<uintptr_t>(end);
    return first <= at && at <= limit && count <= limit - at;
}

// Whether an element of `align` bytes' alignment may stand at p: a list whose
// elements have sizes that break their alignment holds no further element.
inline bool aligned(const void *p, uint32_t align) {
    return reinterpret_cast<uintptr_t>(p) % align == 0;
}

// The elements that a request's length leaves after its fixed part: a
// plausible count for a _sizeof that takes one.
template <class Request> inline uint32_t request_elements(const Request *R, uint32_t fixed,
                                                         uint32_t size) {
    uint32_t bytes = static_cast<uint32_t>(R->length) * 4u;
    return bytes < fixed ? 0 : (bytes - fixed) / size;
}

// Keeps a result from being optimised away.
template <class T> inline void keep(const T &value) {
    asm volatile("" : : "r"(&value) : "memory");
}

} // namespace wyr_fuzz

#endif // WYR_FUZZ_H
