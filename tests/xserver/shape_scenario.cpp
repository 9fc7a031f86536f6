// SHAPE against Xvfb, through the library's exported functions.
#include "xserver_fixture.h"

#include <wyr/shape.h>

namespace {

using wyrxs::at;
using wyrxs::Owned;

// Operations, kinds and orderings of the SHAPE protocol.
constexpr uint8_t op_set = 0, op_union = 1, op_intersect = 2, op_subtract = 3, op_invert = 4;
// These bytes serve twice: the requests send them as the kind, and the notify event carries the
// same value back in its second byte.
constexpr uint8_t bounding = 0, clip = 1, input = 2;
// With unsorted the client promises nothing about the order of its rectangles. With yx_banded it
// does promise, and the server answers BadMatch when the list breaks that order.
constexpr uint8_t unsorted = 0, yx_banded = 3;

using Rectangles = std::vector<wyr_rectangle_t>;

// The server handles one connection's requests in order. A test can therefore send a plain
// request, which returns nothing to wait for, and then read the result through a helper that waits
// for a reply: by then the request has taken effect.
class ShapeScenario : public wyrxs::ServerTest {
protected:
    void SetUp() override {
        UseExtension(&wyr_shape_id);
    }

    // The window's shape of that kind, as GetRectangles reports it, read
    // through the reply's accessors.
    Rectangles shape_of(uint32_t window, uint8_t kind, uint8_t *ordering = nullptr) {
        // With no reply the result is an empty vector, the same as for an empty shape, and
        // *ordering keeps whatever the caller put there.
        Owned<wyr_shape_get_rectangles_reply_t> reply =
            expect_reply(wyr_shape_get_rectangles_reply, wyr_shape_get_rectangles(c, window, kind));
        if (!reply)
            return {};
        const wyr_rectangle_t *rectangles = wyr_shape_get_rectangles_rectangles(reply.get());
        int length = wyr_shape_get_rectangles_rectangles_length(reply.get());
        EXPECT_EQ(uint32_t(length), reply->rectangles_len);
        // A rectangle is four 16-bit fields, 8 bytes, while the reply's length counts 4-byte units
        // past the fixed part. Two rectangles take 16 bytes, so length is 4.
        EXPECT_EQ(length * 8, 4 * int(reply->length));
        // The fixed part of a reply is 32 bytes and the rectangles follow it directly; with two of
        // them the size is 48.
        EXPECT_EQ(wyr_shape_get_rectangles_sizeof(reply.get()), 32 + 4 * int(reply->length));
        wyr_rectangle_iterator_t iterator = wyr_shape_get_rectangles_rectangles_iterator(reply.get());
        EXPECT_EQ(iterator.data, rectangles);
        EXPECT_EQ(iterator.remaining, length);
        // The iterator's index is a byte offset from the start of the reply, so it begins where
        // the list does.
        EXPECT_EQ(iterator.index, 32);
        if (ordering)
            *ordering = reply->ordering;
        // Copies the rectangles out, because the pointer leads into the reply and must not outlive
        // it.
        return {rectangles, rectangles + length};
    }

    Owned<wyr_shape_query_extents_reply_t> extents_of(uint32_t window) {
        return expect_reply(wyr_shape_query_extents_reply, wyr_shape_query_extents(c, window));
    }

    uint8_t input_selected(uint32_t window) {
        Owned<wyr_shape_input_selected_reply_t> reply =
            expect_reply(wyr_shape_input_selected_reply, wyr_shape_input_selected(c, window));
        // 0xff is neither 0 nor 1, so a missing reply fails a comparison with either state.
        return reply ? reply->enabled : 0xff;
    }

    // The server adds (x, y) to the rectangles before it applies the operation. An empty vector
    // sends a count of 0, which sets an empty shape and does not remove the shape. The default
    // ordering lets callers list rectangles in any order.
    void set_rectangles(uint32_t window, uint8_t kind, int16_t x, int16_t y, const Rectangles &rectangles,
                        uint8_t op = op_set, uint8_t ordering = unsorted) {
        expect_no_error(wyr_shape_rectangles_checked(c, op, kind, ordering, window, x, y,
                                                     uint32_t(rectangles.size()), rectangles.data())
                            .sequence);
    }
};

TEST_F(ShapeScenario, QueryVersionReportsOneOne) {
    Owned<wyr_shape_query_version_reply_t> reply(
        wyr_shape_query_version_reply(c, wyr_shape_query_version(c), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->response_type, 1);
    EXPECT_EQ(reply->major_version, 1);
    EXPECT_GE(reply->minor_version, 1); // the input kind came with 1.1
    // The unchecked form differs in where an error would go, not in the reply, so both must report
    // the same version.
    Owned<wyr_shape_query_version_reply_t> again(
        wyr_shape_query_version_reply(c, wyr_shape_query_version_unchecked(c), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->minor_version, reply->minor_version);
}

TEST_F(ShapeScenario, AWindowShapedByRectanglesReturnsThem) {
    // The position (10, 20) must not show up in the results below: shapes are relative to the
    // window's own origin.
    uint32_t window = create_window(root(), 10, 20, 100, 80);
    // Unshaped: each kind is the whole window (no border).
    for (uint8_t kind : {bounding, clip, input}) {
        SCOPED_TRACE(int(kind));
        // Starts at a value that is no ordering, so that the check below proves shape_of stored
        // one.
        uint8_t ordering = 0xff;
        EXPECT_EQ(shape_of(window, kind, &ordering), (Rectangles{{0, 0, 100, 80}}));
        EXPECT_EQ(ordering, yx_banded);
    }
    Owned<wyr_shape_query_extents_reply_t> extents = extents_of(window);
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->bounding_shaped, 0);
    EXPECT_EQ(extents->clip_shaped, 0);

    // Two bands, already in the server's canonical form, moved by (5, 6).
    set_rectangles(window, bounding, 5, 6, {{0, 0, 10, 10}, {20, 30, 5, 5}}, op_set, yx_banded);
    EXPECT_EQ(shape_of(window, bounding), (Rectangles{{5, 6, 10, 10}, {25, 36, 5, 5}}));
    extents = extents_of(window);
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->bounding_shaped, 1);
    EXPECT_EQ(extents->bounding_shape_extents_x, 5);
    EXPECT_EQ(extents->bounding_shape_extents_y, 6);
    // The extents are the smallest box around both rectangles: x runs from 5 to 25 + 5 = 30, hence
    // 25 wide, and y from 6 to 36 + 5 = 41, hence 35 high.
    EXPECT_EQ(extents->bounding_shape_extents_width, 25);
    EXPECT_EQ(extents->bounding_shape_extents_height, 35);
    // The kinds are independent: shaping the bounding region leaves the clip region unshaped,
    // still reported as the whole 100 x 80 window.
    EXPECT_EQ(extents->clip_shaped, 0);
    EXPECT_EQ(extents->clip_shape_extents_x, 0);
    EXPECT_EQ(extents->clip_shape_extents_y, 0);
    EXPECT_EQ(extents->clip_shape_extents_width, 100);
    EXPECT_EQ(extents->clip_shape_extents_height, 80);

    // The clip and input kinds, through the plain form, at a negative offset.
    wyr_rectangle_t one{3, 4, 7, 8};
    // No error check here; the GetRectangles round trip that follows shows the effect. The offset
    // gives (3 - 1, 4 - 2) = (2, 2).
    wyr_shape_rectangles(c, op_set, clip, unsorted, window, -1, -2, 1, &one);
    EXPECT_EQ(shape_of(window, clip), (Rectangles{{2, 2, 7, 8}}));
    extents.reset(wyr_shape_query_extents_reply(c, wyr_shape_query_extents_unchecked(c, window), nullptr));
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->clip_shaped, 1);
    EXPECT_EQ(extents->clip_shape_extents_x, 2);
    EXPECT_EQ(extents->clip_shape_extents_y, 2);
    EXPECT_EQ(extents->clip_shape_extents_width, 7);
    EXPECT_EQ(extents->clip_shape_extents_height, 8);
    // QueryExtents reports on the bounding and clip kinds but not on input, so this one is read
    // back as rectangles.
    wyr_shape_rectangles(c, op_set, input, unsorted, window, 0, 0, 1, &one);
    Owned<wyr_shape_get_rectangles_reply_t> reply(
        wyr_shape_get_rectangles_reply(c, wyr_shape_get_rectangles_unchecked(c, window, input), nullptr));
    ASSERT_TRUE(reply);
    ASSERT_EQ(wyr_shape_get_rectangles_rectangles_length(reply.get()), 1);
    EXPECT_EQ(wyr_shape_get_rectangles_rectangles(reply.get())[0], one);

    // The operations, on the bounding shape {0, 0, 10, 10}.
    struct Case {
        uint8_t op;
        Rectangles expected;
    };
    // The operand is the same square moved by 5, so it spans x from 5 to 15 against the shape's 0
    // to 10. Union covers 0 to 15, intersect 5 to 10, subtract 0 to 5 and invert 10 to 15.
    const Case cases[] = {
        {op_union, {{0, 0, 15, 10}}},
        {op_intersect, {{5, 0, 5, 10}}},
        {op_subtract, {{0, 0, 5, 10}}},
        {op_invert, {{10, 0, 5, 10}}}, // the operand minus the shape
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.op));
        // Sets the starting shape anew on each round, since the previous operation has replaced
        // it.
        set_rectangles(window, bounding, 0, 0, {{0, 0, 10, 10}});
        set_rectangles(window, bounding, 5, 0, {{0, 0, 10, 10}}, k.op);
        EXPECT_EQ(shape_of(window, bounding), k.expected);
    }
    // No rectangles: an empty shape, and the window is still shaped.
    set_rectangles(window, bounding, 0, 0, {});
    EXPECT_TRUE(shape_of(window, bounding).empty());
    extents = extents_of(window);
    ASSERT_TRUE(extents);
    // The flag tells an empty shape from no shape at all: both extents and rectangles are empty
    // here, yet the window does not fall back to its full size.
    EXPECT_EQ(extents->bounding_shaped, 1);
    EXPECT_EQ(extents->bounding_shape_extents_width, 0);
    destroy_window(window);
}

TEST_F(ShapeScenario, ShapesFromABitmapAndFromAnotherWindow) {
    uint32_t window = create_window(root(), 0, 0, 60, 50);
    // A 1-bit pixmap with the rectangle {2, 3, 4, 5} set, at offset (1, 2).
    uint32_t mask = bitmap(2, 3, 4, 5);
    expect_no_error(wyr_shape_mask_checked(c, op_set, bounding, window, 1, 2, mask).sequence);
    // The set bits start at (2, 3), and the offset (1, 2) brings them to (3, 5); the size stays 4
    // x 5.
    EXPECT_EQ(shape_of(window, bounding), (Rectangles{{3, 5, 4, 5}}));
    // The plain form with no bitmap (None) takes the shape away.
    wyr_shape_mask(c, op_set, bounding, window, 0, 0, 0);
    EXPECT_EQ(shape_of(window, bounding), (Rectangles{{0, 0, 60, 50}}));
    Owned<wyr_shape_query_extents_reply_t> extents = extents_of(window);
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->bounding_shaped, 0);

    // Combine: the source's shape, in its own coordinates, moved by the offset.
    uint32_t source = create_window(root(), 200, 200, 30, 30);
    // Shapes just the clip kind of the source. Its bounding kind must stay unshaped for the last
    // combine below.
    set_rectangles(source, clip, 0, 0, {{0, 0, 10, 10}});
    // The destination's kind comes before the source's: this reads the source's clip shape and
    // writes the window's bounding shape.
    expect_no_error(wyr_shape_combine_checked(c, op_set, bounding, clip, window, 3, 4, source).sequence);
    EXPECT_EQ(shape_of(window, bounding), (Rectangles{{3, 4, 10, 10}}));
    wyr_shape_combine(c, op_union, bounding, clip, window, 20, 30, source);
    // The squares cover y from 4 to 14 and from 30 to 40, so the union keeps them as two separate
    // bands.
    EXPECT_EQ(shape_of(window, bounding), (Rectangles{{3, 4, 10, 10}, {20, 30, 10, 10}}));
    // The source's unshaped bounding shape is its whole extent.
    wyr_shape_combine(c, op_set, input, bounding, window, -5, 0, source);
    // The negative x comes back as it is: a shape is not cut to the window's edges.
    EXPECT_EQ(shape_of(window, input), (Rectangles{{-5, 0, 30, 30}}));

    // Offset moves a shape.
    expect_no_error(wyr_shape_offset_checked(c, bounding, window, 1, -1).sequence);
    // Both rectangles move together by (1, -1): (3, 4) becomes (4, 3) and (20, 30) becomes (21,
    // 29).
    EXPECT_EQ(shape_of(window, bounding), (Rectangles{{4, 3, 10, 10}, {21, 29, 10, 10}}));
    wyr_shape_offset(c, input, window, 2, 2);
    EXPECT_EQ(shape_of(window, input), (Rectangles{{-3, 2, 30, 30}}));

    destroy_window(source);
    destroy_window(window);
    free_pixmap(mask);
}

TEST_F(ShapeScenario, SelectedInputReportsShapeChanges) {
    uint32_t window = create_window(root(), 0, 0, 40, 30);
    EXPECT_EQ(input_selected(window), 0);
    expect_no_error(wyr_shape_select_input_checked(c, window, 1).sequence);
    EXPECT_EQ(input_selected(window), 1);
    Owned<wyr_shape_input_selected_reply_t> reply(
        wyr_shape_input_selected_reply(c, wyr_shape_input_selected_unchecked(c, window), nullptr));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->enabled, 1);

    // Empties the queue first, so that the count of one below stands for the clip change alone.
    wyr_x11_take_events(c);
    set_rectangles(window, clip, 2, 3, {{0, 0, 5, 6}});
    auto notified = events();
    ASSERT_EQ(notified.size(), 1u);
    const uint8_t *event = notified[0].data();
    // The server assigns an extension's event codes at run time, so the code is counted from the
    // reported base.
    EXPECT_EQ(event[0], info.first_event + 0); // ShapeNotify
    EXPECT_EQ(event[1], clip);
    EXPECT_EQ(at<uint32_t>(event, 4), window);
    // The event carries the extents of the changed shape with the offset already applied. Bytes 16
    // to 19 hold the server's time, which cannot be predicted and is not compared.
    EXPECT_EQ(at<int16_t>(event, 8), 2);
    EXPECT_EQ(at<int16_t>(event, 10), 3);
    EXPECT_EQ(at<uint16_t>(event, 12), 5);
    EXPECT_EQ(at<uint16_t>(event, 14), 6);
    EXPECT_EQ(event[20], 1); // shaped

    // The plain form deselects: no further event.
    wyr_shape_select_input(c, window, 0);
    // Besides checking the state, this round trip makes sure the server has handled the
    // deselection before the next change.
    EXPECT_EQ(input_selected(window), 0);
    set_rectangles(window, clip, 0, 0, {{0, 0, 1, 1}});
    EXPECT_TRUE(events().empty());
    destroy_window(window);
}

// Every request with an identifier the server does not know: the error must
// name that identifier and the request's opcodes.
TEST_F(ShapeScenario, BadIdentifiersComeBackAsTheirErrors) {
    const uint32_t bad = new_id(); // never created
    const uint8_t major = info.major_opcode;
    uint32_t window = create_window(root(), 0, 0, 10, 10);
    const wyr_rectangle_t one{0, 0, 1, 1};
    // The requests go out while this array is built, and the errors are collected afterwards. The
    // last number in a row is the request's minor opcode. Each row has a single bad identifier, so
    // the error can name no other; the row for the mask's window passes no bitmap for that reason.
    const ErrorCase cases[] = {
        {"Rectangles", wyr_shape_rectangles_checked(c, op_set, bounding, unsorted, bad, 0, 0, 1, &one).sequence,
         wyr_x11::bad_window, 1},
        {"Mask window", wyr_shape_mask_checked(c, op_set, bounding, bad, 0, 0, 0).sequence, wyr_x11::bad_window,
         2},
        {"Mask bitmap", wyr_shape_mask_checked(c, op_set, bounding, window, 0, 0, bad).sequence,
         wyr_x11::bad_pixmap, 2},
        {"Combine destination", wyr_shape_combine_checked(c, op_set, bounding, bounding, bad, 0, 0, window).sequence,
         wyr_x11::bad_window, 3},
        {"Combine source", wyr_shape_combine_checked(c, op_set, bounding, bounding, window, 0, 0, bad).sequence,
         wyr_x11::bad_window, 3},
        {"Offset", wyr_shape_offset_checked(c, bounding, bad, 1, 1).sequence, wyr_x11::bad_window, 4},
        {"SelectInput", wyr_shape_select_input_checked(c, bad, 1).sequence, wyr_x11::bad_window, 6},
    };
    expect_checked_errors(cases, bad, major);
    // An operation, a kind or an ordering the server does not know is a
    // BadValue naming it; rectangles out of the order declared, a BadMatch.
    struct Value {
        const char *field;
        uint8_t op, kind, ordering;
        uint32_t bad_value;
    };
    // Each row is wrong in one field, and the server must return that field's value. 5 is one past
    // op_invert and 4 is one past yx_banded.
    const Value values[] = {
        {"operation", 5, bounding, unsorted, 5},
        {"kind", op_set, 7, unsorted, 7},
        {"ordering", op_set, bounding, 4, 4},
    };
    for (const Value &v : values) {
        SCOPED_TRACE(v.field);
        expect_checked_error(
            wyr_shape_rectangles_checked(c, v.op, v.kind, v.ordering, window, 0, 0, 1, &one).sequence,
            wyr_x11::bad_value, v.bad_value, major, 1);
    }
    expect_checked_error(wyr_shape_offset_checked(c, 7, window, 0, 0).sequence, wyr_x11::bad_value, 7, major, 4);
    // The second rectangle lies above the first, which breaks the declared yx_banded order. The
    // same list sent as unsorted would be accepted.
    const wyr_rectangle_t upside_down[] = {{0, 10, 1, 1}, {0, 0, 1, 1}};
    // No single value is at fault in a BadMatch, so this checks the error code and the opcodes
    // without a bad value.
    expect_checked_error_code(
        wyr_shape_rectangles_checked(c, op_set, bounding, yx_banded, window, 0, 0, 2, upside_down).sequence,
        wyr_x11::bad_match, major, 1);

    // Requests with replies report through _reply ...
    expect_reply_error(wyr_shape_query_extents_reply, wyr_shape_query_extents(c, bad), wyr_x11::bad_window, bad,
                       major, 5);
    expect_reply_error(wyr_shape_input_selected_reply, wyr_shape_input_selected(c, bad), wyr_x11::bad_window, bad,
                       major, 7);
    expect_reply_error(wyr_shape_get_rectangles_reply, wyr_shape_get_rectangles(c, bad, bounding),
                       wyr_x11::bad_window, bad, major, 8);
    // ... and the unchecked forms leave their errors to the connection.
    wyr_shape_get_rectangles_reply(c, wyr_shape_get_rectangles_unchecked(c, bad, clip), nullptr);
    wyr_shape_offset(c, bounding, bad, 0, 0);
    // Listed in the order sent: GetRectangles (8), then Offset (4).
    expect_errors_left(major, {{wyr_x11::bad_window, bad, 8}, {wyr_x11::bad_window, bad, 4}});
    destroy_window(window);
}

} // namespace
