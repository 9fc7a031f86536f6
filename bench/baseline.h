/* The hand-written baselines of baseline.c, one per measured library
 * function, with that function's signature. */
#ifndef WYR_BENCH_BASELINE_H
#define WYR_BENCH_BASELINE_H

#include <wyr/dri2.h>
#include <wyr/present.h>
#include <wyr/record.h>
#include <wyr/screensaver.h>
#include <wyr/shm.h>
#include <wyr/sync.h>
#include <wyr/xf86dri.h>
#include <wyr/xfixes.h>
#include <wyr/xv.h>
#include <wyr/xvmc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares C functions in three groups: some build a request vector and send it, some convert
   between a value-list record and its packed bytes, and some compute pointers, counts, iterators
   or sizes from a reply, event or request in memory. C linkage keeps the symbols unmangled, so the
   benchmark can name them to callgrind as plain strings. A value mask must agree with the list
   beside it, since packed lengths come from the mask alone. Returned pointers and iterators into a
   record point at the caller's own memory. */
wyr_xfixes_query_version_cookie_t baseline_xfixes_query_version(wyr_connection_t *c,
                                                                uint32_t client_major_version,
                                                                uint32_t client_minor_version);
wyr_no_reply_cookie_t baseline_xfixes_create_region(wyr_connection_t *c, wyr_xfixes_region_t region,
                                                    uint32_t rectangles_len,
                                                    const wyr_rectangle_t *rectangles);
/* Writes into *buffer when it is set, and that memory must hold the packed length; a null *buffer
   is replaced by a malloc'd block that the caller frees. Returns -1 when that allocation fails. */
int baseline_sync_create_alarm_value_list_serialize(void **buffer, uint32_t value_mask,
                                                    const wyr_sync_create_alarm_value_list_t *aux);
/* Writes just the members whose mask bits are set and leaves the others in aux as they were.
   Returns the bytes consumed, 32 for mask 0x3F. */
int baseline_sync_create_alarm_value_list_unpack(const void *buffer, uint32_t value_mask,
                                                 wyr_sync_create_alarm_value_list_t *aux);
int baseline_sync_create_alarm_value_list_sizeof(const void *buffer, uint32_t value_mask);
wyr_no_reply_cookie_t baseline_sync_create_alarm(wyr_connection_t *c, wyr_sync_alarm_t id,
                                                 uint32_t value_mask, const void *value_list);
/* Packs into a temporary heap block that is freed after the send. A failed allocation returns
   sequence 0 with nothing sent. */
wyr_no_reply_cookie_t baseline_sync_create_alarm_aux(wyr_connection_t *c, wyr_sync_alarm_t id,
                                                     uint32_t value_mask,
                                                     const wyr_sync_create_alarm_value_list_t *value_list);
char *baseline_xfixes_get_cursor_image_and_name_name(
    const wyr_xfixes_get_cursor_image_and_name_reply_t *R);
wyr_rectangle_iterator_t baseline_xfixes_fetch_region_rectangles_iterator(
    const wyr_xfixes_fetch_region_reply_t *R);
/* Steps 8 bytes without checking remaining, so the caller must stop at zero. */
void baseline_xv_format_next(wyr_xv_format_iterator_t *i);
wyr_untyped_iterator_t baseline_xv_format_end(wyr_xv_format_iterator_t i);
/* Sets index to the size of the record just passed, not to a running offset. */
void baseline_xv_adaptor_info_next(wyr_xv_adaptor_info_iterator_t *i);
wyr_untyped_iterator_t baseline_xv_adaptor_info_end(wyr_xv_adaptor_info_iterator_t i);
int baseline_xv_query_adaptors_sizeof(const void *buffer);

wyr_no_reply_cookie_t baseline_shm_attach_fd(wyr_connection_t *c, wyr_shm_seg_t shmseg, int shm_fd,
                                             uint8_t read_only);
int *baseline_shm_create_segment_reply_fds(wyr_connection_t *c, wyr_shm_create_segment_reply_t *reply);
/* count is only carried in the request; attachments_len sizes the list, and the two may differ. */
wyr_dri2_get_buffers_cookie_t baseline_dri2_get_buffers(wyr_connection_t *c, wyr_drawable_t drawable,
                                                        uint32_t count, uint32_t attachments_len,
                                                        const uint32_t *attachments);
/* A 5-byte driver name takes 3 pad bytes, so the device name starts at 32 + 5 + 3 = 40. */
char *baseline_dri2_connect_device_name(const wyr_dri2_connect_reply_t *R);
wyr_xf86dri_drm_clip_rect_iterator_t baseline_xf86dri_get_drawable_info_back_clip_rects_iterator(
    const wyr_xf86dri_get_drawable_info_reply_t *R);
int baseline_xf86dri_get_drawable_info_sizeof(const void *buffer);
int baseline_record_get_context_sizeof(const void *buffer);
/* A length word of 5 gives 4; lengths 0 and 1 both give 0. */
int baseline_xvmc_create_context_priv_data_length(const wyr_xvmc_create_context_reply_t *R);
wyr_present_notify_t *baseline_present_redirect_notify_notifies(const wyr_present_redirect_notify_event_t *R);
int baseline_present_redirect_notify_notifies_length(const wyr_present_redirect_notify_event_t *R);
wyr_present_notify_iterator_t baseline_present_redirect_notify_notifies_iterator(
    const wyr_present_redirect_notify_event_t *R);
int baseline_present_pixmap_notifies_length(const wyr_present_pixmap_request_t *R);
wyr_no_reply_cookie_t baseline_record_create_context(wyr_connection_t *c, wyr_record_context_t context,
                                                     wyr_record_element_header_t element_header,
                                                     uint32_t num_client_specs, uint32_t num_ranges,
                                                     const wyr_record_client_spec_t *client_specs,
                                                     const wyr_record_range_t *ranges);
/* Never reads buffer: the size is 112 + 8 x notifies_len, so 4 records give 144. */
int baseline_present_redirect_notify_sizeof(const void *buffer, uint32_t notifies_len);
int baseline_screensaver_set_attributes_value_list_serialize(
    void **buffer, uint32_t value_mask, const wyr_screensaver_set_attributes_value_list_t *aux);
int baseline_screensaver_set_attributes_value_list_unpack(const void *buffer, uint32_t value_mask,
                                                          wyr_screensaver_set_attributes_value_list_t *aux);
int baseline_screensaver_set_attributes_value_list_sizeof(const void *buffer, uint32_t value_mask);
wyr_no_reply_cookie_t baseline_screensaver_set_attributes_aux(
    wyr_connection_t *c, wyr_drawable_t drawable, int16_t x, int16_t y, uint16_t width, uint16_t height,
    uint16_t border_width, uint8_t class_, uint8_t depth, wyr_visual_id_t visual, uint32_t value_mask,
    const wyr_screensaver_set_attributes_value_list_t *value_list);

#ifdef __cplusplus
}
#endif

#endif
