// XTEST against Xvfb, through the library's exported functions.
#include "xserver_fixture.h"

#include <wyr/test.h>

namespace {

using wyrxs::at;
using wyrxs::Owned;
using wyrxs::Pointer;

// Core event types that FakeInput synthesises.
constexpr uint8_t key_press = 2, key_release = 3, button_press = 4, button_release = 5, motion_notify = 6;
constexpr uint8_t absolute = 0, relative = 1; // the detail of a motion
constexpr uint32_t current_time = 0;
constexpr uint32_t current_cursor = 1; // CompareCursor: the cursor shown now

class TestScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        UseExtension(&wyr_test_id);
    }

    void move_to(int16_t x, int16_t y) {
        expect_no_error(
            wyr_test_fake_input_checked(c, motion_notify, absolute, current_time, root(), x, y, 0).sequence);
    }

    uint8_t same(uint32_t window, uint32_t cursor) {
        Owned<wyr_test_compare_cursor_reply_t> reply =
            expect_reply(wyr_test_compare_cursor_reply, wyr_test_compare_cursor(c, window, cursor));
        return reply ? reply->same : 0xff;
    }

    // A 16 x 16 cursor from a 1-bit source of all foreground (black on
    // white), hot spot (hot_x, hot_y).
    uint32_t cursor_with_hot_spot(uint16_t hot_x, uint16_t hot_y) {
        uint32_t source = bitmap(0, 0, 16, 16);
        uint32_t cursor = create_cursor(source, {0, 0, 0}, {0xffff, 0xffff, 0xffff}, hot_x, hot_y);
        free_pixmap(source);
        return cursor;
    }
};

TEST_F(TestScenario, GetVersionReportsTwoTwo) {
    Owned<wyr_test_get_version_reply_t> reply(wyr_test_get_version_reply(c, wyr_test_get_version(c, 2, 2), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->response_type, 1);
    EXPECT_EQ(reply->major_version, 2);
    EXPECT_EQ(reply->minor_version, 2);
    reply.reset(wyr_test_get_version_reply(c, wyr_test_get_version_unchecked(c, 2, 1), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 2);
}

TEST_F(TestScenario, FakeMotionMovesThePointer) {
    move_to(123, 456);
    Pointer p = query_pointer();
    EXPECT_EQ(p.root_x, 123);
    EXPECT_EQ(p.root_y, 456);
    // Relative motion, on the current root (None), through the plain form.
    wyr_test_fake_input(c, motion_notify, relative, current_time, 0, 10, -6, 0);
    p = query_pointer();
    EXPECT_EQ(p.root_x, 133);
    EXPECT_EQ(p.root_y, 450);
    // Beyond the screen the pointer stops at its edge.
    move_to(-5, 5000);
    p = query_pointer();
    EXPECT_EQ(p.root_x, 0);
    EXPECT_EQ(p.root_y, screen().height - 1);
}

TEST_F(TestScenario, FakeKeysAndButtonsArePressedAndReleased) {
    const uint8_t keycode = 38;
    ASSERT_FALSE(key_down(keycode));
    expect_no_error(wyr_test_fake_input_checked(c, key_press, keycode, current_time, 0, 0, 0, 0).sequence);
    EXPECT_TRUE(key_down(keycode));
    wyr_test_fake_input(c, key_release, keycode, current_time, 0, 0, 0, 0);
    EXPECT_FALSE(key_down(keycode));

    // A button pressed over a window that selected button events: the event
    // comes at the pointer's position.
    uint32_t window = create_window(root(), 100, 100, 50, 50, 1, 0x4 | 0x8 /* ButtonPress, ButtonRelease */);
    map_window(window);
    move_to(110, 120);
    EXPECT_EQ(query_pointer().child, window);
    events(); // whatever came so far
    expect_no_error(wyr_test_fake_input_checked(c, button_press, 1, current_time, 0, 0, 0, 0).sequence);
    EXPECT_EQ(query_pointer().mask & 0x100, 0x100); // Button1Mask
    wyr_test_fake_input(c, button_release, 1, current_time, 0, 0, 0, 0);
    EXPECT_EQ(query_pointer().mask & 0x100, 0);
    auto buttons = wyr_x11_take_events(c);
    ASSERT_EQ(buttons.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const uint8_t *e = buttons[i].data();
        EXPECT_EQ(e[0] & 0x7f, i == 0 ? button_press : button_release);
        EXPECT_EQ(e[1], 1);                          // button
        EXPECT_EQ(at<uint32_t>(e, 12), window);      // event window
        EXPECT_EQ(at<int16_t>(e, 20), 110);          // root x
        EXPECT_EQ(at<int16_t>(e, 22), 120);          // root y
        EXPECT_EQ(at<int16_t>(e, 24), 10);           // event x
        EXPECT_EQ(at<int16_t>(e, 26), 20);           // event y
    }
    destroy_window(window);
}

TEST_F(TestScenario, CompareCursorTellsAWindowsCursor) {
    uint32_t window = create_window(root(), 300, 300, 40, 40);
    map_window(window);
    uint32_t mine = cursor_with_hot_spot(1, 1);
    uint32_t other = cursor_with_hot_spot(2, 2);
    // No cursor of its own: None.
    EXPECT_EQ(same(window, 0), 1);
    EXPECT_EQ(same(window, mine), 0);
    set_cursor(window, mine);
    EXPECT_EQ(same(window, mine), 1);
    EXPECT_EQ(same(window, other), 0);
    EXPECT_EQ(same(window, 0), 0);
    // The cursor shown is the window's while the pointer is in it.
    move_to(310, 310);
    EXPECT_EQ(same(window, current_cursor), 1);
    move_to(10, 10);
    Owned<wyr_test_compare_cursor_reply_t> reply(
        wyr_test_compare_cursor_reply(c, wyr_test_compare_cursor_unchecked(c, window, current_cursor), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->same, 0);
    destroy_window(window);
    free_cursor(mine);
    free_cursor(other);
}

TEST_F(TestScenario, AnImperviousClientIsServedDuringAnotherClientsGrab) {
    expect_no_error(wyr_test_grab_control_checked(c, 1).sequence);
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    wyr_x11_send_raw(other, 36, 0, {}, false); // GrabServer
    wyr_x11_sync(other);
    // Were it not impervious, this would wait for the grab to end.
    Owned<wyr_test_get_version_reply_t> reply(wyr_test_get_version_reply(c, wyr_test_get_version(c, 2, 2), nullptr));
    EXPECT_TRUE(reply);
    wyr_x11_send_raw(other, 37, 0, {}, false); // UngrabServer
    wyr_x11_sync(other);
    close_clean(other);
    wyr_test_grab_control(c, 0);
}

// Every request with an identifier the server does not know: the error must
// name that identifier and the request's opcodes; and values it refuses.
TEST_F(TestScenario, BadIdentifiersAndValuesComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    uint32_t window = create_window(root(), 0, 0, 10, 10);

    expect_checked_error(wyr_test_fake_input_checked(c, motion_notify, absolute, current_time, bad, 1, 1, 0).sequence,
                         wyr_x11::bad_window, bad, major, 2);
    // A root that is not a root window.
    expect_checked_error(
        wyr_test_fake_input_checked(c, motion_notify, absolute, current_time, window, 1, 1, 0).sequence,
        wyr_x11::bad_value, window, major, 2);
    // An event type that is no input event, a keycode below the smallest.
    expect_checked_error(wyr_test_fake_input_checked(c, 9, 0, current_time, 0, 0, 0, 0).sequence,
                         wyr_x11::bad_value, 9, major, 2);
    expect_checked_error(wyr_test_fake_input_checked(c, key_press, 1, current_time, 0, 0, 0, 0).sequence,
                         wyr_x11::bad_value, 1, major, 2);
    expect_checked_error(wyr_test_grab_control_checked(c, 2).sequence, wyr_x11::bad_value, 2, major, 3);
    // An input-extension event names its device in the request's last byte:
    // a device that does not exist is the input extension's BadDevice.
    wyr_x11::extension_info xi = wyr_x11_query_extension(c, "XInputExtension");
    if (xi.present) {
        const uint8_t device_key_press = xi.first_event + 1;
        expect_checked_error(
            wyr_test_fake_input_checked(c, device_key_press, 38, current_time, 0, 0, 0, 100).sequence,
            xi.first_error + 0, 100, major, 2);
    }

    // CompareCursor reports through _reply ...
    expect_reply_error(wyr_test_compare_cursor_reply, wyr_test_compare_cursor(c, bad, 0), wyr_x11::bad_window, bad,
                       major, 1);
    expect_reply_error(wyr_test_compare_cursor_reply, wyr_test_compare_cursor(c, window, bad), wyr_x11::bad_cursor,
                       bad, major, 1);
    // ... and the unchecked forms leave their errors to the connection.
    wyr_test_compare_cursor_reply(c, wyr_test_compare_cursor_unchecked(c, window, bad), nullptr);
    wyr_test_fake_input(c, motion_notify, absolute, current_time, bad, 0, 0, 0);
    expect_errors_left(major, {{wyr_x11::bad_cursor, bad, 1}, {wyr_x11::bad_window, bad, 2}});
    destroy_window(window);
}

} // namespace
