// The real-socket core connection library for the server tests: the four
// operations of <wyr/wyr.h> over an X11 connection, from the X11 core
// protocol (connection setup, request headers, 32-byte replies, errors and
// events with their length words), libc sockets alone.
#include "wyr_x11.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

namespace {

// How long one wait for the server may take before the connection counts as broken.
constexpr int read_timeout_ms = 20000;
// Core opcodes used by the core library itself.
constexpr uint8_t opcode_get_input_focus = 43;
constexpr uint8_t opcode_query_extension = 98;
// Requests that may go out without one that has a reply in between, so that
// the 16-bit sequence numbers of the responses can be widened without doubt.
constexpr uint32_t max_requests_without_reply = 60000;

} // namespace

// State of one connection. Sending moves last_sent and the request sets, and read_response sorts
// what comes back into replies, checked_errors, other_errors and events. The pointers held in the
// containers are owned here until a caller takes them out; wyr_x11_disconnect frees the rest.
struct wyr_connection_t {
    int fd = -1;
    // Empty while the connection works. Once it is set, send_bytes returns 0 and read_some returns
    // false, so the waiting loops end instead of hanging.
    std::string failure;
    wyr_x11::setup_info setup;
    // Count of identifiers given out. It is raised before use, so the first identifier is built
    // from 1.
    uint32_t next_id = 0;

    uint32_t last_sent = 0;        // sequence number of the last request written
    // Its distance from last_sent tells send_bytes when a request with a reply has to be put in
    // between.
    uint32_t last_reply_request = 0; // ... of the last one written that has a reply
    // The base from which widen turns the next 16-bit number into a 32-bit one.
    uint32_t last_read = 0;        // widened sequence number of the last response read

    // While a number is in here, wyr_wait_for_reply goes on reading for it; taking it out is what
    // ends such a wait.
    std::set<uint32_t> reply_requests;   // sent, has a reply, not all of it read
    // Decides where read_response files an error: with the number in here it goes to
    // checked_errors, otherwise to other_errors.
    std::set<uint32_t> checked;          // sent with WYR_SEND_CHECKED
    std::set<uint32_t> reply_fds;        // sent with WYR_SEND_REPLY_FDS
    // Ordered, so that widen can end the oldest series by looking at the front alone.
    std::set<uint32_t> series;           // answered by a series of replies, not over yet
    // A queue for each number, because a series puts several replies under the same one. An entry
    // is erased once its queue is empty, so finding the key means that a reply is there.
    std::map<uint32_t, std::deque<void *>> replies;
    std::map<uint32_t, wyr_error_record_t *> checked_errors;
    std::deque<wyr_error_record_t *> other_errors;
    std::vector<std::vector<uint8_t>> events;

    // Descriptors in arrival order, not yet assigned to a reply. read_response takes them from the
    // front.
    std::deque<int> received_fds;
    std::vector<uint8_t> in; // bytes read and not yet taken apart

    // Keyed by the record's address. It saves the lookup by name for requests of an extension
    // already used.
    std::map<const wyr_extension_t *, wyr_x11::extension_info> by_record;
    std::map<std::string, wyr_x11::extension_info> by_name;
};

namespace {

// Keeps the first reason, since later failures are mostly consequences of it.
void fail(wyr_connection_t *c, const std::string &why) {
    if (c->failure.empty())
        c->failure = why;
}

// The setup request announces this machine's byte order, so wire values need no swapping. memcpy
// is used because the bytes may lie at an unaligned address.
uint16_t get16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t get32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void put16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

// Writes the whole buffer, descriptors with its first byte.
bool write_all(wyr_connection_t *c, const uint8_t *data, size_t size, const int *fds, int num_fds) {
    // Descriptors go out with the first successful sendmsg alone. Attaching them again after a
    // partial write would send them twice.
    bool fds_pending = num_fds > 0;
    while (size > 0) {
        iovec iov{const_cast<uint8_t *>(data), size};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // The control buffer must be aligned for cmsghdr, which a plain char array does not
        // promise.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        if (fds_pending) {
            if (num_fds > 16) {
                fail(c, "more than 16 descriptors with one request");
                return false;
            }
            std::memset(control, 0, sizeof control);
            msg.msg_control = control;
            // CMSG_SPACE counts the padding after the data, whereas cmsg_len below uses CMSG_LEN,
            // which does not; the receiver derives the number of descriptors from the latter.
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * num_fds);
            cmsghdr *cm = CMSG_FIRSTHDR(&msg);
            cm->cmsg_level = SOL_SOCKET;
            cm->cmsg_type = SCM_RIGHTS;
            cm->cmsg_len = CMSG_LEN(sizeof(int) * num_fds);
            std::memcpy(CMSG_DATA(cm), fds, sizeof(int) * num_fds);
        }
        // MSG_NOSIGNAL makes a write to a closed connection return an error; otherwise SIGPIPE
        // would end the test process.
        ssize_t n = sendmsg(c->fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            // Nothing was sent, so the next turn tries again with the descriptors still attached.
            if (errno == EINTR)
                continue;
            fail(c, std::string("write to the server failed: ") + std::strerror(errno));
            return false;
        }
        fds_pending = false;
        // A stream socket may accept only part of the buffer; the loop goes on with the remainder.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads what the server has sent (waiting up to the time-out for at least one
// byte) into c->in; descriptors that came along join c->received_fds.
bool read_some(wyr_connection_t *c) {
    if (!c->failure.empty())
        return false;
    pollfd p{c->fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, read_timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        fail(c, "no answer from the server within the time-out");
        return false;
    }
    uint8_t buffer[65536];
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    // Descriptors arrive with close-on-exec set, so programs started by the test do not inherit
    // them.
    do
        n = recvmsg(c->fd, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // Zero bytes mean that the peer has closed the stream. errno says nothing in that case, hence
    // the separate text.
    if (n <= 0) {
        fail(c, n == 0 ? "the server closed the connection"
                       : std::string("read from the server failed: ") + std::strerror(errno));
        return false;
    }
    for (cmsghdr *cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_RIGHTS) {
            // The number of descriptors follows from the message length without its header. With a
            // 16-byte header and a cmsg_len of 24, (24 - 16) / 4 gives 2.
            size_t count = (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(cm) + i * sizeof(int), sizeof fd);
                c->received_fds.push_back(fd);
            }
        }
    }
    // One read may bring part of a response or several at once. The bytes are only collected here;
    // read_exactly cuts them to size.
    c->in.insert(c->in.end(), buffer, buffer + n);
    return true;
}

// Moves the first `size` bytes of c->in to `out`, reading from the socket until there are enough.
// A size of 0 succeeds at once with an empty `out`, which is the case of a reply without extra
// data. Bytes beyond `size` stay for the next call.
bool read_exactly(wyr_connection_t *c, std::vector<uint8_t> &out, size_t size) {
    while (c->in.size() < size)
        if (!read_some(c))
            return false;
    out.assign(c->in.begin(), c->in.begin() + static_cast<std::ptrdiff_t>(size));
    c->in.erase(c->in.begin(), c->in.begin() + static_cast<std::ptrdiff_t>(size));
    return true;
}

// Widens a response's 16-bit sequence number: responses come in request
// order, and no more than max_requests_without_reply requests lie between two
// of them (the send path sees to it), so the nearest number at or after the
// last one read is the right one.
uint32_t widen(wyr_connection_t *c, uint16_t wire) {
    // The 16-bit difference gives the step forward, also across a wrap. With last_read 65534 and
    // wire 3 the difference is 5, so the result is 65539, whose low 16 bits are 3 again. An equal
    // number gives a step of 0, as when several events follow the same request.
    uint32_t full = c->last_read + static_cast<uint16_t>(wire - static_cast<uint16_t>(c->last_read));
    c->last_read = full;
    // A response to a later request: every series of replies before it is over.
    while (!c->series.empty() && *c->series.begin() < full) {
        // Without this a wait on the finished series would go on reading for a reply that is not
        // coming. The comparison is strict, so a reply of the series itself does not end it.
        c->reply_requests.erase(*c->series.begin());
        c->series.erase(c->series.begin());
    }
    return full;
}

// Reads one response and files it.
bool read_response(wyr_connection_t *c) {
    std::vector<uint8_t> head;
    // Errors, replies and events all start with 32 bytes, so this much can be read before the type
    // is known.
    if (!read_exactly(c, head, 32))
        return false;
    // The top bit marks an event sent by another client with SendEvent. It is masked for the
    // choice of type only; the stored event keeps it.
    uint8_t type = head[0] & 0x7f;
    if (type == 0) {
        // Allocated with the C allocator because the caller releases it with free; calloc also
        // clears the pad byte.
        auto *error = static_cast<wyr_error_record_t *>(std::calloc(1, sizeof(wyr_error_record_t)));
        error->response_type = 0;
        error->error_code = head[1];
        error->sequence = get16(&head[2]);
        error->bad_value = get32(&head[4]);
        error->minor_opcode = get16(&head[8]);
        error->major_opcode = head[10];
        error->full_sequence = widen(c, error->sequence);
        // An error is the final answer to a request, for a series too, so nothing waits for this
        // number any longer.
        c->reply_requests.erase(error->full_sequence);
        c->series.erase(error->full_sequence);
        // checked_errors holds one record per number. A further error for the same number goes to
        // the general list, because overwriting the entry would lose the first record.
        if (c->checked.count(error->full_sequence) && !c->checked_errors.count(error->full_sequence))
            c->checked_errors[error->full_sequence] = error;
        else
            c->other_errors.push_back(error);
        return true;
    }
    if (type == 1) {
        uint32_t length = get32(&head[4]);
        std::vector<uint8_t> rest;
        // The length counts 4-byte units, so 2^24 units are 64 MiB. The check comes before any
        // attempt to collect that many bytes.
        if (length > (1u << 24)) {
            fail(c, "a reply claims more than 64 MiB");
            return false;
        }
        if (!read_exactly(c, rest, size_t{length} * 4))
            return false;
        uint32_t sequence = widen(c, get16(&head[2]));
        size_t size = 32 + size_t{length} * 4;
        // The second byte of a reply is a descriptor count only for requests sent with
        // WYR_SEND_REPLY_FDS. In other replies it holds ordinary data and must not be taken for a
        // count.
        size_t nfd = c->reply_fds.count(sequence) ? head[1] : 0;
        // One block for the reply and its descriptors. A length word of 2 gives a size of 40, and
        // the descriptors then start at byte 40, where wyr_get_reply_fds looks for them when given
        // that size.
        auto *reply = static_cast<uint8_t *>(std::malloc(size + nfd * sizeof(int)));
        std::memcpy(reply, head.data(), 32);
        if (!rest.empty())
            std::memcpy(reply + 32, rest.data(), rest.size());
        for (size_t i = 0; i < nfd; ++i) {
            // A slot without a descriptor holds -1, so the caller finds no uninitialised number
            // there. The connection counts as broken, but the reply is still filed.
            int fd = -1;
            if (!c->received_fds.empty()) {
                fd = c->received_fds.front();
                c->received_fds.pop_front();
            } else {
                fail(c, "a reply announced more descriptors than came with it");
            }
            std::memcpy(reply + size + i * sizeof(int), &fd, sizeof fd);
        }
        // Filed before the request is struck off, so a waiting caller finds the reply as soon as
        // this function returns.
        c->replies[sequence].push_back(reply);
        // One reply per request, unless the request was marked as answered
        // by a series (wyr_x11_reply_series).
        if (!c->series.count(sequence))
            c->reply_requests.erase(sequence);
        return true;
    }
    // An event; a generic event (35) carries a length word like a reply.
    std::vector<uint8_t> event = head;
    if (type == 35) {
        std::vector<uint8_t> rest;
        uint32_t length = get32(&head[4]);
        if (length > (1u << 24) || !read_exactly(c, rest, size_t{length} * 4))
            return false;
        event.insert(event.end(), rest.begin(), rest.end());
    }
    if (type != 11) // KeymapNotify carries no sequence number
        widen(c, get16(&head[2]));
    c->events.push_back(std::move(event));
    return true;
}

// Declared ahead because round_trip and send_bytes call each other. The recursion stops after one
// level: round_trip sends a request that has a reply, and send_bytes starts a round trip only for
// requests without one.
uint32_t send_bytes(wyr_connection_t *c, std::vector<uint8_t> &request, bool has_reply, int flags,
                    const int *fds, int num_fds);
bool frame(wyr_connection_t *c, std::vector<uint8_t> &request, uint8_t major, uint8_t second);

// A GetInputFocus round trip; its reply is dropped.
void round_trip(wyr_connection_t *c) {
    // Four bytes are a whole request: the header that frame fills in, with no body.
    std::vector<uint8_t> request(4, 0);
    if (!frame(c, request, opcode_get_input_focus, 0))
        return;
    // Responses come in request order, so once this one is answered, the responses to all earlier
    // requests have been read and filed. It is sent as checked so that an error, too, is filed
    // under its number and ends the loop below.
    uint32_t sequence = send_bytes(c, request, true, WYR_SEND_CHECKED, nullptr, 0);
    while (c->failure.empty() && !c->replies.count(sequence) && !c->checked_errors.count(sequence))
        read_response(c);
    // On failure there may be no entry; operator[] then makes an empty one, which the erase below
    // removes again.
    for (void *reply : c->replies[sequence])
        std::free(reply);
    c->replies.erase(sequence);
    c->checked.erase(sequence);
}

// Writes one whole request (header included, length already filled in).
uint32_t send_bytes(wyr_connection_t *c, std::vector<uint8_t> &request, bool has_reply, int flags,
                    const int *fds, int num_fds) {
    // 0 is the mark for "not sent": numbering starts at 1, and wyr_wait_for_reply returns null for
    // 0 at once.
    if (!c->failure.empty())
        return 0;
    // Keep the gap between requests with replies below 2^16 (see widen).
    if (!has_reply && c->last_sent - c->last_reply_request >= max_requests_without_reply)
        round_trip(c);
    // Counted in step with the server, which numbers the requests from 1 in the order it gets
    // them. The number is taken after a possible round trip, because that uses one itself.
    uint32_t sequence = ++c->last_sent;
    if (has_reply) {
        c->last_reply_request = sequence;
        c->reply_requests.insert(sequence);
    }
    if (flags & WYR_SEND_CHECKED)
        c->checked.insert(sequence);
    if (flags & WYR_SEND_REPLY_FDS)
        c->reply_fds.insert(sequence);
    // The sets above are filled before the bytes go out, so a response always meets complete
    // records. A failed write is noted in c->failure and not in the return value.
    write_all(c, request.data(), request.size(), fds, num_fds);
    return sequence;
}

// Puts the header on and checks what a request may be.
bool frame(wyr_connection_t *c, std::vector<uint8_t> &request, uint8_t major, uint8_t second) {
    if (request.size() < 4 || request.size() % 4 != 0) {
        fail(c, "a request of " + std::to_string(request.size()) +
                    " bytes, not a multiple of 4 of at least 4, was handed to the core");
        return false;
    }
    size_t units = request.size() / 4;
    // The limit is itself a 16-bit number, so a request that passes this check also fits the
    // 16-bit length field written below.
    if (units > c->setup.maximum_request_length) {
        fail(c, "a request of " + std::to_string(units) + " units is longer than the server takes");
        return false;
    }
    // The first four bytes are overwritten whatever they held; callers must leave that room at the
    // front.
    request[0] = major;
    request[1] = second;
    put16(&request[2], static_cast<uint16_t>(units));
    return true;
}

// Answers from by_name when it can, otherwise asks the server and waits for the reply. An absent
// extension is remembered as well; nothing is remembered if the connection has failed, since the
// default answer would then be no real one.
wyr_x11::extension_info query_extension(wyr_connection_t *c, const std::string &name) {
    auto found = c->by_name.find(name);
    if (found != c->by_name.end())
        return found->second;
    // Eight bytes of header and name length, then the name padded to a multiple of 4. For the five
    // letters of SHAPE this is 8 + 8 = 16 bytes, with the padding already zero.
    std::vector<uint8_t> request(8 + ((name.size() + 3) & ~size_t{3}), 0);
    put16(&request[4], static_cast<uint16_t>(name.size()));
    std::memcpy(&request[8], name.data(), name.size());
    wyr_x11::extension_info info{false, 0, 0, 0};
    if (!frame(c, request, opcode_query_extension, 0))
        return info;
    uint32_t sequence = send_bytes(c, request, true, WYR_SEND_CHECKED, nullptr, 0);
    wyr_error_record_t *error = nullptr;
    auto *reply = static_cast<uint8_t *>(wyr_wait_for_reply(c, sequence, &error));
    if (reply) {
        info = {reply[8] != 0, reply[9], reply[10], reply[11]};
        std::free(reply);
    }
    // The pointer is still null unless an error came, and free accepts null.
    std::free(error);
    if (c->failure.empty())
        c->by_name[name] = info;
    return info;
}

// Common path of both send functions: finds the extension's major opcode, joins the caller's parts
// into one buffer, puts the header on and sends it. The first request of an extension may cause a
// QueryExtension exchange, which takes a sequence number before the request gets its own.
uint32_t send_request(wyr_connection_t *c, int flags, wyr_iovec_t *vector,
                      const wyr_request_description_t *description, const int *fds, int num_fds) {
    if (!c->failure.empty())
        return 0;
    auto found = c->by_record.find(description->extension);
    if (found == c->by_record.end())
        found = c->by_record.emplace(description->extension,
                                     query_extension(c, description->extension->name)).first;
    // Without the extension there is no opcode to send. This breaks the whole connection, so later
    // requests fail too.
    if (!found->second.present) {
        fail(c, std::string("a request of ") + description->extension->name +
                    ", which the server does not offer");
        return 0;
    }
    std::vector<uint8_t> request;
    for (uint64_t i = 0; i < description->part_count; ++i) {
        const wyr_iovec_t &part = vector[i];
        if (part.length < 0) {
            fail(c, "a request part of negative length");
            return 0;
        }
        // A part with a null base stands for zero padding. A part of 5 bytes followed by a null
        // part of length 3 adds 8 bytes to the request.
        if (part.base) {
            auto *from = static_cast<const uint8_t *>(part.base);
            request.insert(request.end(), from, from + part.length);
        } else {
            if (part.length > 3) {
                fail(c, "a pad element of more than 3 bytes");
                return 0;
            }
            request.insert(request.end(), static_cast<size_t>(part.length), uint8_t{0});
        }
    }
    // The major opcode comes from the server's answer, since the server assigns it; the minor one
    // is fixed in the description.
    if (!frame(c, request, found->second.major_opcode, description->minor_opcode))
        return 0;
    // The caller's fixed part gets the header too, as from any core.
    if (description->part_count > 0 && vector[0].base && vector[0].length >= 4)
        std::memcpy(vector[0].base, request.data(), 4);
    return send_bytes(c, request, !description->no_reply, flags, fds, num_fds);
}

// An abstract name starts with a zero byte, which the cleared structure already holds; the name is
// copied in behind it.
bool connect_to(int fd, const std::string &path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // In an abstract name every byte up to the given length counts, so no terminator may be
    // included; a file path includes its own. For the 17 characters of /tmp/.X11-unix/X0, with
    // sun_path at offset 2, both forms come to 20: 2 + 1 + 17 and 2 + 17 + 1.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                         (abstract ? 0 : 1));
    return connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
}

// Walks the block with `at` as the running offset: 32 fixed bytes, the vendor text, the pixmap
// formats, then the screens with their depths. Sizes are checked before the fields are read, as
// the counts come from the data itself.
bool parse_setup(wyr_connection_t *c, const std::vector<uint8_t> &d, std::string *why) {
    // d: the additional data after the first 8 bytes of the setup reply.
    auto too_short = [&] {
        if (why)
            *why = "the server's setup data is shorter than it says";
        return false;
    };
    if (d.size() < 32)
        return too_short();
    c->setup.release = get32(&d[0]);
    c->setup.resource_id_base = get32(&d[4]);
    c->setup.resource_id_mask = get32(&d[8]);
    uint16_t vendor_length = get16(&d[16]);
    c->setup.maximum_request_length = get16(&d[18]);
    uint8_t screen_count = d[20];
    uint8_t format_count = d[21];
    size_t at = 32;
    if (d.size() < at + vendor_length)
        return too_short();
    c->setup.vendor.assign(reinterpret_cast<const char *>(&d[at]), vendor_length);
    // The vendor text is padded to a multiple of 4: 21 characters take up 24 bytes, so the formats
    // start at byte 56.
    at += (vendor_length + 3u) & ~3u;
    // The formats, 8 bytes each, are skipped unread. The size check for the first screen covers
    // this jump.
    at += size_t{format_count} * 8;
    for (unsigned s = 0; s < screen_count; ++s) {
        if (d.size() < at + 40)
            return too_short();
        wyr_x11::screen_info screen{};
        screen.root = get32(&d[at]);
        screen.default_colormap = get32(&d[at + 4]);
        screen.white_pixel = get32(&d[at + 8]);
        screen.black_pixel = get32(&d[at + 12]);
        screen.width = get16(&d[at + 20]);
        screen.height = get16(&d[at + 22]);
        screen.root_visual = get32(&d[at + 32]);
        screen.root_depth = d[at + 38];
        uint8_t depth_count = d[at + 39];
        at += 40;
        for (unsigned k = 0; k < depth_count; ++k) {
            if (d.size() < at + 8)
                return too_short();
            screen.depths.push_back(d[at]);
            // Behind the 8 bytes of a depth come its visuals, 24 bytes each, which are skipped. A
            // depth with 2 visuals moves the offset on by 56.
            at += 8 + size_t{get16(&d[at + 2])} * 24;
        }
        c->setup.screens.push_back(std::move(screen));
    }
    // With at least one screen guaranteed here, users of the setup data can rely on the first one
    // being there.
    if (c->setup.screens.empty()) {
        if (why)
            *why = "the server has no screen";
        return false;
    }
    return true;
}

} // namespace

extern "C" {

WYR_X11_EXPORT uint32_t wyr_send_request(wyr_connection_t *connection, int flags, wyr_iovec_t *vector,
                                         const wyr_request_description_t *description) {
    return send_request(connection, flags, vector, description, nullptr, 0);
}

WYR_X11_EXPORT uint32_t wyr_send_request_with_fds(wyr_connection_t *connection, int flags,
                                                  wyr_iovec_t *vector,
                                                  const wyr_request_description_t *description,
                                                  int num_fds, int *fds) {
    // sendmsg gives the receiver duplicates of the descriptors; the caller's own stay open on this
    // path.
    return send_request(connection, flags, vector, description, fds, num_fds);
}

WYR_X11_EXPORT void *wyr_wait_for_reply(wyr_connection_t *c, uint32_t sequence,
                                        wyr_error_record_t **error) {
    if (sequence == 0 || sequence > c->last_sent)
        return nullptr;
    // True also for a request whose answer has already been read on behalf of another wait; the
    // loop then ends without reading.
    bool has_reply = c->reply_requests.count(sequence) || c->replies.count(sequence);
    if (has_reply) {
        // Read until its reply or error is in, or a later response shows that none is coming.
        while (c->failure.empty() && !c->replies.count(sequence) && !c->checked_errors.count(sequence) &&
               c->reply_requests.count(sequence))
            read_response(c);
    } else if (c->last_read < sequence && c->checked.count(sequence)) {
        // A request without a reply gets no response when it succeeds, so only the answer to a
        // later one shows that it was processed. If last_read has already reached its number, no
        // round trip is made.
        round_trip(c);
    }
    auto found = c->replies.find(sequence);
    if (found != c->replies.end()) {
        // The oldest reply goes first, and the caller now owns it. The number stays in `checked`,
        // so an error that ends a series after some replies is still filed as checked.
        void *reply = found->second.front();
        found->second.pop_front();
        if (found->second.empty())
            c->replies.erase(found);
        return reply;
    }
    auto failed = c->checked_errors.find(sequence);
    // The record passes to the caller, or to the general list when there is no out-parameter;
    // either way it leaves this map, so it has one owner.
    if (failed != c->checked_errors.end()) {
        if (error)
            *error = failed->second;
        else
            c->other_errors.push_back(failed->second);
        c->checked_errors.erase(failed);
    }
    // The request is settled. An error arriving for it after this goes to other_errors.
    c->checked.erase(sequence);
    return nullptr;
}

WYR_X11_EXPORT int *wyr_get_reply_fds(wyr_connection_t *, void *reply, uint64_t reply_size) {
    // The descriptors lie directly behind the reply, so reply_size must be its full size, 32 + 4 x
    // the length word. The pointer is part of the reply's allocation and ends with it.
    return reinterpret_cast<int *>(static_cast<uint8_t *>(reply) + reply_size);
}

} // extern "C"

wyr_connection_t *wyr_x11_connect(const char *display, std::string *why) {
    std::string name = display ? display : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    // Common exit for failures. The reason is put together before the call, so close cannot change
    // the errno it reports; an fd of -1 means that there is nothing left to close.
    auto give_up = [&](const std::string &reason, int fd) -> wyr_connection_t * {
        if (why)
            *why = reason;
        if (fd >= 0)
            close(fd);
        return nullptr;
    };
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return give_up(std::string("socket: ") + std::strerror(errno), -1);
    bool connected = false;
    if (!name.empty() && name[0] == '/') {
        connected = connect_to(fd, name, false);
    } else if (name.size() > 1 && name[0] == ':') {
        // Takes the display number without a screen suffix: in ":1.0" the dot is at index 2, so
        // one character from index 1 is taken, "1". Without a dot the rest of the string is used.
        std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos
                                                                                : name.find('.') - 1);
        std::string path = "/tmp/.X11-unix/X" + number;
        connected = connect_to(fd, path, true);
        if (!connected) {
            // After a failed connect the state of a socket is unspecified by POSIX, so the second
            // attempt gets a new one.
            close(fd);
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            connected = fd >= 0 && connect_to(fd, path, false);
        }
    } else {
        return give_up("display \"" + name + "\" is neither :N nor a socket path", fd);
    }
    if (!connected)
        return give_up("cannot connect to display \"" + name + "\": " + std::strerror(errno), fd);

    // From here on the connection owns the descriptor. Failures go through wyr_x11_disconnect, and
    // give_up gets -1 so that it does not close it a second time.
    auto *c = new wyr_connection_t;
    c->fd = fd;
    // Setup request: byte order, protocol 11.0, no authorization.
    uint8_t setup[12] = {};
    // Announcing the native order lets get16, get32 and put16 copy values as they are.
    setup[0] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 'l' : 'B';
    put16(&setup[2], 11);
    put16(&setup[4], 0);
    std::vector<uint8_t> head, data;
    // The first 8 bytes have the same layout for success and refusal; bytes 6 and 7 give the
    // length of what follows in 4-byte units.
    if (!write_all(c, setup, sizeof setup, nullptr, 0) || !read_exactly(c, head, 8) ||
        !read_exactly(c, data, size_t{get16(&head[6])} * 4)) {
        // Copied out first, because the string is destroyed with the connection.
        std::string reason = c->failure;
        wyr_x11_disconnect(c);
        return give_up("connection setup: " + reason, -1);
    }
    if (head[0] != 1) {
        // On refusal the second byte is the length of the reason text. The minimum keeps the copy
        // inside the data that came.
        std::string reason(data.begin(), data.begin() + std::min<size_t>(head[1], data.size()));
        wyr_x11_disconnect(c);
        return give_up("the server refused the connection: " + reason, -1);
    }
    // parse_setup has already set *why, so give_up is not needed here.
    if (!parse_setup(c, data, why)) {
        wyr_x11_disconnect(c);
        return nullptr;
    }
    return c;
}

void wyr_x11_disconnect(wyr_connection_t *c) {
    if (!c)
        return;
    if (c->fd >= 0)
        close(c->fd);
    for (auto &[sequence, queue] : c->replies)
        for (void *reply : queue)
            std::free(reply);
    for (auto &[sequence, error] : c->checked_errors)
        std::free(error);
    for (auto *error : c->other_errors)
        std::free(error);
    // Descriptors that were received but not assigned to a reply.
    for (int fd : c->received_fds)
        close(fd);
    delete c;
}

const wyr_x11::setup_info &wyr_x11_setup(wyr_connection_t *c) {
    // The reference points into the connection and is valid until wyr_x11_disconnect.
    return c->setup;
}

uint32_t wyr_x11_generate_id(wyr_connection_t *c) {
    uint32_t mask = c->setup.resource_id_mask;
    // mask & -mask leaves the lowest set bit, so multiplying by it moves the counter into the bits
    // of the mask. With mask 0x0ff0 the step is 0x10, and the first three identifiers are base |
    // 0x10, base | 0x20 and base | 0x30.
    uint32_t step = mask & (~mask + 1);
    uint32_t id = c->setup.resource_id_base | ((++c->next_id * step) & mask);
    return id;
}

wyr_x11::extension_info wyr_x11_query_extension(wyr_connection_t *c, const char *name) {
    return query_extension(c, name);
}

wyr_x11::extension_info wyr_x11_extension(wyr_connection_t *c, const wyr_extension_t *ext) {
    auto found = c->by_record.find(ext);
    if (found != c->by_record.end())
        return found->second;
    // by_record is left as it is, but by_name remembers the answer, so asking again costs no
    // further exchange.
    return query_extension(c, ext->name);
}

uint32_t wyr_x11_send_raw(wyr_connection_t *c, uint8_t major, uint8_t data,
                          const std::vector<uint8_t> &body, bool has_reply, int flags) {
    // Header room plus the body rounded up to a multiple of 4: a body of 5 bytes gives 4 + 8 = 12,
    // the last three being zero.
    std::vector<uint8_t> request(4 + ((body.size() + 3) & ~size_t{3}), 0);
    // With an empty body the request is 4 bytes long and has no element 4 to take the address of.
    if (!body.empty())
        std::memcpy(&request[4], body.data(), body.size());
    if (!frame(c, request, major, data))
        return 0;
    return send_bytes(c, request, has_reply, flags, nullptr, 0);
}

void wyr_x11_reply_series(wyr_connection_t *c, uint32_t sequence) {
    // Works only while the request is still waiting. If its first reply was read before this call,
    // the number has left reply_requests and the mark has no effect, so no other read may come
    // between sending and marking.
    if (c->reply_requests.count(sequence))
        c->series.insert(sequence);
}

void wyr_x11_end_reply_series(wyr_connection_t *c, uint32_t sequence) {
    // Acts only on a number that is still marked, so a second call, or one after the series has
    // ended by itself, changes nothing.
    if (c->series.erase(sequence))
        c->reply_requests.erase(sequence);
}

void wyr_x11_sync(wyr_connection_t *c) {
    round_trip(c);
}

std::vector<wyr_error_record_t *> wyr_x11_sync_errors(wyr_connection_t *c) {
    // Brings in the errors of everything sent so far. On a broken connection it returns without
    // reading, and the errors already kept are still handed out.
    round_trip(c);
    std::vector<wyr_error_record_t *> out;
    // Merge the two stores in sequence order.
    for (auto &[sequence, error] : c->checked_errors)
        c->other_errors.push_back(error);
    // The records have moved to the other list; leaving them here too would have them freed twice.
    c->checked_errors.clear();
    out.assign(c->other_errors.begin(), c->other_errors.end());
    c->other_errors.clear();
    // Needed because the checked errors were appended behind the others whatever their age. A
    // stable sort keeps records with equal numbers in the order they had in the list.
    std::stable_sort(out.begin(), out.end(), [](const wyr_error_record_t *a, const wyr_error_record_t *b) {
        return a->full_sequence < b->full_sequence;
    });
    return out;
}

std::vector<std::vector<uint8_t>> wyr_x11_take_events(wyr_connection_t *c) {
    // Leaves an empty list behind, so each event is handed out once. Nothing is read from the
    // server here; wyr_x11_sync first brings in the events sent before its answer.
    return std::exchange(c->events, {});
}

const std::string &wyr_x11_failure(wyr_connection_t *c) {
    return c->failure;
}
