// X-Resource against Xvfb, through the library's exported functions: the
// client and resource walks find our own connection and what it created.
#include "xserver_fixture.h"

#include <wyr/res.h>

#include <unistd.h>

#include <map>

namespace {

using wyrxs::Body;
using wyrxs::Owned;

// Kinds of client identifier.
constexpr uint32_t client_xid_mask = 1, local_client_pid_mask = 2;
// The base of a client that never connected (client 254).
constexpr uint32_t no_client = 0x1fc00000;

class ResScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_res_id))
            return;
        Owned<wyr_res_query_version_reply_t> version =
            expect_reply(wyr_res_query_version_reply, wyr_res_query_version(c, 1, 2));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->server_major, 1);
        EXPECT_GE(version->server_minor, 2);
        base = wyr_x11_setup(c).resource_id_base;
    }

    // Our client's resource counts by type name.
    std::map<uint32_t, uint32_t> resource_counts(bool checked = true) {
        Owned<wyr_res_query_client_resources_reply_t> reply(wyr_res_query_client_resources_reply(
            c, checked ? wyr_res_query_client_resources(c, base)
                       : wyr_res_query_client_resources_unchecked(c, base),
            nullptr));
        EXPECT_TRUE(reply);
        if (!reply)
            return {};
        int count = wyr_res_query_client_resources_types_length(reply.get());
        EXPECT_EQ(uint32_t(count), reply->num_types);
        EXPECT_EQ(wyr_res_query_client_resources_sizeof(reply.get()), 32 + 4 * int(reply->length));
        EXPECT_EQ(32 + 8 * count, 32 + 4 * int(reply->length));
        const wyr_res_type_t *types = wyr_res_query_client_resources_types(reply.get());
        EXPECT_EQ(static_cast<const void *>(types), reply.get() + 1);
        std::map<uint32_t, uint32_t> out;
        int walked = 0;
        for (wyr_res_type_iterator_t i = wyr_res_query_client_resources_types_iterator(reply.get());
             i.remaining > 0; wyr_res_type_next(&i), ++walked) {
            EXPECT_EQ(i.data, types + walked);
            out[i.data->resource_type] = i.data->count;
        }
        EXPECT_EQ(walked, count);
        return out;
    }

    uint32_t pixmap_bytes(uint32_t client, bool checked = true) {
        Owned<wyr_res_query_client_pixmap_bytes_reply_t> reply(wyr_res_query_client_pixmap_bytes_reply(
            c, checked ? wyr_res_query_client_pixmap_bytes(c, client)
                       : wyr_res_query_client_pixmap_bytes_unchecked(c, client),
            nullptr));
        EXPECT_TRUE(reply);
        if (!reply)
            return 0;
        WYRXS_EXPECT_ZERO_FIELD(reply, bytes_overflow, 12, 4);
        return reply->bytes;
    }

    uint32_t base = 0;
};

TEST_F(ResScenario, QueryVersionUnchecked) {
    Owned<wyr_res_query_version_reply_t> reply(
        wyr_res_query_version_reply(c, wyr_res_query_version_unchecked(c, 1, 2), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->server_major, 1);
}

TEST_F(ResScenario, QueryClientsFindsOurConnection) {
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    for (bool checked : {true, false}) {
        Owned<wyr_res_query_clients_reply_t> reply(wyr_res_query_clients_reply(
            c, checked ? wyr_res_query_clients(c) : wyr_res_query_clients_unchecked(c), nullptr));
        ASSERT_TRUE(reply);
        int count = wyr_res_query_clients_clients_length(reply.get());
        EXPECT_EQ(uint32_t(count), reply->num_clients);
        EXPECT_EQ(wyr_res_query_clients_sizeof(reply.get()), 32 + 8 * count);
        EXPECT_EQ(32 + 8 * count, 32 + 4 * int(reply->length));
        const wyr_res_client_t *clients = wyr_res_query_clients_clients(reply.get());
        EXPECT_EQ(static_cast<const void *>(clients), reply.get() + 1);
        int ours = 0, theirs = 0;
        wyr_res_client_iterator_t i = wyr_res_query_clients_clients_iterator(reply.get());
        EXPECT_EQ(i.remaining, count);
        EXPECT_EQ(i.index, 32);
        for (; i.remaining > 0; wyr_res_client_next(&i)) {
            if (i.data->resource_base == base) {
                ++ours;
                EXPECT_EQ(i.data->resource_mask, wyr_x11_setup(c).resource_id_mask);
            }
            if (i.data->resource_base == wyr_x11_setup(other).resource_id_base)
                ++theirs;
        }
        EXPECT_EQ(ours, 1);
        EXPECT_EQ(theirs, 1);
        EXPECT_EQ(wyr_res_client_end(wyr_res_query_clients_clients_iterator(reply.get())).data,
                  reinterpret_cast<uint8_t *>(reply.get()) + 32 + 8 * count);
    }
    wyr_x11_disconnect(other);
}

// The resources we create are counted by type, and our pixmaps by their bytes.
TEST_F(ResScenario, OurResourcesAndPixmapBytesAreCounted) {
    const uint32_t pixmap_atom = 20, window_atom = 33; // predefined atoms
    const uint32_t gc_atom = intern_atom("GC");
    auto before = resource_counts();
    EXPECT_EQ(before[pixmap_atom], 0u);
    EXPECT_EQ(pixmap_bytes(base), 0u);

    // Two pixmaps of 32-bit pixels whose rows need no padding: 64 x 10 and
    // 128 x 3 pixels, 2560 and 1536 bytes.
    uint32_t first = create_pixmap(24, 64, 10);
    uint32_t second = create_pixmap(24, 128, 3);
    uint32_t window = create_window(root(), 0, 0, 4, 4);
    uint32_t gc = create_gc(window, 0);
    auto after = resource_counts(false);
    EXPECT_EQ(after[pixmap_atom], 2u);
    EXPECT_EQ(after[window_atom], before[window_atom] + 1);
    EXPECT_EQ(after[gc_atom], before[gc_atom] + 1);
    EXPECT_EQ(pixmap_bytes(base), 2560u + 1536u);
    // A resource identifier of ours names our client as well as the base.
    EXPECT_EQ(pixmap_bytes(window, false), 2560u + 1536u);
    free_pixmap(second);
    EXPECT_EQ(pixmap_bytes(base), 2560u);
    free_gc(gc);
    destroy_window(window);
    free_pixmap(first);
    EXPECT_EQ(resource_counts()[pixmap_atom], 0u);
}

// QueryClientIds: our own XID and process identifier, for our client alone
// and among every client.
TEST_F(ResScenario, QueryClientIdsFindsOurProcess) {
    const wyr_res_client_id_spec_t specs[] = {{base, client_xid_mask}, {base, local_client_pid_mask}};
    Owned<wyr_res_query_client_ids_reply_t> reply(
        wyr_res_query_client_ids_reply(c, wyr_res_query_client_ids(c, 2, specs), nullptr));
    ASSERT_TRUE(reply);
    ASSERT_EQ(wyr_res_query_client_ids_ids_length(reply.get()), 2);
    wyr_res_client_id_value_iterator_t i = wyr_res_query_client_ids_ids_iterator(reply.get());
    EXPECT_EQ(static_cast<void *>(i.data), reply.get() + 1);
    EXPECT_EQ(i.index, 32);
    // The XID value is its client-identifier spec alone; the PID value holds one 32-bit value.
    EXPECT_EQ(i.data->spec.client, base);
    EXPECT_EQ(i.data->spec.mask, client_xid_mask);
    EXPECT_EQ(i.data->length, 0u);
    EXPECT_EQ(wyr_res_client_id_value_value_length(i.data), 0);
    EXPECT_EQ(wyr_res_client_id_value_sizeof(i.data), 12);
    wyr_res_client_id_value_next(&i);
    EXPECT_EQ(i.data->spec.client, base);
    EXPECT_EQ(i.data->spec.mask, local_client_pid_mask);
    ASSERT_EQ(wyr_res_client_id_value_value_length(i.data), 1);
    EXPECT_EQ(wyr_res_client_id_value_value(i.data)[0], uint32_t(getpid()));
    wyr_untyped_iterator_t end = wyr_res_client_id_value_value_end(i.data);
    EXPECT_EQ(end.data, reinterpret_cast<uint8_t *>(i.data) + 16);
    EXPECT_EQ(end.index, 16);
    wyr_res_client_id_value_next(&i);
    EXPECT_EQ(i.remaining, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(i.data), reinterpret_cast<uint8_t *>(reply.get()) + 32 + 4 * reply->length);
    EXPECT_EQ(wyr_res_client_id_value_end(wyr_res_query_client_ids_ids_iterator(reply.get())).data,
              reinterpret_cast<uint8_t *>(i.data));

    // Every client (client 0), process identifiers: ours is among them.
    const wyr_res_client_id_spec_t every{0, local_client_pid_mask};
    reply.reset(wyr_res_query_client_ids_reply(c, wyr_res_query_client_ids_unchecked(c, 1, &every), nullptr));
    ASSERT_TRUE(reply);
    int ours = 0, walked = 0;
    for (i = wyr_res_query_client_ids_ids_iterator(reply.get()); i.remaining > 0;
         wyr_res_client_id_value_next(&i), ++walked) {
        EXPECT_EQ(i.data->spec.mask, local_client_pid_mask);
        if (i.data->spec.client == base) {
            ++ours;
            ASSERT_EQ(wyr_res_client_id_value_value_length(i.data), 1);
            EXPECT_EQ(wyr_res_client_id_value_value(i.data)[0], uint32_t(getpid()));
        }
    }
    EXPECT_EQ(walked, wyr_res_query_client_ids_ids_length(reply.get()));
    EXPECT_EQ(ours, 1);
}

// QueryResourceBytes: a pixmap by its identifier measures its bytes; a GC
// with a tile refers to the tile's pixmap; every resource of our client is
// measured.
//
// Left out, for what the server (Xorg 21.1) does with them: a
// resource-identifier spec with a resource and a client other than 0 finds
// nothing (the server compares the resource's client number with the
// client's identifier), and a spec with a type finds nothing (the server
// compares the type's atom with its own number for the type).  The bytes we
// send are right: the same specs without type and with client 0 find what
// they name.
TEST_F(ResScenario, QueryResourceBytesMeasuresOurResources) {
    const uint32_t pixmap_atom = 20;
    const uint32_t gc_atom = intern_atom("GC");
    uint32_t pixmap = create_pixmap(24, 64, 10);
    uint32_t gc = new_id();
    // CreateGC with the tile (bit 10) and fill style Tiled (bit 8, value 1).
    core(55, 0, Body().u32(gc).u32(pixmap).u32((1u << 8) | (1u << 10)).u32(1).u32(pixmap));

    const wyr_res_resource_id_spec_t specs[] = {{pixmap, 0 /* any type */}, {gc, 0}};
    Owned<wyr_res_query_resource_bytes_reply_t> reply(
        wyr_res_query_resource_bytes_reply(c, wyr_res_query_resource_bytes(c, 0, 2, specs), nullptr));
    ASSERT_TRUE(reply);
    ASSERT_EQ(wyr_res_query_resource_bytes_sizes_length(reply.get()), 2);
    wyr_res_resource_size_value_iterator_t i = wyr_res_query_resource_bytes_sizes_iterator(reply.get());
    EXPECT_EQ(static_cast<void *>(i.data), reply.get() + 1);
    EXPECT_EQ(i.index, 32);
    // The pixmap: its type, 2560 bytes, no cross reference.
    EXPECT_EQ(i.data->size.spec.resource, pixmap);
    EXPECT_EQ(i.data->size.spec.type, pixmap_atom);
    EXPECT_EQ(i.data->size.bytes, 2560u);
    EXPECT_GE(i.data->size.ref_count, 1u);
    EXPECT_EQ(wyr_res_resource_size_value_cross_references_length(i.data), 0);
    EXPECT_EQ(wyr_res_resource_size_value_sizeof(i.data), 24);
    wyr_res_resource_size_value_next(&i);
    EXPECT_EQ(i.index, 24);
    // The GC refers to its tile.
    EXPECT_EQ(i.data->size.spec.resource, gc);
    EXPECT_EQ(i.data->size.spec.type, gc_atom);
    int n = wyr_res_resource_size_value_cross_references_length(i.data);
    ASSERT_EQ(uint32_t(n), i.data->num_cross_references);
    EXPECT_EQ(wyr_res_resource_size_value_sizeof(i.data), 24 + 20 * n);
    const wyr_res_resource_size_spec_t *references = wyr_res_resource_size_value_cross_references(i.data);
    wyr_res_resource_size_spec_iterator_t r = wyr_res_resource_size_value_cross_references_iterator(i.data);
    EXPECT_EQ(r.data, references);
    EXPECT_EQ(r.index, 24);
    int tiles = 0;
    for (; r.remaining > 0; wyr_res_resource_size_spec_next(&r))
        if (r.data->spec.resource == pixmap) {
            ++tiles;
            EXPECT_EQ(r.data->spec.type, pixmap_atom);
            EXPECT_EQ(r.data->bytes, 2560u);
        }
    EXPECT_EQ(tiles, 1);
    EXPECT_EQ(wyr_res_resource_size_spec_end(wyr_res_resource_size_value_cross_references_iterator(i.data)).data,
              reinterpret_cast<uint8_t *>(i.data) + 24 + 20 * n);
    wyr_res_resource_size_value_next(&i);
    EXPECT_EQ(i.remaining, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(i.data), reinterpret_cast<uint8_t *>(reply.get()) + 32 + 4 * reply->length);
    EXPECT_EQ(wyr_res_resource_size_value_end(wyr_res_query_resource_bytes_sizes_iterator(reply.get())).data,
              reinterpret_cast<uint8_t *>(i.data));

    // Every resource of our client (no resource, any type), unchecked: the two.
    const wyr_res_resource_id_spec_t everything{0, 0};
    reply.reset(wyr_res_query_resource_bytes_reply(c, wyr_res_query_resource_bytes_unchecked(c, base, 1, &everything),
                                                   nullptr));
    ASSERT_TRUE(reply);
    std::map<uint32_t, uint32_t> types;
    for (i = wyr_res_query_resource_bytes_sizes_iterator(reply.get()); i.remaining > 0;
         wyr_res_resource_size_value_next(&i))
        types[i.data->size.spec.resource] = i.data->size.spec.type;
    EXPECT_EQ(types, (std::map<uint32_t, uint32_t>{{pixmap, pixmap_atom}, {gc, gc_atom}}));
    free_gc(gc);
    free_pixmap(pixmap);
}

TEST_F(ResScenario, BadClientsComeBackAsBadValue) {
    const uint8_t major = info.major_opcode;
    wyr_error_record_t *errors[3] = {};
    const wyr_res_client_id_spec_t spec{no_client, local_client_pid_mask};
    const wyr_res_resource_id_spec_t resource{0, 0};
    EXPECT_EQ(wyr_res_query_client_resources_reply(c, wyr_res_query_client_resources(c, no_client), &errors[0]),
              nullptr);
    EXPECT_EQ(wyr_res_query_client_pixmap_bytes_reply(c, wyr_res_query_client_pixmap_bytes(c, no_client), &errors[1]),
              nullptr);
    EXPECT_EQ(wyr_res_query_resource_bytes_reply(c, wyr_res_query_resource_bytes(c, no_client, 1, &resource), &errors[2]),
              nullptr);
    const uint16_t minors[3] = {2, 3, 5};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(minors[k]);
        Owned<wyr_error_record_t> owned(errors[k]);
        expect_error(errors[k], wyr_x11::bad_value, no_client, major, minors[k]);
    }
    // Unchecked: the errors go to the connection.
    wyr_res_query_client_pixmap_bytes_reply(c, wyr_res_query_client_pixmap_bytes_unchecked(c, no_client), nullptr);
    wyr_res_query_resource_bytes_reply(c, wyr_res_query_resource_bytes_unchecked(c, no_client, 1, &resource), nullptr);
    expect_errors_left(major, {{wyr_x11::bad_value, no_client, 3}, {wyr_x11::bad_value, no_client, 5}});
    // QueryClientIds names no client it does not find: the answer is empty.
    Owned<wyr_res_query_client_ids_reply_t> ids(
        wyr_res_query_client_ids_reply(c, wyr_res_query_client_ids(c, 1, &spec), nullptr));
    ASSERT_TRUE(ids);
    EXPECT_EQ(wyr_res_query_client_ids_ids_length(ids.get()), 0);
    EXPECT_EQ(ids->length, 0u);
}

} // namespace
