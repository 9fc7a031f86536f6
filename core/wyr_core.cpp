// The stand-in core connection library: the four operations of <wyr/wyr.h>
// over a connection that logs instead of talking to a server.
//
// A request is assembled as a real core assembles it: the header goes into
// the first four bytes of the caller's fixed part, pad elements become zero
// bytes, and the two vector elements before the caller's parts are used as
// scratch.  Nothing of the caller's memory is kept after a call returns but
// the addresses in the log.  The log is read through the C interface of
// <wyr/wyr_standin.h>, at the end of this file.
#include <wyr/wyr_standin.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

// Only the four operations and the wyr_standin_ functions are exported.
#define WYR_TEST_CORE_EXPORT __attribute__((visibility("default")))

namespace {

struct part_record {
    void *base;
    int32_t length;
    std::vector<uint8_t> bytes;
};

// One logged request, and the C view of it that wyr_standin_request hands
// out.  Records live in a deque, so they never move once logged and the
// view's pointers into them stay valid.
struct request_record {
    uint32_t sequence;
    int flags;
    const wyr_request_description_t *description;
    wyr_request_description_t description_copy;
    const wyr_iovec_t *vector;
    std::vector<part_record> parts;
    std::vector<uint8_t> wire;
    bool with_fds;
    std::vector<int> fds;

    std::vector<wyr_standin_part_t> part_views;
    wyr_standin_request_t view;
};

} // namespace

struct wyr_connection_t {
    uint32_t next_sequence = 1;
    unsigned next_default_major = 128;
    std::map<const wyr_extension_t *, uint8_t> major_opcodes;

    // A sequence number's answer: either a reply or an error record.
    struct answer {
        void *reply;
        wyr_error_record_t *error;
    };
    std::map<uint32_t, answer> answers;
    std::map<void *, int *> reply_fds;

    std::deque<request_record> requests;
    std::deque<wyr_standin_wait_t> waits;
    std::deque<wyr_standin_reply_fds_call_t> reply_fds_calls;
};

// The fields of an X error as the server sends it; the stand-in sets only the code.
struct wyr_error_record_t {
    uint8_t response_type;
    uint8_t error_code;
    uint16_t sequence;
    uint32_t resource_id;
    uint16_t minor_opcode;
    uint8_t major_opcode;
};

namespace {

uint8_t major_opcode_of(wyr_connection_t *c, const wyr_extension_t *ext) {
    auto found = c->major_opcodes.find(ext);
    if (found != c->major_opcodes.end())
        return found->second;
    auto major = static_cast<uint8_t>(c->next_default_major++);
    c->major_opcodes.emplace(ext, major);
    return major;
}

// The C view of a record, pointing into the record where it lies in the log.
void make_view(request_record &r) {
    r.part_views.reserve(r.parts.size());
    for (const part_record &part : r.parts)
        r.part_views.push_back({part.base, part.length,
                                part.bytes.empty() ? nullptr : part.bytes.data(), part.bytes.size()});
    r.view = {r.sequence,
              r.flags,
              r.wire.data(),
              r.wire.size(),
              r.description,
              r.description_copy,
              r.vector,
              r.part_views.data(),
              r.part_views.size(),
              r.with_fds ? 1 : 0,
              r.fds.empty() ? nullptr : r.fds.data(),
              r.fds.size()};
}

uint32_t send(wyr_connection_t *c, int flags, wyr_iovec_t *vector,
              const wyr_request_description_t *description, bool with_fds, int num_fds,
              const int *fds) {
    request_record record{};
    record.sequence = c->next_sequence++;
    record.flags = flags;
    record.description = description;
    record.vector = vector;
    record.with_fds = with_fds;
    if (description)
        record.description_copy = *description;
    uint64_t part_count = description ? description->part_count : 0;

    // Total length first: it goes into the header.
    uint64_t total = 0;
    for (uint64_t i = 0; i < part_count; ++i)
        if (vector[i].length > 0)
            total += static_cast<uint64_t>(vector[i].length);

    // The header, into the caller's fixed part as a real core writes it.
    if (part_count > 0 && vector[0].base && vector[0].length >= 4) {
        auto *header = static_cast<uint8_t *>(vector[0].base);
        header[0] = major_opcode_of(c, description->extension);
        header[1] = description->minor_opcode;
        auto length = static_cast<uint16_t>(total / 4);
        std::memcpy(header + 2, &length, sizeof length);
    }

    record.parts.reserve(part_count);
    record.wire.reserve(total);
    for (uint64_t i = 0; i < part_count; ++i) {
        part_record part{vector[i].base, vector[i].length, {}};
        if (part.length > 0) {
            if (part.base) {
                auto *from = static_cast<const uint8_t *>(part.base);
                part.bytes.assign(from, from + part.length);
                record.wire.insert(record.wire.end(), part.bytes.begin(), part.bytes.end());
            } else {
                record.wire.insert(record.wire.end(), static_cast<size_t>(part.length), uint8_t{0});
            }
        }
        record.parts.push_back(std::move(part));
    }

    if (with_fds && num_fds > 0 && fds)
        record.fds.assign(fds, fds + num_fds);

    // The two elements before the caller's parts are the core's: a real core
    // keeps its own header there.  Written on every request so that a caller
    // who did not leave them free is caught.  The wire buffer keeps its
    // address when the record is moved into the log.
    vector[-2].base = record.wire.data();
    vector[-2].length = static_cast<int32_t>(record.wire.size());
    vector[-1].base = c;
    vector[-1].length = static_cast<int32_t>(record.sequence);

    uint32_t sequence = record.sequence;
    c->requests.push_back(std::move(record));
    make_view(c->requests.back());
    return sequence;
}

} // namespace

extern "C" {

WYR_TEST_CORE_EXPORT uint32_t wyr_send_request(wyr_connection_t *connection, int flags,
                                               wyr_iovec_t *vector,
                                               const wyr_request_description_t *description) {
    return send(connection, flags, vector, description, false, 0, nullptr);
}

WYR_TEST_CORE_EXPORT uint32_t wyr_send_request_with_fds(wyr_connection_t *connection, int flags,
                                                        wyr_iovec_t *vector,
                                                        const wyr_request_description_t *description,
                                                        int num_fds, int *fds) {
    return send(connection, flags, vector, description, true, num_fds, fds);
}

WYR_TEST_CORE_EXPORT void *wyr_wait_for_reply(wyr_connection_t *connection, uint32_t sequence,
                                              wyr_error_record_t **error) {
    void *result = nullptr;
    auto found = connection->answers.find(sequence);
    if (found != connection->answers.end()) {
        if (found->second.error) {
            if (error)
                *error = found->second.error;
        } else {
            result = found->second.reply;
        }
    }
    connection->waits.push_back({sequence, error, result});
    return result;
}

WYR_TEST_CORE_EXPORT int *wyr_get_reply_fds(wyr_connection_t *connection, void *reply,
                                            uint64_t reply_size) {
    int *result = nullptr;
    auto found = connection->reply_fds.find(reply);
    if (found != connection->reply_fds.end())
        result = found->second;
    connection->reply_fds_calls.push_back({reply, reply_size, result});
    return result;
}

WYR_TEST_CORE_EXPORT wyr_connection_t *wyr_standin_connect(void) {
    return new wyr_connection_t;
}

WYR_TEST_CORE_EXPORT void wyr_standin_disconnect(wyr_connection_t *c) {
    delete c;
}

WYR_TEST_CORE_EXPORT size_t wyr_standin_request_count(const wyr_connection_t *c) {
    return c->requests.size();
}

WYR_TEST_CORE_EXPORT const wyr_standin_request_t *wyr_standin_request(const wyr_connection_t *c,
                                                                    size_t index) {
    return index < c->requests.size() ? &c->requests[index].view : nullptr;
}

WYR_TEST_CORE_EXPORT size_t wyr_standin_wait_count(const wyr_connection_t *c) {
    return c->waits.size();
}

WYR_TEST_CORE_EXPORT const wyr_standin_wait_t *wyr_standin_wait(const wyr_connection_t *c,
                                                              size_t index) {
    return index < c->waits.size() ? &c->waits[index] : nullptr;
}

WYR_TEST_CORE_EXPORT size_t wyr_standin_reply_fds_call_count(const wyr_connection_t *c) {
    return c->reply_fds_calls.size();
}

WYR_TEST_CORE_EXPORT const wyr_standin_reply_fds_call_t *
wyr_standin_reply_fds_call(const wyr_connection_t *c, size_t index) {
    return index < c->reply_fds_calls.size() ? &c->reply_fds_calls[index] : nullptr;
}

WYR_TEST_CORE_EXPORT void wyr_standin_set_major_opcode(wyr_connection_t *c,
                                                     const wyr_extension_t *ext, uint8_t major) {
    c->major_opcodes[ext] = major;
}

WYR_TEST_CORE_EXPORT uint8_t wyr_standin_major_opcode(wyr_connection_t *c,
                                                    const wyr_extension_t *ext) {
    return major_opcode_of(c, ext);
}

WYR_TEST_CORE_EXPORT void wyr_standin_queue_reply(wyr_connection_t *c, uint32_t sequence,
                                                void *reply) {
    c->answers[sequence] = {reply, nullptr};
}

WYR_TEST_CORE_EXPORT void wyr_standin_queue_error(wyr_connection_t *c, uint32_t sequence,
                                                wyr_error_record_t *error) {
    c->answers[sequence] = {nullptr, error};
}

WYR_TEST_CORE_EXPORT wyr_error_record_t *wyr_standin_error_new(uint8_t error_code) {
    return new wyr_error_record_t{0, error_code, 0, 0, 0, 0};
}

WYR_TEST_CORE_EXPORT uint8_t wyr_standin_error_code(const wyr_error_record_t *error) {
    return error->error_code;
}

WYR_TEST_CORE_EXPORT void wyr_standin_error_free(wyr_error_record_t *error) {
    delete error;
}

WYR_TEST_CORE_EXPORT void wyr_standin_queue_reply_fds(wyr_connection_t *c, void *reply, int *fds) {
    c->reply_fds[reply] = fds;
}

} // extern "C"
