// RECORD against Xvfb, through the library's exported functions.
//
// The fixture's connection is the control connection.  A context is enabled
// on a second connection, the data connection, which the server then answers
// with a series of EnableContext replies (and reads no further request from)
// until the context is disabled; a third connection is the client recorded.
// The protocol that the recorded client exchanges is chosen so that every
// field of the range record selects one kind of element: a round trip
// through GetContext would pass with two fields swapped in our layout, the
// recorded data would not.
//
// Not recorded here: device events, which need input that only a synthetic
// input extension can make; every other field of the range record is shown
// to select what it should.
#include "xserver_fixture.h"

#include <wyr/record.h>

#include <unistd.h>

#include <algorithm>

namespace {

using wyrxs::at;
using wyrxs::Body;
using wyrxs::Owned;

// Special client specs and reply categories of the RECORD protocol.
constexpr wyr_record_client_spec_t future_clients = 2;
constexpr uint8_t from_server = 0, from_client = 1, client_started = 2, client_died = 3,
                  start_of_data = 4, end_of_data = 5;

bool operator==(const wyr_record_range_t &a, const wyr_record_range_t &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One recorded protocol element: its category and bytes.
struct Element {
    uint8_t category;
    std::vector<uint8_t> bytes;
};

class RecordScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_record_id))
            return;
        Owned<wyr_record_query_version_reply_t> version =
            expect_reply(wyr_record_query_version_reply, wyr_record_query_version(c, 1, 13));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->major_version, 1);
        EXPECT_EQ(version->minor_version, 13);
    }

    Owned<wyr_record_get_context_reply_t> get_context(wyr_record_context_t context) {
        Owned<wyr_record_get_context_reply_t> reply =
            expect_reply(wyr_record_get_context_reply, wyr_record_get_context(c, context));
        if (reply) {
            EXPECT_EQ(wyr_record_get_context_sizeof(reply.get()), 32 + 4 * int(reply->length));
        }
        return reply;
    }

    // The intercepted clients of a GetContext reply, walked with the
    // library's iterator: each client's spec and ranges.
    std::vector<std::pair<uint32_t, std::vector<wyr_record_range_t>>>
    intercepted(const wyr_record_get_context_reply_t *reply) {
        std::vector<std::pair<uint32_t, std::vector<wyr_record_range_t>>> out;
        int count = wyr_record_get_context_intercepted_clients_length(reply);
        EXPECT_EQ(uint32_t(count), reply->num_intercepted_clients);
        wyr_record_client_info_iterator_t i = wyr_record_get_context_intercepted_clients_iterator(reply);
        EXPECT_EQ(static_cast<void *>(i.data), reply + 1);
        EXPECT_EQ(i.remaining, count);
        for (; i.remaining > 0; wyr_record_client_info_next(&i)) {
            const wyr_record_client_info_t *client = i.data;
            int n = wyr_record_client_info_ranges_length(client);
            EXPECT_EQ(uint32_t(n), client->num_ranges);
            EXPECT_EQ(wyr_record_client_info_sizeof(client), 8 + 24 * n);
            const wyr_record_range_t *ranges = wyr_record_client_info_ranges(client);
            wyr_record_range_iterator_t r = wyr_record_client_info_ranges_iterator(client);
            EXPECT_EQ(r.data, ranges);
            EXPECT_EQ(r.remaining, n);
            EXPECT_EQ(wyr_record_range_end(r).data,
                      reinterpret_cast<const uint8_t *>(client) + wyr_record_client_info_sizeof(client));
            out.emplace_back(client->client_resource, std::vector<wyr_record_range_t>(ranges, ranges + n));
        }
        // The walk ends at the end of the reply.
        wyr_untyped_iterator_t end =
            wyr_record_client_info_end(wyr_record_get_context_intercepted_clients_iterator(reply));
        EXPECT_EQ(end.data, reinterpret_cast<const uint8_t *>(reply) + 32 + 4 * reply->length);
        EXPECT_EQ(end.remaining, 0);
        return out;
    }

    uint8_t bad_context() const { return info.first_error + 0; }
};

TEST_F(RecordScenario, QueryVersionUnchecked) {
    Owned<wyr_record_query_version_reply_t> reply(
        wyr_record_query_version_reply(c, wyr_record_query_version_unchecked(c, 1, 13), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 1);
    EXPECT_EQ(reply->minor_version, 13);
}

// CreateContext over client specs and ranges; GetContext walked as
// a list of client infos gives them back; RegisterClients adds a client,
// UnregisterClients takes one away.
TEST_F(RecordScenario, ContextsQueryBackWithTheirClientsAndRanges) {
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    const uint32_t ours = wyr_x11_setup(c).resource_id_base;
    const uint32_t theirs = wyr_x11_setup(other).resource_id_base;

    wyr_record_range_t range{};
    range.core_requests = {1, 10};
    range.core_replies = {16, 20};
    range.ext_requests = {{info.major_opcode, info.major_opcode}, {0, 5}};
    range.ext_replies = {{info.major_opcode, info.major_opcode}, {4, 4}};
    range.delivered_events = {19, 22};
    range.device_events = {2, 6};
    range.errors = {3, 9};
    range.client_started = 1;
    range.client_died = 1;
    const wyr_record_client_spec_t specs[] = {ours};
    wyr_record_context_t context = new_id();
    expect_no_error(wyr_record_create_context_checked(c, context, 0x07, 1, 1, specs, &range).sequence);

    auto reply = get_context(context);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->enabled, 0);
    EXPECT_EQ(reply->element_header, 0x07);
    auto clients = intercepted(reply.get());
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].first, ours);
    ASSERT_EQ(clients[0].second.size(), 1u);
    EXPECT_TRUE(clients[0].second[0] == range);

    // A second client, named by one of its resources rather than by its base,
    // with a range of errors alone; and the future clients.
    uint32_t window = wyr_x11_generate_id(other);
    wyrxs::send_create_window(other, window, root(), 0, 0, 1, 1);
    wyr_x11_sync(other);
    wyr_record_range_t errors_only{};
    errors_only.errors = {2, 2};
    const wyr_record_client_spec_t more[] = {window, future_clients};
    expect_no_error(wyr_record_register_clients_checked(c, context, 0, 2, 1, more, &errors_only).sequence);
    reply = get_context(context);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->element_header, 0); // RegisterClients sets it anew
    clients = intercepted(reply.get());
    std::sort(clients.begin(), clients.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    ASSERT_EQ(clients.size(), 3u);
    EXPECT_EQ(clients[0].first, future_clients);
    ASSERT_EQ(clients[0].second.size(), 1u);
    EXPECT_TRUE(clients[0].second[0] == errors_only);
    EXPECT_EQ(clients[1].first, ours);
    ASSERT_EQ(clients[1].second.size(), 1u);
    EXPECT_TRUE(clients[1].second[0] == range);
    EXPECT_EQ(clients[2].first, theirs); // the client's base, not the window
    ASSERT_EQ(clients[2].second.size(), 1u);
    EXPECT_TRUE(clients[2].second[0] == errors_only);

    // UnregisterClients by a resource of the client, then the plain forms.
    expect_no_error(wyr_record_unregister_clients_checked(c, context, 1, &window).sequence);
    wyr_record_unregister_clients(c, context, 1, &future_clients);
    reply.reset(wyr_record_get_context_reply(c, wyr_record_get_context_unchecked(c, context), nullptr));
    ASSERT_TRUE(reply);
    clients = intercepted(reply.get());
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].first, ours);
    // A client registered with no range is listed with none.
    wyr_record_register_clients(c, context, 0x07, 1, 0, &theirs, nullptr);
    reply = get_context(context);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->element_header, 0x07);
    clients = intercepted(reply.get());
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].first + clients[1].first, ours + theirs);
    EXPECT_EQ(clients[0].second.size() + clients[1].second.size(), 1u);

    // A context with no client and no range, made and freed with the plain forms.
    wyr_record_context_t empty = new_id();
    wyr_record_create_context(c, empty, 0, 0, 0, nullptr, nullptr);
    reply = get_context(empty);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->num_intercepted_clients, 0u);
    EXPECT_EQ(reply->length, 0u);
    wyr_record_free_context(c, empty);
    expect_no_error(wyr_record_free_context_checked(c, context).sequence);
    close_clean(other);
}

// A context enabled on the data connection: the series of replies begins
// with StartOfData, carries what the recorded client sent and received in
// the chosen ranges, its death, and ends with EndOfData when the control
// connection disables the context.
TEST_F(RecordScenario, AnEnabledContextRecordsTheChosenProtocol) {
    wyr_connection_t *data = connect_another();
    wyr_connection_t *recorded = connect_another();
    ASSERT_TRUE(data && recorded);
    const uint32_t base = wyr_x11_setup(recorded).resource_id_base;
    const uint8_t record_major = info.major_opcode;

    wyr_record_range_t range{};
    range.core_requests = {8, 8};                            // MapWindow
    range.core_replies = {16, 16};                           // InternAtom
    range.ext_requests = {{record_major, record_major}, {0, 0}}; // RECORD QueryVersion
    range.ext_replies = {{record_major, record_major}, {0, 0}};
    range.delivered_events = {19, 19};                       // MapNotify
    range.client_died = 1;
    wyr_record_context_t context = new_id();
    expect_no_error(wyr_record_create_context_checked(c, context, 0, 1, 1, &base, &range).sequence);

    wyr_record_enable_context_cookie_t enabled = wyr_record_enable_context(data, context);
    wyr_x11_reply_series(data, enabled.sequence);
    Owned<wyr_record_enable_context_reply_t> start(wyr_record_enable_context_reply(data, enabled, nullptr));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->category, start_of_data);
    EXPECT_EQ(start->length, 0u);
    EXPECT_EQ(wyr_record_enable_context_data_length(start.get()), 0);
    auto reply = get_context(context);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->enabled, 1);
    // The control connection cannot enable it a second time.  (A BadMatch of
    // RECORD names no value: the field holds whatever value the client's
    // last error named.)
    expect_reply_error_code(wyr_record_enable_context_reply, wyr_record_enable_context(c, context),
                            wyr_x11::bad_match, record_major, 5);

    // What the recorded client does: CreateWindow (not recorded), MapWindow
    // and the MapNotify it selected, a FreePixmap that fails (not recorded),
    // an InternAtom and a RECORD QueryVersion with their replies.
    uint32_t window = wyr_x11_generate_id(recorded);
    wyrxs::send_create_window(recorded, window, root(), 0, 0, 4, 4, wyrxs::input_output,
                              0x20000 /* StructureNotify */);
    wyr_x11_send_raw(recorded, 8, 0, Body().u32(window).bytes, false);
    const uint32_t bad = wyr_x11_generate_id(recorded);
    wyr_x11_send_raw(recorded, 54, 0, Body().u32(bad).bytes, false, 0);
    const std::string name = "WYR_RECORDED";
    uint32_t intern = wyrxs::send_intern_atom(recorded, name);
    Owned<uint8_t> atom(static_cast<uint8_t *>(wyr_wait_for_reply(recorded, intern, nullptr)));
    ASSERT_TRUE(atom);
    Owned<wyr_record_query_version_reply_t> version(
        wyr_record_query_version_reply(recorded, wyr_record_query_version(recorded, 1, 13), nullptr));
    ASSERT_TRUE(version);
    auto errors = wyr_x11_sync_errors(recorded);
    ASSERT_EQ(errors.size(), 1u);
    expect_error(errors[0], wyr_x11::bad_pixmap, bad, 54, 0);
    std::free(errors[0]);
    wyr_x11_disconnect(recorded);
    // The server removes a client that is gone from the context.
    for (int tries = 0; tries < 200; ++tries) {
        reply = get_context(context);
        ASSERT_TRUE(reply);
        if (reply->num_intercepted_clients == 0)
            break;
        usleep(10000);
    }
    EXPECT_EQ(reply->num_intercepted_clients, 0u);
    expect_no_error(wyr_record_disable_context_checked(c, context).sequence);

    // The rest of the series, to EndOfData.

    std::vector<Element> elements;
    bool died = false, ended = false;
    for (int k = 0; k < 100 && !ended; ++k) {
        Owned<wyr_record_enable_context_reply_t> r(wyr_record_enable_context_reply(data, enabled, nullptr));
        ASSERT_TRUE(r) << "the series ended without EndOfData";
        EXPECT_EQ(wyr_record_enable_context_sizeof(r.get()), 32 + 4 * int(r->length));
        int length = wyr_record_enable_context_data_length(r.get());
        EXPECT_EQ(length, 4 * int(r->length));
        const uint8_t *bytes = wyr_record_enable_context_data(r.get());
        EXPECT_EQ(bytes, reinterpret_cast<uint8_t *>(r.get()) + 32);
        wyr_untyped_iterator_t end = wyr_record_enable_context_data_end(r.get());
        EXPECT_EQ(end.data, bytes + length);
        EXPECT_EQ(end.index, 32 + length);
        WYRXS_EXPECT_ZERO_FIELD(r, element_header, 8, 1);
        switch (r->category) {
        case end_of_data:
            ended = true;
            break;
        case client_died:
            died = true;
            EXPECT_EQ(r->xid_base, base);
            break;
        case from_server:
        case from_client:
            EXPECT_EQ(r->xid_base, base);
            WYRXS_EXPECT_ZERO_FIELD(r, client_swapped, 9, 1);
            // The elements one after another: requests by their length
            // word; replies by theirs; errors and events 32 bytes.
            for (int at_byte = 0; at_byte < length;) {
                const uint8_t *p = bytes + at_byte;
                int size = r->category == from_client ? 4 * at<uint16_t>(p, 2)
                                                      : p[0] == 1 ? 32 + 4 * int(at<uint32_t>(p, 4)) : 32;
                ASSERT_GT(size, 0);
                ASSERT_LE(at_byte + size, length);
                elements.push_back({r->category, std::vector<uint8_t>(p, p + size)});
                at_byte += size;
            }
            break;
        default:
            ADD_FAILURE() << "unexpected category " << int(r->category);
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(died);
    wyr_x11_end_reply_series(data, enabled.sequence);

    auto find = [&](uint8_t category, uint8_t first) -> const std::vector<uint8_t> * {
        const std::vector<uint8_t> *found = nullptr;
        for (const Element &e : elements)
            if (e.category == category && e.bytes[0] == first) {
                EXPECT_EQ(found, nullptr) << "element " << int(first) << " recorded twice";
                found = &e.bytes;
            }
        return found;
    };
    // From the client: MapWindow and RECORD QueryVersion, as sent.
    const auto *map = find(from_client, 8);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 8u);
    EXPECT_EQ(at<uint32_t>(map->data(), 4), window);
    const auto *query = find(from_client, record_major);
    ASSERT_TRUE(query);
    ASSERT_EQ(query->size(), 8u);
    EXPECT_EQ((*query)[1], 0);
    EXPECT_EQ(at<uint16_t>(query->data(), 4), 1);
    EXPECT_EQ(at<uint16_t>(query->data(), 6), 13);
    // From the server: the MapNotify and the two replies.
    const auto *notify = find(from_server, 19);
    ASSERT_TRUE(notify);
    EXPECT_EQ(at<uint32_t>(notify->data(), 8), window);
    std::vector<const std::vector<uint8_t> *> replies;
    for (const Element &e : elements)
        if (e.category == from_server && e.bytes[0] == 1)
            replies.push_back(&e.bytes);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(at<uint32_t>(replies[0]->data(), 8), at<uint32_t>(atom.get(), 8)); // the atom
    EXPECT_EQ(at<uint16_t>(replies[1]->data(), 8), 1);                          // major version
    EXPECT_EQ(at<uint16_t>(replies[1]->data(), 10), 13);
    // Nothing else: no CreateWindow, FreePixmap or InternAtom request, no
    // BadPixmap (errors are not in the range; FutureClientsAreRecordedFromTheirStart).
    EXPECT_EQ(elements.size(), 5u);

    reply = get_context(context);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->enabled, 0);
    wyr_record_free_context(c, context);
    close_clean(data);
}

// A context for the future clients: a client that connects after it was
// made is recorded from its start; its errors are recorded; freeing the
// enabled context ends the series.  Errors are recorded here, in a context
// without delivered events: when a client's ranges select both, the server
// (Xorg 21.1) tests every event against the error set, by the event's second
// byte, and records no event by its type.
TEST_F(RecordScenario, FutureClientsAreRecordedFromTheirStart) {
    wyr_connection_t *data = connect_another();
    ASSERT_NE(data, nullptr);
    wyr_record_range_t range{};
    range.errors = {4, 4}; // BadPixmap
    range.client_started = 1;
    wyr_record_context_t context = new_id();
    wyr_record_create_context(c, context, 0, 1, 1, &future_clients, &range);
    // The context must exist before the data connection enables it: the
    // server serves the two connections in no fixed order.
    wyr_x11_sync(c);
    wyr_record_enable_context_cookie_t enabled = wyr_record_enable_context_unchecked(data, context);
    wyr_x11_reply_series(data, enabled.sequence);
    Owned<wyr_record_enable_context_reply_t> start(wyr_record_enable_context_reply(data, enabled, nullptr));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->category, start_of_data);

    wyr_connection_t *newcomer = connect_another();
    ASSERT_NE(newcomer, nullptr);
    const uint32_t base = wyr_x11_setup(newcomer).resource_id_base;
    const uint32_t bad = wyr_x11_generate_id(newcomer);
    wyr_x11_send_raw(newcomer, 54, 0, Body().u32(bad).bytes, false, 0); // FreePixmap
    auto errors = wyr_x11_sync_errors(newcomer);
    ASSERT_EQ(errors.size(), 1u);
    std::free(errors[0]);
    wyr_record_free_context(c, context);
    wyr_x11_sync(c);

    Owned<wyr_record_enable_context_reply_t> started(wyr_record_enable_context_reply(data, enabled, nullptr));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->category, client_started);
    EXPECT_EQ(started->xid_base, base);
    Owned<wyr_record_enable_context_reply_t> error(wyr_record_enable_context_reply(data, enabled, nullptr));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->category, from_server);
    EXPECT_EQ(error->xid_base, base);
    ASSERT_EQ(wyr_record_enable_context_data_length(error.get()), 32);
    const uint8_t *bytes = wyr_record_enable_context_data(error.get());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], wyr_x11::bad_pixmap);
    EXPECT_EQ(at<uint32_t>(bytes, 4), bad);
    Owned<wyr_record_enable_context_reply_t> end(wyr_record_enable_context_reply(data, enabled, nullptr));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->category, end_of_data);
    wyr_x11_end_reply_series(data, enabled.sequence);
    EXPECT_EQ(wyr_record_enable_context_reply(data, enabled, nullptr), nullptr);
    close_clean(newcomer);
    close_clean(data);
}

TEST_F(RecordScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    const wyr_record_client_spec_t ours = wyr_x11_setup(c).resource_id_base;
    const wyr_record_client_spec_t bad_client = 0x1fc00000; // the base of a client that never connected
    wyr_record_range_t range{};
    range.core_requests = {1, 1};
    const ErrorCase cases[] = {
        {"RegisterClients", wyr_record_register_clients_checked(c, bad, 0, 1, 1, &ours, &range).sequence,
         bad_context(), 2},
        {"UnregisterClients", wyr_record_unregister_clients_checked(c, bad, 1, &ours).sequence,
         bad_context(), 3},
        {"DisableContext", wyr_record_disable_context_checked(c, bad).sequence, bad_context(), 6},
        {"FreeContext", wyr_record_free_context_checked(c, bad).sequence, bad_context(), 7},
    };
    expect_checked_errors(cases, bad, major);
    // A client spec that names no client: a BadMatch (with no value).
    expect_checked_error_code(
        wyr_record_create_context_checked(c, new_id(), 0, 1, 1, &bad_client, &range).sequence,
        wyr_x11::bad_match, major, 1);
    expect_reply_error(wyr_record_get_context_reply, wyr_record_get_context(c, bad), bad_context(), bad, major, 4);
    expect_reply_error(wyr_record_enable_context_reply, wyr_record_enable_context(c, bad), bad_context(), bad,
                       major, 5);
    // Unchecked: the errors go to the connection.
    wyr_record_get_context_reply(c, wyr_record_get_context_unchecked(c, bad), nullptr);
    wyr_record_disable_context(c, bad);
    wyr_record_free_context(c, bad);
    expect_errors_left(major, {{bad_context(), bad, 4}, {bad_context(), bad, 6}, {bad_context(), bad, 7}});
}

} // namespace
