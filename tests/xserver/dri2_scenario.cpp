// DRI2 against Xorg with the dummy video driver, through the library's
// exported functions.
//
// Xvfb does not offer DRI2; Xorg does, whatever its video driver.  The dummy
// driver sets up no direct rendering, so the server's one screen has no DRI2
// driver, and the server answers accordingly:
// - QueryVersion reports version 0.0, whatever version the client offers:
//   Xorg learns the version of its DRI2 code only when a driver sets DRI2 up
//   on a screen;
// - Connect, on any drawable and for any driver type, names no driver and no
//   device: both names are empty, and the reply is its 32-byte fixed part;
// - a drawable (or region) that the server does not know draws the error
//   that names it.
// For a drawable that it knows, Xorg 21.1 without a DRI2 screen dies on most
// other requests (seen with Authenticate, CreateDrawable, GetBuffers,
// SwapBuffers, GetMSC, WaitSBC, SwapInterval and GetParam), so those are
// proven here by their errors alone.
#include "xserver_fixture.h"

#include <wyr/dri2.h>

#include <functional>

namespace {

using wyrxs::Owned;

// Driver types of Connect.
constexpr uint32_t driver_dri = 0, driver_vdpau = 1;
// Buffer attachments.
constexpr uint32_t back_left = 1;

class Dri2Scenario : public wyrxs::XorgTest {
  protected:
    void SetUp() override { UseExtension(&wyr_dri2_id); }
};

TEST_F(Dri2Scenario, QueryVersionIsZeroWithoutADri2Driver) {
    struct Offer {
        uint32_t major, minor;
    };
    for (Offer offer : {Offer{1, 4}, Offer{1, 0}, Offer{2, 7}}) {
        SCOPED_TRACE("client version " + std::to_string(offer.major) + "." +
                     std::to_string(offer.minor));
        Owned<wyr_dri2_query_version_reply_t> reply = expect_reply(
            wyr_dri2_query_version_reply, wyr_dri2_query_version(c, offer.major, offer.minor));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->response_type, 1);
        EXPECT_EQ(reply->length, 0u);
        WYRXS_EXPECT_ZERO_FIELD(reply, major_version, 8, 4);
        WYRXS_EXPECT_ZERO_FIELD(reply, minor_version, 12, 4);
    }
    Owned<wyr_dri2_query_version_reply_t> again(
        wyr_dri2_query_version_reply(c, wyr_dri2_query_version_unchecked(c, 1, 4), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->major_version, 0u);
}

TEST_F(Dri2Scenario, ConnectNamesNoDriverAndNoDevice) {
    const uint32_t window = create_window(root(), 0, 0, 40, 30);
    const uint32_t pixmap = create_pixmap(24, 16, 16);
    struct Case {
        const char *what;
        uint32_t drawable, driver_type;
        bool checked;
    };
    for (const Case &k : {Case{"root, DRI driver", root(), driver_dri, true},
                          Case{"window, VDPAU driver", window, driver_vdpau, false},
                          Case{"pixmap, DRI driver", pixmap, driver_dri, true}}) {
        SCOPED_TRACE(k.what);
        wyr_error_record_t *error = nullptr;
        Owned<wyr_dri2_connect_reply_t> reply(wyr_dri2_connect_reply(
            c,
            k.checked ? wyr_dri2_connect(c, k.drawable, k.driver_type)
                      : wyr_dri2_connect_unchecked(c, k.drawable, k.driver_type),
            &error));
        Owned<wyr_error_record_t> owned(error);
        EXPECT_EQ(error, nullptr);
        ASSERT_TRUE(reply);
        const char *r = reinterpret_cast<const char *>(reply.get());
        EXPECT_EQ(reply->length, 0u);
        WYRXS_EXPECT_ZERO_FIELD(reply, driver_name_length, 8, 4);
        WYRXS_EXPECT_ZERO_FIELD(reply, device_name_length, 12, 4);
        EXPECT_EQ(wyr_dri2_connect_sizeof(reply.get()), 32);
        EXPECT_EQ(wyr_dri2_connect_driver_name(reply.get()), r + 32);
        EXPECT_EQ(wyr_dri2_connect_driver_name_length(reply.get()), 0);
        EXPECT_EQ(wyr_dri2_connect_alignment_pad(reply.get()), r + 32);
        EXPECT_EQ(wyr_dri2_connect_alignment_pad_length(reply.get()), 0);
        EXPECT_EQ(wyr_dri2_connect_device_name(reply.get()), r + 32);
        EXPECT_EQ(wyr_dri2_connect_device_name_length(reply.get()), 0);
        wyr_untyped_iterator_t end = wyr_dri2_connect_device_name_end(reply.get());
        EXPECT_EQ(end.data, r + 32);
        EXPECT_EQ(end.remaining, 0);
        EXPECT_EQ(end.index, 32);
    }
    destroy_window(window);
    free_pixmap(pixmap);
}

// Every request names a drawable at +4; one that the server does not know
// comes back as BadDrawable naming it, under the request's minor opcode.
TEST_F(Dri2Scenario, AnUnknownDrawableComesBackAsBadDrawable) {
    const uint32_t bad = new_id(); // never created
    const uint32_t attachments[] = {back_left};
    const wyr_dri2_attach_format_t formats[] = {{back_left, 32}};
    // Each form that returns the error fails with BadDrawable naming `bad`,
    // under the request's minor opcode.
    auto reply_fails = [&](auto get, auto cookie, uint16_t minor) {
        expect_reply_error(get, cookie, wyr_x11::bad_drawable, bad, info.major_opcode, minor);
    };
    auto checked_fails = [&](wyr_no_reply_cookie_t cookie, uint16_t minor) {
        expect_checked_error(cookie.sequence, wyr_x11::bad_drawable, bad, info.major_opcode, minor);
    };
    struct Case {
        const char *request;
        uint16_t minor;
        std::function<void(uint16_t)> fails;
    };
    const Case cases[] = {
        {"Connect", 1,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_connect_reply, wyr_dri2_connect(c, bad, driver_dri), m);
         }},
        {"Authenticate", 2,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_authenticate_reply, wyr_dri2_authenticate(c, bad, 0x1234), m);
         }},
        {"CreateDrawable", 3,
         [&](uint16_t m) { checked_fails(wyr_dri2_create_drawable_checked(c, bad), m); }},
        {"DestroyDrawable", 4,
         [&](uint16_t m) { checked_fails(wyr_dri2_destroy_drawable_checked(c, bad), m); }},
        {"GetBuffers", 5,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_get_buffers_reply,
                         wyr_dri2_get_buffers(c, bad, 1, 1, attachments), m);
         }},
        {"CopyRegion", 6,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_copy_region_reply, wyr_dri2_copy_region(c, bad, 0, back_left, 0),
                         m);
         }},
        {"GetBuffersWithFormat", 7,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_get_buffers_with_format_reply,
                         wyr_dri2_get_buffers_with_format(c, bad, 1, 1, formats), m);
         }},
        {"SwapBuffers", 8,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_swap_buffers_reply,
                         wyr_dri2_swap_buffers(c, bad, 0, 1, 0, 0, 0, 0), m);
         }},
        {"GetMSC", 9,
         [&](uint16_t m) { reply_fails(wyr_dri2_get_msc_reply, wyr_dri2_get_msc(c, bad), m); }},
        {"WaitMSC", 10,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_wait_msc_reply, wyr_dri2_wait_msc(c, bad, 0, 1, 0, 0, 0, 0), m);
         }},
        {"WaitSBC", 11,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_wait_sbc_reply, wyr_dri2_wait_sbc(c, bad, 0, 1), m);
         }},
        {"SwapInterval", 12,
         [&](uint16_t m) { checked_fails(wyr_dri2_swap_interval_checked(c, bad, 1), m); }},
        {"GetParam", 13,
         [&](uint16_t m) {
             reply_fails(wyr_dri2_get_param_reply, wyr_dri2_get_param(c, bad, 0), m);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.request);
        k.fails(k.minor);
    }

    // The other form of each: the errors are left to the connection, in order.
    wyr_dri2_connect_unchecked(c, bad, driver_dri);
    wyr_dri2_authenticate_unchecked(c, bad, 0x1234);
    wyr_dri2_create_drawable(c, bad);
    wyr_dri2_destroy_drawable(c, bad);
    wyr_dri2_get_buffers_unchecked(c, bad, 1, 1, attachments);
    wyr_dri2_copy_region_unchecked(c, bad, 0, back_left, 0);
    wyr_dri2_get_buffers_with_format_unchecked(c, bad, 1, 1, formats);
    wyr_dri2_swap_buffers_unchecked(c, bad, 0, 1, 0, 0, 0, 0);
    wyr_dri2_get_msc_unchecked(c, bad);
    wyr_dri2_wait_msc_unchecked(c, bad, 0, 1, 0, 0, 0, 0);
    wyr_dri2_wait_sbc_unchecked(c, bad, 0, 1);
    wyr_dri2_swap_interval(c, bad, 1);
    wyr_dri2_get_param_unchecked(c, bad, 0);
    std::vector<LeftError> left;
    for (const Case &k : cases)
        left.push_back({wyr_x11::bad_drawable, bad, k.minor});
    expect_errors_left(info.major_opcode, left);
}

// CopyRegion looks up its region after its drawable: on a window that the
// server knows, a region that it does not know comes back as XFIXES'
// BadRegion naming it.
TEST_F(Dri2Scenario, CopyRegionOfAnUnknownRegionComesBackAsBadRegion) {
    const wyr_x11::extension_info xfixes = wyr_x11_query_extension(c, "XFIXES");
    ASSERT_TRUE(xfixes.present) << "DRI2 CopyRegion without XFIXES";
    const uint8_t bad_region = uint8_t(xfixes.first_error + 0);
    const uint32_t window = create_window(root(), 0, 0, 40, 30);
    const uint32_t bad = new_id(); // never created
    expect_reply_error(wyr_dri2_copy_region_reply,
                       wyr_dri2_copy_region(c, window, bad, back_left, 0), bad_region, bad,
                       info.major_opcode, 6);
    wyr_dri2_copy_region_unchecked(c, window, bad, back_left, 0);
    expect_errors_left(info.major_opcode, {{bad_region, bad, 6}});

    // A drawable that never was a DRI2 drawable is destroyed as one without an error.
    expect_no_error(wyr_dri2_destroy_drawable_checked(c, window).sequence);
    destroy_window(window);
}

} // namespace
