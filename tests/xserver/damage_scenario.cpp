// DAMAGE against Xvfb, through the library's exported functions; the regions
// that Subtract and Add take are made and read through the XFIXES library.
#include "xfixes_regions.h"

#include <wyr/damage.h>

namespace {

using wyrxs::at;
using wyrxs::Owned;
using wyrxs::Rectangles;

// Report levels of Create.
constexpr uint8_t raw_rectangles = 0, delta_rectangles = 1, bounding_box = 2, non_empty = 3;

// A DamageNotify as the server sent it.
struct Notify {
    uint8_t level;
    uint32_t drawable, damage;
    wyr_rectangle_t area, geometry;
};

class DamageScenario : public wyrxs::RegionTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_damage_id))
            return;
        // The server answers Add (DAMAGE 1.1) and FetchRegion (XFIXES 2)
        // once the client said which version it speaks.
        ASSERT_TRUE(expect_reply(wyr_damage_query_version_reply, wyr_damage_query_version(c, 1, 1)));
        ASSERT_TRUE(expect_reply(wyr_xfixes_query_version_reply, wyr_xfixes_query_version(c, 6, 0)));
        bad_region = wyr_x11_extension(c, &wyr_xfixes_id).first_error + 0;
    }

    // The DamageNotify events that came in so far; other events fail the test.
    std::vector<Notify> notifications() {
        std::vector<Notify> out;
        for (auto &event : events()) {
            const uint8_t *e = event.data();
            EXPECT_EQ(e[0], info.first_event + 0) << "not a DamageNotify";
            out.push_back({e[1], at<uint32_t>(e, 4), at<uint32_t>(e, 8), at<wyr_rectangle_t>(e, 16),
                           at<wyr_rectangle_t>(e, 24)});
        }
        return out;
    }

    std::vector<wyr_rectangle_t> areas() {
        std::vector<wyr_rectangle_t> out;
        for (const Notify &n : notifications())
            out.push_back(n.area);
        return out;
    }

    uint8_t bad_region = 0;
};

TEST_F(DamageScenario, QueryVersionReportsOneOne) {
    Owned<wyr_damage_query_version_reply_t> reply(
        wyr_damage_query_version_reply(c, wyr_damage_query_version_unchecked(c, 1, 1), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->response_type, 1);
    EXPECT_EQ(reply->major_version, 1u);
    EXPECT_EQ(reply->minor_version, 1u);
    // A client that speaks 1.0 is answered with 1.0.
    reply.reset(wyr_damage_query_version_reply(c, wyr_damage_query_version(c, 1, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 1u);
    EXPECT_EQ(reply->minor_version, 0u);
}

TEST_F(DamageScenario, DrawingIsReportedAtEachLevel) {
    uint32_t pixmap = create_pixmap(24, 64, 64);
    uint32_t gc = create_gc(pixmap, 0x123456);
    // Two fills, {0, 0, 2, 2} then {10, 10, 2, 2}, and the areas reported.
    struct Case {
        uint8_t level;
        std::vector<wyr_rectangle_t> areas; // empty: not checked, one event
    };
    const Case cases[] = {
        {raw_rectangles, {{0, 0, 2, 2}, {10, 10, 2, 2}}},
        {delta_rectangles, {{0, 0, 2, 2}, {10, 10, 2, 2}}},
        {bounding_box, {{0, 0, 2, 2}, {0, 0, 12, 12}}},
        {non_empty, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.level));
        wyr_damage_damage_t damage = new_id();
        expect_no_error(wyr_damage_create_checked(c, damage, pixmap, k.level).sequence);
        EXPECT_TRUE(notifications().empty());
        fill_rectangle(pixmap, gc, 0, 0, 2, 2);
        fill_rectangle(pixmap, gc, 10, 10, 2, 2);
        std::vector<Notify> events = notifications();
        if (k.areas.empty()) {
            ASSERT_EQ(events.size(), 1u); // the damage became non-empty once
        } else {
            ASSERT_EQ(events.size(), k.areas.size());
            for (size_t i = 0; i < events.size(); ++i)
                EXPECT_EQ(events[i].area, k.areas[i]) << "event " << i;
        }
        for (const Notify &n : events) {
            EXPECT_EQ(n.level, k.level);
            EXPECT_EQ(n.drawable, pixmap);
            EXPECT_EQ(n.damage, damage);
            EXPECT_EQ(n.geometry, (wyr_rectangle_t{0, 0, 64, 64}));
        }
        expect_no_error(wyr_damage_destroy_checked(c, damage).sequence);
        // Destroyed: drawing reports nothing.
        fill_rectangle(pixmap, gc, 0, 0, 2, 2);
        EXPECT_TRUE(notifications().empty());
    }

    // The plain forms; a window's damage is in the window's coordinates,
    // its geometry in the root's.
    uint32_t window = create_window(root(), 100, 200, 30, 20);
    map_window(window);
    uint32_t window_gc = create_gc(window, 0xff);
    wyr_damage_damage_t damage = new_id();
    wyr_damage_create(c, damage, window, raw_rectangles);
    notifications(); // whatever the mapping exposed
    fill_rectangle(window, window_gc, 3, 4, 5, 6);
    std::vector<Notify> events = notifications();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].drawable, window);
    EXPECT_EQ(events[0].area, (wyr_rectangle_t{3, 4, 5, 6}));
    EXPECT_EQ(events[0].geometry, (wyr_rectangle_t{100, 200, 30, 20}));
    wyr_damage_destroy(c, damage);
    fill_rectangle(window, window_gc, 3, 4, 5, 6);
    EXPECT_TRUE(notifications().empty());
    free_gc(window_gc);
    destroy_window(window);
    free_gc(gc);
    free_pixmap(pixmap);
}

TEST_F(DamageScenario, SubtractHandsOverTheDamageAndAddReportsARegion) {
    uint32_t pixmap = create_pixmap(24, 64, 64);
    uint32_t gc = create_gc(pixmap, 0);
    // The delta level: the server keeps no damage for the raw level, so
    // there Subtract has nothing to hand over.
    wyr_damage_damage_t damage = new_id();
    expect_no_error(wyr_damage_create_checked(c, damage, pixmap, delta_rectangles).sequence);
    wyr_xfixes_region_t parts = region_of({});

    // No repair region: all of the damage goes to parts, none stays.
    fill_rectangle(pixmap, gc, 0, 0, 2, 2);
    fill_rectangle(pixmap, gc, 10, 10, 2, 2);
    notifications();
    expect_no_error(wyr_damage_subtract_checked(c, damage, 0, parts).sequence);
    EXPECT_EQ(fetch(parts), (Rectangles{{0, 0, 2, 2}, {10, 10, 2, 2}}));
    wyr_damage_subtract(c, damage, 0, parts);
    EXPECT_TRUE(fetch(parts).empty());

    // A repair region: parts gets the damage within it, the rest stays (and
    // is reported again).
    fill_rectangle(pixmap, gc, 0, 0, 10, 10);
    notifications();
    wyr_xfixes_region_t repair = region_of({{0, 0, 5, 10}});
    expect_no_error(wyr_damage_subtract_checked(c, damage, repair, parts).sequence);
    EXPECT_EQ(fetch(parts), (Rectangles{{0, 0, 5, 10}}));
    EXPECT_EQ(areas(), (std::vector<wyr_rectangle_t>{{5, 0, 5, 10}}));
    wyr_damage_subtract(c, damage, 0, parts);
    EXPECT_EQ(fetch(parts), (Rectangles{{5, 0, 5, 10}}));

    // Add damages the drawable by a region, as drawing would.
    wyr_xfixes_region_t added = region_of({{20, 30, 4, 4}});
    expect_no_error(wyr_damage_add_checked(c, pixmap, added).sequence);
    EXPECT_EQ(areas(), (std::vector<wyr_rectangle_t>{{20, 30, 4, 4}}));
    wyr_damage_subtract(c, damage, 0, parts);
    EXPECT_EQ(fetch(parts), (Rectangles{{20, 30, 4, 4}}));
    wyr_xfixes_set_region(c, added, 1, std::vector<wyr_rectangle_t>{{1, 2, 3, 4}}.data());
    wyr_damage_add(c, pixmap, added);
    EXPECT_EQ(areas(), (std::vector<wyr_rectangle_t>{{1, 2, 3, 4}}));

    wyr_damage_destroy(c, damage);
    for (auto region : {parts, repair, added})
        wyr_xfixes_destroy_region(c, region);
    free_gc(gc);
    free_pixmap(pixmap);
}

// Every request with an identifier the server does not know: the error must
// name that identifier and the request's opcodes.
TEST_F(DamageScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    const uint8_t bad_damage = info.first_error + 0;
    uint32_t pixmap = create_pixmap(24, 8, 8);
    wyr_damage_damage_t damage = new_id();
    expect_no_error(wyr_damage_create_checked(c, damage, pixmap, non_empty).sequence);
    wyr_xfixes_region_t region = region_of({{0, 0, 1, 1}});
    const ErrorCase cases[] = {
        {"Create", wyr_damage_create_checked(c, new_id(), bad, raw_rectangles).sequence, wyr_x11::bad_drawable, 1},
        {"Destroy", wyr_damage_destroy_checked(c, bad).sequence, bad_damage, 2},
        {"Subtract damage", wyr_damage_subtract_checked(c, bad, 0, 0).sequence, bad_damage, 3},
        {"Subtract repair", wyr_damage_subtract_checked(c, damage, bad, region).sequence, bad_region, 3},
        {"Subtract parts", wyr_damage_subtract_checked(c, damage, region, bad).sequence, bad_region, 3},
        {"Add drawable", wyr_damage_add_checked(c, bad, region).sequence, wyr_x11::bad_drawable, 4},
        {"Add region", wyr_damage_add_checked(c, pixmap, bad).sequence, bad_region, 4},
    };
    expect_checked_errors(cases, bad, major);
    // A level the server does not know is a BadValue naming it.
    expect_checked_error(wyr_damage_create_checked(c, new_id(), pixmap, 4).sequence, wyr_x11::bad_value, 4, major,
                         1);
    // The plain forms leave their errors to the connection.
    wyr_damage_destroy(c, bad);
    wyr_damage_add(c, bad, region);
    expect_errors_left(major, {{bad_damage, bad, 2}, {wyr_x11::bad_drawable, bad, 4}});

    wyr_damage_destroy(c, damage);
    wyr_xfixes_destroy_region(c, region);
    free_pixmap(pixmap);
}

} // namespace
