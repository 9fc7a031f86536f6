// XFree86-DRI against Xvfb, through the library's exported functions.
//
// Xvfb has no direct-rendering driver and does not offer XFree86-DRI (nor
// does Xorg with the dummy video driver), so on Xvfb every test here is
// reported as skipped with that reason.  On a server
// that offers it, what needs no kernel device is proven: the version, whether
// screen 0 can render directly, and a screen number past the last screen
// coming back as BadValue.
#include "xserver_fixture.h"

#include <wyr/xf86dri.h>

namespace {

using wyrxs::Owned;

class Xf86driScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override { UseExtension(&wyr_xf86dri_id); }
};

TEST_F(Xf86driScenario, QueryVersionAndDirectRendering) {
    Owned<wyr_xf86dri_query_version_reply_t> reply(
        wyr_xf86dri_query_version_reply(c, wyr_xf86dri_query_version(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_GE(reply->dri_major_version, 4);
    Owned<wyr_xf86dri_query_version_reply_t> again(
        wyr_xf86dri_query_version_reply(c, wyr_xf86dri_query_version_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dri_minor_version, reply->dri_minor_version);

    Owned<wyr_xf86dri_query_direct_rendering_capable_reply_t> capable(
        wyr_xf86dri_query_direct_rendering_capable_reply(
            c, wyr_xf86dri_query_direct_rendering_capable(c, 0), nullptr));
    ASSERT_TRUE(capable);
    EXPECT_LE(capable->is_capable, 1);
}

TEST_F(Xf86driScenario, AScreenPastTheLastComesBackAsBadValue) {
    const uint32_t screen = static_cast<uint32_t>(wyr_x11_setup(c).screens.size());
    expect_reply_error(wyr_xf86dri_query_direct_rendering_capable_reply,
                       wyr_xf86dri_query_direct_rendering_capable(c, screen), wyr_x11::bad_value, screen,
                       info.major_opcode, 1);
    wyr_xf86dri_query_direct_rendering_capable_reply(
        c, wyr_xf86dri_query_direct_rendering_capable_unchecked(c, screen), nullptr);
    expect_errors_left(info.major_opcode, {{wyr_x11::bad_value, screen, 1}});
}

} // namespace
