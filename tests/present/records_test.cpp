// Present records read in memory: the notify list of a Pixmap request and of
// a RedirectNotify event, their sizes, and the two iterators.
#include <wyr/present.h>

#include "wyr_tables.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace wyrtest::names;

struct CountCase {
    uint32_t length_word;
    int count;
};

// A Pixmap request of length word W is 4 x W bytes; its notify records lie
// after the 72-byte fixed part, and a request shorter than that has none.
TEST(PresentPixmap, NotifyCountFromTheRequestLength) {
    const CountCase cases[] = {
        {0, 0},  {1, 0},  {17, 0}, {18, 0}, {19, 0},
        {20, 1}, {21, 1}, {22, 2}, {65535, 32758},
    };
    for (const CountCase &tc : cases) {
        SCOPED_TRACE(tc.length_word);
        Buffer request(std::max<size_t>(4, 4 * size_t{tc.length_word}));
        request.put16(2, static_cast<uint16_t>(tc.length_word));
        const auto *R = request.as<wyr_present_pixmap_request_t>();
        EXPECT_EQ(wyr_present_pixmap_notifies_length(R), tc.count);
        const wyr_present_notify_iterator_t i = wyr_present_pixmap_notifies_iterator(R);
        expect_at(i, request.data(), {72, tc.count, 72});
        EXPECT_EQ(static_cast<void *>(wyr_present_pixmap_notifies(R)), request.data() + 72);
    }
}

TEST(PresentPixmap, Sizeof) {
    Buffer request(72);
    EXPECT_EQ(wyr_present_pixmap_sizeof(request.data(), 0), 72);
    EXPECT_EQ(wyr_present_pixmap_sizeof(request.data(), 3), 96);
    EXPECT_EQ(wyr_present_pixmap_sizeof(nullptr, 1), 80); // the buffer is not read
}

// A RedirectNotify record of length word L is 4 x L bytes, its fixed part
// included; the notify records fill it from byte 112.  A record shorter than
// its fixed part has none, and a length in bytes past 32 bits is taken as
// its low 32 bits, which never counts more records than the record holds.
TEST(PresentRedirectNotify, NotifyCountFromTheLengthWord) {
    const CountCase cases[] = {
        {0, 0},           {1, 0},           {27, 0},          {28, 0},
        {29, 0},          {30, 1},          {31, 1},          {32, 2},
        {0x3FFFFFFF, 536870897}, {0x40000000, 0}, {0x4000001B, 0}, {0x4000001E, 1},
        {0xFFFFFFFF, 536870897},
    };
    for (const CountCase &tc : cases) {
        SCOPED_TRACE(tc.length_word);
        const size_t laid_out = tc.length_word <= 32 ? 4 * size_t{tc.length_word} : 112;
        Buffer event(std::max<size_t>(8, laid_out));
        event.put32(4, tc.length_word);
        const auto *E = event.as<wyr_present_redirect_notify_event_t>();
        EXPECT_EQ(wyr_present_redirect_notify_notifies_length(E), tc.count);
        const wyr_present_notify_iterator_t i = wyr_present_redirect_notify_notifies_iterator(E);
        expect_at(i, event.data(), {112, tc.count, 112});
        EXPECT_EQ(static_cast<void *>(wyr_present_redirect_notify_notifies(E)), event.data() + 112);
    }
}

TEST(PresentRedirectNotify, Sizeof) {
    Buffer event(112);
    EXPECT_EQ(wyr_present_redirect_notify_sizeof(event.data(), 0), 112);
    EXPECT_EQ(wyr_present_redirect_notify_sizeof(event.data(), 2), 128);
    EXPECT_EQ(wyr_present_redirect_notify_sizeof(nullptr, 1), 120);
}

// Walking the notify records of an event record with two of them, with the
// step, lands where the end and _sizeof say the record ends.
TEST(PresentRedirectNotify, WalkTheNotifyRecords) {
    Buffer event(128);
    event.put32(4, 32).put32(112, 0xAA).put32(116, 7).put32(120, 0xBB).put32(124, 8);
    const auto *E = event.as<wyr_present_redirect_notify_event_t>();
    wyr_present_notify_iterator_t i = wyr_present_redirect_notify_notifies_iterator(E);
    ASSERT_EQ(i.remaining, 2);
    EXPECT_EQ(i.data->window, 0xAAu);
    EXPECT_EQ(i.data->serial, 7u);
    const wyr_untyped_iterator_t end = wyr_present_notify_end(i);
    wyr_present_notify_next(&i);
    EXPECT_EQ(i.data->window, 0xBBu);
    EXPECT_EQ(i.data->serial, 8u);
    EXPECT_EQ(i.remaining, 1);
    EXPECT_EQ(i.index, 120);
    wyr_present_notify_next(&i);
    EXPECT_EQ(i.remaining, 0);
    EXPECT_EQ(static_cast<void *>(i.data), end.data);
    EXPECT_EQ(end.data, event.data() + 128);
    EXPECT_EQ(end.index, wyr_present_redirect_notify_sizeof(E, 2));
}

TEST(PresentIterators, NotifyAndEventSteps) {
    wyr_present_notify_t notifies[3] = {};
    const wyr_untyped_iterator_t notify_end =
        wyr_present_notify_end(wyr_present_notify_iterator_t{notifies, 2, 72});
    expect_at(notify_end, notifies + 2, 0, 88);

    wyr_present_event_t events[3] = {};
    wyr_present_event_iterator_t e{events, 2, 0};
    wyr_present_event_next(&e);
    expect_at(e, events + 1, 1, 4);
    const wyr_untyped_iterator_t event_end = wyr_present_event_end(e);
    expect_at(event_end, events + 2, 0, 8);
}

} // namespace
