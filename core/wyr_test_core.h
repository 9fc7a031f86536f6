// Inspection interface of the stand-in core connection library, for tests only.
//
// The stand-in (libwyr.so.1 built from core/) implements the four operations of
// <wyr/wyr.h> the way a real core does for the caller: it fills the request
// header in the caller's fixed part, numbers requests from 1 per connection and
// uses the two vector elements before the caller's parts as its own scratch.
// Instead of talking to a server it logs every call, and hands out the replies,
// errors and descriptors that a test queued.
//
// What it writes into the caller's scratch elements (vector[-2] and vector[-1]):
//   vector[-2] = { address of the assembled request (the record's wire bytes), its length }
//   vector[-1] = { address of the connection, the request's sequence number (as int32_t) }
// A request function that does not leave those two elements free is caught by
// AddressSanitizer, or by the caller's own data being overwritten.
//
// Lifetimes: the log vectors belong to the connection and grow with every
// call, so references into them are valid until the next call on the same
// connection or its disconnection.  Replies and error records queued by a test
// stay the test's: the stand-in never copies, reads or frees them.
#ifndef WYR_TEST_CORE_H
#define WYR_TEST_CORE_H

#include <wyr/wyr.h>

#include <cstdint>
#include <vector>

#define WYR_TEST_CORE_EXPORT __attribute__((visibility("default")))

namespace wyr_test {

struct part_record {
    void *base;                 // the element's base as passed (null for a pad element)
    int32_t length;             // the element's length as passed
    std::vector<uint8_t> bytes; // copy of the `length` bytes at base (empty when base is null
                                // or length <= 0); taken after the header was filled in
};

struct request_record {
    uint32_t sequence;                            // the number wyr_send_request returned
    int flags;                                    // the flags argument
    const wyr_request_description_t *description; // the address passed
    wyr_request_description_t description_copy;   // its contents at the time of the call
    const wyr_iovec_t *vector;                    // the address passed (element 2 of the caller's array)
    std::vector<part_record> parts;               // description->part_count elements, from that address on
    std::vector<uint8_t> wire;                    // the whole request as a core sends it: bytes 0-3 filled in
                                                  // (major opcode, minor opcode, 16-bit length in 4-byte
                                                  // units, machine byte order), each part's bytes, pad
                                                  // elements as zero bytes
    bool with_fds;                                // sent through wyr_send_request_with_fds
    std::vector<int> fds;                         // the descriptors passed with it
};

struct wait_record {
    uint32_t sequence;
    wyr_error_record_t **error;
    void *result;
};

struct reply_fds_record {
    void *reply;
    uint64_t size;
    int *result;
};

} // namespace wyr_test

// A fresh connection; sequence numbers start at 1.
WYR_TEST_CORE_EXPORT wyr_connection_t *wyr_test_connect();
WYR_TEST_CORE_EXPORT void wyr_test_disconnect(wyr_connection_t *c);

// Logs of every call on c, in call order.
WYR_TEST_CORE_EXPORT const std::vector<wyr_test::request_record> &wyr_test_requests(wyr_connection_t *c);
WYR_TEST_CORE_EXPORT const std::vector<wyr_test::wait_record> &wyr_test_waits(wyr_connection_t *c);
WYR_TEST_CORE_EXPORT const std::vector<wyr_test::reply_fds_record> &
wyr_test_reply_fds_calls(wyr_connection_t *c);

// Major opcodes, one per extension record (by address) and connection.  By
// default 128, 129, ... in order of first use, a use being a request of that
// extension or a wyr_test_major_opcode query.
WYR_TEST_CORE_EXPORT void wyr_test_set_major_opcode(wyr_connection_t *c, const wyr_extension_t *ext,
                                                    uint8_t major);
WYR_TEST_CORE_EXPORT uint8_t wyr_test_major_opcode(wyr_connection_t *c, const wyr_extension_t *ext);

// wyr_wait_for_reply(c, sequence, e) returns exactly `reply` (the test keeps
// ownership) and leaves *e alone; with nothing queued it returns null and
// leaves *e alone.  What is queued for a sequence number answers every wait
// for it; queueing again for the same number replaces it.
WYR_TEST_CORE_EXPORT void wyr_test_queue_reply(wyr_connection_t *c, uint32_t sequence, void *reply);
// wyr_wait_for_reply(c, sequence, e) stores `error` through e (when e is not
// null) and returns null.
WYR_TEST_CORE_EXPORT void wyr_test_queue_error(wyr_connection_t *c, uint32_t sequence,
                                               wyr_error_record_t *error);

// Error records: test-owned; free with wyr_test_error_free.
WYR_TEST_CORE_EXPORT wyr_error_record_t *wyr_test_error_new(uint8_t error_code);
WYR_TEST_CORE_EXPORT uint8_t wyr_test_error_code(const wyr_error_record_t *error);
WYR_TEST_CORE_EXPORT void wyr_test_error_free(wyr_error_record_t *error);

// wyr_get_reply_fds(c, reply, size) returns `fds` for that reply pointer (null
// when none is queued).  The array stays the test's.
WYR_TEST_CORE_EXPORT void wyr_test_queue_reply_fds(wyr_connection_t *c, void *reply, int *fds);

#endif // WYR_TEST_CORE_H
