// Present against Xvfb, through the library's exported functions; regions
// and fences come from the XFIXES and SYNC libraries.
//
// Xvfb presents through the server's software fallback: its media-stream
// counter runs from a timer at 60 Hz, and a pixmap is always copied into the
// window.  Present events are generic events: byte 1 the extension's major
// opcode, bytes 8-9 the event type.
//
// Left out:
// - a Pixmap whose notify list is not empty, carried out.  Xvfb (21.1) dies
//   of a segmentation fault at address 0x10 when such a presentation
//   completes, from its vblank timer; the same request written out by hand,
//   byte for byte from the published protocol (72-byte fixed part, then
//   window and serial of each record), kills it the same way, while the
//   same request with no records completes.  The list is proven by the
//   BadWindow that the server raises for a notify record's window it does
//   not know, which it can only name when it read the list where we put it.
// - RedirectNotify (and so the functions over its record): the server
//   redirects no presentation, so no such event can be had from it.
#include "xfixes_regions.h"

#include <wyr/present.h>
#include <wyr/sync.h>

#include <chrono>
#include <thread>

namespace {

using wyrxs::at;
using wyrxs::Body;
using wyrxs::Owned;

// Event types and their selection bits.
constexpr uint16_t configure_notify = 0;
constexpr uint16_t complete_notify = 1;
constexpr uint16_t idle_notify = 2;
constexpr uint32_t configure_mask = 1, complete_mask = 2, idle_mask = 4;
// CompleteNotify kinds and modes.
constexpr uint8_t kind_pixmap = 0, kind_notify_msc = 1;
constexpr uint8_t mode_copy = 0;
constexpr uint32_t option_copy = 2;

constexpr uint16_t side = 20;

class PresentScenario : public wyrxs::RegionTest {
protected:
    void SetUp() override {
        if (!UseExtension(&wyr_present_id))
            return;
        ASSERT_TRUE(expect_reply(wyr_present_query_version_reply, wyr_present_query_version(c, 1, 2)));
        // Fences and regions of the other two extensions.
        ASSERT_TRUE(expect_reply(wyr_xfixes_query_version_reply, wyr_xfixes_query_version(c, 5, 0)));
        ASSERT_TRUE(expect_reply(wyr_sync_initialize_reply, wyr_sync_initialize(c, 3, 1)));
    }

    // The Present events of `type` for `window` that come within two
    // seconds, until `count` of them are in.  Other events are kept for a
    // later wait.
    std::vector<std::vector<uint8_t>> wait_for(uint16_t type, uint32_t window, size_t count = 1) {
        std::vector<std::vector<uint8_t>> found;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            for (auto &event : wyr_x11_take_events(c))
                pending.push_back(std::move(event));
            for (auto i = pending.begin(); i != pending.end() && found.size() < count;) {
                if (is_present(*i, type) && at<uint32_t>(i->data(), 16) == window) {
                    found.push_back(std::move(*i));
                    i = pending.erase(i);
                } else {
                    ++i;
                }
            }
            if (found.size() == count || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            wyr_x11_sync(c);
        }
        EXPECT_EQ(found.size(), count) << "Present event " << type << " for window " << window;
        return found;
    }

    bool is_present(const std::vector<uint8_t> &event, uint16_t type) const {
        return event.size() >= 32 && event[0] == 35 && event[1] == info.major_opcode &&
               at<uint16_t>(event.data(), 8) == type;
    }

    // No Present event has come (after a round trip).
    void expect_no_present_event(const char *why) {
        for (auto &event : events())
            pending.push_back(std::move(event));
        for (const auto &event : pending)
            EXPECT_FALSE(event[0] == 35 && event[1] == info.major_opcode) << why;
        pending.clear();
    }

    // A CompleteNotify: kind, mode, selection, window, serial; the counter value.
    uint64_t expect_complete(const std::vector<uint8_t> &e, uint8_t kind, uint32_t eid,
                             uint32_t window, uint32_t serial) {
        EXPECT_EQ(e.size(), 40u);
        EXPECT_EQ(at<uint32_t>(e.data(), 4), 2u);
        EXPECT_EQ(e[10], kind);
        EXPECT_EQ(e[11], mode_copy);
        EXPECT_EQ(at<uint32_t>(e.data(), 12), eid);
        EXPECT_EQ(at<uint32_t>(e.data(), 16), window);
        EXPECT_EQ(at<uint32_t>(e.data(), 20), serial);
        return at<uint64_t>(e.data(), 32);
    }

    uint32_t painted_window(uint32_t fill) {
        uint32_t window = create_window(root(), 0, 0, side, side);
        map_window(window);
        paint(window, fill, 0, 0, side, side);
        return window;
    }

    uint32_t painted_pixmap(uint16_t width, uint16_t height, uint32_t fill) {
        uint32_t pixmap = create_pixmap(24, width, height);
        paint(pixmap, fill, 0, 0, width, height);
        return pixmap;
    }

    wyr_sync_fence_t fence(uint8_t triggered) {
        wyr_sync_fence_t f = new_id();
        expect_no_error(wyr_sync_create_fence_checked(c, root(), f, triggered).sequence);
        return f;
    }
    uint8_t triggered(wyr_sync_fence_t f) {
        Owned<wyr_sync_query_fence_reply_t> reply =
            expect_reply(wyr_sync_query_fence_reply, wyr_sync_query_fence(c, f));
        return reply ? reply->triggered : 0xff;
    }

    std::vector<std::vector<uint8_t>> pending;
};

TEST_F(PresentScenario, QueryVersionAnswersNoHigherThanAsked) {
    Owned<wyr_present_query_version_reply_t> reply(
        wyr_present_query_version_reply(c, wyr_present_query_version(c, 1, 0), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 1u);
    EXPECT_EQ(reply->minor_version, 0u);
    reply.reset(wyr_present_query_version_reply(c, wyr_present_query_version_unchecked(c, 1, 99), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->major_version, 1u);
    EXPECT_GE(reply->minor_version, 2u);
    EXPECT_LT(reply->minor_version, 99u);
}

TEST_F(PresentScenario, QueryCapabilitiesOfAWindowAndOfTheRoot) {
    uint32_t window = create_window(root(), 0, 0, side, side);
    Owned<wyr_present_query_capabilities_reply_t> reply(
        wyr_present_query_capabilities_reply(c, wyr_present_query_capabilities(c, window), nullptr));
    ASSERT_TRUE(reply);
    // The software fallback offers no asynchronous flips, fences or UST timing.
    WYRXS_EXPECT_ZERO_FIELD(reply, capabilities, 8, 4);
    EXPECT_EQ(reply->length, 0u);
    reply.reset(wyr_present_query_capabilities_reply(c, wyr_present_query_capabilities_unchecked(c, root()),
                                                     nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->capabilities, 0u);
    destroy_window(window);
}

TEST_F(PresentScenario, SelectInputReportsConfigureNotify) {
    uint32_t window = create_window(root(), 0, 0, side, side);
    wyr_present_event_t eid = new_id();
    expect_no_error(wyr_present_select_input_checked(c, eid, window, configure_mask).sequence);
    // ConfigureWindow: x 7, width 33.
    core(12, 0, Body().u32(window).u16(0x1 | 0x4).pad(2).u32(7).u32(33));
    auto found = wait_for(configure_notify, window);
    ASSERT_EQ(found.size(), 1u);
    const auto &e = found[0];
    EXPECT_EQ(at<uint32_t>(e.data(), 12), eid);
    EXPECT_EQ(at<int16_t>(e.data(), 20), 7);
    EXPECT_EQ(at<int16_t>(e.data(), 22), 0);
    EXPECT_EQ(at<uint16_t>(e.data(), 24), 33);
    EXPECT_EQ(at<uint16_t>(e.data(), 26), side);
    // Deselected (mask 0, plain form): no more events.
    wyr_present_select_input(c, eid, window, 0);
    core(12, 0, Body().u32(window).u16(0x4).pad(2).u32(40));
    expect_no_present_event("an event after the selection was cleared");
    destroy_window(window);
}

TEST_F(PresentScenario, NotifyMSCCompletesAtTheCounterValue) {
    uint32_t window = create_window(root(), 0, 0, side, side);
    map_window(window);
    wyr_present_event_t eid = new_id();
    wyr_present_select_input(c, eid, window, complete_mask);
    // Target 0, no divisor: at once, with the current counter value.
    expect_no_error(wyr_present_notify_msc_checked(c, window, 0x5eed, 0, 0, 0).sequence);
    auto found = wait_for(complete_notify, window);
    ASSERT_EQ(found.size(), 1u);
    uint64_t msc = expect_complete(found[0], kind_notify_msc, eid, window, 0x5eed);
    EXPECT_GT(msc, 0u);
    EXPECT_NE(at<uint64_t>(found[0].data(), 24), 0u); // the time of that counter value
    // Three frames later (the plain form).
    wyr_present_notify_msc(c, window, 77, msc + 3, 0, 0);
    found = wait_for(complete_notify, window);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(expect_complete(found[0], kind_notify_msc, eid, window, 77), msc + 3);
    // The next value past the current one that leaves 1 after division by 2.
    expect_no_error(wyr_present_notify_msc_checked(c, window, 78, 0, 2, 1).sequence);
    found = wait_for(complete_notify, window);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(expect_complete(found[0], kind_notify_msc, eid, window, 78) % 2, 1u);
    destroy_window(window);
}

TEST_F(PresentScenario, APixmapIsCopiedAtItsOffsetWithinItsValidRegion) {
    uint32_t window = painted_window(0x000000);
    uint32_t pixmap = painted_pixmap(10, 10, 0xff8000);
    wyr_present_event_t eid = new_id();
    expect_no_error(wyr_present_select_input_checked(c, eid, window, complete_mask | idle_mask).sequence);
    // The whole pixmap is valid, but only its top-left 4 x 4 is to be
    // updated; it lands at (5, 7).
    wyr_xfixes_region_t valid = region_of({{0, 0, 10, 10}}), update = region_of({{0, 0, 4, 4}});
    wyr_sync_fence_t idle = fence(0);
    expect_no_error(wyr_present_pixmap_checked(c, window, pixmap, 41, valid, update, 5, 7, 0, 0, idle,
                                               option_copy, 0, 0, 0, 0, nullptr)
                        .sequence);
    auto complete = wait_for(complete_notify, window);
    ASSERT_EQ(complete.size(), 1u);
    uint64_t msc = expect_complete(complete[0], kind_pixmap, eid, window, 41);
    auto idled = wait_for(idle_notify, window);
    ASSERT_EQ(idled.size(), 1u);
    // IdleNotify: selection, window, serial, pixmap, idle fence.
    const auto &e = idled[0];
    EXPECT_EQ(e.size(), 32u);
    EXPECT_EQ(at<uint32_t>(e.data(), 12), eid);
    EXPECT_EQ(at<uint32_t>(e.data(), 20), 41u);
    EXPECT_EQ(at<uint32_t>(e.data(), 24), pixmap);
    EXPECT_EQ(at<uint32_t>(e.data(), 28), idle);
    EXPECT_EQ(triggered(idle), 1);

    EXPECT_EQ(pixel(window, 5, 7), 0xff8000u);
    EXPECT_EQ(pixel(window, 8, 10), 0xff8000u);
    EXPECT_EQ(pixel(window, 9, 10), 0x000000u);  // past the update region
    EXPECT_EQ(pixel(window, 8, 11), 0x000000u);
    EXPECT_EQ(pixel(window, 4, 7), 0x000000u);   // before the offset
    EXPECT_EQ(pixel(window, 5, 6), 0x000000u);

    // The plain form, no regions (the whole pixmap), at a negative offset:
    // from (-6, -6), so its bottom-right 4 x 4 shows; three frames on.
    uint32_t blue = painted_pixmap(10, 10, 0x0000ff);
    wyr_present_pixmap(c, window, blue, 42, 0, 0, -6, -6, 0, 0, 0, option_copy, msc + 3, 0, 0, 0, nullptr);
    complete = wait_for(complete_notify, window);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_GE(expect_complete(complete[0], kind_pixmap, eid, window, 42), msc + 3);
    EXPECT_EQ(pixel(window, 0, 0), 0x0000ffu);
    EXPECT_EQ(pixel(window, 3, 3), 0x0000ffu);
    EXPECT_EQ(pixel(window, 4, 4), 0x000000u);
    EXPECT_EQ(pixel(window, 5, 7), 0xff8000u);
    wyr_x11_take_events(c);

    wyr_xfixes_destroy_region(c, valid);
    wyr_xfixes_destroy_region(c, update);
    wyr_sync_destroy_fence(c, idle);
    free_pixmap(blue);
    free_pixmap(pixmap);
    destroy_window(window);
}

TEST_F(PresentScenario, APresentationWaitsForItsFence) {
    uint32_t window = painted_window(0x000000);
    uint32_t pixmap = painted_pixmap(side, side, 0x00ff00);
    wyr_present_event_t eid = new_id();
    wyr_present_select_input(c, eid, window, complete_mask);
    wyr_sync_fence_t wait = fence(0);
    expect_no_error(wyr_present_pixmap_checked(c, window, pixmap, 7, 0, 0, 0, 0, 0, wait, 0, option_copy, 0,
                                               0, 0, 0, nullptr)
                        .sequence);
    // Held by the fence: nothing yet, the window still black.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    expect_no_present_event("presented before the fence");
    EXPECT_EQ(pixel(window, 0, 0), 0x000000u);
    wyr_sync_trigger_fence(c, wait);
    auto complete = wait_for(complete_notify, window);
    ASSERT_EQ(complete.size(), 1u);
    expect_complete(complete[0], kind_pixmap, eid, window, 7);
    EXPECT_EQ(pixel(window, side - 1, side - 1), 0x00ff00u);
    wyr_sync_destroy_fence(c, wait);
    free_pixmap(pixmap);
    destroy_window(window);
}

TEST_F(PresentScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint8_t major = info.major_opcode;
    const uint32_t bad = new_id(); // never created
    const wyr_x11::extension_info xfixes = extension(&wyr_xfixes_id);
    const wyr_x11::extension_info sync = extension(&wyr_sync_id);
    const wyr_x11::extension_info randr = wyr_x11_query_extension(c, "RANDR");
    uint32_t window = create_window(root(), 0, 0, side, side);
    map_window(window);
    uint32_t pixmap = create_pixmap(24, side, side);
    const wyr_present_notify_t bad_notify{bad, 1};
    const ValueErrorCase cases[] = {
        {"Pixmap window", wyr_present_pixmap_checked(c, bad, pixmap, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr).sequence,
         wyr_x11::bad_window, bad, 1},
        {"Pixmap pixmap", wyr_present_pixmap_checked(c, window, bad, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr).sequence,
         wyr_x11::bad_pixmap, bad, 1},
        {"Pixmap valid", wyr_present_pixmap_checked(c, window, pixmap, 0, bad, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr).sequence,
         uint8_t(xfixes.first_error + 0), bad, 1},
        {"Pixmap update", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, bad, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr).sequence,
         uint8_t(xfixes.first_error + 0), bad, 1},
        {"Pixmap target CRTC", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, 0, 0, 0, bad, 0, 0, 0, 0, 0, 0, 0, nullptr).sequence,
         uint8_t(randr.first_error + 1), bad, 1},
        {"Pixmap wait fence", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, 0, 0, 0, 0, bad, 0, 0, 0, 0, 0, 0, nullptr).sequence,
         uint8_t(sync.first_error + 2), bad, 1},
        {"Pixmap idle fence", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, 0, 0, 0, 0, 0, bad, 0, 0, 0, 0, 0, nullptr).sequence,
         uint8_t(sync.first_error + 2), bad, 1},
        {"Pixmap options", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, 0, 0, 0, 0, 0, 0, 0x100, 0, 0, 0, 0, nullptr).sequence,
         wyr_x11::bad_value, 0x100, 1},
        // A remainder not below its divisor; the error names its low 32 bits.
        {"Pixmap remainder", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                        0x100000004ull, 0x100000005ull, 0, nullptr).sequence,
         wyr_x11::bad_value, 5, 1},
        {"Pixmap notify window", wyr_present_pixmap_checked(c, window, pixmap, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, &bad_notify).sequence,
         wyr_x11::bad_window, bad, 1},
        {"NotifyMSC window", wyr_present_notify_msc_checked(c, bad, 0, 0, 0, 0).sequence, wyr_x11::bad_window, bad, 2},
        {"NotifyMSC remainder", wyr_present_notify_msc_checked(c, window, 0, 0, 0x200000002ull, 0x300000003ull).sequence,
         wyr_x11::bad_value, 3, 2},
        {"NotifyMSC remainder without divisor", wyr_present_notify_msc_checked(c, window, 0, 0, 0, 9).sequence,
         wyr_x11::bad_value, 9, 2},
        {"SelectInput window", wyr_present_select_input_checked(c, new_id(), bad, complete_mask).sequence,
         wyr_x11::bad_window, bad, 3},
        {"SelectInput mask", wyr_present_select_input_checked(c, new_id(), window, 0x400).sequence,
         wyr_x11::bad_value, 0x400, 3},
    };
    expect_checked_errors(cases, major);
    // Neither a window nor a CRTC: RANDR's BadCrtc.
    expect_reply_error(wyr_present_query_capabilities_reply, wyr_present_query_capabilities(c, bad),
                       uint8_t(randr.first_error + 1), bad, major, 4);
    // Plain and unchecked forms: the errors go to the connection.
    wyr_present_notify_msc(c, bad, 0, 0, 0, 0);
    wyr_present_query_capabilities_reply(c, wyr_present_query_capabilities_unchecked(c, bad), nullptr);
    expect_errors_left(major, {{wyr_x11::bad_window, bad, 2}, {uint8_t(randr.first_error + 1), bad, 4}});
    free_pixmap(pixmap);
    destroy_window(window);
}

} // namespace
