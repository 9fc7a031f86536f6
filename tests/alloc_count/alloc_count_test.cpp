// Which library functions allocate.  The executable brings its own malloc,
// calloc, realloc and free, which count the calls made while a library
// function runs, and its own core sends, reply wait and reply descriptors,
// which allocate nothing, so that every call counted is the library's.  Only
// a _value_list_serialize given no buffer (one malloc) and the _aux sends
// (one malloc, one free) may allocate at all.
#include <wyr/composite.h>
#include <wyr/damage.h>
#include <wyr/dpms.h>
#include <wyr/dri2.h>
#include <wyr/present.h>
#include <wyr/record.h>
#include <wyr/res.h>
#include <wyr/screensaver.h>
#include <wyr/shape.h>
#include <wyr/shm.h>
#include <wyr/sync.h>
#include <wyr/test.h>
#include <wyr/xf86dri.h>
#include <wyr/xfixes.h>
#include <wyr/xinerama.h>
#include <wyr/xv.h>
#include <wyr/xvmc.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "../support/wyr_valgrind.h"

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

extern "C" uint32_t wyr_send_request_with_fds(wyr_connection_t *, int, wyr_iovec_t *,
                                              const wyr_request_description_t *, int, int *) {
    return ++stub_sequence;
}

extern "C" void *wyr_wait_for_reply(wyr_connection_t *, uint32_t, wyr_error_record_t **error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    return stub_reply;
}

extern "C" int *wyr_get_reply_fds(wyr_connection_t *, void *, uint64_t) {
    static int fds[1] = {-1};
    return fds;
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
    // Descriptors: a request that passes one, a reply's array.
    {"shm_attach_fd and _checked",
     [](Records &) {
         wyr_shm_attach_fd(c, 1, 5, 0);
         wyr_shm_attach_fd_checked(c, 1, 5, 1);
     }},
    {"shm_create_segment_reply_fds",
     [](Records &r) { wyr_shm_create_segment_reply_fds(c, as<wyr_shm_create_segment_reply_t>(r)); }},
    // Requests with lists whose length is an argument of its own, two lists,
    // and fixed parts of every new library.
    {"dri2_get_buffers", [](Records &r) { wyr_dri2_get_buffers(c, 1, 2, 2, as<uint32_t>(r)); }},
    {"record_create_context",
     [](Records &r) {
         wyr_record_create_context(c, 1, 0, 2, 1, as<wyr_record_client_spec_t>(r),
                                   as<wyr_record_range_t>(r, 64));
     }},
    {"res_query_client_ids", [](Records &r) { wyr_res_query_client_ids(c, 2, as<wyr_res_client_id_spec_t>(r)); }},
    {"present_pixmap",
     [](Records &r) {
         wyr_present_pixmap(c, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, as<wyr_present_notify_t>(r));
     }},
    {"shape_rectangles", [](Records &r) { wyr_shape_rectangles(c, 0, 0, 0, 1, 0, 0, 2, as<wyr_rectangle_t>(r)); }},
    {"screensaver_set_attributes (packed list)",
     [](Records &r) { wyr_screensaver_set_attributes(c, 1, 0, 0, 8, 8, 0, 1, 24, 0x21, 0x7FFF, r.bytes); }},
    // Fixed parts of the libraries with no lists.
    {"composite_redirect_window", [](Records &) { wyr_composite_redirect_window(c, 1, 0); }},
    {"damage_add", [](Records &) { wyr_damage_add(c, 1, 2); }},
    {"dpms_set_timeouts", [](Records &) { wyr_dpms_set_timeouts(c, 1, 2, 3); }},
    {"test_fake_input", [](Records &) { wyr_test_fake_input(c, 2, 38, 0, 0, 0, 0, 0); }},
    {"xinerama_query_screens_reply",
     [](Records &) { wyr_xinerama_query_screens_reply(c, wyr_xinerama_query_screens(c), nullptr); }},
    {"xvmc_create_context_reply",
     [](Records &) {
         wyr_xvmc_create_context_reply(c, wyr_xvmc_create_context(c, 1, 2, 3, 640, 480, 0), nullptr);
     }},
    {"xf86dri_get_drawable_info_reply",
     [](Records &) {
         wyr_xf86dri_get_drawable_info_reply(c, wyr_xf86dri_get_drawable_info(c, 0, 1), nullptr);
     }},
    // The part after a computed pad, second lists of longer fixed parts, counts
    // from length words, the event record's list, sizes over nested records.
    {"dri2_connect_device_name, _end and _sizeof",
     [](Records &r) {
         const auto *reply = as<wyr_dri2_connect_reply_t>(r);
         wyr_dri2_connect_device_name(reply);
         wyr_dri2_connect_device_name_end(reply);
         wyr_dri2_connect_sizeof(r.bytes);
     }},
    {"xf86dri_get_drawable_info back clip rectangles and _sizeof",
     [](Records &r) {
         const auto *reply = as<wyr_xf86dri_get_drawable_info_reply_t>(r);
         wyr_xf86dri_get_drawable_info_back_clip_rects(reply);
         wyr_xf86dri_get_drawable_info_back_clip_rects_iterator(reply);
         wyr_xf86dri_get_drawable_info_sizeof(r.bytes);
     }},
    {"xvmc_create_context_priv_data_length and _end",
     [](Records &r) {
         const auto *reply = as<wyr_xvmc_create_context_reply_t>(r);
         wyr_xvmc_create_context_priv_data_length(reply);
         wyr_xvmc_create_context_priv_data_end(reply);
     }},
    {"present_redirect_notify list, length, iterator and _sizeof",
     [](Records &r) {
         const auto *event = as<wyr_present_redirect_notify_event_t>(r);
         wyr_present_redirect_notify_notifies(event);
         wyr_present_redirect_notify_notifies_length(event);
         wyr_present_redirect_notify_notifies_iterator(event);
         wyr_present_redirect_notify_sizeof(r.bytes, 2);
     }},
    {"present_pixmap_notifies_length and shape_rectangles_rectangles_length",
     [](Records &r) {
         wyr_present_pixmap_notifies_length(as<wyr_present_pixmap_request_t>(r));
         wyr_shape_rectangles_rectangles_length(as<wyr_shape_rectangles_request_t>(r));
     }},
    {"record_get_context_sizeof and record_enable_context_data_length",
     [](Records &r) {
         wyr_record_get_context_sizeof(r.bytes);
         wyr_record_enable_context_data_length(as<wyr_record_enable_context_reply_t>(r));
     }},
    {"record_client_info_next and _end",
     [](Records &r) {
         wyr_record_client_info_iterator_t i = {as<wyr_record_client_info_t>(r, 32), 2, 32};
         wyr_record_client_info_end(i);
         wyr_record_client_info_next(&i);
     }},
    {"res_client_id_value_next and _end",
     [](Records &r) {
         wyr_res_client_id_value_iterator_t i = {as<wyr_res_client_id_value_t>(r, 32), 2, 32};
         wyr_res_client_id_value_end(i);
         wyr_res_client_id_value_next(&i);
     }},
    {"xinerama_query_screens_sizeof", [](Records &r) { wyr_xinerama_query_screens_sizeof(r.bytes); }},
    // The screen-saver attribute list.
    {"screensaver_set_attributes_value_list_unpack, _sizeof and the request _sizeof",
     [](Records &r) {
         wyr_screensaver_set_attributes_value_list_t list;
         wyr_screensaver_set_attributes_value_list_unpack(r.bytes, 0x7FFF, &list);
         wyr_screensaver_set_attributes_value_list_sizeof(r.bytes, 0x7FFF);
         wyr_screensaver_set_attributes_sizeof(r.bytes);
     }},
    {"screensaver_set_attributes_value_list_serialize into a buffer",
     [](Records &r) {
         wyr_screensaver_set_attributes_value_list_t list{};
         void *buffer = r.bytes;
         wyr_screensaver_set_attributes_value_list_serialize(&buffer, 0x7FFF, &list);
     }},
};

TEST(Allocation, NoFunctionAllocatesButThePackingOfAValueList) {
    WYR_SKIP_UNDER_VALGRIND();
    for (const Case &k : allocation_free) {
        SCOPED_TRACE(k.name);
        Records r;
        Counts n = count([&] { k.call(r); });
        EXPECT_EQ(n.allocations, 0);
        EXPECT_EQ(n.releases, 0);
    }
}

// Every library the build has is represented: some case above, named
// after the library's prefix, calls into it.
TEST(Allocation, EveryBuiltLibraryHasACase) {
    std::istringstream built(WYR_BUILT_LIBRARIES);
    int libraries = 0;
    for (std::string prefix; built >> prefix; ++libraries) {
        bool represented = false;
        for (const Case &k : allocation_free) {
            represented = represented || std::string(k.name).rfind(prefix + "_", 0) == 0;
        }
        EXPECT_TRUE(represented) << "no allocation case calls the " << prefix << " library";
    }
    EXPECT_GT(libraries, 0);
}

TEST(Allocation, SerializeWithoutABufferAllocatesOnce) {
    WYR_SKIP_UNDER_VALGRIND();
    const wyr_sync_create_alarm_value_list_t list{};
    for (uint32_t mask : {0x00u, 0x21u, 0x3Fu}) {
        SCOPED_TRACE(mask);
        void *buffer = nullptr;
        Counts n = count([&] { wyr_sync_create_alarm_value_list_serialize(&buffer, mask, &list); });
        EXPECT_EQ(n.allocations, 1);
        EXPECT_EQ(n.releases, 0);
        std::free(buffer);
    }
    const wyr_screensaver_set_attributes_value_list_t attributes{};
    for (uint32_t mask : {0x0000u, 0x4001u, 0x7FFFu}) {
        SCOPED_TRACE(mask);
        void *buffer = nullptr;
        Counts n = count([&] { wyr_screensaver_set_attributes_value_list_serialize(&buffer, mask, &attributes); });
        EXPECT_EQ(n.allocations, 1);
        EXPECT_EQ(n.releases, 0);
        std::free(buffer);
    }
}

TEST(Allocation, EachAuxSendAllocatesOnceAndReleasesOnce) {
    WYR_SKIP_UNDER_VALGRIND();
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
    const wyr_screensaver_set_attributes_value_list_t attributes{};
    void (*const screensaver_sends[])(const void *, uint32_t) = {
        [](const void *l, uint32_t m) {
            wyr_screensaver_set_attributes_aux(
                c, 1, 0, 0, 8, 8, 0, 1, 24, 0x21, m,
                static_cast<const wyr_screensaver_set_attributes_value_list_t *>(l));
        },
        [](const void *l, uint32_t m) {
            wyr_screensaver_set_attributes_aux_checked(
                c, 1, 0, 0, 8, 8, 0, 1, 24, 0x21, m,
                static_cast<const wyr_screensaver_set_attributes_value_list_t *>(l));
        },
    };
    for (size_t s = 0; s < 2; ++s) {
        for (uint32_t mask : {0x0000u, 0x7FFFu}) {
            SCOPED_TRACE(testing::Message() << "screen-saver send " << s << " mask " << mask);
            Counts n = count([&] { screensaver_sends[s](&attributes, mask); });
            EXPECT_EQ(n.allocations, 1);
            EXPECT_EQ(n.releases, 1);
        }
    }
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
