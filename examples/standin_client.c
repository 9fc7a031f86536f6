/* An example client of the XFIXES and SYNC libraries on the stand-in core.
 *
 * It creates a region from two rectangles, asks for the region's rectangles
 * back (FetchRegion), plays the server by queueing the reply, and walks the
 * rectangles of that reply with its iterator.  Then it creates an alarm with
 * SYNC CreateAlarm, giving the alarm's attributes unpacked (the _aux variant).
 * For each request it prints the bytes the core connection library would put
 * on the wire.  The stand-in talks to no server, so this runs anywhere:
 *
 *   cc -std=c99 examples/standin_client.c $(pkg-config --cflags --libs wyr-xfixes wyr-sync)
 */
#include <stdio.h>
#include <string.h>

#include <wyr/sync.h>
#include <wyr/wyr_standin.h>
#include <wyr/xfixes.h>

/* The last request sent on c, as the stand-in recorded it. */
static void print_last_request(wyr_connection_t *c, const char *name) {
    const wyr_standin_request_t *r = wyr_standin_request(c, wyr_standin_request_count(c) - 1);
    size_t i;
    printf("%s: sequence %u, flags %d, %u bytes:", name, (unsigned)r->sequence, r->flags,
           (unsigned)r->wire_length);
    for (i = 0; i < r->wire_length; ++i)
        printf(" %02x", r->wire[i]);
    printf("\n");
}

int main(void) {
    enum { region = 0x00400001, alarm = 0x00400002, counter = 0x00400003 };
    const wyr_rectangle_t rectangles[2] = {{10, 20, 30, 40}, {-5, 0, 100, 2}};
    /* A FetchRegion reply: the 32-byte fixed part, then the rectangles. */
    uint32_t reply_words[(32 + sizeof rectangles) / 4];
    wyr_xfixes_fetch_region_reply_t header;
    wyr_xfixes_fetch_region_cookie_t cookie;
    wyr_xfixes_fetch_region_reply_t *reply;
    wyr_error_record_t *error = NULL;
    wyr_rectangle_iterator_t it;
    wyr_sync_create_alarm_value_list_t attributes;
    wyr_connection_t *c = wyr_standin_connect();

    wyr_xfixes_create_region(c, region, 2, rectangles);
    print_last_request(c, "XFIXES CreateRegion");

    cookie = wyr_xfixes_fetch_region(c, region);
    print_last_request(c, "XFIXES FetchRegion");
    memset(&header, 0, sizeof header);
    header.response_type = 1;
    header.sequence = (uint16_t)cookie.sequence;
    header.length = sizeof rectangles / 4; /* 4-byte units after the fixed part */
    header.extents.x = -5;
    header.extents.y = 0;
    header.extents.width = 100;
    header.extents.height = 60;
    memcpy(reply_words, &header, sizeof header);
    memcpy((unsigned char *)reply_words + 32, rectangles, sizeof rectangles);
    wyr_standin_queue_reply(c, cookie.sequence, reply_words);

    reply = wyr_xfixes_fetch_region_reply(c, cookie, &error);
    if (reply == NULL) {
        fprintf(stderr, "FetchRegion: no reply\n");
        wyr_standin_disconnect(c);
        return 1;
    }
    printf("FetchRegion reply: %d rectangles\n", wyr_xfixes_fetch_region_rectangles_length(reply));
    /* No library function steps a rectangle iterator; the client does. */
    for (it = wyr_xfixes_fetch_region_rectangles_iterator(reply); it.remaining > 0;
         --it.remaining, ++it.data, it.index += (int32_t)sizeof *it.data)
        printf("  rectangle at byte %d: x %d, y %d, width %u, height %u\n", (int)it.index,
               it.data->x, it.data->y, (unsigned)it.data->width, (unsigned)it.data->height);

    /* Counter (bit 0), value (bit 2), test type (bit 3) and events (bit 5):
     * packed in bit order, the 64-bit value as its high then its low word. */
    memset(&attributes, 0, sizeof attributes);
    attributes.counter = counter;
    attributes.value.hi = 0;
    attributes.value.lo = 1000;
    attributes.test_type = 2; /* PositiveComparison */
    attributes.events = 1;
    wyr_sync_create_alarm_aux(c, alarm, 0x01 | 0x04 | 0x08 | 0x20, &attributes);
    print_last_request(c, "SYNC CreateAlarm");

    wyr_standin_disconnect(c);
    return 0;
}
