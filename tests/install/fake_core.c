/* A stand-in for a platform's core connection library, for the install test
 * that configures against a prefix that already holds one: the four
 * operations, each doing nothing.  Built with -DWYR_FAKE_OLD_STANDIN it is
 * instead shaped like a stand-in of this project installed before the C
 * interface: it also exports the C++ function wyr_test_connect(). */
#include <wyr/wyr.h>

#define WYR_FAKE_EXPORT __attribute__((visibility("default")))

WYR_FAKE_EXPORT uint32_t wyr_send_request(wyr_connection_t *connection, int flags,
                                          wyr_iovec_t *vector,
                                          const wyr_request_description_t *description) {
    (void)connection, (void)flags, (void)vector, (void)description;
    return 0;
}

WYR_FAKE_EXPORT uint32_t wyr_send_request_with_fds(wyr_connection_t *connection, int flags,
                                                   wyr_iovec_t *vector,
                                                   const wyr_request_description_t *description,
                                                   int num_fds, int *fds) {
    (void)connection, (void)flags, (void)vector, (void)description, (void)num_fds, (void)fds;
    return 0;
}

WYR_FAKE_EXPORT void *wyr_wait_for_reply(wyr_connection_t *connection, uint32_t sequence,
                                         wyr_error_record_t **error) {
    (void)connection, (void)sequence, (void)error;
    return NULL;
}

WYR_FAKE_EXPORT int *wyr_get_reply_fds(wyr_connection_t *connection, void *reply,
                                       uint64_t reply_size) {
    (void)connection, (void)reply, (void)reply_size;
    return NULL;
}

#ifdef WYR_FAKE_OLD_STANDIN
WYR_FAKE_EXPORT wyr_connection_t *old_standin_connect(void) __asm__("_Z16wyr_test_connectv");
WYR_FAKE_EXPORT wyr_connection_t *old_standin_connect(void) { return NULL; }
#endif
