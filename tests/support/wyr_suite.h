// What every library's suite ends with: its send fixture, and the three
// tests of its tail, over the suite's own tables of hand-written rows.
//
//   using XvSend = wyrtest::SendTest<&wyr_xv_id, kMajor, wyrtest::Reach::wire>;
//   ... the suite's tests, some of them on XvSend ...
//   WYR_SUITE_TAIL(Xv, "XVideo", send_rows, reply_rows)
//
// gives
//   XvSend.EveryPairSendsTheHandWrittenBytesWithItsOwnFlags   each row's pair (expect_pair)
//   XvRecord.NamesTheExtension                                the extension record's name, slot 0
//   XvReply.PassesTheReplyAndTheErrorThrough                  each reply function's pass-through
// The reply fixture <Suite>Reply is a fresh stand-in connection; a suite
// that has tests of its own on it declares it first, with the same
// `using <Suite>Reply = wyrtest::CoreTest;`.
#ifndef WYR_SUITE_H
#define WYR_SUITE_H

#include "wyr_tables.h"

#include <cstdint>

namespace wyrtest {

// The send fixture of a suite: a stand-in connection on which the suite's
// extension has the suite's major opcode, and how far its rows' bytes reach.
template <const wyr_extension_t *Extension, uint8_t MajorOpcode, Reach RowsReach>
class SendTest : public RequestTest {
public:
    static constexpr const wyr_extension_t *extension = Extension;

protected:
    SendTest() : RequestTest({Extension, MajorOpcode, RowsReach}) {}
};

} // namespace wyrtest

#define WYR_SUITE_TAIL(Suite, wire_name, send_rows, reply_rows)                                    \
    TEST_F(Suite##Send, EveryPairSendsTheHandWrittenBytesWithItsOwnFlags) {                        \
        expect_pairs(send_rows);                                                                   \
    }                                                                                              \
                                                                                                   \
    TEST(Suite##Record, NamesTheExtension) {                                                       \
        wyrtest::expect_extension_record(*Suite##Send::extension, wire_name);                      \
    }                                                                                              \
                                                                                                   \
    using Suite##Reply = wyrtest::CoreTest;                                                        \
                                                                                                   \
    TEST_F(Suite##Reply, PassesTheReplyAndTheErrorThrough) {                                       \
        wyrtest::expect_replies_pass_through(c, reply_rows);                                       \
    }

#endif // WYR_SUITE_H
