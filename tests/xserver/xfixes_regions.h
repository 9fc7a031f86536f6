// XFIXES regions for the server scenarios that make or read them (XFIXES
// itself, and Composite, DAMAGE and Present, whose requests take regions);
// the scenario links the XFIXES library.
#ifndef WYR_XSERVER_XFIXES_REGIONS_H
#define WYR_XSERVER_XFIXES_REGIONS_H

#include "xserver_fixture.h"

#include <wyr/xfixes.h>

#include <vector>

namespace wyrxs {

using Rectangles = std::vector<wyr_rectangle_t>;

class RegionTest : public ServerTest {
protected:
    // A region of those rectangles, made checked.
    wyr_xfixes_region_t region_of(const Rectangles &rectangles) {
        wyr_xfixes_region_t region = new_id();
        expect_no_error(wyr_xfixes_create_region_checked(c, region, uint32_t(rectangles.size()),
                                                         rectangles.data())
                            .sequence);
        return region;
    }

    // The region's rectangles and extents, as FetchRegion reports them; the
    // reply's list read through its accessors, which must agree.
    Rectangles fetch(wyr_xfixes_region_t region, wyr_rectangle_t *extents = nullptr) {
        Owned<wyr_xfixes_fetch_region_reply_t> reply =
            expect_reply(wyr_xfixes_fetch_region_reply, wyr_xfixes_fetch_region(c, region));
        if (!reply)
            return {};
        const wyr_rectangle_t *rectangles = wyr_xfixes_fetch_region_rectangles(reply.get());
        int length = wyr_xfixes_fetch_region_rectangles_length(reply.get());
        wyr_rectangle_iterator_t iterator = wyr_xfixes_fetch_region_rectangles_iterator(reply.get());
        EXPECT_EQ(iterator.data, rectangles);
        EXPECT_EQ(iterator.remaining, length);
        EXPECT_EQ(wyr_xfixes_fetch_region_sizeof(reply.get()), 32 + 4 * int(reply->length));
        EXPECT_EQ(length * 8, 4 * int(reply->length));
        if (extents)
            *extents = reply->extents;
        return {rectangles, rectangles + length};
    }
};

} // namespace wyrxs

#endif // WYR_XSERVER_XFIXES_REGIONS_H
