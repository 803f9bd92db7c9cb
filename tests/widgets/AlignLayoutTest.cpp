// The alignment layout on plain rectangles: edge kinds in order, the rest for Client children,
// None and hidden children left alone, edges that overrun the area.
#include "widgets/AlignLayout.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Checks the layout that docks child rectangles to the edges of a parent and gives the rest to the
// Client children. Each case passes a client area and its children to LayOutAligned and compares
// the resulting bounds, the area left over and the order of placement. This operator prints
// rectangles in failure messages; it stands outside the unnamed namespace so that the test library
// can find it through LayoutRect.
std::ostream& operator<<(std::ostream& os, const LayoutRect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

namespace {

// The incoming bounds matter even for aligned children: they supply the height or width to keep,
// and the position that decides the order within a kind.
LayoutChild Aligned(TAlign align, LayoutRect bounds, bool visible = true) { return {align, visible, bounds}; }

struct Case {
    std::string name;
    LayoutRect client;
    std::vector<LayoutChild> children;
    std::vector<LayoutRect> expected;   // per child, in the given order
    LayoutRect clientArea;              // what the edges leave
    std::vector<size_t> placed;         // the order the children are placed in
};

}   // namespace

TEST(AlignLayoutTest, PlacesChildrenOnPlainRectangles)
{
    // Each edge child takes its strip from what the earlier ones left. With 1023 pixels, 512 on
    // the left and 512 on the right overlap, as the right one starts at 1023 - 512 = 511. In the
    // overrun case the top takes 40 of 50 pixels and leaves 10; the bottom keeps its 30 and starts
    // at 20, over the top one, and the remaining height is 0 instead of -20. Right then starts at
    // 100 - 90 = 10, and the width left is 0 as well.
    const std::vector<Case> cases = {
        {"kinds go Top, Bottom, Left, Right, then Client, whatever the given order",
         {0, 0, 200, 100},
         {Aligned(alClient, {0, 0, 5, 5}), Aligned(alRight, {0, 0, 40, 5}), Aligned(alLeft, {0, 0, 30, 5}),
          Aligned(alBottom, {0, 0, 5, 20}), Aligned(alTop, {0, 0, 5, 10})},
         {{30, 10, 130, 70}, {160, 10, 40, 70}, {0, 10, 30, 70}, {0, 80, 200, 20}, {0, 0, 200, 10}},
         {30, 10, 130, 70},
         {4, 3, 2, 1, 0}},
        {"the client area may start inside a frame",
         {3, 4, 90, 40},
         {Aligned(alTop, {0, 0, 0, 10}), Aligned(alClient, {0, 0, 0, 0})},
         {{3, 4, 90, 10}, {3, 14, 90, 30}},
         {3, 14, 90, 30},
         {0, 1}},
        {"within a kind the child nearer its edge goes first, ties keep the given order",
         {0, 0, 100, 100},
         {Aligned(alTop, {0, 0, 0, 10}), Aligned(alTop, {0, -5, 0, 20}), Aligned(alTop, {0, 0, 0, 5}),
          Aligned(alBottom, {0, 50, 0, 10}), Aligned(alBottom, {0, 70, 0, 5}), Aligned(alRight, {0, 0, 10, 0}),
          Aligned(alRight, {0, 0, 10, 0})},
         {{0, 20, 100, 10}, {0, 0, 100, 20}, {0, 30, 100, 5}, {0, 85, 100, 10}, {0, 95, 100, 5},
          {90, 35, 10, 50}, {80, 35, 10, 50}},
         {0, 35, 80, 50},
         {1, 0, 2, 4, 3, 5, 6}},
        {"None and hidden children keep their bounds and take no room",
         {0, 0, 200, 100},
         {Aligned(alLeft, {1, 2, 60, 7}, false), Aligned(alNone, {33, 44, 55, 66}), Aligned(alClient, {0, 0, 0, 0}),
          Aligned(alClient, {9, 9, 9, 9}, false)},
         {{1, 2, 60, 7}, {33, 44, 55, 66}, {0, 0, 200, 100}, {9, 9, 9, 9}},
         {0, 0, 200, 100},
         {2}},
        {"every Client child covers the same rest",
         {0, 0, 50, 40},
         {Aligned(alClient, {0, 0, 0, 0}), Aligned(alLeft, {0, 0, 10, 0}), Aligned(alClient, {7, 7, 7, 7})},
         {{10, 0, 40, 40}, {0, 0, 10, 40}, {10, 0, 40, 40}},
         {10, 0, 40, 40},
         {1, 0, 2}},
        {"edge sizes are not squeezed: two halves rounded up overlap by a pixel",
         {0, 0, 1023, 50},
         {Aligned(alLeft, {0, 0, 512, 0}), Aligned(alRight, {0, 0, 512, 0}), Aligned(alClient, {0, 0, 0, 0})},
         {{0, 0, 512, 50}, {511, 0, 512, 50}, {512, 0, 0, 50}},
         {512, 0, 0, 50},
         {0, 1, 2}},
        {"once the edges have used the area up, what is left counts as empty, never negative",
         {0, 0, 100, 50},
         {Aligned(alTop, {0, 0, 0, 40}), Aligned(alBottom, {0, 0, 0, 30}), Aligned(alLeft, {0, 0, 20, 0}),
          Aligned(alRight, {0, 0, 90, 0}), Aligned(alClient, {0, 0, 0, 0})},
         {{0, 0, 100, 40}, {0, 20, 100, 30}, {0, 40, 20, 0}, {10, 40, 90, 0}, {20, 40, 0, 0}},
         {20, 40, 0, 0},
         {0, 1, 2, 3, 4}},
        {"an empty parent still places its edge children, outside it where need be",
         {0, 0, 0, 0},
         {Aligned(alRight, {0, 0, 10, 0}), Aligned(alBottom, {0, 0, 0, 6})},
         {{-10, 0, 10, 0}, {0, -6, 0, 6}},
         {0, 0, 0, 0},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bounds come back in the order the children were given, not in the order they were
        // placed, so a caller can match them by index.
        const AlignedLayout layout = LayOutAligned(c.client, c.children);
        EXPECT_EQ(layout.bounds, c.expected);
        EXPECT_EQ(layout.clientArea, c.clientArea);
        // Holds indexes into the children. Hidden and None children do not appear, so the list can
        // be shorter than the bounds.
        EXPECT_EQ(layout.placed, c.placed);
    }
}
