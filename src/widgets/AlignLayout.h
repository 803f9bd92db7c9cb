#pragma once
// The alignment layout as arithmetic on rectangles: from a parent's client area and its children
// (alignment, visibility and bounds, in the parent's order), where each child goes. No widgets are
// involved; WinControl::Realign applies the result to the controls.
//
// The visible children aligned to an edge are placed kind by kind: Top, Bottom, Left, Right; then
// every visible Client child covers what the edges leave. Within one kind the child nearer its edge
// goes first, ties keeping the parent's order. An edge child keeps its own size across its edge
// (the height of a Top or Bottom child, the width of a Left or Right one) and spans what is left
// along it. Edge sizes are never squeezed to fit: edges may overlap or run past the client area,
// and a length that comes out negative counts as 0. Hidden children and children aligned None keep
// their bounds.
#include <cstddef>
#include <vector>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct LayoutRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const LayoutRect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
    bool operator!=(const LayoutRect& o) const { return !(*this == o); }
};

struct LayoutChild {
    TAlign align = alNone;
    bool visible = true;
    LayoutRect bounds;
};

struct AlignedLayout {
    // Every child's bounds after the layout, in the order the children were given.
    std::vector<LayoutRect> bounds;
    // The children the layout placed (visible and aligned), by index, in the order it placed them.
    std::vector<size_t> placed;
    // What the edge children leave of the client area: where the Client children go.
    LayoutRect clientArea;
};

AlignedLayout LayOutAligned(const LayoutRect& clientRect, const std::vector<LayoutChild>& children);
