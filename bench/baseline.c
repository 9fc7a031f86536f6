/* Hand-written baselines: for each library function that the bench
 * measures, the least C that does the same work with the same signature and
 * the same results.  Built as a shared object of its own with the
 * libraries' code generation flags, so that a call to a baseline costs what
 * a call into a library costs.  Only the extension records are taken from the
 * libraries, for the request descriptions. */
#include "baseline.h"

#include <stdlib.h>
#include <string.h>

#define BASELINE_EXPORT __attribute__((visibility("default")))

/* A request's fixed part and its pad element, then each list and its pad. */
static void put(wyr_iovec_t *element, const void *base, uint32_t length) {
    element[0].base = (void *)base;
    element[0].length = (int32_t)length;
    element[1].base = NULL;
    element[1].length = (int32_t)((0u - length) & 3u);
}

/* ----- requests ---------------------------------------------------------- */

BASELINE_EXPORT wyr_xfixes_query_version_cookie_t
baseline_xfixes_query_version(wyr_connection_t *c, uint32_t client_major_version,
                              uint32_t client_minor_version) {
    static const wyr_request_description_t description = {2, &wyr_xfixes_id, 0, 0};
    struct {
        uint8_t header[4];
        uint32_t client_major_version;
        uint32_t client_minor_version;
    } out;
    wyr_iovec_t parts[4];
    wyr_xfixes_query_version_cookie_t cookie;
    out.client_major_version = client_major_version;
    out.client_minor_version = client_minor_version;
    put(&parts[2], &out, 12);
    cookie.sequence = wyr_send_request(c, WYR_SEND_CHECKED, &parts[2], &description);
    return cookie;
}

BASELINE_EXPORT wyr_no_reply_cookie_t baseline_xfixes_create_region(wyr_connection_t *c,
                                                                    wyr_xfixes_region_t region,
                                                                    uint32_t rectangles_len,
                                                                    const wyr_rectangle_t *rectangles) {
    static const wyr_request_description_t description = {4, &wyr_xfixes_id, 5, 1};
    struct {
        uint8_t header[4];
        uint32_t region;
    } out;
    wyr_iovec_t parts[6];
    wyr_no_reply_cookie_t cookie;
    out.region = region;
    put(&parts[2], &out, 8);
    put(&parts[4], rectangles, (uint32_t)((uint64_t)rectangles_len * 8u));
    cookie.sequence = wyr_send_request(c, 0, &parts[2], &description);
    return cookie;
}

/* ----- the SYNC alarm value list ----------------------------------------- */

/* Packed length of the alarm attributes a mask selects. */
static uint32_t alarm_length(uint32_t mask) {
    return ((mask & 0x01) ? 4u : 0u) + ((mask & 0x02) ? 4u : 0u) + ((mask & 0x04) ? 8u : 0u) +
           ((mask & 0x08) ? 4u : 0u) + ((mask & 0x10) ? 8u : 0u) + ((mask & 0x20) ? 4u : 0u);
}

static void alarm_pack(char *out, uint32_t mask, const wyr_sync_create_alarm_value_list_t *v) {
    if (mask & 0x01) {
        memcpy(out, &v->counter, 4);
        out += 4;
    }
    if (mask & 0x02) {
        memcpy(out, &v->value_type, 4);
        out += 4;
    }
    if (mask & 0x04) {
        memcpy(out, &v->value, 8);
        out += 8;
    }
    if (mask & 0x08) {
        memcpy(out, &v->test_type, 4);
        out += 4;
    }
    if (mask & 0x10) {
        memcpy(out, &v->delta, 8);
        out += 8;
    }
    if (mask & 0x20) {
        memcpy(out, &v->events, 4);
    }
}

BASELINE_EXPORT int baseline_sync_create_alarm_value_list_serialize(
    void **buffer, uint32_t value_mask, const wyr_sync_create_alarm_value_list_t *aux) {
    uint32_t length = alarm_length(value_mask);
    char *out = (char *)*buffer;
    if (out == NULL) {
        out = (char *)malloc(length);
        if (out == NULL && length != 0) {
            return -1;
        }
        *buffer = out;
    }
    alarm_pack(out, value_mask, aux);
    return (int)length;
}

BASELINE_EXPORT int baseline_sync_create_alarm_value_list_unpack(
    const void *buffer, uint32_t value_mask, wyr_sync_create_alarm_value_list_t *aux) {
    const char *in = (const char *)buffer;
    if (value_mask & 0x01) {
        memcpy(&aux->counter, in, 4);
        in += 4;
    }
    if (value_mask & 0x02) {
        memcpy(&aux->value_type, in, 4);
        in += 4;
    }
    if (value_mask & 0x04) {
        memcpy(&aux->value, in, 8);
        in += 8;
    }
    if (value_mask & 0x08) {
        memcpy(&aux->test_type, in, 4);
        in += 4;
    }
    if (value_mask & 0x10) {
        memcpy(&aux->delta, in, 8);
        in += 8;
    }
    if (value_mask & 0x20) {
        memcpy(&aux->events, in, 4);
        in += 4;
    }
    return (int)(in - (const char *)buffer);
}

BASELINE_EXPORT int baseline_sync_create_alarm_value_list_sizeof(const void *buffer,
                                                                 uint32_t value_mask) {
    (void)buffer;
    return (int)alarm_length(value_mask);
}

BASELINE_EXPORT wyr_no_reply_cookie_t baseline_sync_create_alarm(wyr_connection_t *c,
                                                                 wyr_sync_alarm_t id,
                                                                 uint32_t value_mask,
                                                                 const void *value_list) {
    static const wyr_request_description_t description = {3, &wyr_sync_id, 8, 1};
    struct {
        uint8_t header[4];
        uint32_t id;
        uint32_t value_mask;
    } out;
    wyr_iovec_t parts[5];
    wyr_no_reply_cookie_t cookie;
    out.id = id;
    out.value_mask = value_mask;
    put(&parts[2], &out, 12);
    parts[4].base = (void *)value_list;
    parts[4].length = (int32_t)alarm_length(value_mask);
    cookie.sequence = wyr_send_request(c, 0, &parts[2], &description);
    return cookie;
}

BASELINE_EXPORT wyr_no_reply_cookie_t baseline_sync_create_alarm_aux(
    wyr_connection_t *c, wyr_sync_alarm_t id, uint32_t value_mask,
    const wyr_sync_create_alarm_value_list_t *value_list) {
    static const wyr_request_description_t description = {3, &wyr_sync_id, 8, 1};
    struct {
        uint8_t header[4];
        uint32_t id;
        uint32_t value_mask;
    } out;
    wyr_iovec_t parts[5];
    wyr_no_reply_cookie_t cookie;
    uint32_t length = alarm_length(value_mask);
    char *packed = (char *)malloc(length);
    if (packed == NULL && length != 0) {
        cookie.sequence = 0;
        return cookie;
    }
    alarm_pack(packed, value_mask, value_list);
    out.id = id;
    out.value_mask = value_mask;
    put(&parts[2], &out, 12);
    parts[4].base = packed;
    parts[4].length = (int32_t)length;
    cookie.sequence = wyr_send_request(c, 0, &parts[2], &description);
    free(packed);
    return cookie;
}

/* ----- reply accessors and iterators ------------------------------------- */

BASELINE_EXPORT char *
baseline_xfixes_get_cursor_image_and_name_name(const wyr_xfixes_get_cursor_image_and_name_reply_t *R) {
    int32_t pixels = (int32_t)((uint32_t)R->width * R->height);
    return (char *)R + 32 + (int64_t)pixels * 4;
}

BASELINE_EXPORT wyr_rectangle_iterator_t
baseline_xfixes_fetch_region_rectangles_iterator(const wyr_xfixes_fetch_region_reply_t *R) {
    wyr_rectangle_iterator_t i;
    i.data = (wyr_rectangle_t *)((const char *)R + 32);
    i.remaining = (int32_t)(R->length / 2);
    i.index = 32;
    return i;
}

BASELINE_EXPORT void baseline_xv_format_next(wyr_xv_format_iterator_t *i) {
    i->remaining = (int32_t)((uint32_t)i->remaining - 1u);
    i->data = (wyr_xv_format_t *)((uintptr_t)i->data + 8u);
    i->index = (int32_t)((uint32_t)i->index + 8u);
}

BASELINE_EXPORT wyr_untyped_iterator_t baseline_xv_format_end(wyr_xv_format_iterator_t i) {
    int64_t distance = (int64_t)i.remaining * 8;
    wyr_untyped_iterator_t end;
    end.data = (void *)((uintptr_t)i.data + (uintptr_t)distance);
    end.remaining = 0;
    end.index = (int32_t)((uint32_t)i.index + (uint32_t)distance);
    return end;
}

/* Size of an adaptor information record: 12, the name padded to 4, the
 * 8-byte formats. */
static inline uint32_t adaptor_size(const wyr_xv_adaptor_info_t *a) {
    uint32_t n = a->name_size;
    return 12u + n + ((0u - n) & 3u) + 8u * a->num_formats;
}

BASELINE_EXPORT void baseline_xv_adaptor_info_next(wyr_xv_adaptor_info_iterator_t *i) {
    int32_t s = (int32_t)adaptor_size(i->data);
    i->index = s;
    i->remaining = (int32_t)((uint32_t)i->remaining - 1u);
    i->data = (wyr_xv_adaptor_info_t *)((uintptr_t)i->data + (uintptr_t)(int64_t)s);
}

BASELINE_EXPORT wyr_untyped_iterator_t baseline_xv_adaptor_info_end(wyr_xv_adaptor_info_iterator_t i) {
    wyr_untyped_iterator_t end;
    while (i.remaining > 0) {
        int32_t s = (int32_t)adaptor_size(i.data);
        i.index = s;
        i.remaining = (int32_t)((uint32_t)i.remaining - 1u);
        i.data = (wyr_xv_adaptor_info_t *)((uintptr_t)i.data + (uintptr_t)(int64_t)s);
    }
    end.data = i.data;
    end.remaining = i.remaining;
    end.index = i.index;
    return end;
}

BASELINE_EXPORT int baseline_xv_query_adaptors_sizeof(const void *buffer) {
    /* A reply comes from a server the client does not control: read no
     * adaptor whose fixed part lies past the reply's 32 + 4 x length bytes,
     * and end at that bound when the walk reaches past it.  The offset is
     * kept in 64 bits, so it cannot wrap; an adaptor's size is at most
     * 12 + 65535 + 3 + 8 x 65535 and cannot wrap either. */
    const wyr_xv_query_adaptors_reply_t *R = (const wyr_xv_query_adaptors_reply_t *)buffer;
    uint64_t bound = 32 + 4 * (uint64_t)R->length;
    uint64_t offset = 32;
    uint32_t k, block;
    for (k = 0; k < R->num_adaptors; ++k) {
        if (offset + 12 > bound) {
            offset = bound;
            break;
        }
        offset += adaptor_size((const wyr_xv_adaptor_info_t *)((const char *)buffer + offset));
    }
    if (offset > bound) {
        offset = bound;
    }
    block = (uint32_t)offset - 32u;
    return (int)(32u + block + ((0u - block) & 3u));
}

/* ----- a request with a descriptor, a reply's descriptors ---------------- */

BASELINE_EXPORT wyr_no_reply_cookie_t baseline_shm_attach_fd(wyr_connection_t *c, wyr_shm_seg_t shmseg,
                                                             int shm_fd, uint8_t read_only) {
    static const wyr_request_description_t description = {2, &wyr_shm_id, 6, 1};
    wyr_shm_attach_fd_request_t out;
    wyr_iovec_t parts[4];
    wyr_no_reply_cookie_t cookie;
    int fds[1];
    out.shmseg = shmseg;
    out.read_only = read_only;
    memset(out.pad0, 0, sizeof out.pad0);
    put(&parts[2], &out, 12);
    fds[0] = shm_fd;
    cookie.sequence = wyr_send_request_with_fds(c, 0, &parts[2], &description, 1, fds);
    return cookie;
}

BASELINE_EXPORT int *baseline_shm_create_segment_reply_fds(wyr_connection_t *c,
                                                           wyr_shm_create_segment_reply_t *reply) {
    return wyr_get_reply_fds(c, reply, 32u + 4u * (uint64_t)reply->length);
}

/* ----- DRI2 ---------------------------------------------------------------- */

/* A request whose list length is an argument apart from the count it also
 * carries. */
BASELINE_EXPORT wyr_dri2_get_buffers_cookie_t baseline_dri2_get_buffers(wyr_connection_t *c,
                                                                        wyr_drawable_t drawable,
                                                                        uint32_t count,
                                                                        uint32_t attachments_len,
                                                                        const uint32_t *attachments) {
    static const wyr_request_description_t description = {4, &wyr_dri2_id, 5, 0};
    wyr_dri2_get_buffers_request_t out;
    wyr_iovec_t parts[6];
    wyr_dri2_get_buffers_cookie_t cookie;
    out.drawable = drawable;
    out.count = count;
    put(&parts[2], &out, 12);
    put(&parts[4], attachments, (uint32_t)((uint64_t)attachments_len * 4u));
    cookie.sequence = wyr_send_request(c, WYR_SEND_CHECKED, &parts[2], &description);
    return cookie;
}

/* The device name follows the driver name and the pad that brings it to a
 * multiple of 4, the offsets summed in 64 bits. */
BASELINE_EXPORT char *baseline_dri2_connect_device_name(const wyr_dri2_connect_reply_t *R) {
    uint32_t n = R->driver_name_length;
    return (char *)((uintptr_t)R + 32u + (uint64_t)n + ((0u - n) & 3u));
}

/* ----- XFree86-DRI ----------------------------------------------------------- */

/* The back clip rectangles follow the clip rectangles of a 36-byte fixed
 * part; their count, at byte 32, lies past the first 32 bytes and is read
 * only when the reply's length word covers it. */
BASELINE_EXPORT wyr_xf86dri_drm_clip_rect_iterator_t
baseline_xf86dri_get_drawable_info_back_clip_rects_iterator(const wyr_xf86dri_get_drawable_info_reply_t *R) {
    wyr_xf86dri_drm_clip_rect_iterator_t i;
    int64_t front = (int64_t)(int32_t)R->num_clip_rects * 8;
    i.data = (wyr_xf86dri_drm_clip_rect_t *)((uintptr_t)R + 36u + (uintptr_t)front);
    i.remaining = (int32_t)(R->length >= 1u ? R->num_back_clip_rects : 0u);
    i.index = (int32_t)(36u + (uint32_t)front);
    return i;
}

BASELINE_EXPORT int baseline_xf86dri_get_drawable_info_sizeof(const void *buffer) {
    const wyr_xf86dri_get_drawable_info_reply_t *R = (const wyr_xf86dri_get_drawable_info_reply_t *)buffer;
    uint32_t total = R->length >= 1u ? 36u : 32u + 4u * R->length;
    uint32_t back = R->length >= 1u ? R->num_back_clip_rects : 0u;
    return (int)(total + 8u * R->num_clip_rects + 8u * back);
}

/* ----- RECORD ------------------------------------------------------------- */

BASELINE_EXPORT wyr_no_reply_cookie_t baseline_record_create_context(
    wyr_connection_t *c, wyr_record_context_t context, wyr_record_element_header_t element_header,
    uint32_t num_client_specs, uint32_t num_ranges, const wyr_record_client_spec_t *client_specs,
    const wyr_record_range_t *ranges) {
    static const wyr_request_description_t description = {6, &wyr_record_id, 1, 1};
    wyr_record_create_context_request_t out;
    wyr_iovec_t parts[8];
    wyr_no_reply_cookie_t cookie;
    out.context = context;
    out.element_header = element_header;
    memset(out.pad0, 0, sizeof out.pad0);
    out.num_client_specs = num_client_specs;
    out.num_ranges = num_ranges;
    put(&parts[2], &out, 20);
    put(&parts[4], client_specs, (uint32_t)((uint64_t)num_client_specs * 4u));
    put(&parts[6], ranges, (uint32_t)((uint64_t)num_ranges * 24u));
    cookie.sequence = wyr_send_request(c, 0, &parts[2], &description);
    return cookie;
}

/* Size of a client information record: 8, then its 24-byte ranges. */
static inline uint32_t client_info_size(const wyr_record_client_info_t *r) {
    return 8u + 24u * r->num_ranges;
}

BASELINE_EXPORT int baseline_record_get_context_sizeof(const void *buffer) {
    /* Bounded by the reply's end as the QueryAdaptors walk is.  A client
     * info of 2^32 / 24 ranges or more has a size that wraps in 32 bits: one
     * below its 8-byte fixed part cannot lie inside the reply, and ends the
     * walk at the bound. */
    const wyr_record_get_context_reply_t *R = (const wyr_record_get_context_reply_t *)buffer;
    uint64_t bound = 32 + 4 * (uint64_t)R->length;
    uint64_t offset = 32;
    uint32_t k, block;
    for (k = 0; k < R->num_intercepted_clients; ++k) {
        uint32_t s;
        if (offset + 8 > bound) {
            offset = bound;
            break;
        }
        s = client_info_size((const wyr_record_client_info_t *)((const char *)buffer + offset));
        if (s < 8) {
            offset = bound;
            break;
        }
        offset += s;
    }
    if (offset > bound) {
        offset = bound;
    }
    block = (uint32_t)offset - 32u;
    return (int)(32u + block + ((0u - block) & 3u));
}

/* ----- XvMC ---------------------------------------------------------------- */

/* The private data starts at byte 36, so it holds one word less than the
 * length word counts. */
BASELINE_EXPORT int baseline_xvmc_create_context_priv_data_length(const wyr_xvmc_create_context_reply_t *R) {
    return (int)(R->length > 1u ? R->length - 1u : 0u);
}

/* ----- Present ------------------------------------------------------------- */

/* A Pixmap request laid out in memory: notify records fill what its 16-bit
 * length word leaves after the 72-byte fixed part. */
BASELINE_EXPORT int baseline_present_pixmap_notifies_length(const wyr_present_pixmap_request_t *R) {
    uint32_t bytes = (uint32_t)R->length * 4u;
    return bytes < 72u ? 0 : (int)((bytes - 72u) / 8u);
}

BASELINE_EXPORT wyr_present_notify_t *
baseline_present_redirect_notify_notifies(const wyr_present_redirect_notify_event_t *R) {
    return (wyr_present_notify_t *)((const char *)R + 112);
}

/* Notify records fill the event's 4 x length bytes after its 112-byte fixed
 * part; a length short of the fixed part holds none. */
static inline uint32_t notify_count(const wyr_present_redirect_notify_event_t *R) {
    uint32_t bytes = R->length * 4u;
    return bytes < 112u ? 0u : (bytes - 112u) / 8u;
}

BASELINE_EXPORT int baseline_present_redirect_notify_notifies_length(const wyr_present_redirect_notify_event_t *R) {
    return (int)notify_count(R);
}

BASELINE_EXPORT wyr_present_notify_iterator_t
baseline_present_redirect_notify_notifies_iterator(const wyr_present_redirect_notify_event_t *R) {
    wyr_present_notify_iterator_t i;
    i.data = (wyr_present_notify_t *)((const char *)R + 112);
    i.remaining = (int32_t)notify_count(R);
    i.index = 112;
    return i;
}

BASELINE_EXPORT int baseline_present_redirect_notify_sizeof(const void *buffer, uint32_t notifies_len) {
    (void)buffer;
    return (int)(112u + 8u * notifies_len);
}

/* ----- the MIT-SCREEN-SAVER attribute value list ------------------------------ */

/* Fifteen members of 4 bytes each, bits 0 to 14. */
/* Four bytes per selected member.  The bits are counted in a few
 * instructions inline: the build assumes no bit-count instruction, and the
 * compiler's builtin would call into libgcc. */
static uint32_t attributes_length(uint32_t mask) {
    uint32_t x = mask & 0x7FFFu;
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return 4u * ((x * 0x01010101u) >> 24);
}

#define PACK(bit, member)                                                                          \
    if (mask & (1u << (bit))) {                                                                    \
        memcpy(out, &v->member, 4);                                                                \
        out += 4;                                                                                  \
    }

static void attributes_pack(char *out, uint32_t mask, const wyr_screensaver_set_attributes_value_list_t *v) {
    PACK(0, background_pixmap)
    PACK(1, background_pixel)
    PACK(2, border_pixmap)
    PACK(3, border_pixel)
    PACK(4, bit_gravity)
    PACK(5, win_gravity)
    PACK(6, backing_store)
    PACK(7, backing_planes)
    PACK(8, backing_pixel)
    PACK(9, override_redirect)
    PACK(10, save_under)
    PACK(11, event_mask)
    PACK(12, do_not_propagate_mask)
    PACK(13, colormap)
    PACK(14, cursor)
}

#undef PACK

BASELINE_EXPORT int baseline_screensaver_set_attributes_value_list_serialize(
    void **buffer, uint32_t value_mask, const wyr_screensaver_set_attributes_value_list_t *aux) {
    uint32_t length = attributes_length(value_mask);
    char *out = (char *)*buffer;
    if (out == NULL) {
        out = (char *)malloc(length);
        if (out == NULL && length != 0) {
            return -1;
        }
        *buffer = out;
    }
    attributes_pack(out, value_mask, aux);
    return (int)length;
}

#define UNPACK(bit, member)                                                                        \
    if (value_mask & (1u << (bit))) {                                                              \
        memcpy(&aux->member, in, 4);                                                               \
        in += 4;                                                                                   \
    }

BASELINE_EXPORT int baseline_screensaver_set_attributes_value_list_unpack(
    const void *buffer, uint32_t value_mask, wyr_screensaver_set_attributes_value_list_t *aux) {
    const char *in = (const char *)buffer;
    UNPACK(0, background_pixmap)
    UNPACK(1, background_pixel)
    UNPACK(2, border_pixmap)
    UNPACK(3, border_pixel)
    UNPACK(4, bit_gravity)
    UNPACK(5, win_gravity)
    UNPACK(6, backing_store)
    UNPACK(7, backing_planes)
    UNPACK(8, backing_pixel)
    UNPACK(9, override_redirect)
    UNPACK(10, save_under)
    UNPACK(11, event_mask)
    UNPACK(12, do_not_propagate_mask)
    UNPACK(13, colormap)
    UNPACK(14, cursor)
    return (int)(in - (const char *)buffer);
}

#undef UNPACK

BASELINE_EXPORT int baseline_screensaver_set_attributes_value_list_sizeof(const void *buffer,
                                                                          uint32_t value_mask) {
    (void)buffer;
    return (int)attributes_length(value_mask);
}

BASELINE_EXPORT wyr_no_reply_cookie_t baseline_screensaver_set_attributes_aux(
    wyr_connection_t *c, wyr_drawable_t drawable, int16_t x, int16_t y, uint16_t width, uint16_t height,
    uint16_t border_width, uint8_t class_, uint8_t depth, wyr_visual_id_t visual, uint32_t value_mask,
    const wyr_screensaver_set_attributes_value_list_t *value_list) {
    static const wyr_request_description_t description = {3, &wyr_screensaver_id, 3, 1};
    wyr_screensaver_set_attributes_request_t out;
    wyr_iovec_t parts[5];
    wyr_no_reply_cookie_t cookie;
    uint32_t length = attributes_length(value_mask);
    char *packed = (char *)malloc(length);
    if (packed == NULL && length != 0) {
        cookie.sequence = 0;
        return cookie;
    }
    attributes_pack(packed, value_mask, value_list);
    out.drawable = drawable;
    out.x = x;
    out.y = y;
    out.width = width;
    out.height = height;
    out.border_width = border_width;
    out.class_ = class_;
    out.depth = depth;
    out.visual = visual;
    out.value_mask = value_mask;
    put(&parts[2], &out, 28);
    parts[4].base = packed;
    parts[4].length = (int32_t)length;
    cookie.sequence = wyr_send_request(c, 0, &parts[2], &description);
    free(packed);
    return cookie;
}
