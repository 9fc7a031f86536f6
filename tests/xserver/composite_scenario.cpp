// Composite against Xvfb, through the library's exported functions; the
// border-clip region is read back through the XFIXES library.
#include "xfixes_regions.h"

#include <wyr/composite.h>

namespace {

using wyrxs::at;
using wyrxs::Body;
using wyrxs::Geometry;
using wyrxs::Owned;

// Update modes of the redirection requests.
constexpr uint8_t automatic = 0, manual = 1;

class CompositeScenario : public wyrxs::RegionTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_composite_id))
            return;
        // FetchRegion is XFIXES 2: the server answers it once the client said so.
        ASSERT_TRUE(expect_reply(wyr_xfixes_query_version_reply, wyr_xfixes_query_version(c, 6, 0)));
    }

    uint32_t mapped_window(uint32_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height) {
        uint32_t window = create_window(parent, x, y, width, height);
        map_window(window);
        return window;
    }

    // A failure that carries no resource: the code and the opcodes.
    void expect_failure(uint32_t sequence, uint8_t code, uint16_t minor) {
        expect_checked_error_code(sequence, code, info.major_opcode, minor);
    }
};

TEST_F(CompositeScenario, QueryVersionReportsZeroFour) {
    Owned<wyr_composite_query_version_reply_t> reply(
        wyr_composite_query_version_reply(c, wyr_composite_query_version(c, 0, 4), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->response_type, 1);
    WYRXS_EXPECT_ZERO_FIELD(reply, major_version, 8, 4);
    EXPECT_EQ(reply->minor_version, 4u);
    // The server lowers only the major version to the client's; with
    // major 0 it reports its own minor version.
    reply.reset(wyr_composite_query_version_reply(c, wyr_composite_query_version_unchecked(c, 0, 2), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 0u);
    EXPECT_EQ(reply->minor_version, 4u);
}

TEST_F(CompositeScenario, ARedirectedWindowHasAPixmapOfItsSize) {
    uint32_t window = mapped_window(root(), 10, 20, 70, 50);
    // Not redirected: there is no pixmap to name.
    expect_failure(wyr_composite_name_window_pixmap_checked(c, window, new_id()).sequence, wyr_x11::bad_match,
                   6);

    expect_no_error(wyr_composite_redirect_window_checked(c, window, manual).sequence);
    uint32_t pixmap = new_id();
    expect_no_error(wyr_composite_name_window_pixmap_checked(c, window, pixmap).sequence);
    Geometry g = geometry(pixmap);
    EXPECT_EQ(g.depth, screen().root_depth);
    EXPECT_EQ(g.root, root());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 70);
    EXPECT_EQ(g.height, 50);

    // Only one client may redirect a window manually; another may still
    // redirect it automatically.
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    wyr_error_record_t *error = nullptr;
    wyr_wait_for_reply(other, wyr_composite_redirect_window_checked(other, window, manual).sequence, &error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->error_code, wyr_x11::bad_access);
    EXPECT_EQ(error->minor_opcode, 1);
    std::free(error);
    error = nullptr;
    wyr_wait_for_reply(other, wyr_composite_redirect_window_checked(other, window, automatic).sequence, &error);
    EXPECT_EQ(error, nullptr);
    std::free(error);
    close_clean(other);

    // Unredirecting takes the update mode it was redirected with.
    expect_failure(wyr_composite_unredirect_window_checked(c, window, automatic).sequence, wyr_x11::bad_value,
                   3);
    expect_no_error(wyr_composite_unredirect_window_checked(c, window, manual).sequence);
    expect_failure(wyr_composite_name_window_pixmap_checked(c, window, new_id()).sequence, wyr_x11::bad_match,
                   6);
    // The named pixmap outlives the redirection.
    EXPECT_EQ(geometry(pixmap).width, 70);
    free_pixmap(pixmap);

    // The plain forms.
    wyr_composite_redirect_window(c, window, automatic);
    pixmap = new_id();
    wyr_composite_name_window_pixmap(c, window, pixmap);
    EXPECT_EQ(geometry(pixmap).height, 50);
    free_pixmap(pixmap);
    wyr_composite_unredirect_window(c, window, automatic);
    expect_failure(wyr_composite_name_window_pixmap_checked(c, window, new_id()).sequence, wyr_x11::bad_match,
                   6);
    destroy_window(window);
}

TEST_F(CompositeScenario, RedirectedSubwindowsHavePixmaps) {
    uint32_t parent = mapped_window(root(), 0, 0, 100, 100);
    uint32_t child = mapped_window(parent, 5, 5, 30, 40);
    expect_no_error(wyr_composite_redirect_subwindows_checked(c, parent, automatic).sequence);
    uint32_t pixmap = new_id();
    expect_no_error(wyr_composite_name_window_pixmap_checked(c, child, pixmap).sequence);
    Geometry g = geometry(pixmap);
    EXPECT_EQ(g.width, 30);
    EXPECT_EQ(g.height, 40);
    free_pixmap(pixmap);
    // The parent itself is not redirected.
    expect_failure(wyr_composite_name_window_pixmap_checked(c, parent, new_id()).sequence, wyr_x11::bad_match,
                   6);
    expect_failure(wyr_composite_unredirect_subwindows_checked(c, parent, manual).sequence, wyr_x11::bad_value,
                   4);
    expect_no_error(wyr_composite_unredirect_subwindows_checked(c, parent, automatic).sequence);
    expect_failure(wyr_composite_name_window_pixmap_checked(c, child, new_id()).sequence, wyr_x11::bad_match, 6);

    wyr_composite_redirect_subwindows(c, parent, manual);
    pixmap = new_id();
    expect_no_error(wyr_composite_name_window_pixmap_checked(c, child, pixmap).sequence);
    free_pixmap(pixmap);
    wyr_composite_unredirect_subwindows(c, parent, manual);
    expect_failure(wyr_composite_name_window_pixmap_checked(c, child, new_id()).sequence, wyr_x11::bad_match, 6);
    destroy_window(parent);
}

TEST_F(CompositeScenario, TheBorderClipLeavesOutWhatASiblingCovers) {
    uint32_t below = mapped_window(root(), 10, 20, 50, 60);
    wyr_xfixes_region_t region = new_id();
    expect_no_error(wyr_composite_create_region_from_border_clip_checked(c, region, below).sequence);
    // In the window's own coordinates.
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{0, 0, 50, 60}}));
    wyr_xfixes_destroy_region(c, region);

    // A sibling on top covers all but the left 20 pixels.
    uint32_t above = mapped_window(root(), 30, 20, 50, 60);
    wyr_composite_create_region_from_border_clip(c, region, below);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{0, 0, 20, 60}}));
    wyr_xfixes_destroy_region(c, region);
    destroy_window(above);
    destroy_window(below);
}

TEST_F(CompositeScenario, TheOverlayWindowCoversTheScreen) {
    Owned<wyr_composite_get_overlay_window_reply_t> reply(
        wyr_composite_get_overlay_window_reply(c, wyr_composite_get_overlay_window(c, root()), nullptr));
    ASSERT_TRUE(reply);
    uint32_t overlay = reply->overlay_win;
    EXPECT_NE(overlay, 0u);
    EXPECT_NE(overlay, root());
    Geometry g = geometry(overlay);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, screen().width);
    EXPECT_EQ(g.height, screen().height);
    // QueryTree: its parent is the root.
    Owned<uint8_t> tree = round_trip(15, 0, Body().u32(overlay));
    ASSERT_TRUE(tree);
    EXPECT_EQ(at<uint32_t>(tree.get(), 12), root());

    // Asked again, the same window.
    reply.reset(
        wyr_composite_get_overlay_window_reply(c, wyr_composite_get_overlay_window_unchecked(c, root()), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->overlay_win, overlay);
    // Released once for each time it was got; then it is gone.
    expect_no_error(wyr_composite_release_overlay_window_checked(c, root()).sequence);
    wyr_composite_release_overlay_window(c, root());
    wyr_error_record_t *error = nullptr;
    uint32_t sequence = wyr_x11_send_raw(c, 14, 0, Body().u32(overlay).bytes, true); // GetGeometry
    EXPECT_EQ(wyr_wait_for_reply(c, sequence, &error), nullptr);
    Owned<wyr_error_record_t> owned(error);
    expect_error(error, wyr_x11::bad_drawable, overlay, 14, 0);
}

// Every request with an identifier the server does not know: the error must
// name that identifier and the request's opcodes.
TEST_F(CompositeScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    const uint8_t bad_window = wyr_x11::bad_window;
    const ErrorCase cases[] = {
        {"RedirectWindow", wyr_composite_redirect_window_checked(c, bad, automatic).sequence, bad_window, 1},
        {"RedirectSubwindows", wyr_composite_redirect_subwindows_checked(c, bad, automatic).sequence, bad_window, 2},
        {"UnredirectWindow", wyr_composite_unredirect_window_checked(c, bad, automatic).sequence, bad_window, 3},
        {"UnredirectSubwindows", wyr_composite_unredirect_subwindows_checked(c, bad, automatic).sequence, bad_window,
         4},
        {"CreateRegionFromBorderClip", wyr_composite_create_region_from_border_clip_checked(c, new_id(), bad).sequence,
         bad_window, 5},
        {"NameWindowPixmap", wyr_composite_name_window_pixmap_checked(c, bad, new_id()).sequence, bad_window, 6},
        {"ReleaseOverlayWindow", wyr_composite_release_overlay_window_checked(c, bad).sequence, bad_window, 8},
    };
    expect_checked_errors(cases, bad, major);
    // The request with a reply reports through _reply ...
    expect_reply_error(wyr_composite_get_overlay_window_reply, wyr_composite_get_overlay_window(c, bad),
                       wyr_x11::bad_window, bad, major, 7);
    // ... and the unchecked forms leave their errors to the connection.
    wyr_composite_get_overlay_window_reply(c, wyr_composite_get_overlay_window_unchecked(c, bad), nullptr);
    wyr_composite_redirect_window(c, bad, manual);
    expect_errors_left(major, {{wyr_x11::bad_window, bad, 7}, {wyr_x11::bad_window, bad, 1}});
}

} // namespace
