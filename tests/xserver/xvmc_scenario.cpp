// XvMC against Xvfb, through the library's exported functions.
//
// Xvfb has no video adaptor with motion compensation and does not offer
// XvMC (nor does Xorg with the dummy video driver), so on Xvfb every test
// here is reported as skipped with that reason.
// On a server that offers it, the version is proven, and a port that does
// not exist coming back as XVideo's BadPort.
#include "xserver_fixture.h"

#include <wyr/xvmc.h>

namespace {

using wyrxs::Owned;

class XvmcScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override { UseExtension(&wyr_xvmc_id); }
};

TEST_F(XvmcScenario, QueryVersionReportsVersionOne) {
    Owned<wyr_xvmc_query_version_reply_t> reply(
        wyr_xvmc_query_version_reply(c, wyr_xvmc_query_version(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major, 1u);
    Owned<wyr_xvmc_query_version_reply_t> again(
        wyr_xvmc_query_version_reply(c, wyr_xvmc_query_version_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->minor, reply->minor);
}

TEST_F(XvmcScenario, AnUnknownPortComesBackAsBadPort) {
    const wyr_x11::extension_info xv = wyr_x11_query_extension(c, "XVideo");
    ASSERT_TRUE(xv.present) << "XvMC without XVideo";
    const uint32_t bad = new_id(); // never created
    expect_reply_error(wyr_xvmc_list_surface_types_reply, wyr_xvmc_list_surface_types(c, bad),
                       uint8_t(xv.first_error + 0) /* BadPort */, bad, info.major_opcode, 1);
}

} // namespace
