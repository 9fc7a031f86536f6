// The shared test fixture: a fresh stand-in connection per test, a way to
// catch the one request a call sends, and helpers to lay records out in memory
// and to write expected wire bytes.
#ifndef WYR_FIXTURE_H
#define WYR_FIXTURE_H

#include <gtest/gtest.h>
#include <wyr/wyr.h>

#include "wyr_test_core.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

namespace wyrtest {

// A record laid out in memory: zero-filled, 16-byte aligned and exactly `size`
// bytes long, so that AddressSanitizer catches a read past its end.  The put
// helpers store at byte offsets in machine byte order; a store past the end
// fails the test and writes nothing.
class Buffer {
public:
    explicit Buffer(size_t size)
        : data_(static_cast<uint8_t *>(::operator new(size, std::align_val_t{16}))), size_(size) {
        std::memset(data_, 0, size_);
    }
    Buffer(const Buffer &other) : Buffer(other.size_) {
        std::memcpy(data_, other.data_, size_);
    }
    Buffer(Buffer &&other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    Buffer &operator=(Buffer other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~Buffer() {
        if (data_)
            ::operator delete(data_, std::align_val_t{16});
    }

    uint8_t *data() { return data_; }
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

    Buffer &put8(size_t offset, uint8_t v) { return store(offset, &v, sizeof v); }
    Buffer &put16(size_t offset, uint16_t v) { return store(offset, &v, sizeof v); }
    Buffer &put32(size_t offset, uint32_t v) { return store(offset, &v, sizeof v); }
    Buffer &fill(size_t offset, size_t count, uint8_t v) {
        if (fits(offset, count))
            std::memset(data_ + offset, v, count);
        return *this;
    }

    // Reinterpret the start as a record.
    template <class T> const T *as() const { return reinterpret_cast<const T *>(data_); }

private:
    bool fits(size_t offset, size_t count) const {
        if (offset <= size_ && count <= size_ - offset)
            return true;
        ADD_FAILURE() << "Buffer of " << size_ << " bytes: no room for " << count
                      << " bytes at offset " << offset;
        return false;
    }
    Buffer &store(size_t offset, const void *v, size_t count) {
        if (fits(offset, count))
            std::memcpy(data_ + offset, v, count);
        return *this;
    }

    uint8_t *data_;
    size_t size_;
};

// The 2 or 4 bytes of a value as they lie in memory (machine byte order), for
// writing expected wire bytes.
inline std::vector<uint8_t> u16bytes(uint16_t v) {
    std::vector<uint8_t> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}
inline std::vector<uint8_t> u32bytes(uint32_t v) {
    std::vector<uint8_t> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

// Concatenate byte runs: bytes({{1, 2}, u32bytes(5)}) ...
inline std::vector<uint8_t> bytes(std::initializer_list<std::vector<uint8_t>> runs) {
    std::vector<uint8_t> out;
    for (const auto &run : runs)
        out.insert(out.end(), run.begin(), run.end());
    return out;
}
// ... or, the same, as separate arguments: bytes({1, 2}, u32bytes(5), ...), up to 16 runs.
inline std::vector<uint8_t>
bytes(const std::vector<uint8_t> &r0, const std::vector<uint8_t> &r1 = {},
      const std::vector<uint8_t> &r2 = {}, const std::vector<uint8_t> &r3 = {},
      const std::vector<uint8_t> &r4 = {}, const std::vector<uint8_t> &r5 = {},
      const std::vector<uint8_t> &r6 = {}, const std::vector<uint8_t> &r7 = {},
      const std::vector<uint8_t> &r8 = {}, const std::vector<uint8_t> &r9 = {},
      const std::vector<uint8_t> &r10 = {}, const std::vector<uint8_t> &r11 = {},
      const std::vector<uint8_t> &r12 = {}, const std::vector<uint8_t> &r13 = {},
      const std::vector<uint8_t> &r14 = {}, const std::vector<uint8_t> &r15 = {}) {
    return bytes({r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15});
}

// A fresh stand-in connection per test (c), released afterwards.
class CoreTest : public ::testing::Test {
protected:
    wyr_connection_t *c = nullptr;

    void SetUp() override { c = wyr_test_connect(); }
    void TearDown() override {
        wyr_test_disconnect(c);
        c = nullptr;
    }

    // Calls f(), which must send exactly one request, and returns the record of
    // it (fails the test when f sent none or more than one, and returns an
    // empty record then).  The record is the fixture's copy and stays valid
    // until the end of the test, however many requests follow.
    template <class F> const wyr_test::request_record &sent(F &&f) {
        static const wyr_test::request_record none{};
        const size_t before = wyr_test_requests(c).size();
        std::forward<F>(f)();
        const auto &log = wyr_test_requests(c);
        if (log.size() != before + 1) {
            ADD_FAILURE() << "expected exactly one request, got " << log.size() - before;
            return none;
        }
        return kept_.emplace_back(log.back());
    }

    // The fixed part's bytes after the 4-byte header, as sent (parts[0].bytes
    // from byte 4); empty when there is no fixed part of at least 4 bytes.
    static std::vector<uint8_t> body(const wyr_test::request_record &r) {
        if (r.parts.empty() || r.parts[0].bytes.size() < 4)
            return {};
        return {r.parts[0].bytes.begin() + 4, r.parts[0].bytes.end()};
    }

private:
    std::deque<wyr_test::request_record> kept_;
};

} // namespace wyrtest

#endif // WYR_FIXTURE_H
