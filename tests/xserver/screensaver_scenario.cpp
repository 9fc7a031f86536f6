// MIT-SCREEN-SAVER against Xvfb, through the library's exported functions.
//
// The attributes that SetAttributes gives the screen-saver window are proven
// on the window itself: the core ForceScreenSaver request activates the
// saver, the server creates the window with our attributes, and QueryInfo
// names it; GetGeometry, GetWindowAttributes and GetImage then read back its
// geometry, class, depth, visual and window attributes.  The cursor is
// proven by its BadCursor error, since no core request reads a window's
// cursor back.
//
// Left out, for what the server (Xorg 21.1) does with them: saver windows
// from most value lists of several attributes.  The server checks every value of
// such a list at its place (EachValueOfAFullListIsReadFromItsPlace), and the
// same packed list makes a core CreateWindow succeed, but the saver window
// then comes out with values moved to other attributes or is not created at
// all (background pixel with bit gravity, backing pixel with any attribute
// before it, event mask with do-not-propagate mask, among others).  Alone,
// save-under, event mask and do-not-propagate mask are not applied either:
// the window comes out override-redirect instead, without them.  Save-under
// is proven by the server's BadValue for an invalid value; the event mask
// and the do-not-propagate mask, which the server does not check there, are
// only sent.
#include "xserver_fixture.h"

#include <wyr/screensaver.h>

#include <unistd.h>

namespace {

using wyrxs::at;
using wyrxs::Body;
using wyrxs::Owned;

// Screen-saver states and kinds, and the event masks of SelectInput.
constexpr uint8_t state_off = 0, state_on = 1;
constexpr uint8_t kind_external = 2;
constexpr uint32_t notify_mask = 1, cycle_mask = 2;
// Core ForceScreenSaver modes.
constexpr uint8_t reset = 0, activate = 1;
constexpr uint8_t input_output = 1, input_only = 2;

class ScreensaverScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        UseExtension(&wyr_screensaver_id);
    }

    void TearDown() override {
        if (c) {
            force(reset);
            // Back to the server's default timing: SetScreenSaver with -1s.
            core(107, 0, Body().u16(0xffff).u16(0xffff).u8(2).u8(2).pad(2));
        }
        ServerTest::TearDown();
    }

    Owned<wyr_screensaver_query_info_reply_t> query_info(bool checked = true) {
        Owned<wyr_screensaver_query_info_reply_t> reply = expect_reply(
            wyr_screensaver_query_info_reply,
            checked ? wyr_screensaver_query_info(c, root()) : wyr_screensaver_query_info_unchecked(c, root()));
        if (reply) {
            EXPECT_EQ(reply->length, 0u);
        }
        return reply;
    }

    // Core ForceScreenSaver.
    void force(uint8_t mode) { core(115, mode, Body()); }

    // The saver window after activating the saver.
    uint32_t activated_window() {
        force(activate);
        auto reply = query_info();
        if (!reply)
            return 0;
        EXPECT_EQ(reply->state, state_on);
        EXPECT_EQ(reply->kind, kind_external);
        EXPECT_NE(reply->saver_window, 0u);
        return reply->saver_window;
    }
};

TEST_F(ScreensaverScenario, QueryVersionReportsOneOne) {
    Owned<wyr_screensaver_query_version_reply_t> reply(
        wyr_screensaver_query_version_reply(c, wyr_screensaver_query_version(c, 1, 1), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->server_major_version, 1);
    EXPECT_EQ(reply->server_minor_version, 1);
    reply.reset(wyr_screensaver_query_version_reply(c, wyr_screensaver_query_version_unchecked(c, 1, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->server_major_version, 1);
}

// QueryInfo reports the timing set with the core SetScreenSaver, the events
// selected with SelectInput and the state that ForceScreenSaver sets; the
// notify event reports the change.
TEST_F(ScreensaverScenario, QueryInfoReportsTheTimingTheEventsAndTheState) {
    // SetScreenSaver: a time-out of 100 s, interval 0, no blanking, exposures allowed.
    core(107, 0, Body().u16(100).u16(0).u8(0).u8(1).pad(2));
    auto reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, state_off);
    EXPECT_LE(reply->ms_until_server, 100000u);
    EXPECT_GT(reply->ms_until_server, 50000u);
    EXPECT_LT(reply->ms_since_user_input, 50000u);
    EXPECT_EQ(reply->event_mask, 0u);

    expect_no_error(wyr_screensaver_select_input_checked(c, root(), notify_mask | cycle_mask).sequence);
    reply = query_info(false);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->event_mask, notify_mask | cycle_mask);
    wyr_screensaver_select_input(c, root(), notify_mask);
    reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->event_mask, notify_mask);

    force(activate);
    reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, state_on);
    force(reset);
    reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, state_off);
    // ScreenSaverNotify: state (byte 1), root (8), forced (17); on, then off.
    auto events = wyr_x11_take_events(c);
    ASSERT_EQ(events.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(events[k][0], info.first_event + 0);
        EXPECT_EQ(events[k][1], k == 0 ? state_on : state_off);
        EXPECT_EQ(at<uint32_t>(events[k].data(), 8), root());
        EXPECT_EQ(events[k][17], 1); // forced
    }
    wyr_screensaver_select_input(c, root(), 0);
    reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->event_mask, 0u);
}

// SetAttributes through the _aux functions: each attribute that a core
// request reads back, proven on the saver window one at a time (see the
// file's comment for lists of several).
TEST_F(ScreensaverScenario, AttributesFromTheUnpackedRecordShapeTheSaverWindow) {
    const uint32_t colormap = new_id();
    core(78, 0 /* alloc none */, Body().u32(colormap).u32(root()).u32(screen().root_visual)); // CreateColormap
    wyr_screensaver_set_attributes_value_list_t values{};
    values.background_pixel = 0x123456;
    values.border_pixel = 0x00ff00;
    values.bit_gravity = 5;   // Center
    values.win_gravity = 7;   // SouthWest
    values.backing_store = 1; // WhenMapped
    values.backing_planes = 0x00ffff00;
    values.backing_pixel = 0x42;
    values.override_redirect = 1;
    values.colormap = colormap;
    // Where each attribute shows: a byte offset of the GetWindowAttributes
    // reply and its width, or (width 0) a pixel of the screen at (x, y).
    struct Attribute {
        uint32_t bit;
        size_t offset;
        size_t width;
        uint32_t expected;
        int16_t x, y;
    };
    const Attribute attributes[] = {
        {1, 0, 0, 0x123456, 100, 100}, // background pixel, inside the window
        {3, 0, 0, 0x00ff00, 10, 20},   // border pixel, at the outer corner
        {4, 14, 1, 5, 0, 0},
        {5, 15, 1, 7, 0, 0},
        {6, 1, 1, 1, 0, 0},
        {7, 16, 4, 0x00ffff00, 0, 0},
        {8, 20, 4, 0x42, 0, 0},
        {9, 27, 1, 1, 0, 0},
        {13, 28, 4, colormap, 0, 0},
    };
    bool plain = false;
    for (const Attribute &k : attributes) {
        SCOPED_TRACE(k.bit);
        // Alternately checked and plain.
        if ((plain = !plain)) {
            wyr_screensaver_set_attributes_aux(c, root(), 10, 20, 300, 200, 2, input_output, 24,
                                               screen().root_visual, 1u << k.bit, &values);
        } else {
            expect_no_error(wyr_screensaver_set_attributes_aux_checked(c, root(), 10, 20, 300, 200, 2, input_output,
                                                                       24, screen().root_visual, 1u << k.bit, &values)
                                .sequence);
        }
        uint32_t window = activated_window();
        ASSERT_NE(window, 0u);
        wyrxs::Geometry g = geometry(window);
        EXPECT_EQ(g.depth, 24);
        EXPECT_EQ(g.x, 10);
        EXPECT_EQ(g.y, 20);
        EXPECT_EQ(g.width, 300);
        EXPECT_EQ(g.height, 200);
        EXPECT_EQ(g.border_width, 2);
        Owned<uint8_t> reply = round_trip(3, 0, Body().u32(window)); // GetWindowAttributes
        ASSERT_TRUE(reply);
        EXPECT_EQ(at<uint32_t>(reply.get(), 8), screen().root_visual);
        EXPECT_EQ(at<uint16_t>(reply.get(), 12), input_output);
        if (k.width == 0) {
            EXPECT_EQ(pixel(root(), k.x, k.y), k.expected);
        } else {
            uint32_t value = 0;
            std::memcpy(&value, reply.get() + k.offset, k.width);
            EXPECT_EQ(value, k.expected);
        }
        force(reset);
    }
    expect_no_error(wyr_screensaver_unset_attributes_checked(c, root()).sequence);
    auto info_reply = query_info();
    ASSERT_TRUE(info_reply);
    EXPECT_NE(info_reply->kind, kind_external);

    // An input-only window, which takes no background or border; no
    // attribute at all.  It is no drawable: its class from
    // GetWindowAttributes, its place from TranslateCoordinates.
    wyr_screensaver_set_attributes_aux(c, root(), -5, -6, 50, 40, 0, input_only, 0, 0, 0, &values);
    uint32_t window = activated_window();
    ASSERT_NE(window, 0u);
    Owned<uint8_t> reply = round_trip(3, 0, Body().u32(window));
    ASSERT_TRUE(reply);
    EXPECT_EQ(at<uint16_t>(reply.get(), 12), input_only);
    Owned<uint8_t> place = round_trip(40, 0, Body().u32(window).u32(root()).u16(0).u16(0));
    ASSERT_TRUE(place);
    EXPECT_EQ(at<int16_t>(place.get(), 12), -5);
    EXPECT_EQ(at<int16_t>(place.get(), 14), -6);
    force(reset);
    wyr_screensaver_unset_attributes(c, root());
    core(79, 0, Body().u32(colormap)); // FreeColormap
}

// In a list of every attribute the server reads each value from its place:
// an invalid one among valid ones is named by its BadValue.
TEST_F(ScreensaverScenario, EachValueOfAFullListIsReadFromItsPlace) {
    wyr_screensaver_set_attributes_value_list_t valid{};
    valid.background_pixel = 1;
    valid.border_pixel = 2;
    valid.bit_gravity = 3;
    valid.win_gravity = 4;
    valid.backing_store = 2;
    valid.backing_planes = 5;
    valid.backing_pixel = 6;
    valid.override_redirect = 1;
    valid.save_under = 0;
    valid.event_mask = 0x4;
    valid.do_not_propagate_mask = 0x8;
    valid.colormap = screen().default_colormap;
    const uint32_t mask = 0x3ffa; // bits 1, 3 to 13: no pixmap, no cursor
    struct Invalid {
        uint32_t bit;
        uint32_t value;
    };
    const Invalid invalid[] = {{4, 11}, {5, 12}, {6, 3}, {9, 2}, {10, 7}};
    for (const Invalid &k : invalid) {
        SCOPED_TRACE(k.bit);
        wyr_screensaver_set_attributes_value_list_t values = valid;
        std::memcpy(reinterpret_cast<uint8_t *>(&values) + 4 * k.bit, &k.value, 4);
        expect_checked_error(wyr_screensaver_set_attributes_aux_checked(c, root(), 0, 0, 10, 10, 0, input_output, 0,
                                                                        0, mask, &values)
                                 .sequence,
                             wyr_x11::bad_value, k.value, info.major_opcode, 3);
    }
    expect_no_error(
        wyr_screensaver_set_attributes_aux_checked(c, root(), 0, 0, 10, 10, 0, input_output, 0, 0, mask, &valid)
            .sequence);
    wyr_screensaver_unset_attributes(c, root());
}

// SetAttributes with a list packed by _value_list_serialize: the background
// and border pixmaps.
TEST_F(ScreensaverScenario, AttributesFromAPackedListShapeTheSaverWindow) {
    uint32_t background = create_pixmap(24, 8, 8);
    uint32_t border = create_pixmap(24, 8, 8);
    paint(background, 0xaa5500, 0, 0, 8, 8);
    paint(border, 0x0055aa, 0, 0, 8, 8);

    wyr_screensaver_set_attributes_value_list_t values{};
    values.background_pixmap = background;
    values.border_pixmap = border;
    values.override_redirect = 1;
    const uint32_t mask = (1u << 0) | (1u << 2) | (1u << 9);
    void *packed = nullptr;
    ASSERT_EQ(wyr_screensaver_set_attributes_value_list_serialize(&packed, mask, &values), 12);
    EXPECT_EQ(wyr_screensaver_set_attributes_value_list_sizeof(packed, mask), 12);
    wyr_screensaver_set_attributes_value_list_t back{};
    EXPECT_EQ(wyr_screensaver_set_attributes_value_list_unpack(packed, mask, &back), 12);
    EXPECT_EQ(back.background_pixmap, background);
    EXPECT_EQ(back.border_pixmap, border);
    expect_no_error(wyr_screensaver_set_attributes_checked(c, root(), 100, 100, 64, 64, 4, input_output, 0, 0,
                                                           mask, packed)
                        .sequence);
    ASSERT_NE(activated_window(), 0u);
    EXPECT_EQ(pixel(root(), 120, 120), 0xaa5500u);
    EXPECT_EQ(pixel(root(), 101, 101), 0x0055aau);
    force(reset);
    // The plain function replaces the attributes: no value list at all.
    wyr_screensaver_set_attributes(c, root(), 0, 0, 16, 16, 0, input_output, 0, 0, 0, packed);
    std::free(packed);
    uint32_t window = activated_window();
    EXPECT_EQ(geometry(window).width, 16);
    force(reset);
    expect_no_error(wyr_screensaver_unset_attributes_checked(c, root()).sequence);
    free_pixmap(border);
    free_pixmap(background);
}

// While suspended the saver does not start when its time-out has passed;
// once the suspension is lifted it does.  (A saver that is already on, forced
// or not, stays on: the server only stops the timer.)
TEST_F(ScreensaverScenario, SuspendHoldsTheSaverOff) {
    expect_no_error(wyr_screensaver_suspend_checked(c, 1).sequence);
    // SetScreenSaver: a time-out of 1 s, which has passed already.
    core(107, 0, Body().u16(1).u16(0).u8(0).u8(1).pad(2));
    usleep(1500000);
    auto reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, state_off);
    wyr_screensaver_suspend(c, 0);
    usleep(1500000);
    reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, state_on);
    // The plain form, and back.
    force(reset);
    wyr_screensaver_suspend(c, 1);
    usleep(1500000);
    reply = query_info();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, state_off);
    expect_no_error(wyr_screensaver_suspend_checked(c, 0).sequence);
}

TEST_F(ScreensaverScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    wyr_screensaver_set_attributes_value_list_t values{};
    const ErrorCase cases[] = {
        {"SelectInput", wyr_screensaver_select_input_checked(c, bad, notify_mask).sequence, wyr_x11::bad_drawable, 2},
        {"SetAttributes",
         wyr_screensaver_set_attributes_aux_checked(c, bad, 0, 0, 1, 1, 0, input_output, 0, 0, 0, &values).sequence,
         wyr_x11::bad_drawable, 3},
        {"UnsetAttributes", wyr_screensaver_unset_attributes_checked(c, bad).sequence, wyr_x11::bad_drawable, 4},
    };
    expect_checked_errors(cases, bad, major);
    // Bad identifiers in the value list, each named by its own error: the
    // background pixmap (bit 0), the border pixmap (bit 2), the colormap
    // (bit 13) and the cursor (bit 14).
    struct Member {
        uint32_t bit;
        uint8_t code;
    };
    const Member members[] = {{0, wyr_x11::bad_pixmap}, {2, wyr_x11::bad_pixmap}, {13, 12 /* BadColor */},
                              {14, wyr_x11::bad_cursor}};
    for (const Member &m : members) {
        SCOPED_TRACE(m.bit);
        wyr_screensaver_set_attributes_value_list_t one{};
        // The members are 32-bit values in bit order, with no gap.
        std::memcpy(reinterpret_cast<uint8_t *>(&one) + 4 * m.bit, &bad, 4);
        expect_checked_error(wyr_screensaver_set_attributes_aux_checked(c, root(), 0, 0, 1, 1, 0, input_output, 0,
                                                                        0, 1u << m.bit, &one)
                                 .sequence,
                             m.code, bad, major, 3);
    }
    expect_reply_error(wyr_screensaver_query_info_reply, wyr_screensaver_query_info(c, bad), wyr_x11::bad_drawable,
                       bad, major, 1);
    // Unchecked: the errors go to the connection.
    wyr_screensaver_query_info_reply(c, wyr_screensaver_query_info_unchecked(c, bad), nullptr);
    wyr_screensaver_unset_attributes(c, bad);
    expect_errors_left(major, {{wyr_x11::bad_drawable, bad, 1}, {wyr_x11::bad_drawable, bad, 4}});

    // Another client's attributes are in place: BadAccess.
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    wyr_screensaver_set_attributes_aux(other, root(), 0, 0, 1, 1, 0, input_output, 0, 0, 0, &values);
    wyr_x11_sync(other);
    expect_checked_error(wyr_screensaver_set_attributes_aux_checked(c, root(), 0, 0, 1, 1, 0, input_output, 0, 0, 0,
                                                                    &values)
                             .sequence,
                         wyr_x11::bad_access, root(), major, 3);
    close_clean(other);
}

} // namespace
