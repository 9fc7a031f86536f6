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
     * and take a size below the fixed part, or one past the end, as the end. */
    const wyr_xv_query_adaptors_reply_t *R = (const wyr_xv_query_adaptors_reply_t *)buffer;
    const char *start = (const char *)buffer + 32;
    const char *end = start + 4 * (uint64_t)R->length;
    const char *position = start;
    uint32_t k;
    for (k = 0; k < R->num_adaptors; ++k) {
        uint32_t s;
        if ((uint64_t)(end - position) < 12) {
            position = end;
            break;
        }
        s = adaptor_size((const wyr_xv_adaptor_info_t *)position);
        if (s < 12 || s > (uint64_t)(end - position)) {
            position = end;
            break;
        }
        position += s;
    }
    {
        uint32_t block = (uint32_t)(position - start);
        return (int)(32u + block + ((0u - block) & 3u));
    }
}
