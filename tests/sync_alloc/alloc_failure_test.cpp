// SYNC value-list packing and the allocator: the buffer that
// _value_list_serialize allocates when given none, the one that the _aux
// functions allocate and release, and what happens when malloc fails.
//
// This executable brings its own malloc and free (wyr_alloc_shim.h): a test
// can ask the next malloc to fail, and can watch the calls made while a
// library function runs.
#include <wyr/sync.h>

#include "wyr_alloc_shim.h"
#include "wyr_tables.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace wyrtest::names;

using wyrtest::AuxSend;
using wyrtest::MaskLength;

const wyr_sync_create_alarm_value_list_t create_record = numbered_record<wyr_sync_create_alarm_value_list_t>();
const wyr_sync_change_alarm_value_list_t change_record = numbered_record<wyr_sync_change_alarm_value_list_t>();

struct Serialize {
    const char *name;
    wyrtest::SerializeFn serialize;
};

const Serialize serializers[] = {
    {"CreateAlarm",
     [](void **buffer, uint32_t mask) {
         return wyr_sync_create_alarm_value_list_serialize(buffer, mask, &create_record);
     }},
    {"ChangeAlarm",
     [](void **buffer, uint32_t mask) {
         return wyr_sync_change_alarm_value_list_serialize(buffer, mask, &change_record);
     }},
};

const AuxSend aux_sends[] = {
    {"create_alarm_aux",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_sync_create_alarm_aux(c, 1, mask, &create_record).sequence;
     }},
    {"create_alarm_aux_checked",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_sync_create_alarm_aux_checked(c, 1, mask, &create_record).sequence;
     }},
    {"change_alarm_aux",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_sync_change_alarm_aux(c, 1, mask, &change_record).sequence;
     }},
    {"change_alarm_aux_checked",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_sync_change_alarm_aux_checked(c, 1, mask, &change_record).sequence;
     }},
};

const MaskLength selecting_masks[] = {{0x3F, 32}, {0x14, 16}, {0x21, 8}, {0xFFFFFFFF, 32}};

using SyncAllocation = wyrtest::AllocationTest;

TEST_F(SyncAllocation, SerializeStoresTheBufferThatMallocGave) {
    const MaskLength masks[] = {{0x00, 0}, {0x40, 0}, {0x3F, 32}, {0x21, 8}};
    for (const auto &fn : serializers) {
        for (const auto &row : masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            expect_serialize_allocates(fn.serialize, row);
        }
    }
}

TEST_F(SyncAllocation, SerializeIntoTheCallersBufferAllocatesNothing) {
    for (const auto &fn : serializers) {
        SCOPED_TRACE(fn.name);
        alignas(8) uint8_t out[32];
        expect_serialize_into(fn.serialize, out, {0x3F, 32});
    }
}

TEST_F(SyncAllocation, AuxSendsItsOwnBufferAndReleasesIt) {
    const MaskLength masks[] = {{0x00, 0}, {0x3F, 32}, {0x14, 16}};
    for (const auto &fn : aux_sends) {
        for (const auto &row : masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            expect_aux_releases_its_buffer(fn, row);
        }
    }
}

TEST_F(SyncAllocation, FailedAllocationSerializesNothing) {
    for (const auto &fn : serializers) {
        for (const auto &row : selecting_masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            expect_failed_serialize(fn.serialize, row.mask);
        }
    }
}

TEST_F(SyncAllocation, FailedAllocationInAuxSendsNothing) {
    for (const auto &fn : aux_sends) {
        for (const auto &row : selecting_masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            expect_failed_aux(fn, row.mask);
        }
    }
    // The connection is still usable, and its numbering unaffected.
    EXPECT_EQ(aux_sends[0].send(c, 0x3F), 1u);
}

// A mask that selects nothing still asks malloc for its 0-byte buffer; a null
// answer to it leaves nothing unwritten, so the packing reports 0 and the
// request still goes out, its value-list element empty and pointing at no
// memory at all.
TEST_F(SyncAllocation, NullZeroByteAllocationPacksNothing) {
    for (const auto &fn : serializers) {
        SCOPED_TRACE(fn.name);
        expect_null_zero_byte_serialize(fn.serialize, 0);
    }
    for (const auto &fn : aux_sends) {
        SCOPED_TRACE(fn.name);
        expect_null_zero_byte_aux(fn, 12);
    }
}

} // namespace
