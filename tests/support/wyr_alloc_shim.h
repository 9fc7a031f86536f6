// The allocation suites' own malloc and free, and the checks they make with
// them on value-list packing.
//
// This header defines malloc and free.  They forward to glibc's allocator; a
// test can ask the next malloc to fail, and can watch the calls made while a
// library function runs.  Include it in exactly one source file of an
// executable that exports its symbols (ENABLE_EXPORTS), so that they take the
// place of glibc's in the libraries it loads; the sanitizers bring allocators
// of their own, so such an executable is built only without them.
#ifndef WYR_ALLOC_SHIM_H
#define WYR_ALLOC_SHIM_H

#include "wyr_fixture.h"
#include "wyr_valgrind.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

extern "C" void *__libc_malloc(size_t size);
extern "C" void __libc_free(void *pointer);

namespace wyrtest::alloc {

// The next malloc returns null; malloc clears the flag as it fails.
inline bool fail_next_malloc = false;

// What malloc and free saw while watching (no allocation of their own).
inline bool watching = false;
inline int malloc_calls = 0;
inline size_t first_malloc_size = 0;
inline void *first_malloc_result = nullptr;
constexpr int max_frees = 256;
inline void *freed[max_frees];
inline int free_calls = 0;

inline void watch() {
    malloc_calls = 0;
    first_malloc_size = 0;
    first_malloc_result = nullptr;
    free_calls = 0;
    watching = true;
}

inline void stop_watching() { watching = false; }

inline bool was_freed(const void *pointer) {
    for (int i = 0; i < free_calls && i < max_frees; ++i)
        if (freed[i] == pointer)
            return true;
    return false;
}

} // namespace wyrtest::alloc

extern "C" void *malloc(size_t size) noexcept {
    using namespace wyrtest::alloc;
    void *result = nullptr;
    if (fail_next_malloc)
        fail_next_malloc = false;
    else
        result = __libc_malloc(size);
    if (watching) {
        if (malloc_calls == 0) {
            first_malloc_size = size;
            first_malloc_result = result;
        }
        ++malloc_calls;
    }
    return result;
}

extern "C" void free(void *pointer) noexcept {
    using namespace wyrtest::alloc;
    if (watching && pointer != nullptr) {
        if (free_calls < max_frees)
            freed[free_calls] = pointer;
        ++free_calls;
    }
    __libc_free(pointer);
}

namespace wyrtest {

// Packs the suite's record into *buffer for a mask: a _value_list_serialize
// function with its record bound.
using SerializeFn = std::function<int(void **buffer, uint32_t mask)>;

// A function that packs the suite's record itself and sends it (_aux or
// _aux_checked); returns the cookie's sequence number.
struct AuxSend {
    const char *name;
    uint32_t (*send)(wyr_connection_t *c, uint32_t mask);
};

// A mask and the length of the list it packs.
struct MaskLength {
    uint32_t mask;
    size_t length;
};

// A stand-in connection, and an allocator that is neither watched nor set to
// fail once the test is over.  Under valgrind the test is skipped.
class AllocationTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WYR_SKIP_UNDER_VALGRIND();
    }

    void TearDown() override {
        alloc::stop_watching();
        alloc::fail_next_malloc = false;
        CoreTest::TearDown();
    }

    // Given no buffer, serialize makes one malloc of the list's length, even
    // for an empty list, and leaves the buffer to the caller.
    static void expect_serialize_allocates(const SerializeFn &serialize, MaskLength row) {
        using namespace alloc;
        void *buffer = nullptr;
        watch();
        const int length = serialize(&buffer, row.mask);
        stop_watching();
        EXPECT_EQ(length, static_cast<int>(row.length));
        EXPECT_EQ(malloc_calls, 1);
        EXPECT_EQ(first_malloc_size, row.length);
        EXPECT_EQ(buffer, first_malloc_result);
        EXPECT_EQ(free_calls, 0); // the buffer is the caller's
        std::free(buffer);
    }

    // Given the caller's buffer, serialize packs into it and allocates nothing.
    static void expect_serialize_into(const SerializeFn &serialize, void *out, MaskLength row) {
        using namespace alloc;
        void *buffer = out;
        watch();
        EXPECT_EQ(serialize(&buffer, row.mask), static_cast<int>(row.length));
        stop_watching();
        EXPECT_EQ(malloc_calls, 0);
        EXPECT_EQ(free_calls, 0);
        EXPECT_EQ(buffer, out);
    }

    // An _aux function sends the buffer it packed into (its first allocation)
    // as the value-list element, and releases it.
    void expect_aux_releases_its_buffer(const AuxSend &fn, MaskLength row) {
        using namespace alloc;
        const auto &r = sent([&] {
            watch();
            fn.send(c, row.mask);
            stop_watching();
        });
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_GE(malloc_calls, 1);
        EXPECT_EQ(first_malloc_size, row.length);
        EXPECT_EQ(r.parts[2].base, first_malloc_result);
        EXPECT_EQ(r.parts[2].length, static_cast<int32_t>(row.length));
        EXPECT_TRUE(was_freed(first_malloc_result)) << "the buffer was not released";
    }

    // A failed allocation: serialize reports -1 and leaves the buffer null.
    static void expect_failed_serialize(const SerializeFn &serialize, uint32_t mask) {
        using namespace alloc;
        void *buffer = nullptr;
        fail_next_malloc = true;
        EXPECT_EQ(serialize(&buffer, mask), -1);
        EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
        EXPECT_EQ(buffer, nullptr);
    }

    // A failed allocation: the _aux function sends nothing and returns the
    // cookie 0.
    void expect_failed_aux(const AuxSend &fn, uint32_t mask) {
        using namespace alloc;
        const size_t before = wyr_test_requests(c).size();
        fail_next_malloc = true;
        EXPECT_EQ(fn.send(c, mask), 0u);
        EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
        EXPECT_EQ(wyr_test_requests(c).size(), before);
    }

    // A mask that selects no member packs nothing: a null answer to the
    // 0-byte allocation leaves nothing unwritten, so serialize reports 0 ...
    static void expect_null_zero_byte_serialize(const SerializeFn &serialize, uint32_t mask) {
        using namespace alloc;
        void *buffer = nullptr;
        fail_next_malloc = true;
        EXPECT_EQ(serialize(&buffer, mask), 0);
        EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
        EXPECT_EQ(buffer, nullptr);
    }

    // ... and the _aux function still sends its request, of wire_size bytes,
    // the value-list element empty and pointing at no memory at all.
    void expect_null_zero_byte_aux(const AuxSend &fn, size_t wire_size) {
        using namespace alloc;
        const size_t before = wyr_test_requests(c).size();
        fail_next_malloc = true;
        const uint32_t cookie = fn.send(c, 0);
        EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
        ASSERT_EQ(wyr_test_requests(c).size(), before + 1);
        const auto &r = wyr_test_requests(c).back();
        EXPECT_EQ(cookie, r.sequence);
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_EQ(r.parts[2].base, nullptr);
        EXPECT_EQ(r.parts[2].length, 0);
        EXPECT_EQ(r.wire.size(), wire_size);
    }
};

} // namespace wyrtest

#endif // WYR_ALLOC_SHIM_H
