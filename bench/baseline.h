/* The hand-written baselines of baseline.c, one per measured library
 * function, with that function's signature. */
#ifndef WYR_BENCH_BASELINE_H
#define WYR_BENCH_BASELINE_H

#include <wyr/sync.h>
#include <wyr/xfixes.h>
#include <wyr/xv.h>

#ifdef __cplusplus
extern "C" {
#endif

wyr_xfixes_query_version_cookie_t baseline_xfixes_query_version(wyr_connection_t *c,
                                                                uint32_t client_major_version,
                                                                uint32_t client_minor_version);
wyr_no_reply_cookie_t baseline_xfixes_create_region(wyr_connection_t *c, wyr_xfixes_region_t region,
                                                    uint32_t rectangles_len,
                                                    const wyr_rectangle_t *rectangles);
int baseline_sync_create_alarm_value_list_serialize(void **buffer, uint32_t value_mask,
                                                    const wyr_sync_create_alarm_value_list_t *aux);
int baseline_sync_create_alarm_value_list_unpack(const void *buffer, uint32_t value_mask,
                                                 wyr_sync_create_alarm_value_list_t *aux);
int baseline_sync_create_alarm_value_list_sizeof(const void *buffer, uint32_t value_mask);
wyr_no_reply_cookie_t baseline_sync_create_alarm(wyr_connection_t *c, wyr_sync_alarm_t id,
                                                 uint32_t value_mask, const void *value_list);
wyr_no_reply_cookie_t baseline_sync_create_alarm_aux(wyr_connection_t *c, wyr_sync_alarm_t id,
                                                     uint32_t value_mask,
                                                     const wyr_sync_create_alarm_value_list_t *value_list);
char *baseline_xfixes_get_cursor_image_and_name_name(
    const wyr_xfixes_get_cursor_image_and_name_reply_t *R);
wyr_rectangle_iterator_t baseline_xfixes_fetch_region_rectangles_iterator(
    const wyr_xfixes_fetch_region_reply_t *R);
void baseline_xv_format_next(wyr_xv_format_iterator_t *i);
wyr_untyped_iterator_t baseline_xv_format_end(wyr_xv_format_iterator_t i);
void baseline_xv_adaptor_info_next(wyr_xv_adaptor_info_iterator_t *i);
wyr_untyped_iterator_t baseline_xv_adaptor_info_end(wyr_xv_adaptor_info_iterator_t i);
int baseline_xv_query_adaptors_sizeof(const void *buffer);

#ifdef __cplusplus
}
#endif

#endif
