// DPMS against the fixture's server, through the library's exported functions.
//
// Xvfb does not offer DPMS (21.1 lists no DPMS extension, not even when
// started with +extension DPMS), and neither does Xorg with the dummy video
// driver, which sets no power levels: every test here is then reported as
// skipped with that reason.  On a server that offers it the scenario runs in full.
// DPMS names no resources, so its errors are proven with values the server
// refuses.
#include "xserver_fixture.h"

#include <wyr/dpms.h>

namespace {

using wyrxs::Owned;

// Power levels.
constexpr uint16_t dpms_on = 0, dpms_off = 3;

struct Timeouts {
    uint16_t standby, suspend, off;
};

class DpmsScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_dpms_id))
            return;
        Owned<wyr_dpms_capable_reply_t> reply = expect_reply(wyr_dpms_capable_reply, wyr_dpms_capable(c));
        ASSERT_TRUE(reply);
        capable = reply->capable;
    }

    Timeouts timeouts() {
        Owned<wyr_dpms_get_timeouts_reply_t> reply(
            wyr_dpms_get_timeouts_reply(c, wyr_dpms_get_timeouts(c), nullptr));
        EXPECT_TRUE(reply);
        return reply ? Timeouts{reply->standby_timeout, reply->suspend_timeout, reply->off_timeout} : Timeouts{};
    }

    Owned<wyr_dpms_info_reply_t> dpms_info() {
        Owned<wyr_dpms_info_reply_t> reply(wyr_dpms_info_reply(c, wyr_dpms_info(c), nullptr));
        EXPECT_TRUE(reply);
        return reply;
    }
    uint16_t power_level() {
        auto reply = dpms_info();
        return reply ? reply->power_level : 0xffff;
    }
    uint8_t enabled() {
        auto reply = dpms_info();
        return reply ? reply->state : 0xff;
    }

    uint8_t capable = 0;
};

TEST_F(DpmsScenario, GetVersionAndCapable) {
    Owned<wyr_dpms_get_version_reply_t> version(wyr_dpms_get_version_reply(c, wyr_dpms_get_version(c, 1, 1), nullptr));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->response_type, 1);
    EXPECT_EQ(version->server_major_version, 1);
    version.reset(wyr_dpms_get_version_reply(c, wyr_dpms_get_version_unchecked(c, 1, 1), nullptr));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->server_major_version, 1);

    Owned<wyr_dpms_capable_reply_t> again(wyr_dpms_capable_reply(c, wyr_dpms_capable_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->capable, capable);
    EXPECT_LE(capable, 1);
}

TEST_F(DpmsScenario, TimeoutsQueryBackAsSet) {
    const Timeouts old = timeouts();
    expect_no_error(wyr_dpms_set_timeouts_checked(c, 600, 900, 1200).sequence);
    Timeouts now = timeouts();
    EXPECT_EQ(now.standby, 600);
    EXPECT_EQ(now.suspend, 900);
    EXPECT_EQ(now.off, 1200);
    wyr_dpms_set_timeouts(c, 60, 0, 0); // 0: that level is not used
    Owned<wyr_dpms_get_timeouts_reply_t> reply(
        wyr_dpms_get_timeouts_reply(c, wyr_dpms_get_timeouts_unchecked(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->standby_timeout, 60);
    EXPECT_EQ(reply->suspend_timeout, 0);
    EXPECT_EQ(reply->off_timeout, 0);
    // The levels follow one another: a shorter suspend than standby time-out
    // is refused, naming the suspend time-out.
    expect_checked_error(wyr_dpms_set_timeouts_checked(c, 900, 600, 0).sequence, wyr_x11::bad_value, 600,
                         info.major_opcode, 3);
    wyr_dpms_set_timeouts(c, old.standby, old.suspend, old.off);
}

TEST_F(DpmsScenario, EnableDisableAndForcedLevels) {
    Owned<wyr_dpms_info_reply_t> before = dpms_info();
    ASSERT_TRUE(before);

    expect_no_error(wyr_dpms_disable_checked(c).sequence);
    Owned<wyr_dpms_info_reply_t> now = dpms_info();
    ASSERT_TRUE(now);
    WYRXS_EXPECT_ZERO_FIELD(now, state, 10, 1);
    EXPECT_EQ(now->power_level, dpms_on);
    // A level is forced only while DPMS is enabled.
    expect_checked_error_code(wyr_dpms_force_level_checked(c, dpms_off).sequence, wyr_x11::bad_match,
                              info.major_opcode, 6);

    expect_no_error(wyr_dpms_enable_checked(c).sequence);
    now.reset(wyr_dpms_info_reply(c, wyr_dpms_info_unchecked(c), nullptr));
    ASSERT_TRUE(now);
    if (capable) {
        EXPECT_EQ(now->state, 1);
        expect_no_error(wyr_dpms_force_level_checked(c, dpms_off).sequence);
        EXPECT_EQ(power_level(), dpms_off);
        wyr_dpms_force_level(c, dpms_on);
        EXPECT_EQ(power_level(), dpms_on);
        // A level the protocol does not know, named in the error.
        expect_checked_error(wyr_dpms_force_level_checked(c, 7).sequence, wyr_x11::bad_value, 7, info.major_opcode,
                             6);
    }
    // The plain forms, back to the state found.
    wyr_dpms_disable(c);
    EXPECT_EQ(enabled(), 0);
    if (before->state)
        wyr_dpms_enable(c);
}

} // namespace
