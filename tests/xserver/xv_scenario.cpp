// XVideo against Xvfb, through the library's exported functions.
//
// Xvfb offers the XVideo extension but has no video adaptor, so it has no
// port: QueryAdaptors answers with an empty list, and every request that
// names a port can only be proven by its BadPort error, which the server
// raises only when it read the port from the right bytes.  Should a server
// with adaptors run this scenario, the port's own requests are exercised as
// well (AdaptorsAndTheirPorts).
#include "xserver_fixture.h"

#include <wyr/xv.h>

namespace {

using wyrxs::Owned;

// Runs the XVideo requests in three ways: with replies that can be checked on a server without
// adaptors, with a window for the one request that needs no port, and with an unknown port for the
// rest. The bad-port test collects its errors along three paths: checked waits by sequence number,
// the error argument of _reply, and the connection's queue of uncollected errors. What is left in
// that queue at the end fails the test, so each deliberate error has to be taken out by the test
// that caused it.
class XvScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override { UseExtension(&wyr_xv_id); }
    // BadPort is the extension's first error, hence offset 0. The base is chosen by the server, so
    // this is valid only after UseExtension has filled info.
    uint8_t bad_port() const { return info.first_error + 0; }
};

TEST_F(XvScenario, QueryExtensionReportsVersionTwo) {
    Owned<wyr_xv_query_extension_reply_t> reply(
        wyr_xv_query_extension_reply(c, wyr_xv_query_extension(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major, 2);
    // The minor version is not fixed by the test; the unchecked call only has to report the same
    // one as the checked call.
    Owned<wyr_xv_query_extension_reply_t> again(
        wyr_xv_query_extension_reply(c, wyr_xv_query_extension_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->minor, reply->minor);
}

TEST_F(XvScenario, AdaptorsAndTheirPorts) {
    Owned<wyr_xv_query_adaptors_reply_t> reply(
        wyr_xv_query_adaptors_reply(c, wyr_xv_query_adaptors(c, root()), nullptr));
    ASSERT_TRUE(reply);
    // With no adaptor, length is 0 and the size is the bare 32 bytes; otherwise the adaptor
    // records add 4 bytes per unit of length.
    EXPECT_EQ(wyr_xv_query_adaptors_sizeof(reply.get()), 32 + 4 * int(reply->length));
    EXPECT_EQ(wyr_xv_query_adaptors_info_length(reply.get()), reply->num_adaptors);
    wyr_xv_adaptor_info_iterator_t i = wyr_xv_query_adaptors_info_iterator(reply.get());
    EXPECT_EQ(i.remaining, reply->num_adaptors);
    // Adaptor records vary in size with their names, so the end is right only if each record's
    // name and padding are stepped over. For an empty list it is the byte just after the 32-byte
    // header.
    EXPECT_EQ(wyr_xv_adaptor_info_end(i).data, reinterpret_cast<uint8_t *>(reply.get()) + 32 + 4 * reply->length);
    // Placed after the size and iterator checks, which hold for an empty list too, so they have
    // run before the test is reported as skipped.
    if (reply->num_adaptors == 0)
        GTEST_SKIP() << "the server has no video adaptor (Xvfb has none), so no port to use";
    // A server with adaptors: each adaptor's name and first port.
    for (; i.remaining > 0; wyr_xv_adaptor_info_next(&i)) {
        EXPECT_GT(wyr_xv_adaptor_info_name_length(i.data), 0);
        // base_id is the first of the adaptor's ports; the others are not tried.
        wyr_xv_port_t port = i.data->base_id;
        Owned<wyr_xv_query_encodings_reply_t> encodings(
            wyr_xv_query_encodings_reply(c, wyr_xv_query_encodings(c, port), nullptr));
        // Not fatal, so one refused request does not keep the remaining requests and adaptors from
        // being tried.
        EXPECT_TRUE(encodings);
        Owned<wyr_xv_list_image_formats_reply_t> formats(
            wyr_xv_list_image_formats_reply(c, wyr_xv_list_image_formats(c, port), nullptr));
        EXPECT_TRUE(formats);
        Owned<wyr_xv_query_port_attributes_reply_t> attributes(
            wyr_xv_query_port_attributes_reply(c, wyr_xv_query_port_attributes(c, port), nullptr));
        EXPECT_TRUE(attributes);
    }
}

TEST_F(XvScenario, SelectVideoNotifyOnAWindow) {
    uint32_t window = create_window(root(), 0, 0, 10, 10);
    expect_no_error(wyr_xv_select_video_notify_checked(c, window, 1).sequence);
    // Sent without a check: an error here would stay on the connection and fail the test in
    // TearDown.
    wyr_xv_select_video_notify(c, window, 0);
    // The value lies above 0x1fffffff, the highest resource identifier X allows, so no client can
    // own a drawable of that name. The error must be the core BadDrawable, not one of the
    // extension's own.
    expect_checked_error(wyr_xv_select_video_notify_checked(c, 0x7ffffff0 /* no such drawable */, 1).sequence,
                         wyr_x11::bad_drawable, 0x7ffffff0, info.major_opcode, 10);
    destroy_window(window);
}

// Every request that names a port, with a port that does not exist.
TEST_F(XvScenario, ABadPortComesBackAsBadPort) {
    const uint32_t bad = new_id();
    const uint8_t major = info.major_opcode;
    // The window and the GC are real, so that the port is the identifier the server has to object
    // to.
    uint32_t window = create_window(root(), 0, 0, 10, 10);
    uint32_t gc = create_gc(window, 0);
    const uint32_t yv12 = 0x32315659;
    // Requests are padded to a multiple of 4 bytes, so 6 bytes of data travel as 8. Wrong padding
    // would make the server misread the requests that follow on the same connection.
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6}; // 6 bytes: 2 pad bytes follow
    const uint8_t port = bad_port();
    // Building the table issues all ten requests, in the order of the rows, and keeps their
    // sequence numbers; nothing is waited for until the table is complete.
    const ErrorCase cases[] = {
        {"UngrabPort", wyr_xv_ungrab_port_checked(c, bad, 0).sequence, port, 4},
        {"PutVideo", wyr_xv_put_video_checked(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1).sequence, port, 5},
        {"PutStill", wyr_xv_put_still_checked(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1).sequence, port, 6},
        {"GetVideo", wyr_xv_get_video_checked(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1).sequence, port, 7},
        {"GetStill", wyr_xv_get_still_checked(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1).sequence, port, 8},
        {"StopVideo", wyr_xv_stop_video_checked(c, bad, window).sequence, port, 9},
        {"SelectPortNotify", wyr_xv_select_port_notify_checked(c, bad, 1).sequence, port, 11},
        {"SetPortAttribute", wyr_xv_set_port_attribute_checked(c, bad, 1, 5).sequence, port, 13},
        {"PutImage",
         wyr_xv_put_image_checked(c, bad, window, gc, yv12, 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, sizeof data, data)
             .sequence,
         port, 18},
        {"ShmPutImage",
         wyr_xv_shm_put_image_checked(c, bad, window, gc, 0, yv12, 0, 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0).sequence,
         port, 19},
    };
    // Waits for each row by its sequence number. All rows share one bad value, so this is the
    // overload that takes it as an argument.
    expect_checked_errors(cases, bad, major);

    // Requests with replies: through _reply's error ...
    wyr_error_record_t *errors[7] = {};
    // The replies have seven different types; a void pointer lets them share a table, as they are
    // only compared with null.
    struct ReplyCase {
        const char *request;
        void *reply;
        uint16_t minor;
    };
    // Unlike the table above, each row waits for its answer before the next request is made. Row k
    // must write to errors[k], because the loop below pairs them by index.
    const ReplyCase replies[] = {
        {"QueryEncodings", wyr_xv_query_encodings_reply(c, wyr_xv_query_encodings(c, bad), &errors[0]), 2},
        {"GrabPort", wyr_xv_grab_port_reply(c, wyr_xv_grab_port(c, bad, 0), &errors[1]), 3},
        {"QueryBestSize",
         wyr_xv_query_best_size_reply(c, wyr_xv_query_best_size(c, bad, 1, 2, 3, 4, 0), &errors[2]), 12},
        {"GetPortAttribute",
         wyr_xv_get_port_attribute_reply(c, wyr_xv_get_port_attribute(c, bad, 1), &errors[3]), 14},
        {"QueryPortAttributes",
         wyr_xv_query_port_attributes_reply(c, wyr_xv_query_port_attributes(c, bad), &errors[4]), 15},
        {"ListImageFormats", wyr_xv_list_image_formats_reply(c, wyr_xv_list_image_formats(c, bad), &errors[5]),
         16},
        {"QueryImageAttributes",
         wyr_xv_query_image_attributes_reply(c, wyr_xv_query_image_attributes(c, bad, yv12, 2, 2), &errors[6]),
         17},
    };
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(replies[k].request);
        EXPECT_EQ(replies[k].reply, nullptr);
        // Takes ownership before the check, so the error record is freed at the end of the pass
        // whatever the outcome.
        Owned<wyr_error_record_t> owned(errors[k]);
        expect_error(errors[k], bad_port(), bad, major, replies[k].minor);
    }
    // ... and the unchecked and plain forms leave theirs to the connection.
    wyr_xv_query_encodings_reply(c, wyr_xv_query_encodings_unchecked(c, bad), nullptr);
    wyr_xv_grab_port_reply(c, wyr_xv_grab_port_unchecked(c, bad, 0), nullptr);
    wyr_xv_query_best_size_reply(c, wyr_xv_query_best_size_unchecked(c, bad, 1, 2, 3, 4, 1), nullptr);
    wyr_xv_get_port_attribute_reply(c, wyr_xv_get_port_attribute_unchecked(c, bad, 1), nullptr);
    wyr_xv_query_port_attributes_reply(c, wyr_xv_query_port_attributes_unchecked(c, bad), nullptr);
    wyr_xv_list_image_formats_reply(c, wyr_xv_list_image_formats_unchecked(c, bad), nullptr);
    wyr_xv_query_image_attributes_reply(c, wyr_xv_query_image_attributes_unchecked(c, bad, yv12, 2, 2), nullptr);
    wyr_xv_ungrab_port(c, bad, 0);
    wyr_xv_put_video(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1);
    wyr_xv_put_still(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1);
    wyr_xv_get_video(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1);
    wyr_xv_get_still(c, bad, window, gc, 0, 0, 1, 1, 0, 0, 1, 1);
    wyr_xv_stop_video(c, bad, window);
    wyr_xv_select_port_notify(c, bad, 0);
    // A negative value this time, where the checked call passed 5.
    wyr_xv_set_port_attribute(c, bad, 1, -5);
    wyr_xv_put_image(c, bad, window, gc, yv12, 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, sizeof data, data);
    wyr_xv_shm_put_image(c, bad, window, gc, 0, yv12, 0, 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 1);
    // The minor opcodes in the order of the calls above: seven requests with replies, then ten
    // without, 17 in all. A call added or moved above needs the same change here. Minor 10,
    // SelectVideoNotify, is absent because it names a drawable and no port.
    const uint16_t minors[] = {2, 3, 12, 14, 15, 16, 17, 4, 5, 6, 7, 8, 9, 11, 13, 18, 19};
    // The round trip inside take_errors makes sure that the errors of the last requests, which
    // nothing waited for, have arrived. It also empties the queue before TearDown looks at it.
    auto left = take_errors();
    // Fatal, because the loop indexes minors by the position of the error and a missing or extra
    // one would shift every later comparison.
    ASSERT_EQ(left.size(), std::size(minors));
    for (size_t k = 0; k < left.size(); ++k) {
        SCOPED_TRACE(minors[k]);
        expect_error(left[k].get(), bad_port(), bad, major, minors[k]);
    }
    // Both calls check their own outcome, which also shows that the connection still works after
    // all the failed requests.
    free_gc(gc);
    destroy_window(window);
}

} // namespace
