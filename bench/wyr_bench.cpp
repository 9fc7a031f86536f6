// What the generated libraries cost beside the least hand-written C that does
// the same work.  Each pair calls a library function and its baseline
// (baseline.c, a shared object of its own built with the libraries' flags)
// from the same driver loop with the same arguments, so both pay one call
// into another object.  The core connection library is the stub of
// core_stub.c, whose sends only return a number.
//
// For each pair the program prints, in one table:
//  - instructions per call, counted by callgrind: the program runs itself
//    under valgrind once per side, with collection on only inside the
//    measured function (everything it calls included);
//  - wall-clock time per call, the median of alternating timed rounds.
// and the library / baseline ratio of each.
//
//   wyr_bench                 the whole table (callgrind columns need valgrind)
//   wyr_bench --wall          wall-clock columns only
//   wyr_bench --only TEXT     only the pairs whose family or function contains TEXT
//   wyr_bench --calls PAIR SIDE N
//                             (internal) make N calls of one side, for callgrind
//
// Adding a pair: write a driver template that makes n calls of F with the
// pair's arguments, a baseline with the library function's signature in
// baseline.c, and a PAIR line in the table below.
#include "baseline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

// Runs each table entry's two sides over one shared set of prepared records. main builds the
// fixture and publishes it through data before a driver runs, since the drivers take nothing but a
// call count. It then either acts as the --calls child, making one side's calls and exiting, or
// walks the table and prints a row per pair. For instruction counts the parent starts this same
// executable again and names the pair by its table index; wall-clock rounds run in the parent
// itself. The connection can stay null because the stub never reads it.
wyr_connection_t *const connection = nullptr;

// Keeps a result alive without costing more than a store.
template <class T> inline void keep(const T &value) { asm volatile("" : : "m"(value) : "memory"); }

// ---------------------------------------------------------------------------
// Records the drivers pass

constexpr uint32_t rectangle_count = 16;

// Places the rectangles right behind the fixed reply, at byte 32, where the iterator expects them.
struct laid_region_reply {
    wyr_xfixes_fetch_region_reply_t head;
    wyr_rectangle_t rectangles[rectangle_count];
};

// Holds the records and lists that the drivers pass, so both sides of a pair read the same bytes.
// Variable-length replies are byte arrays aligned to 8, which lets the accessors below view them
// as reply structures.
struct fixture {
    wyr_rectangle_t rectangles[rectangle_count];
    laid_region_reply region_reply;
    // Fixed part of 32 bytes, 2 x 3 pixels of 4 bytes, and a 5-byte name padded to 8.
    alignas(8) unsigned char cursor_reply[32 + 2 * 3 * 4 + 8];
    wyr_sync_create_alarm_value_list_t alarm;
    // Mask 0x3F selects all six alarm members: 4 + 4 + 8 + 4 + 8 + 4 = 32 bytes.
    alignas(8) unsigned char packed_alarm[32];
    wyr_xv_format_t formats[8];
    // The records built below end at byte 328: 32 fixed, 96 of heads, 80 of padded names and 120
    // of formats. Raise the size if larger records are added.
    alignas(8) unsigned char adaptors_reply[1024];
    uint32_t attachments[4];
    wyr_record_client_spec_t client_specs[2];
    wyr_record_range_t ranges[3];
    alignas(8) unsigned char pixmap_request[72 + 3 * 8];
    wyr_shm_create_segment_reply_t segment_reply;
    alignas(8) unsigned char connect_reply[32 + 8 + 12];
    alignas(8) unsigned char drawable_info_reply[36 + 5 * 8];
    // Filled up to byte 456: 32 fixed, then eight 8-byte heads and fifteen 24-byte ranges.
    alignas(8) unsigned char context_reply[1024];
    wyr_xvmc_create_context_reply_t xvmc_context_reply;
    alignas(8) unsigned char redirect_notify[112 + 4 * 8];
    wyr_screensaver_set_attributes_value_list_t attributes;
    alignas(8) unsigned char packed_attributes[64];

    fixture() {
        // Has to come first: the code below fills in selected fields only and relies on zeros for
        // pad bytes, formats, ranges and the rest.
        std::memset(static_cast<void *>(this), 0, sizeof *this);
        for (uint32_t k = 0; k < rectangle_count; ++k) {
            rectangles[k] = {static_cast<int16_t>(k * 10), static_cast<int16_t>(k * 5), 8, 4};
        }
        region_reply.head.response_type = 1;
        // The length word counts 4-byte units past the first 32 bytes. A rectangle takes two, so
        // 16 rectangles give 32, which the iterator halves back to 16.
        region_reply.head.length = 2 * rectangle_count;
        std::memcpy(region_reply.rectangles, rectangles, sizeof rectangles);

        wyr_xfixes_get_cursor_image_and_name_reply_t cursor{};
        cursor.response_type = 1;
        cursor.width = 2;
        cursor.height = 3;
        cursor.nbytes = 5;
        // (24 pixel bytes + 8 name bytes) / 4 = 8 words.
        cursor.length = (2 * 3 * 4 + 8) / 4;
        std::memcpy(cursor_reply, &cursor, sizeof cursor);
        // The name follows the pixels, at 32 + 2 x 3 x 4 = 56. Its 3 pad bytes are already zero.
        std::memcpy(cursor_reply + 32 + 24, "arrow", 5);

        alarm = {0x300001, 0, {0, 100}, 2, {0, 1}, 1};
        // With all six members selected, the packed form has the same layout as the record, so a
        // plain copy produces it. The copy must stay within the 32 bytes of packed_alarm.
        std::memcpy(packed_alarm, &alarm, sizeof alarm);

        // QueryAdaptors with 8 adaptor information records: a 12-byte head,
        // a name padded to 4 bytes and 1-3 formats of 8 bytes.
        uint32_t offset = 32;
        for (uint16_t k = 0; k < 8; ++k) {
            wyr_xv_adaptor_info_t head{};
            head.base_id = 0x40 + 4u * k;
            // Names run from 5 to 12 bytes and format counts cycle through 1, 2, 3, so record
            // sizes vary and a walk has to read each head to find the next.
            head.name_size = static_cast<uint16_t>(5 + k);
            head.num_ports = static_cast<uint16_t>(1 + k % 4);
            head.num_formats = static_cast<uint16_t>(1 + k % 3);
            head.type = 0x13;
            std::memcpy(adaptors_reply + offset, &head, sizeof head);
            offset += 12;
            std::memset(adaptors_reply + offset, 'a' + k, head.name_size);
            // Rounds the name up to a multiple of 4: 5 becomes 8 and 9 becomes 12. The size
            // functions add the same pad, so both must agree.
            offset += (head.name_size + 3u) & ~3u;
            for (uint16_t f = 0; f < head.num_formats; ++f) {
                wyr_xv_format_t format{};
                format.visual = 0x21 + f;
                format.depth = 24;
                std::memcpy(adaptors_reply + offset, &format, sizeof format);
                offset += sizeof format;
            }
        }
        // Written last because the length depends on where the records ended: (328 - 32) / 4 = 74
        // words. That puts the bound used by the size walk exactly at the end of the eighth
        // record.
        wyr_xv_query_adaptors_reply_t fixed{};
        fixed.response_type = 1;
        fixed.length = (offset - 32) / 4;
        fixed.num_adaptors = 8;
        std::memcpy(adaptors_reply, &fixed, sizeof fixed);

        for (uint32_t k = 0; k < 4; ++k) {
            attachments[k] = k;
        }
        client_specs[0] = 0x400001;
        client_specs[1] = 0x500001;
        wyr_present_pixmap_request_t pixmap{};
        // A request's length word covers the whole request, fixed part included: 96 / 4 = 24. The
        // notify count comes back as (96 - 72) / 8 = 3.
        pixmap.length = (72 + 3 * 8) / 4;
        std::memcpy(pixmap_request, &pixmap, sizeof pixmap);
        segment_reply.response_type = 1;
        segment_reply.nfd = 1;

        // Connect: a driver name of 5 bytes, 3 pad bytes, a device name of 9.
        wyr_dri2_connect_reply_t connect{};
        connect.response_type = 1;
        connect.driver_name_length = 5;
        connect.device_name_length = 9;
        connect.length = (5 + 3 + 9 + 3) / 4;
        std::memcpy(connect_reply, &connect, sizeof connect);
        // Copies 5 name bytes, 3 zero pad bytes and 9 device name bytes, 17 in all, which puts the
        // device name at byte 40. The final 3 pad bytes are zero already.
        std::memcpy(connect_reply + 32, "i915g\0\0\0/dev/dri0", 17);

        // GetDrawableInfo: 3 clip rectangles, then 2 back clip rectangles.
        wyr_xf86dri_get_drawable_info_reply_t info{};
        info.response_type = 1;
        info.num_clip_rects = 3;
        info.num_back_clip_rects = 2;
        // The fixed part is 36 bytes, 4 more than the 32 that the length word leaves out, so those
        // 4 are counted along with the five rectangles: 44 / 4 = 11. A nonzero length is also what
        // allows the back clip count to be read.
        info.length = (4 + 5 * 8) / 4;
        std::memcpy(drawable_info_reply, &info, sizeof info);

        // GetContext with 8 client information records of 1 to 3 ranges.
        offset = 32;
        for (uint32_t k = 0; k < 8; ++k) {
            wyr_record_client_info_t client{};
            client.client_resource = 0x400000 + k;
            client.num_ranges = 1 + k % 3;
            std::memcpy(context_reply + offset, &client, sizeof client);
            // Each record is an 8-byte head and its 24-byte ranges, whose contents stay zero. Only
            // the heads matter to the size walk.
            offset += 8 + 24 * client.num_ranges;
        }
        wyr_record_get_context_reply_t context{};
        context.response_type = 1;
        // (456 - 32) / 4 = 106 words, so the walk over eight records ends exactly at the bound.
        context.length = (offset - 32) / 4;
        context.num_intercepted_clients = 8;
        std::memcpy(context_reply, &context, sizeof context);

        xvmc_context_reply.response_type = 1;
        // Five words past byte 32 leave four for the private data, which starts at byte 36.
        xvmc_context_reply.length = 5;

        // RedirectNotify with 4 notify records after its 112 bytes.
        wyr_present_redirect_notify_event_t redirect{};
        redirect.response_type = 35;
        // Unlike the replies above, this length counts from the event's first byte: 144 / 4 = 36
        // words, giving (144 - 112) / 8 = 4 notify records.
        redirect.length = (112 + 4 * 8) / 4;
        std::memcpy(redirect_notify, &redirect, sizeof redirect);

        uint32_t *member = &attributes.background_pixmap;
        // Gives the fifteen members distinct values, 0x100 to 0x10E, stepping through them as
        // consecutive 4-byte words. The count must match the record's members and the bits of mask
        // 0x7FFF.
        for (uint32_t k = 0; k < 15; ++k) {
            member[k] = 0x100 + k;
        }
        // All fifteen members are selected, so the record's own 60 bytes are the packed form, and
        // they fit in the 64 reserved.
        std::memcpy(packed_attributes, &attributes, sizeof attributes);
    }

    const auto *cursor() const {
        return reinterpret_cast<const wyr_xfixes_get_cursor_image_and_name_reply_t *>(cursor_reply);
    }
    const auto *connect() const { return reinterpret_cast<const wyr_dri2_connect_reply_t *>(connect_reply); }
    const auto *drawable_info() const {
        return reinterpret_cast<const wyr_xf86dri_get_drawable_info_reply_t *>(drawable_info_reply);
    }
    const auto *redirect() const {
        return reinterpret_cast<const wyr_present_redirect_notify_event_t *>(redirect_notify);
    }
    // Eight formats at an index of 32. Their contents stay zero, since stepping over fixed-size
    // records is pure pointer arithmetic.
    wyr_xv_format_iterator_t format_iterator() { return {formats, 8, 32}; }
    // Starts behind the 32-byte fixed part. The 8 must equal the number of records the constructor
    // wrote, because a step reads the size fields of the record it leaves.
    wyr_xv_adaptor_info_iterator_t adaptor_iterator() {
        return {reinterpret_cast<wyr_xv_adaptor_info_t *>(adaptors_reply + 32), 8, 32};
    }
};

// Set by main before any driver runs and never changed afterwards.
fixture *data;

// ---------------------------------------------------------------------------
// Drivers: n calls of F, the library function or its baseline

template <auto F> void query_version(long n) {
    // F is a template argument, so the loop calls the named function directly and both sides get
    // the same loop. keep stops the compiler from discarding the result.
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 6, 0));
    }
}

template <auto F> void create_region(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x200001, rectangle_count, data->rectangles));
    }
}

// Passes bytes that are already packed, so this request does no packing, in contrast to the _aux
// driver below.
template <auto F> void create_alarm_packed(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x300002, 0x3F, data->packed_alarm));
    }
}

template <auto F> void create_alarm_aux(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x300002, 0x3F, &data->alarm));
    }
}

// The three value-list functions over one list: its unpacked record and its
// packed bytes in the fixture, and the mask that selects every member.
template <auto Unpacked, auto Packed, uint32_t Mask> struct value_list_drivers {
    template <auto F> static void serialize(long n) {
        // Sized by the packed array, so the largest list the mask can select fits.
        alignas(8) unsigned char out[sizeof(data->*Packed)];
        for (long k = 0; k < n; ++k) {
            // Set afresh for each call because the function takes the pointer's address. A
            // non-null buffer also makes the baseline write in place, which leaves malloc out of
            // this pair's cost.
            void *buffer = out;
            keep(F(&buffer, Mask, &(data->*Unpacked)));
        }
        // Makes the written bytes count as used after the loop.
        keep(out);
    }

    template <auto F> static void unpack(long n) {
        // decltype of the member access is a reference type; removing the reference gives a local
        // record to unpack into.
        std::remove_reference_t<decltype(data->*Unpacked)> out;
        for (long k = 0; k < n; ++k) {
            keep(F(data->*Packed, Mask, &out));
        }
        keep(out);
    }

    template <auto F> static void size(long n) {
        for (long k = 0; k < n; ++k) {
            keep(F(data->*Packed, Mask));
        }
    }
};

using alarm_list = value_list_drivers<&fixture::alarm, &fixture::packed_alarm, 0x3F>;

template <auto F> void name_after_pixels(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->cursor()));
    }
}

template <auto F> void rectangles_iterator(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(&data->region_reply.head));
    }
}

template <auto F> void format_next(long n) {
    wyr_xv_format_iterator_t i = data->format_iterator();
    for (long k = 0; k < n; ++k) {
        // The step function does not stop at the end itself, so the driver restarts after every 8
        // calls. The check costs both sides the same in wall time and lies outside the function
        // that callgrind collects.
        if (i.remaining == 0) {
            i = data->format_iterator();
        }
        F(&i);
    }
    // The function returns nothing, so the iterator itself is kept.
    keep(i);
}

// The iterator is passed by value and keeps its 8 remaining records, so every call does the same
// work.
template <auto F> void format_end(long n) {
    wyr_xv_format_iterator_t i = data->format_iterator();
    for (long k = 0; k < n; ++k) {
        keep(F(i));
    }
}

template <auto F> void adaptor_next(long n) {
    wyr_xv_adaptor_info_iterator_t i = data->adaptor_iterator();
    for (long k = 0; k < n; ++k) {
        // Restarting at zero is essential here: a further step would read a record size from bytes
        // behind the last adaptor.
        if (i.remaining == 0) {
            i = data->adaptor_iterator();
        }
        F(&i);
    }
    keep(i);
}

// Unlike the fixed-size case, each call has to walk all 8 records to find the end.
template <auto F> void adaptor_end(long n) {
    wyr_xv_adaptor_info_iterator_t i = data->adaptor_iterator();
    for (long k = 0; k < n; ++k) {
        keep(F(i));
    }
}

template <auto F> void adaptors_sizeof(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->adaptors_reply));
    }
}

// Descriptor 7 need not be open, since the stub ignores the descriptor array.
template <auto F> void attach_fd(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x500001, 7, 1));
    }
}

// The stub returns a null pointer, so this measures the size computation and the call and leaves
// nothing to release.
template <auto F> void segment_reply_fds(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, &data->segment_reply));
    }
}

// The count of 2 differs from the list length of 4 on purpose of the signature: the baseline sizes
// the list from the second, 4 x 4 = 16 bytes.
template <auto F> void get_buffers(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x600001, 2, 4, data->attachments));
    }
}

// The counts 2 and 3 match the fixture's arrays and give lists of 8 and 72 bytes.
template <auto F> void create_context(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x800001, 0, 2, 3, data->client_specs, data->ranges));
    }
}

template <auto F> void pixmap_notifies(long n) {
    const auto *request = reinterpret_cast<const wyr_present_pixmap_request_t *>(data->pixmap_request);
    for (long k = 0; k < n; ++k) {
        keep(F(request));
    }
}

template <auto F> void device_name(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->connect()));
    }
}

// Serves both the iterator and the _sizeof pair: the typed pointer converts to const void * by
// itself, and keep accepts either result type.
template <auto F> void drawable_info(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->drawable_info()));
    }
}

template <auto F> void context_sizeof(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->context_reply));
    }
}

template <auto F> void xvmc_priv_data(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(&data->xvmc_context_reply));
    }
}

// Shared by three pairs whose functions return a pointer, a count and an iterator.
template <auto F> void redirect_notify(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->redirect()));
    }
}

template <auto F> void redirect_notify_sizeof(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(data->redirect_notify, 4));
    }
}

// Mask 0x7FFF selects all fifteen members, so each baseline call allocates, packs and frees 60
// bytes around the send.
template <auto F> void attributes_aux(long n) {
    for (long k = 0; k < n; ++k) {
        keep(F(connection, 0x700001, 0, 0, 640, 480, 0, 1, 24, 0x21, 0x7FFF, &data->attributes));
    }
}

using attributes_list =
    value_list_drivers<&fixture::attributes, &fixture::packed_attributes, 0x7FFF>;

// ---------------------------------------------------------------------------
// The pairs

struct side {
    const char *symbol; // the measured function, for callgrind
    void (*run)(long n);
};

// family is the label in the first column; --only searches it as well as the library symbol.
struct pair {
    const char *family;
    side library;
    side baseline;
};

// Builds the symbol string and the function reference from one name, so the function that
// callgrind collects is the one that the driver calls. For xfixes_query_version it yields
// "wyr_xfixes_query_version" and "baseline_xfixes_query_version".
#define PAIR(family, driver, function)                                                         \
    pair {                                                                                     \
        family, {"wyr_" #function, driver<wyr_##function>}, {                                         \
            "baseline_" #function, driver<baseline_##function>                                 \
        }                                                                                      \
    }

// A pair's position is its identity for --calls. Parent and child are the same executable, so
// their indexes agree, and new lines may go anywhere.
const pair pairs[] = {
    PAIR("fixed-part request", query_version, xfixes_query_version),
    PAIR("request with a list (16 rectangles)", create_region, xfixes_create_region),
    PAIR("value-list request, packed list", create_alarm_packed, sync_create_alarm),
    PAIR("_aux with a value list (6 members)", create_alarm_aux, sync_create_alarm_aux),
    PAIR("value-list serialize (6 members)", alarm_list::serialize,
         sync_create_alarm_value_list_serialize),
    PAIR("value-list unpack (6 members)", alarm_list::unpack, sync_create_alarm_value_list_unpack),
    PAIR("value-list _sizeof (6 members)", alarm_list::size, sync_create_alarm_value_list_sizeof),
    PAIR("list after a variable part", name_after_pixels, xfixes_get_cursor_image_and_name_name),
    PAIR("list iterator", rectangles_iterator, xfixes_fetch_region_rectangles_iterator),
    PAIR("fixed-size _next", format_next, xv_format_next),
    PAIR("fixed-size _end", format_end, xv_format_end),
    PAIR("variable-size _next", adaptor_next, xv_adaptor_info_next),
    PAIR("variable-size _end (8 records)", adaptor_end, xv_adaptor_info_end),
    PAIR("reply _sizeof (8 variable-size records)", adaptors_sizeof, xv_query_adaptors_sizeof),
    PAIR("request with a descriptor", attach_fd, shm_attach_fd),
    PAIR("descriptors of a reply", segment_reply_fds, shm_create_segment_reply_fds),
    PAIR("request with a list length argument", get_buffers, dri2_get_buffers),
    PAIR("request with two lists", create_context, record_create_context),
    PAIR("request list length from the length word", pixmap_notifies, present_pixmap_notifies_length),
    PAIR("part after a computed alignment pad", device_name, dri2_connect_device_name),
    PAIR("second list of a 36-byte reply, iterator", drawable_info,
         xf86dri_get_drawable_info_back_clip_rects_iterator),
    PAIR("_sizeof of a 36-byte reply, two lists", drawable_info, xf86dri_get_drawable_info_sizeof),
    PAIR("reply _sizeof (8 records, nested lists)", context_sizeof, record_get_context_sizeof),
    PAIR("count from the length word, less one", xvmc_priv_data,
         xvmc_create_context_priv_data_length),
    PAIR("event list accessor", redirect_notify, present_redirect_notify_notifies),
    PAIR("event list length", redirect_notify, present_redirect_notify_notifies_length),
    PAIR("event list iterator", redirect_notify, present_redirect_notify_notifies_iterator),
    PAIR("event _sizeof", redirect_notify_sizeof, present_redirect_notify_sizeof),
    PAIR("_aux with a value list (15 members)", attributes_aux, screensaver_set_attributes_aux),
    PAIR("value-list serialize (15 members)", attributes_list::serialize,
         screensaver_set_attributes_value_list_serialize),
    PAIR("value-list unpack (15 members)", attributes_list::unpack,
         screensaver_set_attributes_value_list_unpack),
    PAIR("value-list _sizeof (15 members)", attributes_list::size,
         screensaver_set_attributes_value_list_sizeof),
};
constexpr size_t pair_count = sizeof pairs / sizeof pairs[0];

// The warm-up calls are collected too, as they enter the same function, so the divisor in
// instructions_per_call includes them.
constexpr long warm_up_calls = 16;
constexpr long counted_calls = 20000;

// ---------------------------------------------------------------------------
// Instructions per call

std::string self_path() {
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it. On failure the function
    // returns an empty string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    path[length] = '\0';
    return path;
}

bool have_valgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// Runs one side under callgrind, collecting only inside its function, and
// returns the instructions per call (negative when the count failed).
double instructions_per_call(const std::string &self, const std::string &directory, size_t index,
                             const char *which, const side &s) {
    // Index and side make the name unique, for example 3.library.out.
    std::string out = directory + "/" + std::to_string(index) + "." + which + ".out";
    // Collection starts off and is toggled on entering and leaving the symbol, which excludes the
    // driver loop. LD_BIND_NOW resolves symbols at load time, so the dynamic linker's lookup does
    // not land inside the first measured call.
    std::string command = "LD_BIND_NOW=1 valgrind --tool=callgrind --collect-atstart=no "
                          "--toggle-collect=" +
                          std::string(s.symbol) + " --callgrind-out-file=" + out + " '" + self +
                          "' --calls " + std::to_string(index) + " " + which + " " +
                          std::to_string(counted_calls) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return -1;
    }
    FILE *file = std::fopen(out.c_str(), "r");
    if (file == nullptr) {
        return -1;
    }
    char line[512];
    double total = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        // Either line carries the total, and the last one read wins. The match includes the colon,
        // so strchr finds it.
        if (std::strncmp(line, "totals:", 7) == 0 || std::strncmp(line, "summary:", 8) == 0) {
            total = std::strtod(std::strchr(line, ':') + 1, nullptr);
        }
    }
    std::fclose(file);
    std::remove(out.c_str());
    // Zero means that nothing was collected, for example because the symbol was never entered, and
    // is reported as a failure.
    if (total <= 0) {
        return -1;
    }
    // A total of 240192 over 16 + 20000 calls is 12.0 instructions per call.
    return total / static_cast<double>(warm_up_calls + counted_calls);
}

// ---------------------------------------------------------------------------
// Wall clock

double seconds(void (*run)(long), long n) {
    // A steady clock does not jump when the system time is adjusted.
    auto start = std::chrono::steady_clock::now();
    run(n);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

struct wall {
    double library_ns;
    double baseline_ns;
};

// Alternating rounds of about a millisecond each; the median of each side.
wall wall_clock(const pair &p) {
    // One untimed run of each side first, so that loading code and data into the caches does not
    // fall into a timed round.
    long n = 1000;
    p.library.run(n);
    p.baseline.run(n);
    // The library side alone sets n, and both sides then use it. At 2 ns per call, n doubles from
    // 1000 to 512000, about 1.02 ms. The cap ends the search if the calls never add up to a
    // millisecond.
    while (seconds(p.library.run, n) < 1e-3 && n < (1L << 30)) {
        n *= 2;
    }
    constexpr int rounds = 31;
    std::vector<double> library, baseline;
    // Interleaving the sides spreads slow changes, such as in clock frequency, over both.
    for (int r = 0; r < rounds; ++r) {
        library.push_back(seconds(p.library.run, n));
        baseline.push_back(seconds(p.baseline.run, n));
    }
    // With 31 rounds the element at index 15 is the exact median. nth_element reorders the vector,
    // which does no harm as the order of rounds is no longer needed.
    auto median = [](std::vector<double> &v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(library) * 1e9 / n, median(baseline) * 1e9 / n};
}

int usage() {
    std::fprintf(stderr, "usage: wyr_bench [--wall] [--only TEXT]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    // Lives on main's stack for the whole run, so data stays valid for every driver call.
    fixture f;
    data = &f;

    // Handled before the option loop and the valgrind check, so a child makes its calls and exits
    // without starting children of its own.
    if (argc == 5 && std::strcmp(argv[1], "--calls") == 0) {
        size_t index = std::strtoul(argv[2], nullptr, 10);
        long n = std::strtol(argv[4], nullptr, 10);
        if (index >= pair_count) {
            return 2;
        }
        // Any word other than "library" selects the baseline.
        const side &s = std::strcmp(argv[3], "library") == 0 ? pairs[index].library
                                                              : pairs[index].baseline;
        s.run(warm_up_calls);
        s.run(n);
        return 0;
    }

    bool instructions = true;
    const char *only = nullptr;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--wall") == 0) {
            instructions = false;
        } else if (std::strcmp(argv[k], "--only") == 0 && k + 1 < argc) {
            // Takes the next argument as its text; as the last argument, --only has none and falls
            // through to the usage message.
            only = argv[++k];
        } else {
            return usage();
        }
    }
    // A missing valgrind is no error: the run goes on with the wall-clock columns.
    if (instructions && !have_valgrind()) {
        std::fprintf(stderr, "wyr_bench: valgrind not found; instruction counts left out\n");
        instructions = false;
    }
    std::string self = self_path();
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char directory[] = "/tmp/wyr_bench.XXXXXX";
    if (instructions && mkdtemp(directory) == nullptr) {
        std::perror("wyr_bench: mkdtemp");
        return 1;
    }

    // The function column as wide as the longest name.
    int width = 16;
    // Starts from 16, the length of the heading "library function", so the heading fits too.
    for (const pair &p : pairs) {
        width = std::max(width, static_cast<int>(std::strlen(p.library.symbol)));
    }
    std::printf("%-42s %-*s %28s %26s\n", "", width, "", "instructions per call", "wall clock, ns per call");
    std::printf("%-42s %-*s %9s %9s %8s %9s %9s %6s\n", "family", width, "library function", "library",
                "baseline", "ratio", "library", "baseline", "ratio");
    double worst_instructions = 0, worst_wall = 0;
    for (size_t index = 0; index < pair_count; ++index) {
        const pair &p = pairs[index];
        // A match in either the family or the library symbol keeps the pair. The search is
        // case-sensitive.
        if (only != nullptr && std::strstr(p.family, only) == nullptr &&
            std::strstr(p.library.symbol, only) == nullptr) {
            continue;
        }
        std::printf("%-42s %-*s", p.family, width, p.library.symbol);
        if (instructions) {
            double library = instructions_per_call(self, directory, index, "library", p.library);
            double baseline = instructions_per_call(self, directory, index, "baseline", p.baseline);
            // A ratio needs both counts, so one failed side marks both as failed and leaves the
            // highest ratio alone.
            if (library > 0 && baseline > 0) {
                std::printf(" %9.1f %9.1f %8.3f", library, baseline, library / baseline);
                worst_instructions = std::max(worst_instructions, library / baseline);
            } else {
                std::printf(" %9s %9s %8s", "failed", "failed", "-");
            }
        } else {
            std::printf(" %9s %9s %8s", "-", "-", "-");
        }
        // Shows the row's instruction columns while the timed rounds are still running.
        std::fflush(stdout);
        wall w = wall_clock(p);
        std::printf(" %9.2f %9.2f %6.2f\n", w.library_ns, w.baseline_ns, w.library_ns / w.baseline_ns);
        worst_wall = std::max(worst_wall, w.library_ns / w.baseline_ns);
    }
    if (instructions) {
        // rmdir removes only an empty directory; instructions_per_call deletes each output file
        // after reading it.
        rmdir(directory);
        std::printf("\nhighest ratio: instructions %.3f (target at most 1.05), wall clock %.2f "
                    "(target at most 1.10)\n",
                    worst_instructions, worst_wall);
    } else {
        std::printf("\nhighest ratio: wall clock %.2f (target at most 1.10)\n", worst_wall);
    }
    // The targets are printed, not enforced: a ratio above them still exits with 0.
    return 0;
}
