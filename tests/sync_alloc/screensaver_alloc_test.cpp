// MIT-SCREEN-SAVER SetAttributes value-list packing and the allocator: the
// buffer that _value_list_serialize allocates when given none, the one that
// the _aux functions allocate and release, and what happens when malloc
// fails.  The behaviour is SYNC's (alloc_failure_test.cpp beside it).
//
// This executable brings its own malloc and free (wyr_alloc_shim.h): a test
// can ask the next malloc to fail, and can watch the calls made while a
// library function runs.
#include <wyr/screensaver.h>

#include "wyr_alloc_shim.h"
#include "wyr_tables.h"

#include <cstdint>

namespace {

using wyrtest::AuxSend;
using wyrtest::MaskLength;

using List = wyr_screensaver_set_attributes_value_list_t;
static_assert(sizeof(List) == 60);

// A record whose 60 bytes are 1, 2, ..., 60.
const List record = wyrtest::numbered_record<List>();

int serialize(void **buffer, uint32_t mask) {
    return wyr_screensaver_set_attributes_value_list_serialize(buffer, mask, &record);
}

const AuxSend aux_sends[] = {
    {"set_attributes_aux",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_screensaver_set_attributes_aux(c, 1, 0, 0, 1, 1, 0, 1, 0, 0, mask, &record).sequence;
     }},
    {"set_attributes_aux_checked",
     [](wyr_connection_t *c, uint32_t mask) {
         return wyr_screensaver_set_attributes_aux_checked(c, 1, 0, 0, 1, 1, 0, 1, 0, 0, mask, &record)
             .sequence;
     }},
};

const MaskLength selecting_masks[] = {{0x7FFF, 60}, {0x2801, 12}, {0x4000, 4}, {0xFFFFFFFF, 60}};

using ScreensaverAllocation = wyrtest::AllocationTest;

TEST_F(ScreensaverAllocation, SerializeStoresTheBufferThatMallocGave) {
    const MaskLength masks[] = {{0x0000, 0}, {0x8000, 0}, {0x7FFF, 60}, {0x2801, 12}};
    for (const auto &row : masks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        expect_serialize_allocates(serialize, row);
    }
}

TEST_F(ScreensaverAllocation, SerializeIntoTheCallersBufferAllocatesNothing) {
    alignas(8) uint8_t out[60];
    expect_serialize_into(serialize, out, {0x7FFF, 60});
}

TEST_F(ScreensaverAllocation, AuxSendsItsOwnBufferAndReleasesIt) {
    const MaskLength masks[] = {{0x0000, 0}, {0x7FFF, 60}, {0x2801, 12}};
    for (const auto &fn : aux_sends) {
        for (const auto &row : masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            expect_aux_releases_its_buffer(fn, row);
        }
    }
}

TEST_F(ScreensaverAllocation, FailedAllocationSerializesNothing) {
    for (const auto &row : selecting_masks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask);
        expect_failed_serialize(serialize, row.mask);
    }
}

TEST_F(ScreensaverAllocation, FailedAllocationInAuxSendsNothing) {
    for (const auto &fn : aux_sends) {
        for (const auto &row : selecting_masks) {
            SCOPED_TRACE(testing::Message() << fn.name << " mask 0x" << std::hex << row.mask);
            expect_failed_aux(fn, row.mask);
        }
    }
    // The connection is still usable, and its numbering unaffected.
    EXPECT_EQ(aux_sends[0].send(c, 0x7FFF), 1u);
}

// A mask that selects no member packs nothing: a null answer to the 0-byte
// allocation leaves nothing unwritten, so the packing reports 0 and the
// request still goes out, its value-list element empty and pointing at no
// memory at all.
TEST_F(ScreensaverAllocation, NullZeroByteAllocationPacksNothing) {
    for (const uint32_t mask : {0x0000u, 0x8000u}) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask);
        expect_null_zero_byte_serialize(serialize, mask);
    }
    for (const auto &fn : aux_sends) {
        SCOPED_TRACE(fn.name);
        expect_null_zero_byte_aux(fn, 28);
    }
}

} // namespace
