// XFIXES against Xvfb, through the library's exported functions.
//
// Left out: CreateRegionFromPicture and SetPictureClipRegion with a valid
// picture (a RENDER picture would need RENDER's picture formats, which no
// library of ours binds); both are proven by their BadPicture error, which
// the server can only name when it read the picture from the right bytes.
// The barrier's effect on pointer motion needs synthetic input (XTEST).
#include "xfixes_regions.h"

#include <array>

namespace {

using wyrxs::at;
using wyrxs::Body;
using wyrxs::Owned;

class XfixesScenario : public wyrxs::RegionTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_xfixes_id))
            return;
        // The server answers the newer requests only after the client said
        // which version it speaks.
        Owned<wyr_xfixes_query_version_reply_t> version =
            expect_reply(wyr_xfixes_query_version_reply, wyr_xfixes_query_version(c, 6, 0));
        ASSERT_TRUE(version);
        major_version = version->major_version;
    }

    void destroy(wyr_xfixes_region_t region) {
        expect_no_error(wyr_xfixes_destroy_region_checked(c, region).sequence);
    }

    // A 16 x 16 cursor from a 1-bit source: left half foreground (red),
    // right half background (blue); hot spot (hot_x, hot_y).
    uint32_t cursor_with_hot_spot(uint16_t hot_x, uint16_t hot_y) {
        uint32_t source = bitmap(0, 0, 8, 16);
        uint32_t cursor = create_cursor(source, {0xffff, 0, 0}, {0, 0, 0xffff}, hot_x, hot_y);
        free_pixmap(source);
        return cursor;
    }

    uint8_t bad_region() const { return info.first_error + 0; }
    uint8_t bad_barrier() const { return info.first_error + 1; }

    uint32_t major_version = 0;
};

TEST_F(XfixesScenario, QueryVersionReportsTheVersionTheServerSpeaks) {
    EXPECT_GE(major_version, 5u);
    // The unchecked form and its reply.
    Owned<wyr_xfixes_query_version_reply_t> reply(
        wyr_xfixes_query_version_reply(c, wyr_xfixes_query_version_unchecked(c, 6, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->response_type, 1);
    EXPECT_EQ(reply->major_version, major_version);
}

TEST_F(XfixesScenario, ARegionComesBackAsTheRectanglesItWasMadeFrom) {
    // Two bands, each already in the server's canonical form.
    const std::vector<wyr_rectangle_t> rectangles = {{0, 0, 10, 10}, {20, 30, 5, 5}, {-4, 40, 3, 2}};
    wyr_xfixes_region_t region = region_of(rectangles);
    wyr_rectangle_t extents{};
    EXPECT_EQ(fetch(region, &extents), rectangles);
    EXPECT_EQ(extents, (wyr_rectangle_t{-4, 0, 29, 42}));

    // SetRegion replaces them; an empty list empties it.
    const std::vector<wyr_rectangle_t> other = {{100, 200, 300, 400}};
    expect_no_error(wyr_xfixes_set_region_checked(c, region, 1, other.data()).sequence);
    EXPECT_EQ(fetch(region, &extents), other);
    EXPECT_EQ(extents, other[0]);
    wyr_xfixes_set_region(c, region, 0, other.data());
    EXPECT_TRUE(fetch(region, &extents).empty());
    EXPECT_EQ(extents, (wyr_rectangle_t{0, 0, 0, 0}));

    // The plain (unchecked) forms of CreateRegion and DestroyRegion.
    wyr_xfixes_region_t plain = new_id();
    wyr_xfixes_create_region(c, plain, 1, other.data());
    EXPECT_EQ(fetch(plain), other);
    wyr_xfixes_destroy_region(c, plain);
    destroy(region);
}

TEST_F(XfixesScenario, RegionArithmetic) {
    wyr_xfixes_region_t a = region_of({{0, 0, 10, 10}});
    wyr_xfixes_region_t b = region_of({{5, 0, 10, 10}});
    wyr_xfixes_region_t out = region_of({});

    expect_no_error(wyr_xfixes_union_region_checked(c, a, b, out).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{0, 0, 15, 10}}));
    expect_no_error(wyr_xfixes_intersect_region_checked(c, a, b, out).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{5, 0, 5, 10}}));
    expect_no_error(wyr_xfixes_subtract_region_checked(c, a, b, out).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{0, 0, 5, 10}}));
    // Invert within bounds {0, 0, 20, 10}: what of the bounds a does not cover.
    expect_no_error(wyr_xfixes_invert_region_checked(c, a, wyr_rectangle_t{0, 0, 20, 10}, out).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{10, 0, 10, 10}}));
    expect_no_error(wyr_xfixes_copy_region_checked(c, b, out).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{5, 0, 10, 10}}));
    expect_no_error(wyr_xfixes_translate_region_checked(c, out, -7, 3).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{-2, 3, 10, 10}}));
    // Extents of two separate rectangles.
    wyr_xfixes_region_t two = region_of({{0, 0, 2, 2}, {8, 20, 2, 2}});
    expect_no_error(wyr_xfixes_region_extents_checked(c, two, out).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{0, 0, 10, 22}}));
    // Expand by left 1, right 2, top 3, bottom 4.
    expect_no_error(wyr_xfixes_expand_region_checked(c, a, out, 1, 2, 3, 4).sequence);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{-1, -3, 13, 17}}));

    // The plain forms send the same requests.
    wyr_xfixes_union_region(c, a, b, out);
    wyr_xfixes_intersect_region(c, out, a, out);
    wyr_xfixes_subtract_region(c, out, b, out);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{0, 0, 5, 10}}));
    wyr_xfixes_invert_region(c, out, wyr_rectangle_t{0, 0, 5, 20}, out);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{0, 10, 5, 10}}));
    wyr_xfixes_copy_region(c, a, out);
    wyr_xfixes_translate_region(c, out, 1, 1);
    wyr_xfixes_region_extents(c, out, out);
    wyr_xfixes_expand_region(c, out, out, 1, 1, 1, 1);
    EXPECT_EQ(fetch(out), (std::vector<wyr_rectangle_t>{{0, 0, 12, 12}}));
    for (auto region : {a, b, out, two})
        destroy(region);
}

TEST_F(XfixesScenario, RegionsFromABitmapAWindowAndAGraphicsContext) {
    // A 1-bit pixmap with the rectangle {2, 3, 4, 5} set.
    uint32_t mask = bitmap(2, 3, 4, 5);
    wyr_xfixes_region_t region = new_id();
    expect_no_error(wyr_xfixes_create_region_from_bitmap_checked(c, region, mask).sequence);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{2, 3, 4, 5}}));
    destroy(region);
    wyr_xfixes_create_region_from_bitmap(c, region, mask);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{2, 3, 4, 5}}));
    destroy(region);

    // A window's bounding shape, in the window's own coordinates; then the
    // shape set from a region at an offset comes back from the window.
    uint32_t window = create_window(root(), 30, 40, 50, 60);
    expect_no_error(wyr_xfixes_create_region_from_window_checked(c, region, window, 0 /* bounding */).sequence);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{0, 0, 50, 60}}));
    destroy(region);
    wyr_xfixes_region_t shape = region_of({{1, 2, 3, 4}});
    expect_no_error(
        wyr_xfixes_set_window_shape_region_checked(c, window, 0 /* bounding */, 10, 20, shape).sequence);
    wyr_xfixes_create_region_from_window(c, region, window, 0);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{11, 22, 3, 4}}));
    destroy(region);
    // No region (None) takes the shape away again; the clip shape of the
    // unshaped window is the whole window too.  (The server takes only the
    // bounding and clip kinds here: the input kind is a BadValue.)
    wyr_xfixes_set_window_shape_region(c, window, 0, 0, 0, 0 /* None */);
    wyr_xfixes_create_region_from_window(c, region, window, 0 /* bounding */);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{0, 0, 50, 60}}));
    destroy(region);
    wyr_xfixes_create_region_from_window(c, region, window, 1 /* clip */);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{0, 0, 50, 60}}));
    destroy(region);

    // A graphics context's clip rectangles (SetClipRectangles, YX-banded).
    uint32_t set = create_gc(mask, 1);
    core(59, 3, Body().u32(set).u16(0).u16(0).u16(1).u16(1).u16(2).u16(2).u16(5).u16(5).u16(1).u16(1));
    expect_no_error(wyr_xfixes_create_region_from_gc_checked(c, region, set).sequence);
    EXPECT_EQ(fetch(region), (std::vector<wyr_rectangle_t>{{1, 1, 2, 2}, {5, 5, 1, 1}}));
    destroy(region);
    wyr_xfixes_create_region_from_gc(c, region, set);
    EXPECT_EQ(fetch(region).size(), 2u);
    destroy(region);

    destroy(shape);
    destroy_window(window);
    free_gc(set);
    free_pixmap(mask);
}

TEST_F(XfixesScenario, AGraphicsContextClippedByARegionPaintsOnlyThere) {
    // Fill an 8 x 8 pixmap with 0, then through a GC clipped to {0, 0, 2, 2}
    // at origin (3, 4) with 0xffffff: only pixels x 3-4, y 4-5 change.
    uint32_t pixmap = create_pixmap(24, 8, 8);
    paint(pixmap, 0, 0, 0, 8, 8);
    uint32_t white = create_gc(pixmap, 0xffffff);
    wyr_xfixes_region_t clip = region_of({{0, 0, 2, 2}});
    expect_no_error(wyr_xfixes_set_gc_clip_region_checked(c, white, clip, 3, 4).sequence);
    fill_rectangle(pixmap, white, 0, 0, 8, 8);
    // GetImage, ZPixmap: 32 bits per pixel at depth 24.
    Owned<uint8_t> image = get_image(pixmap, 0, 0, 8, 8);
    ASSERT_TRUE(image);
    ASSERT_EQ(at<uint32_t>(image.get(), 4), 64u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 3 && x < 5 && y >= 4 && y < 6;
            EXPECT_EQ(at<uint32_t>(image.get(), 32 + 4 * (8 * y + x)) & 0xffffff,
                      inside ? 0xffffffu : 0u)
                << "pixel " << x << ", " << y;
        }
    // The plain form, clearing the clip (region None).
    wyr_xfixes_set_gc_clip_region(c, white, 0, 0, 0);
    destroy(clip);
    free_gc(white);
    free_pixmap(pixmap);
}

TEST_F(XfixesScenario, TheSaveSetTakesAnotherClientsWindow) {
    wyr_connection_t *other = connect_another();
    ASSERT_NE(other, nullptr);
    uint32_t window = wyr_x11_generate_id(other);
    wyrxs::send_create_window(other, window, root(), 0, 0, 5, 5);
    wyr_x11_sync(other);
    expect_no_error(wyr_xfixes_change_save_set_checked(c, 0 /* insert */, 0 /* nearest */,
                                                       1 /* map */, window)
                        .sequence);
    wyr_xfixes_change_save_set(c, 1 /* delete */, 1 /* root */, 0 /* unmap */, window);
    wyr_x11_sync(c);
    close_clean(other);
}

TEST_F(XfixesScenario, SelectionInputReportsANewOwner) {
    uint32_t window = create_window(root(), 0, 0, 1, 1);
    uint32_t selection = intern_atom("WYR_SELECTION");
    expect_no_error(
        wyr_xfixes_select_selection_input_checked(c, window, selection, 7 /* all three */).sequence);
    core(22, 0, Body().u32(window).u32(selection).u32(0)); // SetSelectionOwner
    auto notified = events();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0][0], info.first_event + 0); // SelectionNotify
    EXPECT_EQ(notified[0][1], 0);                    // SetSelectionOwner
    EXPECT_EQ(at<uint32_t>(notified[0].data(), 4), window);
    EXPECT_EQ(at<uint32_t>(notified[0].data(), 8), window);
    EXPECT_EQ(at<uint32_t>(notified[0].data(), 12), selection);
    // The plain form, selecting nothing: no further event.
    wyr_xfixes_select_selection_input(c, window, selection, 0);
    core(22, 0, Body().u32(0).u32(selection).u32(0));
    for (auto &event : events()) // the old owner's core SelectionClear only
        EXPECT_EQ(event[0], 29);
    destroy_window(window);
}

TEST_F(XfixesScenario, CursorsImagesNamesAndReplacement) {
    uint32_t big = cursor_with_hot_spot(1, 2);
    // A second cursor with another hot spot, named.
    uint32_t named = cursor_with_hot_spot(3, 4);
    const std::string name = "wyrcursor"; // 9 bytes: 3 pad bytes follow
    expect_no_error(
        wyr_xfixes_set_cursor_name_checked(c, named, uint16_t(name.size()), name.data()).sequence);
    Owned<wyr_xfixes_get_cursor_name_reply_t> got(
        wyr_xfixes_get_cursor_name_reply(c, wyr_xfixes_get_cursor_name(c, named), nullptr));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->atom, intern_atom(name));
    EXPECT_EQ(got->nbytes, name.size());
    EXPECT_EQ(std::string(wyr_xfixes_get_cursor_name_name(got.get()),
                          size_t(wyr_xfixes_get_cursor_name_name_length(got.get()))),
              name);
    EXPECT_EQ(wyr_xfixes_get_cursor_name_sizeof(got.get()), 32 + 9); // the name has no pad
    EXPECT_EQ(wyr_xfixes_get_cursor_name_name_end(got.get()).data,
              wyr_xfixes_get_cursor_name_name(got.get()) + name.size());

    // Cursor notification and the current cursor: the pointer lies on the
    // root window, so the root's cursor is the one shown.
    expect_no_error(wyr_xfixes_select_cursor_input_checked(c, root(), 1 /* display cursor */).sequence);
    set_cursor(root(), named);
    Owned<wyr_xfixes_get_cursor_image_reply_t> image(
        wyr_xfixes_get_cursor_image_reply(c, wyr_xfixes_get_cursor_image(c), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->xhot, 3);
    EXPECT_EQ(image->yhot, 4);
    ASSERT_EQ(wyr_xfixes_get_cursor_image_cursor_image_length(image.get()), 256);
    EXPECT_EQ(wyr_xfixes_get_cursor_image_sizeof(image.get()), 32 + 1024);
    const uint32_t *pixels = wyr_xfixes_get_cursor_image_cursor_image(image.get());
    EXPECT_EQ(pixels[0], 0xffff0000u);  // foreground, opaque red
    EXPECT_EQ(pixels[15], 0xff0000ffu); // background, opaque blue
    EXPECT_EQ(wyr_xfixes_get_cursor_image_cursor_image_end(image.get()).data,
              static_cast<const void *>(pixels + 256));

    Owned<wyr_xfixes_get_cursor_image_and_name_reply_t> both(wyr_xfixes_get_cursor_image_and_name_reply(
        c, wyr_xfixes_get_cursor_image_and_name_unchecked(c), nullptr));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->cursor_serial, image->cursor_serial);
    EXPECT_EQ(both->cursor_atom, got->atom);
    EXPECT_EQ(both->xhot, 3);
    ASSERT_EQ(wyr_xfixes_get_cursor_image_and_name_cursor_image_length(both.get()), 256);
    EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_cursor_image(both.get())[15], 0xff0000ffu);
    EXPECT_EQ(std::string(wyr_xfixes_get_cursor_image_and_name_name(both.get()),
                          size_t(wyr_xfixes_get_cursor_image_and_name_name_length(both.get()))),
              name);
    EXPECT_EQ(wyr_xfixes_get_cursor_image_and_name_sizeof(both.get()), 32 + 1024 + 9);

    bool notified = false;
    for (auto &event : events())
        if (event[0] == info.first_event + 1) { // CursorNotify
            notified = true;
            EXPECT_EQ(at<uint32_t>(event.data(), 4), root());
            EXPECT_EQ(at<uint32_t>(event.data(), 8), image->cursor_serial);
            EXPECT_EQ(at<uint32_t>(event.data(), 16), got->atom);
        }
    EXPECT_TRUE(notified);
    wyr_xfixes_select_cursor_input(c, root(), 0);

    // ChangeCursorByName: what shows a cursor of that name now shows `fresh`.
    uint32_t fresh = cursor_with_hot_spot(5, 6);
    expect_no_error(
        wyr_xfixes_change_cursor_by_name_checked(c, fresh, uint16_t(name.size()), name.data()).sequence);
    image.reset(wyr_xfixes_get_cursor_image_reply(c, wyr_xfixes_get_cursor_image_unchecked(c), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->xhot, 5);
    EXPECT_EQ(image->yhot, 6);
    // ChangeCursor: what shows `fresh` now shows `big` (hot spot 1, 2).
    expect_no_error(wyr_xfixes_change_cursor_checked(c, big, fresh).sequence);
    image.reset(wyr_xfixes_get_cursor_image_reply(c, wyr_xfixes_get_cursor_image(c), nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->xhot, 1);
    EXPECT_EQ(image->yhot, 2);
    // The plain forms.
    wyr_xfixes_change_cursor(c, big, named);
    wyr_xfixes_change_cursor_by_name(c, big, uint16_t(name.size()), name.data());
    wyr_xfixes_set_cursor_name(c, big, 3, "big");
    Owned<wyr_xfixes_get_cursor_name_reply_t> renamed(
        wyr_xfixes_get_cursor_name_reply(c, wyr_xfixes_get_cursor_name_unchecked(c, big), nullptr));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(std::string(wyr_xfixes_get_cursor_name_name(renamed.get()), 3), "big");

    // Hiding and showing: showing again is the one the server checks (a
    // cursor not hidden by this client cannot be shown: BadMatch).
    expect_no_error(wyr_xfixes_hide_cursor_checked(c, root()).sequence);
    expect_no_error(wyr_xfixes_show_cursor_checked(c, root()).sequence);
    expect_checked_error(wyr_xfixes_show_cursor_checked(c, root()).sequence, wyr_x11::bad_match, root(),
                         info.major_opcode, 30);
    wyr_xfixes_hide_cursor(c, root());
    wyr_xfixes_show_cursor(c, root());

    set_cursor(root(), 0);
    for (auto cursor : {big, named, fresh})
        free_cursor(cursor);
}

TEST_F(XfixesScenario, PointerBarriersAreCreatedAndDeleted) {
    wyr_xfixes_barrier_t barrier = new_id();
    expect_no_error(
        wyr_xfixes_create_pointer_barrier_checked(c, barrier, root(), 100, 0, 100, 200, 0, 0, nullptr)
            .sequence);
    expect_no_error(wyr_xfixes_delete_pointer_barrier_checked(c, barrier).sequence);
    // With a device list: the master pointer, device 2.
    const uint16_t devices[] = {2};
    expect_no_error(wyr_xfixes_create_pointer_barrier_checked(c, barrier, root(), 0, 50, 300, 50,
                                                              1 /* positive x */, 1, devices)
                        .sequence);
    wyr_xfixes_delete_pointer_barrier(c, barrier);
    wyr_xfixes_create_pointer_barrier(c, barrier, root(), 10, 10, 10, 20, 0, 0, nullptr);
    wyr_xfixes_delete_pointer_barrier(c, barrier);
    // A barrier that is neither horizontal nor vertical is a BadValue.
    expect_checked_error(
        wyr_xfixes_create_pointer_barrier_checked(c, barrier, root(), 0, 0, 10, 10, 0, 0, nullptr).sequence,
        wyr_x11::bad_value, barrier, info.major_opcode, 31);
}

TEST_F(XfixesScenario, ClientDisconnectModeQueriesBackAsSet) {
    if (major_version < 6)
        GTEST_SKIP() << "the server speaks XFIXES " << major_version << ", disconnect modes need 6";
    expect_no_error(wyr_xfixes_set_client_disconnect_mode_checked(c, 1 /* terminate */).sequence);
    Owned<wyr_xfixes_get_client_disconnect_mode_reply_t> reply(wyr_xfixes_get_client_disconnect_mode_reply(
        c, wyr_xfixes_get_client_disconnect_mode(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->disconnect_mode, 1u);
    wyr_xfixes_set_client_disconnect_mode(c, 0 /* default */);
    reply.reset(wyr_xfixes_get_client_disconnect_mode_reply(
        c, wyr_xfixes_get_client_disconnect_mode_unchecked(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->disconnect_mode, 0u);
}

// Every request with an identifier the server does not know: the error must
// name that identifier and the request's opcodes.
TEST_F(XfixesScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    wyr_xfixes_region_t good = region_of({{0, 0, 1, 1}});
    const wyr_rectangle_t one{0, 0, 1, 1};
    const uint8_t bad_region = this->bad_region();
    const uint8_t bad_picture = wyr_x11_query_extension(c, "RENDER").first_error + 1;
    const ErrorCase cases[] = {
        {"ChangeSaveSet", wyr_xfixes_change_save_set_checked(c, 0, 0, 0, bad).sequence, wyr_x11::bad_window, 1},
        {"SelectSelectionInput", wyr_xfixes_select_selection_input_checked(c, bad, 1, 0).sequence,
         wyr_x11::bad_window, 2},
        {"SelectCursorInput", wyr_xfixes_select_cursor_input_checked(c, bad, 0).sequence, wyr_x11::bad_window, 3},
        {"CreateRegionFromBitmap", wyr_xfixes_create_region_from_bitmap_checked(c, new_id(), bad).sequence,
         wyr_x11::bad_pixmap, 6},
        {"CreateRegionFromWindow", wyr_xfixes_create_region_from_window_checked(c, new_id(), bad, 0).sequence,
         wyr_x11::bad_window, 7},
        {"CreateRegionFromGC", wyr_xfixes_create_region_from_gc_checked(c, new_id(), bad).sequence,
         wyr_x11::bad_gc, 8},
        {"CreateRegionFromPicture", wyr_xfixes_create_region_from_picture_checked(c, new_id(), bad).sequence,
         bad_picture, 9},
        {"DestroyRegion", wyr_xfixes_destroy_region_checked(c, bad).sequence, bad_region, 10},
        {"SetRegion", wyr_xfixes_set_region_checked(c, bad, 1, &one).sequence, bad_region, 11},
        {"CopyRegion", wyr_xfixes_copy_region_checked(c, bad, good).sequence, bad_region, 12},
        {"UnionRegion", wyr_xfixes_union_region_checked(c, good, bad, good).sequence, bad_region, 13},
        {"IntersectRegion", wyr_xfixes_intersect_region_checked(c, good, good, bad).sequence, bad_region, 14},
        {"SubtractRegion", wyr_xfixes_subtract_region_checked(c, bad, good, good).sequence, bad_region, 15},
        {"InvertRegion", wyr_xfixes_invert_region_checked(c, good, one, bad).sequence, bad_region, 16},
        {"TranslateRegion", wyr_xfixes_translate_region_checked(c, bad, 1, 1).sequence, bad_region, 17},
        {"RegionExtents", wyr_xfixes_region_extents_checked(c, good, bad).sequence, bad_region, 18},
        {"SetGCClipRegion", wyr_xfixes_set_gc_clip_region_checked(c, bad, good, 0, 0).sequence,
         wyr_x11::bad_gc, 20},
        {"SetWindowShapeRegion", wyr_xfixes_set_window_shape_region_checked(c, bad, 0, 0, 0, good).sequence,
         wyr_x11::bad_window, 21},
        {"SetPictureClipRegion", wyr_xfixes_set_picture_clip_region_checked(c, bad, good, 0, 0).sequence,
         bad_picture, 22},
        {"SetCursorName", wyr_xfixes_set_cursor_name_checked(c, bad, 1, "x").sequence, wyr_x11::bad_cursor, 23},
        {"ChangeCursor", wyr_xfixes_change_cursor_checked(c, bad, bad).sequence, wyr_x11::bad_cursor, 26},
        {"ChangeCursorByName", wyr_xfixes_change_cursor_by_name_checked(c, bad, 1, "x").sequence,
         wyr_x11::bad_cursor, 27},
        {"ExpandRegion", wyr_xfixes_expand_region_checked(c, bad, good, 1, 1, 1, 1).sequence, bad_region, 28},
        {"HideCursor", wyr_xfixes_hide_cursor_checked(c, bad).sequence, wyr_x11::bad_window, 29},
        {"ShowCursor", wyr_xfixes_show_cursor_checked(c, bad).sequence, wyr_x11::bad_window, 30},
        {"CreatePointerBarrier",
         wyr_xfixes_create_pointer_barrier_checked(c, new_id(), bad, 0, 0, 0, 10, 0, 0, nullptr).sequence,
         wyr_x11::bad_window, 31},
        {"DeletePointerBarrier", wyr_xfixes_delete_pointer_barrier_checked(c, bad).sequence, bad_barrier(), 32},
    };
    expect_checked_errors(cases, bad, major);
    // Requests with replies: the checked form reports through _reply ...
    expect_reply_error(wyr_xfixes_fetch_region_reply, wyr_xfixes_fetch_region(c, bad), bad_region, bad, major, 19);
    expect_reply_error(wyr_xfixes_get_cursor_name_reply, wyr_xfixes_get_cursor_name(c, bad), wyr_x11::bad_cursor,
                       bad, major, 24);
    // ... and the unchecked forms leave their errors to the connection.
    wyr_xfixes_fetch_region_reply(c, wyr_xfixes_fetch_region_unchecked(c, bad), nullptr);
    wyr_xfixes_destroy_region(c, bad);
    expect_errors_left(major, {{bad_region, bad, 19}, {bad_region, bad, 10}});
    destroy(good);
}

} // namespace
