// The alignment layout on plain rectangles (the rules are in AlignLayout.h).
#include "widgets/AlignLayout.h"

#include <algorithm>

namespace {

// Whether a goes before b among the children of one edge kind: the one nearer that edge.
bool NearerItsEdge(TAlign kind, const LayoutRect& a, const LayoutRect& b)
{
    // Bottom and Right compare far edges, not origins: with bottoms at 90 and 100, the child
    // ending at 100 goes first.
    switch (kind) {
    case alTop:
        return a.top < b.top;
    case alBottom:
        return a.top + a.height > b.top + b.height;
    case alLeft:
        return a.left < b.left;
    case alRight:
        return a.left + a.width > b.left + b.width;
    default:
        return false;
    }
}

}   // namespace

// Four edges of a free rectangle start at the client area and move inwards with each edge child.
// In a 200 by 100 area, a Top child of height 20 gets 0,0,200,20, a Left child of width 50 then
// gets 0,20,50,80, and Client children get 50,20,150,80.
AlignedLayout LayOutAligned(const LayoutRect& clientRect, const std::vector<LayoutChild>& children)
{
    AlignedLayout layout;
    // Starting from the given bounds is what leaves hidden and unaligned children where they were.
    for (const LayoutChild& child : children)
        layout.bounds.push_back(child.bounds);
    int left = clientRect.left, top = clientRect.top;
    int right = left + clientRect.width, bottom = top + clientRect.height;

    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<size_t> order;
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i].visible && children[i].align == kind)
                order.push_back(i);
        // Comparisons read the given bounds, not the ones being computed, so placing a child
        // cannot disturb the order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return NearerItsEdge(kind, children[a].bounds, children[b].bounds);
        });
        for (size_t i : order) {
            const int w = children[i].bounds.width, h = children[i].bounds.height;
            // Once edges have crossed, say left 120 and right 100, the width becomes 0 rather than
            // -20.
            LayoutRect r{left, top, std::max(0, right - left), std::max(0, bottom - top)};
            switch (kind) {
            case alTop:
                r.height = h;
                top += h;
                break;
            case alBottom:
                r.top = bottom - h;
                r.height = h;
                bottom -= h;
                break;
            case alLeft:
                r.width = w;
                left += w;
                break;
            case alRight:
                r.left = right - w;
                r.width = w;
                right -= w;
                break;
            default:   // alClient: every client child covers the rest
                break;
            }
            layout.bounds[i] = r;
            layout.placed.push_back(i);
        }
    }
    layout.clientArea = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    return layout;
}
