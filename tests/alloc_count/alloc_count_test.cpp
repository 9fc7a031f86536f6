// Which library functions allocate.  The executable brings its own malloc,
// calloc, realloc and free, which count the calls made while a library
// function runs, and its own core sends and reply wait, which allocate
// nothing, so that every call counted is the library's.  Only a
// _value_list_serialize given no buffer (one malloc) and the _aux sends (one
// malloc, one free) may allocate at all.
#include <wyr/sync.h>
#include <wyr/xfixes.h>
#include <wyr/xv.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *pointer, size_t size);
extern "C" void __libc_free(void *pointer);

namespace {

bool counting = false;
int allocations = 0;
int releases = 0;

} // namespace

extern "C" void *malloc(size_t size) noexcept {
    allocations += counting;
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) noexcept {
    allocations += counting;
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size) noexcept {
    allocations += counting;
    return __libc_realloc(pointer, size);
}

extern "C" void free(void *pointer) noexcept {
    releases += counting && pointer != nullptr;
    __libc_free(pointer);
}

// The core's sends and reply wait, taking the place of the stand-in's.
namespace {
alignas(8) unsigned char stub_reply[64];
uint32_t stub_sequence;
} // namespace

extern "C" uint32_t wyr_send_request(wyr_connection_t *, int, wyr_iovec_t *,
                                     const wyr_request_description_t *) {
    return ++stub_sequence;
}

extern "C" void *wyr_wait_for_reply(wyr_connection_t *, uint32_t, wyr_error_record_t **error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    return stub_reply;
}

namespace {

struct Counts {
    int allocations;
    int releases;
};

template <class F> Counts count(F &&call) {
    allocations = 0;
    releases = 0;
    counting = true;
    call();
    counting = false;
    return {allocations, releases};
}

wyr_connection_t *const c = nullptr;

// A record buffer: two 12-byte adaptor information records after a reply
// head that counts them, zero elsewhere, so that every walk has elements.
struct Records {
    alignas(8) unsigned char bytes[256];
    Records() {
        std::memset(bytes, 0, sizeof bytes);
        bytes[8] = 2; // QueryAdaptors: num_adaptors, and SYNC's counters_len
    }
};

struct Case {
    const char *name;
    void (*call)(Records &r);
};

template <class T> T *as(Records &r, size_t offset = 0) {
    return reinterpret_cast<T *>(r.bytes + offset);
}

const Case allocation_free[] = {
    // Requests: fixed part, lists, replies, both functions of a pair.
    {"xfixes_query_version", [](Records &) { wyr_xfixes_query_version(c, 5, 0); }},
    {"xfixes_query_version_unchecked", [](Records &) { wyr_xfixes_query_version_unchecked(c, 5, 0); }},
    {"xfixes_create_region",
     [](Records &r) { wyr_xfixes_create_region(c, 1, 2, as<wyr_rectangle_t>(r)); }},
    {"xfixes_set_cursor_name_checked",
     [](Records &r) { wyr_xfixes_set_cursor_name_checked(c, 1, 5, as<char>(r)); }},
    {"xfixes_fetch_region_reply",
     [](Records &) { wyr_xfixes_fetch_region_reply(c, wyr_xfixes_fetch_region(c, 1), nullptr); }},
    {"xv_query_adaptors_reply",
     [](Records &) { wyr_xv_query_adaptors_reply(c, wyr_xv_query_adaptors(c, 1), nullptr); }},
    {"sync_create_alarm (packed list)",
     [](Records &r) { wyr_sync_create_alarm(c, 1, 0x3F, r.bytes); }},
    {"sync_change_alarm_checked (packed list)",
     [](Records &r) { wyr_sync_change_alarm_checked(c, 1, 0x3F, r.bytes); }},
    // Reply and request accessors, iterators, sizes.
    {"xfixes_fetch_region_rectangles_iterator",
     [](Records &r) { wyr_xfixes_fetch_region_rectangles_iterator(as<wyr_xfixes_fetch_region_reply_t>(r)); }},
    {"xfixes_get_cursor_image_and_name_name_end",
     [](Records &r) {
         wyr_xfixes_get_cursor_image_and_name_name_end(as<wyr_xfixes_get_cursor_image_and_name_reply_t>(r));
     }},
    {"xfixes_get_cursor_image_and_name_sizeof",
     [](Records &r) { wyr_xfixes_get_cursor_image_and_name_sizeof(r.bytes); }},
    {"xfixes_set_cursor_name_name_end",
     [](Records &r) { wyr_xfixes_set_cursor_name_name_end(as<wyr_xfixes_set_cursor_name_request_t>(r)); }},
    {"xv_query_adaptors_sizeof", [](Records &r) { wyr_xv_query_adaptors_sizeof(r.bytes); }},
    {"xv_adaptor_info_formats_iterator",
     [](Records &r) { wyr_xv_adaptor_info_formats_iterator(as<wyr_xv_adaptor_info_t>(r, 32)); }},
    {"xv_image_data_end", [](Records &r) { wyr_xv_image_data_end(as<wyr_xv_image_t>(r)); }},
    {"sync_list_system_counters_sizeof",
     [](Records &r) { wyr_sync_list_system_counters_sizeof(r.bytes); }},
    // Steps and ends, fixed and variable size.
    {"xfixes_region_next and _end",
     [](Records &r) {
         wyr_xfixes_region_iterator_t i = {as<wyr_xfixes_region_t>(r), 2, 32};
         wyr_xfixes_region_end(i);
         wyr_xfixes_region_next(&i);
     }},
    {"xv_adaptor_info_next and _end",
     [](Records &r) {
         wyr_xv_adaptor_info_iterator_t i = {as<wyr_xv_adaptor_info_t>(r, 32), 2, 32};
         wyr_xv_adaptor_info_end(i);
         wyr_xv_adaptor_info_next(&i);
     }},
    // Value lists: unpacking, sizes, and packing into the caller's buffer.
    {"sync_create_alarm_value_list_unpack",
     [](Records &r) {
         wyr_sync_create_alarm_value_list_t list;
         wyr_sync_create_alarm_value_list_unpack(r.bytes, 0x3F, &list);
     }},
    {"sync_change_alarm_value_list_sizeof",
     [](Records &r) { wyr_sync_change_alarm_value_list_sizeof(r.bytes, 0x3F); }},
    {"sync_create_alarm_sizeof", [](Records &r) { wyr_sync_create_alarm_sizeof(r.bytes); }},
    {"sync_create_alarm_value_list_serialize into a buffer",
     [](Records &r) {
         wyr_sync_create_alarm_value_list_t list{};
         void *buffer = r.bytes;
         wyr_sync_create_alarm_value_list_serialize(&buffer, 0x3F, &list);
     }},
};

TEST(Allocation, NoFunctionAllocatesButThePackingOfAValueList) {
    for (const Case &k : allocation_free) {
        SCOPED_TRACE(k.name);
        Records r;
        Counts n = count([&] { k.call(r); });
        EXPECT_EQ(n.allocations, 0);
        EXPECT_EQ(n.releases, 0);
    }
}

TEST(Allocation, SerializeWithoutABufferAllocatesOnce) {
    const wyr_sync_create_alarm_value_list_t list{};
    for (uint32_t mask : {0x00u, 0x21u, 0x3Fu}) {
        SCOPED_TRACE(mask);
        void *buffer = nullptr;
        Counts n = count([&] { wyr_sync_create_alarm_value_list_serialize(&buffer, mask, &list); });
        EXPECT_EQ(n.allocations, 1);
        EXPECT_EQ(n.releases, 0);
        std::free(buffer);
    }
}

TEST(Allocation, EachAuxSendAllocatesOnceAndReleasesOnce) {
    const wyr_sync_create_alarm_value_list_t create{};
    const wyr_sync_change_alarm_value_list_t change{};
    void (*const sends[])(const void *, uint32_t) = {
        [](const void *l, uint32_t m) {
            wyr_sync_create_alarm_aux(c, 1, m, static_cast<const wyr_sync_create_alarm_value_list_t *>(l));
        },
        [](const void *l, uint32_t m) {
            wyr_sync_create_alarm_aux_checked(c, 1, m,
                                              static_cast<const wyr_sync_create_alarm_value_list_t *>(l));
        },
        [](const void *l, uint32_t m) {
            wyr_sync_change_alarm_aux(c, 1, m, static_cast<const wyr_sync_change_alarm_value_list_t *>(l));
        },
        [](const void *l, uint32_t m) {
            wyr_sync_change_alarm_aux_checked(c, 1, m,
                                              static_cast<const wyr_sync_change_alarm_value_list_t *>(l));
        },
    };
    const void *lists[] = {&create, &create, &change, &change};
    for (size_t s = 0; s < 4; ++s) {
        for (uint32_t mask : {0x00u, 0x3Fu}) {
            SCOPED_TRACE(testing::Message() << "send " << s << " mask " << mask);
            Counts n = count([&] { sends[s](lists[s], mask); });
            EXPECT_EQ(n.allocations, 1);
            EXPECT_EQ(n.releases, 1);
        }
    }
}

} // namespace
