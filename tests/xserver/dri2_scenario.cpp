// DRI2 against Xvfb, through the library's exported functions.
//
// Xvfb has no direct-rendering driver and does not offer DRI2, so on Xvfb
// every test here is reported as skipped with that reason.  On a server that
// offers it, what needs no driver state is proven: the version, and a
// drawable the server does not know coming back as BadDrawable.
#include "xserver_fixture.h"

#include <wyr/dri2.h>

namespace {

using wyrxs::Owned;

class Dri2Scenario : public wyrxs::ServerTest {
protected:
    void SetUp() override { UseExtension(&wyr_dri2_id); }
};

TEST_F(Dri2Scenario, QueryVersionReportsVersionOne) {
    Owned<wyr_dri2_query_version_reply_t> reply(
        wyr_dri2_query_version_reply(c, wyr_dri2_query_version(c, 1, 4), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 1u);
    Owned<wyr_dri2_query_version_reply_t> again(
        wyr_dri2_query_version_reply(c, wyr_dri2_query_version_unchecked(c, 1, 4), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->minor_version, reply->minor_version);
}

TEST_F(Dri2Scenario, AnUnknownDrawableComesBackAsBadDrawable) {
    const uint32_t bad = new_id(); // never created
    expect_checked_error(wyr_dri2_create_drawable_checked(c, bad).sequence, wyr_x11::bad_drawable,
                         bad, info.major_opcode, 3);
    wyr_dri2_destroy_drawable(c, bad);
    expect_errors_left(info.major_opcode, {{wyr_x11::bad_drawable, bad, 4}});
}

} // namespace
