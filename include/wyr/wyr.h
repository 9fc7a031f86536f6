/*
 * Shared definitions of the wyr extension libraries.
 *
 * Every library header includes this file.  It declares the connection
 * handle, cookies, the error record, the extension record, the request
 * description and I/O vector element exchanged with the core connection
 * library, the iterators, the core protocol's rectangle and identifiers,
 * the identifiers that travel from one extension into another's requests,
 * the send flags and the four operations of the core connection library.
 *
 * Plain C99; compiles as C and as C++.
 */
#ifndef WYR_WYR_H
#define WYR_WYR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The connection to the display server; owned by the core connection library. */
typedef struct wyr_connection_t wyr_connection_t;

/* The core connection library's record of a failed request. */
typedef struct wyr_error_record_t wyr_error_record_t;

/* Cookie of a request without a reply: its sequence number. */
typedef struct wyr_no_reply_cookie_t {
    uint32_t sequence;
} wyr_no_reply_cookie_t;

/* One per library, exported as wyr_<extension>_id.  The slot belongs to the
 * core connection library; no extension library reads or writes it. */
typedef struct wyr_extension_t {
    const char *name;
    int slot;
} wyr_extension_t;

/* Static, read-only description of one request. */
typedef struct wyr_request_description_t {
    uint64_t part_count;           /* vector elements from the third on */
    const wyr_extension_t *extension;
    uint8_t minor_opcode;
    uint8_t no_reply;              /* 1 when the request has no reply */
} wyr_request_description_t;

/* One I/O vector element.  A null base with a length of 0 to 3 stands for
 * that many pad bytes, which the core connection library supplies. */
typedef struct wyr_iovec_t {
    void *base;
    int32_t length;
} wyr_iovec_t;

/* A position in a list: the current element, the number of elements from it
 * to the end, and a byte index (the offset from the start of the enclosing
 * record; after a step over a variable-size record, the size of the record
 * just passed). */
typedef struct wyr_untyped_iterator_t {
    void *data;
    int32_t remaining;
    int32_t index;
} wyr_untyped_iterator_t;

/* The core protocol's RECTANGLE. */
typedef struct wyr_rectangle_t {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
} wyr_rectangle_t;

/* Iterator over a list of rectangles.  No library has a _next or _end for
 * it: read such a list through its pointer and length accessors. */
typedef struct wyr_rectangle_iterator_t {
    wyr_rectangle_t *data;
    int32_t remaining;
    int32_t index;
} wyr_rectangle_iterator_t;

/* Core-protocol identifiers. */
typedef uint32_t wyr_window_t;
typedef uint32_t wyr_pixmap_t;
typedef uint32_t wyr_drawable_t;
typedef uint32_t wyr_graphics_context_t;
typedef uint32_t wyr_cursor_t;
typedef uint32_t wyr_atom_t;
typedef uint32_t wyr_visual_id_t;
typedef uint32_t wyr_colormap_t;
typedef uint32_t wyr_timestamp_t;

/* Identifiers that one extension defines and another's requests carry. */
typedef uint32_t wyr_xfixes_region_t;
typedef uint32_t wyr_sync_fence_t;
typedef uint32_t wyr_xv_port_t;
typedef uint32_t wyr_xv_image_format_id_t;
typedef uint32_t wyr_shm_seg_t;
typedef uint8_t wyr_shape_kind_t;
typedef uint32_t wyr_render_picture_t;
typedef uint32_t wyr_randr_crtc_t;

/* XVideo's image-format description (128 bytes), an element of XVideo's
 * ListImageFormats reply and of XvMC's subpicture-type list. */
typedef struct wyr_xv_image_format_info_t {
    uint32_t id;
    uint8_t type;
    uint8_t byte_order;
    uint8_t pad0[2];
    uint8_t guid[16];
    uint8_t bpp;
    uint8_t num_planes;
    uint8_t pad1[2];
    uint8_t depth;
    uint8_t pad2[3];
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint8_t format;
    uint8_t pad3[3];
    uint32_t y_sample_bits;
    uint32_t u_sample_bits;
    uint32_t v_sample_bits;
    uint32_t vhorz_y_period;
    uint32_t vhorz_u_period;
    uint32_t vhorz_v_period;
    uint32_t vvert_y_period;
    uint32_t vvert_u_period;
    uint32_t vvert_v_period;
    uint8_t vcomp_order[32];
    uint8_t vscanline_order;
    uint8_t pad4[11];
} wyr_xv_image_format_info_t;

/* Stepped by wyr_xv_image_format_info_next and _end of wyr-xv-0. */
typedef struct wyr_xv_image_format_info_iterator_t {
    wyr_xv_image_format_info_t *data;
    int32_t remaining;
    int32_t index;
} wyr_xv_image_format_info_iterator_t;

/* Send flags. */
#define WYR_SEND_CHECKED 1
#define WYR_SEND_REPLY_FDS 8

/* The core connection library's operations.  The descriptors that pass
 * through the two with fds in their names are the core's business once
 * handed over: whether it closes those it sends, how long the array of those
 * that came with a reply stays valid and who closes them is its contract; no
 * extension library closes, duplicates or frees them. */
uint32_t wyr_send_request(wyr_connection_t *connection, int flags, wyr_iovec_t *vector,
                          const wyr_request_description_t *description);
uint32_t wyr_send_request_with_fds(wyr_connection_t *connection, int flags, wyr_iovec_t *vector,
                                   const wyr_request_description_t *description, int num_fds,
                                   int *fds);
void *wyr_wait_for_reply(wyr_connection_t *connection, uint32_t sequence,
                         wyr_error_record_t **error);
int *wyr_get_reply_fds(wyr_connection_t *connection, void *reply, uint64_t reply_size);

#ifdef __cplusplus
}
#endif

#endif /* WYR_WYR_H */
