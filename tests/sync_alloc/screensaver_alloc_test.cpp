// MIT-SCREEN-SAVER SetAttributes value-list packing and the allocator: the
// buffer that _value_list_serialize allocates when given none, the one that
// the _aux functions allocate and release, and what happens when malloc
// fails.  The behaviour is SYNC's (alloc_failure_test.cpp beside it).
//
// This executable defines malloc and free itself.  They forward to glibc's
// allocator; a test can ask the next malloc to fail, and can watch the calls
// made while a library function runs.
#include <wyr/screensaver.h>

#include "wyr_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" void *__libc_malloc(size_t size);
extern "C" void __libc_free(void *pointer);

namespace {

// The next malloc returns null; malloc clears the flag as it fails.
bool fail_next_malloc = false;

// What malloc and free saw while watching (no allocation of their own).
bool watching = false;
int malloc_calls = 0;
size_t first_malloc_size = 0;
void *first_malloc_result = nullptr;
constexpr int max_frees = 256;
void *freed[max_frees];
int free_calls = 0;

void watch() {
    malloc_calls = 0;
    first_malloc_size = 0;
    first_malloc_result = nullptr;
    free_calls = 0;
    watching = true;
}

void stop_watching() { watching = false; }

bool was_freed(const void *pointer) {
    for (int i = 0; i < free_calls && i < max_frees; ++i)
        if (freed[i] == pointer)
            return true;
    return false;
}

} // namespace

extern "C" void *malloc(size_t size) noexcept {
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
    if (watching && pointer != nullptr) {
        if (free_calls < max_frees)
            freed[free_calls] = pointer;
        ++free_calls;
    }
    __libc_free(pointer);
}

namespace {

using List = wyr_screensaver_set_attributes_value_list_t;

// A record whose 60 bytes are 1, 2, ..., 60.
List numbered_record() {
    static_assert(sizeof(List) == 60);
    List list;
    uint8_t b[60];
    for (int i = 0; i < 60; ++i)
        b[i] = static_cast<uint8_t>(i + 1);
    std::memcpy(&list, b, sizeof list);
    return list;
}

const List record = numbered_record();

int serialize(void **buffer, uint32_t mask) {
    return wyr_screensaver_set_attributes_value_list_serialize(buffer, mask, &record);
}

struct AuxSend {
    const char *name;
    uint32_t (*send)(wyr_connection_t *c, uint32_t mask);
};

const AuxSend aux_sends[] = {
    {"set_attributes_aux",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_screensaver_set_attributes_aux(c, 1, 0, 0, 1, 1, 0, 1, 0, 0, mask, &record).sequence;
     }},
    {"set_attributes_aux_checked",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_screensaver_set_attributes_aux_checked(c, 1, 0, 0, 1, 1, 0, 1, 0, 0, mask, &record)
             .sequence;
     }},
};

struct MaskLength {
    uint32_t mask;
    size_t length;
};

const MaskLength selecting_masks[] = {{0x7FFF, 60}, {0x2801, 12}, {0x4000, 4}, {0xFFFFFFFF, 60}};

class ScreensaverAllocation : public wyrtest::CoreTest {
protected:
    void TearDown() override {
        stop_watching();
        fail_next_malloc = false;
        wyrtest::CoreTest::TearDown();
    }
};

TEST_F(ScreensaverAllocation, SerializeStoresTheBufferThatMallocGave) {
    const MaskLength masks[] = {{0x0000, 0}, {0x8000, 0}, {0x7FFF, 60}, {0x2801, 12}};
    for (const auto &row : masks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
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
}

TEST_F(ScreensaverAllocation, SerializeIntoTheCallersBufferAllocatesNothing) {
    alignas(8) uint8_t out[60];
    void *buffer = out;
    watch();
    EXPECT_EQ(serialize(&buffer, 0x7FFF), 60);
    stop_watching();
    EXPECT_EQ(malloc_calls, 0);
    EXPECT_EQ(free_calls, 0);
    EXPECT_EQ(buffer, static_cast<void *>(out));
}

TEST_F(ScreensaverAllocation, AuxSendsItsOwnBufferAndReleasesIt) {
    const MaskLength masks[] = {{0x0000, 0}, {0x7FFF, 60}, {0x2801, 12}};
    for (const auto &fn : aux_sends) {
        for (const auto &row : masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            const auto &r = sent([&] {
                watch();
                fn.send(c, row.mask);
                stop_watching();
            });
            ASSERT_EQ(r.parts.size(), 3u);
            // The packing comes first, so the first allocation is the function's buffer.
            EXPECT_GE(malloc_calls, 1);
            EXPECT_EQ(first_malloc_size, row.length);
            EXPECT_EQ(r.parts[2].base, first_malloc_result);
            EXPECT_EQ(r.parts[2].length, static_cast<int32_t>(row.length));
            EXPECT_TRUE(was_freed(first_malloc_result)) << "the buffer was not released";
        }
    }
}

TEST_F(ScreensaverAllocation, FailedAllocationSerializesNothing) {
    for (const auto &row : selecting_masks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        void *buffer = nullptr;
        fail_next_malloc = true;
        EXPECT_EQ(serialize(&buffer, row.mask), -1);
        EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
        EXPECT_EQ(buffer, nullptr);
    }
}

TEST_F(ScreensaverAllocation, FailedAllocationInAuxSendsNothing) {
    for (const auto &fn : aux_sends) {
        for (const auto &row : selecting_masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            const size_t before = wyr_test_requests(c).size();
            fail_next_malloc = true;
            EXPECT_EQ(fn.send(c, row.mask), 0u);
            EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
            EXPECT_EQ(wyr_test_requests(c).size(), before);
        }
    }
    // The connection is still usable, and its numbering unaffected.
    EXPECT_EQ(aux_sends[0].send(c, 0x7FFF), 1u);
}

// A mask that selects no member packs nothing: a null answer to the 0-byte
// allocation leaves nothing unwritten, so the packing reports 0 and the
// request still goes out, its value-list element empty and pointing at no
// memory at all.
TEST_F(ScreensaverAllocation, NullZeroByteAllocationPacksNothing) {
    for (const uint32_t mask : {0x0000u, 0x8000u}) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask);
        void *buffer = nullptr;
        fail_next_malloc = true;
        EXPECT_EQ(serialize(&buffer, mask), 0);
        EXPECT_FALSE(fail_next_malloc) << "malloc was not called";
        EXPECT_EQ(buffer, nullptr);
    }
    for (const auto &fn : aux_sends) {
        SCOPED_TRACE(fn.name);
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
        EXPECT_EQ(r.wire.size(), 28u);
    }
}

} // namespace
