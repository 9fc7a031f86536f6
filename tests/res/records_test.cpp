// X-Resource wire types and reply accessors: steps and ends of the fixed-size
// records, the client-identifier value (its value list counted as byte
// length / 4) and the resource-size value, walks over both, the reply lists,
// and replies whose counts promise more than the reply holds.
#include <wyr/res.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wyr_tables.h"

namespace {

using namespace wyrtest::names; // positions are offsets from the buffer's start

// ---------------------------------------------------------------------------
// Fixed-size records.

TEST(ResFixedIterators, NextAndEndStepByTheElementSize) {
    // The columns are name, functions, element count, starting index, then the expected position
    // after one step and at the end. For fixed-size records the index grows with the pointer: 3
    // elements of 8 bytes from index 12 give 20 after one step and 12 + 24 = 36 at the end.
    const wyrtest::StepRow rows[] = {
        {"client", WYR_UNTYPED_STEPS(wyr_res_client), 4, 32, {8, 3, 40}, {32, 0, 64}},
        {"type", WYR_UNTYPED_STEPS(wyr_res_type), 2, 32, {8, 1, 40}, {16, 0, 48}},
        {"client_id_spec", WYR_UNTYPED_STEPS(wyr_res_client_id_spec), 2, 0, {8, 1, 8}, {16, 0, 16}},
        {"resource_id_spec", WYR_UNTYPED_STEPS(wyr_res_resource_id_spec), 3, 12, {8, 2, 20},
         {24, 0, 36}},
        {"resource_size_spec", WYR_UNTYPED_STEPS(wyr_res_resource_size_spec), 2, 24, {20, 1, 44},
         {40, 0, 64}},
    };
    // One buffer serves all rows. The longest list, two specs of 20 bytes, needs 40 of its 64
    // bytes.
    wyrtest::Buffer b(64);
    for (const wyrtest::StepRow &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::expect_steps(row, b.data());
    }
}

TEST(ResLayouts, SizesAreThoseOfTheProtocol) {
    // The first five sizes are also the steps expected in the table above, 8 or 20 bytes. The last
    // two are fixed parts only, after which the value list or the cross references begin.
    EXPECT_EQ(sizeof(wyr_res_client_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_type_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_client_id_spec_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_resource_id_spec_t), 8u);
    EXPECT_EQ(sizeof(wyr_res_resource_size_spec_t), 20u);
    EXPECT_EQ(sizeof(wyr_res_client_id_value_t), 12u);
    EXPECT_EQ(sizeof(wyr_res_resource_size_value_t), 24u);
}

// ---------------------------------------------------------------------------
// Variable-size records.

TEST(ResClientIdValue, ValueListIsTheByteLengthInWholeValues) {
    struct Case {
        uint32_t byte_length;
        int values;
        int size; // also where the value list ends
    };
    // Byte length 6 is the rounding case: 6 / 4 gives one whole value, so the size is 12 + 4 = 16
    // and the two leftover bytes are not counted.
    for (const Case row : {Case{0, 0, 12}, Case{8, 2, 20}, Case{6, 1, 16}}) {
        SCOPED_TRACE(row.byte_length);
        // The buffer is sized from the byte length and not from the rounded size, so for length 6
        // it holds 18 bytes, two more than the record is expected to report.
        wyrtest::Buffer b(12 + row.byte_length);
        b.put32(0, 0x00200000).put32(4, 1).put32(8, row.byte_length);
        const auto *R = b.as<wyr_res_client_id_value_t>();
        EXPECT_EQ(wyr_res_client_id_value_sizeof(R), row.size);
        // The list address does not depend on the length. With length 0 it points just past the
        // last byte of the buffer and may be compared but not read.
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(wyr_res_client_id_value_value(R)), b.data() + 12);
        EXPECT_EQ(wyr_res_client_id_value_value_length(R), row.values);
        // The record starts at the buffer's first byte, so offset and index at the end of the list
        // both equal the record's size.
        expect_at(wyr_res_client_id_value_value_end(R), b.data(), {row.size, 0, row.size});
    }
}

TEST(ResResourceSizeValue, CrossReferencesFollowTheFixedPart) {
    struct Case {
        uint32_t references;
        int size;
    };
    // The size is 24 + 20 x references, so two references give 64.
    for (const Case row : {Case{0, 24}, Case{2, 64}}) {
        SCOPED_TRACE(row.references);
        wyrtest::Buffer b(static_cast<size_t>(row.size));
        // Byte 20 is num_cross_references, the only member that the size, the length and the
        // iterator need for their results here.
        b.put32(20, row.references);
        const auto *R = b.as<wyr_res_resource_size_value_t>();
        EXPECT_EQ(wyr_res_resource_size_value_sizeof(R), row.size);
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(wyr_res_resource_size_value_cross_references(R)),
                  b.data() + 24);
        EXPECT_EQ(wyr_res_resource_size_value_cross_references_length(R),
                  static_cast<int>(row.references));
        // With no references the iterator still points at byte 24 but has 0 remaining. A caller
        // must look at remaining before reading the element.
        expect_at(wyr_res_resource_size_value_cross_references_iterator(R), b.data(),
                  {24, static_cast<int32_t>(row.references), 24});
    }
}

TEST(ResClientIdValue, WalkSetsTheIndexToEachElementsSize) {
    // Values of byte lengths 4 and 8 at byte 32 of a QueryClientIds reply.
    wyrtest::Buffer b(68);
    // The length word is (68 - 32) / 4 = 9, for two elements of 16 and 20 bytes.
    b.put8(0, 1).put32(4, 9).put32(8, 2);
    // Each byte length is 8 bytes into its element. The first element starts at 32 and takes 12 +
    // 4 = 16 bytes, so the second starts at 48 and has its length at 56.
    b.put32(40, 4).put32(56, 8);
    const auto *R = b.as<wyr_res_query_client_ids_reply_t>();
    EXPECT_EQ(wyr_res_query_client_ids_ids_length(R), 2);
    const wyr_res_client_id_value_iterator_t start = wyr_res_query_client_ids_ids_iterator(R);
    expect_at(start, b.data(), {32, 2, 32});

    wyr_res_client_id_value_iterator_t i = start;
    wyr_res_client_id_value_next(&i);
    // The index drops from 32 to 16: a step sets it to the size of the element just left and does
    // not add to it, unlike the fixed-size iterators.
    expect_at(i, b.data(), {48, 1, 16});
    wyr_res_client_id_value_next(&i);
    expect_at(i, b.data(), {68, 0, 20});
    // Going to the end in one call must agree with two single steps, down to the index, which is
    // the size of the last element, 12 + 8 = 20.
    expect_at(wyr_res_client_id_value_end(start), b.data(), {68, 0, 20});
    // The start iterator is unchanged, because _end works on a copy while _next moves the iterator
    // it is given a pointer to.
    expect_at(start, b.data(), {32, 2, 32});

    // A value of byte length 6 counts one value; the next element starts 16 bytes on.
    wyrtest::Buffer odd(44);
    // The second element is expected at 16, so its byte length goes to 16 + 8 = 24. Stepping by
    // the unrounded 12 + 6 = 18 bytes would miss it.
    odd.put32(8, 6).put32(24, 4);
    // This iterator is built by hand, without a reply around it. Its index of 32 is a starting
    // value that the first step must replace: adding to it would give 48, not 16.
    wyr_res_client_id_value_iterator_t j{reinterpret_cast<wyr_res_client_id_value_t *>(odd.data()),
                                         2, 32};
    wyr_res_client_id_value_next(&j);
    expect_at(j, odd.data(), {16, 1, 16});
    // The end is taken from the middle of the list. One element of 12 + 4 bytes is left, so the
    // position moves from 16 to 32.
    expect_at(wyr_res_client_id_value_end(j), odd.data(), {32, 0, 16});
}

TEST(ResResourceSizeValue, WalkOverTheQueryResourceBytesReply) {
    // Size values of 0 and 1 cross references at byte 32.
    wyrtest::Buffer b(100);
    // The elements take 24 and 24 + 20 = 44 bytes, 68 in all, hence a length word of 68 / 4 = 17
    // and a buffer of 32 + 68 = 100.
    b.put8(0, 1).put32(4, 17).put32(8, 2);
    // The counts are 20 bytes into their elements, which start at 32 and 56. The second start
    // depends on the first count being 0.
    b.put32(52, 0).put32(76, 1);
    const auto *R = b.as<wyr_res_query_resource_bytes_reply_t>();
    EXPECT_EQ(wyr_res_query_resource_bytes_sizes_length(R), 2);
    const wyr_res_resource_size_value_iterator_t start =
        wyr_res_query_resource_bytes_sizes_iterator(R);
    expect_at(start, b.data(), {32, 2, 32});
    // The index is 44, the size of the last element alone, and not the 68 bytes walked.
    expect_at(wyr_res_resource_size_value_end(start), b.data(), {100, 0, 44});

    // A walk over just the second element, at 32 + 24 = 56, checks a single _next against the same
    // end position that _end reached from the start.
    wyr_res_resource_size_value_iterator_t one{
        reinterpret_cast<wyr_res_resource_size_value_t *>(b.data() + 56), 1, 32};
    wyr_res_resource_size_value_next(&one);
    expect_at(one, b.data(), {100, 0, 44});
}

// ---------------------------------------------------------------------------
// Replies with lists of fixed-size records.

TEST(ResReplyLists, ClientsAndTypesFromByte32) {
    // Function pointers taking const void * let one table hold two reply types whose accessors
    // have different signatures. The adapters below restore the type and, having no captures,
    // convert to these pointers.
    struct Case {
        const char *name;
        uint32_t count;
        int (*size)(const void *);
        int (*length)(const void *);
        const void *(*list)(const void *);
        wyr_untyped_iterator_t (*iterator)(const void *);
        int expected_size;
    };
    const auto clients_length = [](const void *R) {
        return wyr_res_query_clients_clients_length(static_cast<const wyr_res_query_clients_reply_t *>(R));
    };
    // The return type must be spelled out. Deduced, it would be a pointer to the client record,
    // and the lambda would no longer convert to the list member's function type.
    const auto clients = [](const void *R) -> const void * {
        return wyr_res_query_clients_clients(static_cast<const wyr_res_query_clients_reply_t *>(R));
    };
    const auto clients_iterator = [](const void *R) {
        const auto i = wyr_res_query_clients_clients_iterator(
            static_cast<const wyr_res_query_clients_reply_t *>(R));
        // The typed iterator is copied field by field into the untyped one, so that both reply
        // types return the same iterator type.
        return wyr_untyped_iterator_t{i.data, i.remaining, i.index};
    };
    const auto types_length = [](const void *R) {
        return wyr_res_query_client_resources_types_length(
            static_cast<const wyr_res_query_client_resources_reply_t *>(R));
    };
    const auto types = [](const void *R) -> const void * {
        return wyr_res_query_client_resources_types(
            static_cast<const wyr_res_query_client_resources_reply_t *>(R));
    };
    const auto types_iterator = [](const void *R) {
        const auto i = wyr_res_query_client_resources_types_iterator(
            static_cast<const wyr_res_query_client_resources_reply_t *>(R));
        return wyr_untyped_iterator_t{i.data, i.remaining, i.index};
    };
    // Expected sizes are 32 + 8 x count, for example 32 + 3 x 8 = 56. The zero rows check that an
    // empty list leaves just the fixed part.
    const Case rows[] = {
        {"QueryClients, 3", 3, wyr_res_query_clients_sizeof, clients_length, clients,
         clients_iterator, 56},
        {"QueryClients, 0", 0, wyr_res_query_clients_sizeof, clients_length, clients,
         clients_iterator, 32},
        {"QueryClientResources, 2", 2, wyr_res_query_client_resources_sizeof, types_length, types,
         types_iterator, 48},
        {"QueryClientResources, 0", 0, wyr_res_query_client_resources_sizeof, types_length, types,
         types_iterator, 32},
    };
    for (const Case &row : rows) {
        SCOPED_TRACE(row.name);
        wyrtest::Buffer b(static_cast<size_t>(row.expected_size));
        // Each client or type takes 8 bytes, which is two units of the length word, hence 2 x
        // count.
        b.put8(0, 1).put32(4, 2 * row.count).put32(8, row.count);
        EXPECT_EQ(row.size(b.data()), row.expected_size);
        EXPECT_EQ(row.length(b.data()), static_cast<int>(row.count));
        // This holds for a count of 0 too, where byte 32 is the end of the buffer and only the
        // address is compared.
        EXPECT_EQ(row.list(b.data()), b.data() + 32);
        expect_at(row.iterator(b.data()), b.data(), {32, static_cast<int32_t>(row.count), 32});
    }
}

TEST(ResReplyLists, NoIdentifierValues) {
    wyrtest::Buffer b(32);
    // The count at byte 8 is not written, so the test relies on the buffer starting out as zeros.
    b.put8(0, 1);
    const auto *R = b.as<wyr_res_query_client_ids_reply_t>();
    const wyr_res_client_id_value_iterator_t i = wyr_res_query_client_ids_ids_iterator(R);
    expect_at(i, b.data(), {32, 0, 32});
    // With nothing remaining, _end must return the position as it is. The index stays 32, since no
    // element was passed whose size could replace it, and no bytes follow the fixed part to be
    // read.
    expect_at(wyr_res_client_id_value_end(i), b.data(), {32, 0, 32});
}

// ---------------------------------------------------------------------------
// Replies whose counts promise more than they hold, in buffers of exactly
// 32 + 4 x the length word bytes.  No reply function of this library walks
// its variable-size lists: the reply accessors read the count at byte 8 and
// nothing else, and hand the count on as the reply gives it; walking is the
// caller's, with _next and _end, for as many bytes as the reply holds.

TEST(ResBoundedReads, ReplyAccessorsReadOnlyTheFixedPart) {
    struct Case {
        const char *name;
        uint32_t length_word;
        uint32_t count;
        int (*length)(const void *);
        wyr_untyped_iterator_t (*iterator)(const void *);
    };
    // Both counts exceed the data: 4 identifiers in a reply of 32 bytes, and 3 size values in one
    // of 36, where even a single value needs 24 bytes after the fixed part.
    const Case rows[] = {
        {"QueryClientIds, nothing after the fixed part", 0, 4,
         [](const void *R) {
             return wyr_res_query_client_ids_ids_length(
                 static_cast<const wyr_res_query_client_ids_reply_t *>(R));
         },
         [](const void *R) {
             const auto i = wyr_res_query_client_ids_ids_iterator(
                 static_cast<const wyr_res_query_client_ids_reply_t *>(R));
             return wyr_untyped_iterator_t{i.data, i.remaining, i.index};
         }},
        {"QueryResourceBytes, one word after the fixed part", 1, 3,
         [](const void *R) {
             return wyr_res_query_resource_bytes_sizes_length(
                 static_cast<const wyr_res_query_resource_bytes_reply_t *>(R));
         },
         [](const void *R) {
             const auto i = wyr_res_query_resource_bytes_sizes_iterator(
                 static_cast<const wyr_res_query_resource_bytes_reply_t *>(R));
             return wyr_untyped_iterator_t{i.data, i.remaining, i.index};
         }},
    };
    for (const Case &row : rows) {
        SCOPED_TRACE(row.name);
        // The buffer follows the length word and not the count, so it ends exactly where the reply
        // says it does.
        wyrtest::Buffer b(32 + 4 * static_cast<size_t>(row.length_word));
        b.put8(0, 1).put32(4, row.length_word).put32(8, row.count);
        EXPECT_EQ(row.length(b.data()), static_cast<int>(row.count));
        // Only the fresh iterator is checked. Neither _next nor _end is called, because sizing the
        // first element would read its length at byte 40 or its count at byte 52, both beyond
        // these buffers.
        expect_at(row.iterator(b.data()), b.data(), {32, static_cast<int32_t>(row.count), 32});
    }
}

} // namespace
