/*
 * The stand-in core connection library: making connections and reading them.
 *
 * The stand-in libwyr.so.1 implements the four operations of <wyr/wyr.h> the
 * way a real core does for the caller: it fills the request header (major
 * opcode, minor opcode, 16-bit length in 4-byte units) into the caller's
 * fixed part, supplies pad bytes as zeros, numbers requests from 1 per
 * connection and uses the two vector elements before the caller's parts as
 * its own scratch.  It talks to no display server: it records every call on
 * a connection and hands out the replies, error records and descriptors that
 * were queued on it.  Examples and a client's own unit tests use it in place
 * of a server.
 *
 * What it writes into the caller's scratch elements (vector[-2], vector[-1]):
 *   vector[-2] = { address of the assembled request, its length in bytes }
 *   vector[-1] = { address of the connection, the request's sequence number }
 *
 * Lifetimes: every record read back belongs to the connection and stays valid
 * and unchanged until wyr_standin_disconnect.  Replies, error records and
 * descriptor arrays that are queued stay the queuer's: the stand-in never
 * copies, reads or frees them.
 *
 * Plain C99; compiles as C and as C++.
 */
#ifndef WYR_WYR_STANDIN_H
#define WYR_WYR_STANDIN_H

#include <stddef.h>
#include <stdint.h>

#include <wyr/wyr.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A fresh recording connection; its first request gets sequence number 1. */
wyr_connection_t *wyr_standin_connect(void);
/* Releases the connection and everything recorded on it. */
void wyr_standin_disconnect(wyr_connection_t *connection);

/* One vector element of a recorded request. */
typedef struct wyr_standin_part_t {
    const void *base;     /* the element's base as passed (null for a pad element) */
    int32_t length;       /* the element's length as passed */
    const uint8_t *bytes; /* copy of the length bytes at base, taken after the
                             header was filled in; null when base is null or
                             length <= 0 */
    size_t byte_count;    /* bytes in that copy */
} wyr_standin_part_t;

/* One request as the stand-in received it. */
typedef struct wyr_standin_request_t {
    uint32_t sequence;                            /* the number the send returned */
    int flags;                                    /* the flags argument */
    const uint8_t *wire;                          /* the whole request as a core sends it */
    size_t wire_length;                           /* its length in bytes */
    const wyr_request_description_t *description; /* the address passed */
    wyr_request_description_t description_copy;   /* its contents at the time of the call */
    const wyr_iovec_t *vector;                    /* the address passed */
    const wyr_standin_part_t *parts;              /* description's part count elements */
    size_t part_count;
    int with_fds;   /* 1 when sent through wyr_send_request_with_fds */
    const int *fds; /* the descriptors passed with it (null if none) */
    size_t fd_count;
} wyr_standin_request_t;

/* The requests sent on the connection, in order: how many there are, and the
 * one at index (0 for the first; null past the last). */
size_t wyr_standin_request_count(const wyr_connection_t *connection);
const wyr_standin_request_t *wyr_standin_request(const wyr_connection_t *connection, size_t index);

/* One call of wyr_wait_for_reply. */
typedef struct wyr_standin_wait_t {
    uint32_t sequence;          /* the sequence number asked for */
    wyr_error_record_t **error; /* the out-parameter passed */
    void *result;               /* what the call returned */
} wyr_standin_wait_t;

size_t wyr_standin_wait_count(const wyr_connection_t *connection);
const wyr_standin_wait_t *wyr_standin_wait(const wyr_connection_t *connection, size_t index);

/* One call of wyr_get_reply_fds. */
typedef struct wyr_standin_reply_fds_call_t {
    void *reply;   /* the reply passed */
    uint64_t size; /* the reply size passed */
    int *result;   /* what the call returned */
} wyr_standin_reply_fds_call_t;

size_t wyr_standin_reply_fds_call_count(const wyr_connection_t *connection);
const wyr_standin_reply_fds_call_t *wyr_standin_reply_fds_call(const wyr_connection_t *connection,
                                                               size_t index);

/* wyr_wait_for_reply(connection, sequence, e) returns exactly reply and
 * leaves *e alone.  With nothing queued for a sequence number it returns null
 * and leaves *e alone.  What is queued for a sequence number answers every
 * wait for it; queueing again for the same number replaces it. */
void wyr_standin_queue_reply(wyr_connection_t *connection, uint32_t sequence, void *reply);
/* wyr_wait_for_reply(connection, sequence, e) stores error through e (when e
 * is not null) and returns null. */
void wyr_standin_queue_error(wyr_connection_t *connection, uint32_t sequence,
                             wyr_error_record_t *error);
/* wyr_get_reply_fds(connection, reply, size) returns fds for that reply
 * address (null when none is queued). */
void wyr_standin_queue_reply_fds(wyr_connection_t *connection, void *reply, int *fds);

/* Error records with the given error code, to queue; the caller frees them
 * with wyr_standin_error_free. */
wyr_error_record_t *wyr_standin_error_new(uint8_t error_code);
uint8_t wyr_standin_error_code(const wyr_error_record_t *error);
void wyr_standin_error_free(wyr_error_record_t *error);

/* Major opcodes, one per extension record (by address) and connection: by
 * default 128, 129, ... in order of first use, a use being a request of that
 * extension or a wyr_standin_major_opcode query. */
void wyr_standin_set_major_opcode(wyr_connection_t *connection, const wyr_extension_t *extension,
                                  uint8_t major_opcode);
uint8_t wyr_standin_major_opcode(wyr_connection_t *connection, const wyr_extension_t *extension);

#ifdef __cplusplus
}
#endif

#endif /* WYR_WYR_STANDIN_H */
