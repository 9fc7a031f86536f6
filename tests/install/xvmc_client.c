/* An XvMC client that follows the installed xvmc.h alone: it walks the
 * subpicture types of a ListSubpictureTypes reply with XVideo's image-format
 * steps, which xvmc.h declares through <wyr/xv.h>.  The reply is laid out
 * here, as a server would send it: two 128-byte image formats, ids 0x32315659
 * ("YV12") and 0x59565955 ("UYVY").  It prints each id and the bytes the walk
 * covered. */
#include <wyr/xvmc.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static uint32_t words[(32 + 2 * 128) / 4];
    unsigned char *reply = (unsigned char *)words;
    const uint32_t length = 2 * 128 / 4, num = 2, ids[2] = {0x32315659u, 0x59565955u};
    wyr_xv_image_format_info_iterator_t i;
    wyr_untyped_iterator_t end;

    reply[0] = 1;
    memcpy(reply + 4, &length, 4);
    memcpy(reply + 8, &num, 4);
    memcpy(reply + 32, &ids[0], 4);
    memcpy(reply + 32 + 128, &ids[1], 4);

    i = wyr_xvmc_list_subpicture_types_types_iterator(
        (const wyr_xvmc_list_subpicture_types_reply_t *)(void *)reply);
    end = wyr_xv_image_format_info_end(i);
    for (; i.remaining > 0; wyr_xv_image_format_info_next(&i)) {
        printf("0x%08x\n", (unsigned)i.data->id);
    }
    printf("%ld\n", (long)((unsigned char *)end.data - reply));
    return 0;
}
