// XINERAMA against Xvfb, through the library's exported functions.
//
// Xvfb runs without the Xinerama layer; the XINERAMA requests are answered
// from RandR's view of the screen: one monitor that covers the whole screen.
#include "xserver_fixture.h"

#include <wyr/xinerama.h>

namespace {

using wyrxs::Owned;

// Pairs each request function with its _reply function and compares the answers with what the
// connection setup says about the screen. Requests are mostly made twice, in the checked form and
// in the _unchecked one, so that both entry points are exercised. The last test uses an unknown
// window instead, and collects the errors first through _reply and then from the connection,
// before the fixture's closing round trip would count them as failures.
class XineramaScenario : public wyrxs::ServerTest {
protected:
    // The result can be ignored because nothing follows: a skip or a fatal failure in SetUp
    // already keeps the test body from running.
    void SetUp() override { UseExtension(&wyr_xinerama_id); }
};

TEST_F(XineramaScenario, QueryVersionReportsOneOne) {
    Owned<wyr_xinerama_query_version_reply_t> reply(
        wyr_xinerama_query_version_reply(c, wyr_xinerama_query_version(c, 1, 1), nullptr));
    // Stops the test on a null reply, since the lines below dereference it.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->response_type, 1);
    EXPECT_EQ(reply->major, 1);
    EXPECT_EQ(reply->minor, 1);
    // The new reply is fetched before reset frees the old one. This call asks for minor version 0
    // instead of 1, and only the major version of the answer is checked.
    reply.reset(wyr_xinerama_query_version_reply(c, wyr_xinerama_query_version_unchecked(c, 1, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major, 1);
}

TEST_F(XineramaScenario, StateCountAndSizeOfTheScreen) {
    // A window other than the root, so that the echoed window field shows whether the identifier
    // sent was really the one given; the root is used for the second call.
    uint32_t window = create_window(root(), 0, 0, 10, 10);
    Owned<wyr_xinerama_get_state_reply_t> state(
        wyr_xinerama_get_state_reply(c, wyr_xinerama_get_state(c, window), nullptr));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, 1);
    EXPECT_EQ(state->window, window);
    state.reset(wyr_xinerama_get_state_reply(c, wyr_xinerama_get_state_unchecked(c, root()), nullptr));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->window, root());

    Owned<wyr_xinerama_get_screen_count_reply_t> count(
        wyr_xinerama_get_screen_count_reply(c, wyr_xinerama_get_screen_count(c, window), nullptr));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->screen_count, 1);
    EXPECT_EQ(count->window, window);
    count.reset(wyr_xinerama_get_screen_count_reply(c, wyr_xinerama_get_screen_count_unchecked(c, root()), nullptr));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->screen_count, 1);

    // The size of the window's screen; the screen number is echoed.
    Owned<wyr_xinerama_get_screen_size_reply_t> size(
        wyr_xinerama_get_screen_size_reply(c, wyr_xinerama_get_screen_size(c, window, 0), nullptr));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, screen().width);
    EXPECT_EQ(size->height, screen().height);
    EXPECT_EQ(size->window, window);
    EXPECT_EQ(size->screen, 0u);
    size.reset(wyr_xinerama_get_screen_size_reply(c, wyr_xinerama_get_screen_size_unchecked(c, root(), 0), nullptr));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, screen().width);
    EXPECT_EQ(size->window, root());

    // This request names no window, so the reply has only its state to check.
    Owned<wyr_xinerama_is_active_reply_t> active(wyr_xinerama_is_active_reply(c, wyr_xinerama_is_active(c), nullptr));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->state, 1u);
    active.reset(wyr_xinerama_is_active_reply(c, wyr_xinerama_is_active_unchecked(c), nullptr));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->state, 1u);
    destroy_window(window);
}

TEST_F(XineramaScenario, TheScreenListHoldsTheWholeScreen) {
    Owned<wyr_xinerama_query_screens_reply_t> reply(
        wyr_xinerama_query_screens_reply(c, wyr_xinerama_query_screens(c), nullptr));
    ASSERT_TRUE(reply);
    // Fatal, because screens[0] is read below and needs at least one record.
    ASSERT_EQ(reply->number, 1u);
    ASSERT_EQ(wyr_xinerama_query_screens_screen_info_length(reply.get()), 1);
    // A reply is 32 bytes plus length units of 4 bytes. One screen record has four 16-bit members,
    // 8 bytes, so length is 2 and the size 32 + 8 = 40.
    EXPECT_EQ(wyr_xinerama_query_screens_sizeof(reply.get()), 32 + 4 * int(reply->length));
    EXPECT_EQ(wyr_xinerama_query_screens_sizeof(reply.get()), 40);
    // This pointer refers to the reply's own memory, so it must not be used after the reset at the
    // end of the test.
    const wyr_xinerama_screen_info_t *screens = wyr_xinerama_query_screens_screen_info(reply.get());
    EXPECT_EQ(screens[0].x_org, 0);
    EXPECT_EQ(screens[0].y_org, 0);
    EXPECT_EQ(screens[0].width, screen().width);
    EXPECT_EQ(screens[0].height, screen().height);

    // The iterator's index is a byte offset from the start of the reply: 32 at the first record,
    // 40 after the only one.
    wyr_xinerama_screen_info_iterator_t i = wyr_xinerama_query_screens_screen_info_iterator(reply.get());
    EXPECT_EQ(i.data, screens);
    EXPECT_EQ(i.remaining, 1);
    EXPECT_EQ(i.index, 32);
    // end takes the iterator by value, so i still stands on the first record afterwards, which the
    // read of i.data->width confirms.
    wyr_untyped_iterator_t end = wyr_xinerama_screen_info_end(i);
    EXPECT_EQ(end.data, static_cast<const void *>(screens + 1));
    EXPECT_EQ(end.remaining, 0);
    EXPECT_EQ(end.index, 40);
    EXPECT_EQ(i.data->width, screen().width);
    // next changes i in place. It now points one past the last record, so its data may be compared
    // but not read.
    wyr_xinerama_screen_info_next(&i);
    EXPECT_EQ(i.data, screens + 1);
    EXPECT_EQ(i.remaining, 0);
    EXPECT_EQ(i.index, 40);

    reply.reset(wyr_xinerama_query_screens_reply(c, wyr_xinerama_query_screens_unchecked(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->number, 1u);
}

// Every request with an identifier the server does not know: the error must
// name that identifier and the request's opcodes.
TEST_F(XineramaScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    // The server assigns the major opcode at run time, so it comes from info; the minor opcodes 1,
    // 2 and 3 below are fixed by the protocol.
    const uint8_t major = info.major_opcode;
    expect_reply_error(wyr_xinerama_get_state_reply, wyr_xinerama_get_state(c, bad), wyr_x11::bad_window, bad, major,
                       1);
    expect_reply_error(wyr_xinerama_get_screen_count_reply, wyr_xinerama_get_screen_count(c, bad),
                       wyr_x11::bad_window, bad, major, 2);
    expect_reply_error(wyr_xinerama_get_screen_size_reply, wyr_xinerama_get_screen_size(c, bad, 0),
                       wyr_x11::bad_window, bad, major, 3);
    // The unchecked forms leave their errors to the connection.
    wyr_xinerama_get_state_reply(c, wyr_xinerama_get_state_unchecked(c, bad), nullptr);
    // The returned pointer is dropped because a failed request has no reply to free.
    wyr_xinerama_get_screen_size_reply(c, wyr_xinerama_get_screen_size_unchecked(c, bad, 0), nullptr);
    // The list must follow the order of sending, minor 1 before minor 3. Taking the errors out
    // here keeps TearDown from failing the test for them.
    expect_errors_left(major, {{wyr_x11::bad_window, bad, 1}, {wyr_x11::bad_window, bad, 3}});
}

} // namespace
