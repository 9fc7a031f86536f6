// XFIXES reply functions: each hands the cookie's sequence number and the
// caller's error out-parameter to wyr_wait_for_reply and returns its result
// unchanged, null included.
#include <wyr/xfixes.h>

#include "wyr_fixture.h"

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
    void *(*reply)(wyr_connection_t *, uint32_t, wyr_error_record_t **);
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

class ReplyPath : public wyrtest::CoreTest, public ::testing::WithParamInterface<ReplyRow> {
protected:
    void TearDown() override {
        wyr_test_error_free(queued_error);
        wyr_test_error_free(untouched);
        CoreTest::TearDown();
    }
    wyr_error_record_t *queued_error = wyr_test_error_new(3);
    wyr_error_record_t *untouched = wyr_test_error_new(9); // what the out-parameter held before
    wyrtest::Buffer record{32};
};

TEST_P(ReplyPath, ReturnsTheQueuedRecordAndLeavesTheErrorAlone) {
    const ReplyRow &row = GetParam();
    const uint32_t sequence = row.send(c);
    wyr_test_queue_reply(c, sequence, record.data());

    wyr_error_record_t *e = untouched;
    EXPECT_EQ(row.reply(c, sequence, &e), record.data());
    EXPECT_EQ(e, untouched);
    ASSERT_EQ(wyr_test_waits(c).size(), 1u);
    EXPECT_EQ(wyr_test_waits(c)[0].sequence, sequence);
    EXPECT_EQ(wyr_test_waits(c)[0].error, &e);
}

TEST_P(ReplyPath, ReturnsNullWhenNothingCame) {
    wyr_error_record_t *e = untouched;
    EXPECT_EQ(GetParam().reply(c, 77, &e), nullptr);
    EXPECT_EQ(e, untouched);
    ASSERT_EQ(wyr_test_waits(c).size(), 1u);
    EXPECT_EQ(wyr_test_waits(c)[0].sequence, 77u);
    EXPECT_EQ(wyr_test_waits(c)[0].error, &e);
}

TEST_P(ReplyPath, PassesTheErrorOutParameterThrough) {
    wyr_test_queue_error(c, 0xFFFFFFFFu, queued_error);
    wyr_error_record_t *e = nullptr;
    EXPECT_EQ(GetParam().reply(c, 0xFFFFFFFFu, &e), nullptr);
    EXPECT_EQ(e, queued_error);
    ASSERT_EQ(wyr_test_waits(c).size(), 1u);
    EXPECT_EQ(wyr_test_waits(c)[0].sequence, 0xFFFFFFFFu);
}

TEST_P(ReplyPath, PassesANullOutParameterThrough) {
    wyr_test_queue_reply(c, 5, record.data());
    EXPECT_EQ(GetParam().reply(c, 5, nullptr), record.data());
    ASSERT_EQ(wyr_test_waits(c).size(), 1u);
    EXPECT_EQ(wyr_test_waits(c)[0].error, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Xfixes, ReplyPath, ::testing::ValuesIn(kReplyRows),
                         [](const ::testing::TestParamInfo<ReplyRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
