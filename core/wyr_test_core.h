// The suites' C++ view of the stand-in core connection library, for tests only.
//
// Everything here stands on the C interface of <wyr/wyr_standin.h>, which
// describes what the stand-in does; this header adds the log as standard
// containers, which the suites compare against expected bytes, and keeps the
// names the suites use.
//
// Lifetimes: the log vectors are refreshed from the connection's records by
// each call of wyr_test_requests, wyr_test_waits or wyr_test_reply_fds_calls,
// so references into them are valid until the next such call for the same
// connection or its wyr_test_disconnect.  A connection whose log is read here
// is released with wyr_test_disconnect, which drops the view with it.
// Replies and error records queued by a test stay the test's.
#ifndef WYR_TEST_CORE_H
#define WYR_TEST_CORE_H

#include <wyr/wyr.h>
#include <wyr/wyr_standin.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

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

using wait_record = wyr_standin_wait_t;
using reply_fds_record = wyr_standin_reply_fds_call_t;

inline request_record to_record(const wyr_standin_request_t &r) {
    request_record out{r.sequence,
                       r.flags,
                       r.description,
                       r.description_copy,
                       r.vector,
                       {},
                       std::vector<uint8_t>(r.wire, r.wire + r.wire_length),
                       r.with_fds != 0,
                       std::vector<int>(r.fds, r.fds + r.fd_count)};
    out.parts.reserve(r.part_count);
    for (size_t i = 0; i < r.part_count; ++i) {
        const wyr_standin_part_t &p = r.parts[i];
        out.parts.push_back({const_cast<void *>(p.base), p.length,
                             std::vector<uint8_t>(p.bytes, p.bytes + p.byte_count)});
    }
    return out;
}

// The connection's log as vectors: appends what was recorded since the last look.
struct log_view {
    std::vector<request_record> requests;
    std::vector<wait_record> waits;
    std::vector<reply_fds_record> reply_fds_calls;
};

inline std::map<const wyr_connection_t *, log_view> &log_views() {
    static std::map<const wyr_connection_t *, log_view> views;
    return views;
}

} // namespace wyr_test

// A fresh connection; sequence numbers start at 1.
inline wyr_connection_t *wyr_test_connect() {
    return wyr_standin_connect();
}

inline void wyr_test_disconnect(wyr_connection_t *c) {
    wyr_test::log_views().erase(c);
    wyr_standin_disconnect(c);
}

// Logs of every call on c, in call order.
inline const std::vector<wyr_test::request_record> &wyr_test_requests(wyr_connection_t *c) {
    auto &log = wyr_test::log_views()[c].requests;
    for (size_t i = log.size(); i < wyr_standin_request_count(c); ++i)
        log.push_back(wyr_test::to_record(*wyr_standin_request(c, i)));
    return log;
}

inline const std::vector<wyr_test::wait_record> &wyr_test_waits(wyr_connection_t *c) {
    auto &log = wyr_test::log_views()[c].waits;
    for (size_t i = log.size(); i < wyr_standin_wait_count(c); ++i)
        log.push_back(*wyr_standin_wait(c, i));
    return log;
}

inline const std::vector<wyr_test::reply_fds_record> &wyr_test_reply_fds_calls(wyr_connection_t *c) {
    auto &log = wyr_test::log_views()[c].reply_fds_calls;
    for (size_t i = log.size(); i < wyr_standin_reply_fds_call_count(c); ++i)
        log.push_back(*wyr_standin_reply_fds_call(c, i));
    return log;
}

// The queueing and opcode functions are the C interface's, under the suites' names.
inline void wyr_test_set_major_opcode(wyr_connection_t *c, const wyr_extension_t *ext,
                                      uint8_t major) {
    wyr_standin_set_major_opcode(c, ext, major);
}
inline uint8_t wyr_test_major_opcode(wyr_connection_t *c, const wyr_extension_t *ext) {
    return wyr_standin_major_opcode(c, ext);
}
inline void wyr_test_queue_reply(wyr_connection_t *c, uint32_t sequence, void *reply) {
    wyr_standin_queue_reply(c, sequence, reply);
}
inline void wyr_test_queue_error(wyr_connection_t *c, uint32_t sequence,
                                 wyr_error_record_t *error) {
    wyr_standin_queue_error(c, sequence, error);
}
inline wyr_error_record_t *wyr_test_error_new(uint8_t error_code) {
    return wyr_standin_error_new(error_code);
}
inline uint8_t wyr_test_error_code(const wyr_error_record_t *error) {
    return wyr_standin_error_code(error);
}
inline void wyr_test_error_free(wyr_error_record_t *error) {
    wyr_standin_error_free(error);
}
inline void wyr_test_queue_reply_fds(wyr_connection_t *c, void *reply, int *fds) {
    wyr_standin_queue_reply_fds(c, reply, fds);
}

#endif // WYR_TEST_CORE_H
