/* A core connection library that does nothing: each send hands back the next
 * sequence number without reading the vector, and a reply wait returns a
 * static buffer.  The benchmarks time the extension libraries against it. */
#include <wyr/wyr.h>

#define STUB_EXPORT __attribute__((visibility("default")))

static uint32_t stub_sequence;
static uint64_t stub_reply[8];

STUB_EXPORT uint32_t wyr_send_request(wyr_connection_t *connection, int flags, wyr_iovec_t *vector,
                                      const wyr_request_description_t *description) {
    (void)connection;
    (void)flags;
    (void)vector;
    (void)description;
    return ++stub_sequence;
}

STUB_EXPORT uint32_t wyr_send_request_with_fds(wyr_connection_t *connection, int flags,
                                               wyr_iovec_t *vector,
                                               const wyr_request_description_t *description,
                                               int num_fds, int *fds) {
    (void)connection;
    (void)flags;
    (void)vector;
    (void)description;
    (void)num_fds;
    (void)fds;
    return ++stub_sequence;
}

STUB_EXPORT void *wyr_wait_for_reply(wyr_connection_t *connection, uint32_t sequence,
                                     wyr_error_record_t **error) {
    (void)connection;
    (void)sequence;
    if (error) {
        *error = NULL;
    }
    return stub_reply;
}

STUB_EXPORT int *wyr_get_reply_fds(wyr_connection_t *connection, void *reply, uint64_t reply_size) {
    (void)connection;
    (void)reply;
    (void)reply_size;
    return NULL;
}
