// XFIXES reply functions: each hands the cookie's sequence number and the
// caller's error out-parameter to wyr_wait_for_reply and returns its result
// unchanged, null included.
#include <wyr/xfixes.h>

#include "wyr_tables.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ReplyRow {
    const char *name;
    // Sends the request with its plain function and returns the cookie's number.
    uint32_t (*send)(wyr_connection_t *);
    // Calls the reply function with a cookie of that number.
    wyrtest::ReplyFn reply;
};

void PrintTo(const ReplyRow &row, std::ostream *os) { *os << row.name; }

// The cookie type of the send function is the one the reply function takes,
// and the reply function returns a pointer to the request's reply record.
#define REPLY_ROW(Name, req, ...)                                                                  \
    {                                                                                              \
        Name,                                                                                      \
            [](wyr_connection_t *c) {                                                              \
                wyr_xfixes_##req##_cookie_t k = wyr_xfixes_##req(c __VA_OPT__(, ) __VA_ARGS__);    \
                return k.sequence;                                                                 \
            },                                                                                     \
            [](wyr_connection_t *c, uint32_t sequence, wyr_error_record_t **e) -> void * {         \
                wyr_xfixes_##req##_cookie_t k{sequence};                                           \
                wyr_xfixes_##req##_reply_t *r = wyr_xfixes_##req##_reply(c, k, e);                 \
                return r;                                                                          \
            }                                                                                      \
    }

const std::vector<ReplyRow> kReplyRows = {
    REPLY_ROW("QueryVersion", query_version, 6, 0),
    REPLY_ROW("GetCursorImage", get_cursor_image),
    REPLY_ROW("FetchRegion", fetch_region, 0x100u),
    REPLY_ROW("GetCursorName", get_cursor_name, 0x200u),
    REPLY_ROW("GetCursorImageAndName", get_cursor_image_and_name),
    REPLY_ROW("GetClientDisconnectMode", get_client_disconnect_mode),
};

class ReplyPath : public wyrtest::CoreTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(ReplyPath, ReturnsTheQueuedRecordAndLeavesTheErrorAlone) {
    const ReplyRow &row = GetParam();
    wyrtest::expect_reply_returned(c, row.reply, row.send(c));
}

TEST_P(ReplyPath, ReturnsNullWhenNothingCame) {
    wyrtest::expect_nothing_came(c, GetParam().reply, 77);
}

TEST_P(ReplyPath, PassesTheErrorOutParameterThrough) {
    wyrtest::expect_error_through(c, GetParam().reply, 0xFFFFFFFFu);
}

TEST_P(ReplyPath, PassesANullOutParameterThrough) {
    wyrtest::expect_null_out_parameter(c, GetParam().reply, 5);
}

INSTANTIATE_TEST_SUITE_P(Xfixes, ReplyPath, ::testing::ValuesIn(kReplyRows),
                         [](const ::testing::TestParamInfo<ReplyRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
