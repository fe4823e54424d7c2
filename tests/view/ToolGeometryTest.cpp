// The tracker's handles and drags, and the dashes of the selection outline.
#include <gtest/gtest.h>

#include "view/core/SelectionOutline.h"
#include "view/core/Tracker.h"

namespace ravlo {

TEST(Tracker, HitsAndDrags) {
    const TrackRect r{100, 100, 200, 150};
    struct Case {
        Point at;
        TrackHit hit;
        int dx, dy;
        TrackRect after;
    };
    const Case cases[] = {
        {{150, 120}, TrackHit::Inside, 10, -5, {110, 95, 210, 145}},
        {{95, 95}, TrackHit::TopLeft, -20, -10, {80, 90, 200, 150}},
        {{203, 153}, TrackHit::BottomRight, 5, 5, {100, 100, 205, 155}},
        {{150, 96}, TrackHit::Top, 30, -4, {100, 96, 200, 150}},
        {{95, 125}, TrackHit::Left, 150, 0, {250, 100, 200, 150}},  // dragged past the other edge
        {{300, 300}, TrackHit::None, 0, 0, r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trackerHit(r, c.at), c.hit) << c.at.x << "," << c.at.y;
        if (c.hit != TrackHit::None) {
            EXPECT_EQ(trackerDrag(r, c.hit, c.dx, c.dy), c.after);
        }
    }
    EXPECT_EQ(trackerDrag(r, TrackHit::Left, 150, 0).normalized(), (TrackRect{200, 100, 250, 150}));
    EXPECT_EQ(trackerHit(TrackRect{}, {0, 0}), TrackHit::None);
}

TEST(SelectionOutline, DashesRunOnAcrossSegmentsFromThePhase) {
    // A 9 × 1 triangle walk: (0,0) → (8,0) → (8,1) → (0,0).
    const std::vector<Point> polygon{{0, 0}, {8, 0}, {0, 0}, {0, 3}};
    const OutlinePixels p = selectionOutline(polygon, 0);
    ASSERT_GE(p.white.size(), 4u);
    EXPECT_EQ(p.white[0].x, 0);
    EXPECT_EQ(p.white[3].x, 3);
    EXPECT_EQ(p.black[0].x, 4);
    EXPECT_EQ(p.black[3].x, 7);
    EXPECT_EQ(p.white[4].x, 8);  // the ninth pixel starts white again
    EXPECT_EQ(p.white.size() + p.black.size(), 9u + 9u + 4u);  // segment ends are walked twice
    // A phase of 2 shortens the first white run to two pixels.
    const OutlinePixels shifted = selectionOutline(polygon, 2);
    EXPECT_EQ(shifted.black[0].x, 2);
    EXPECT_TRUE(selectionOutline({{0, 0}, {5, 5}}, 0).white.empty());
}

}  // namespace ravlo
