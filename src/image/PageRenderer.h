#pragma once
// A score's pages drawn afresh from the document they were imported from, at exactly the pixels
// they are shown at, instead of resampling the page files made at the import. The viewer asks for
// it through this interface; the import library draws PDF pages with Poppler.
#include "image/Bitmap.h"

struct PageRenderRequest {
    int page = 0;                // the document's page, 0 = the first
    int width = 0, height = 0;   // the pixels drawn, the page upright
    // The part of the page drawn over them, in fractions of the page's width and height from its
    // top left corner: the whole page unless a margin is cut off.
    double left = 0, top = 0, right = 1, bottom = 1;
};

class PageRenderer {
public:
    virtual ~PageRenderer() = default;
    // Draws the part of the page asked for, stretched over width x height, on white, into out
    // (24 bits per pixel). False, with out left as it was, whenever the page cannot be drawn as
    // asked: the document is no longer the file the pages were imported from, it fails to draw the
    // page, the drawing would take more memory or time than allowed. Safe to call from several
    // threads at once.
    virtual bool Render(const PageRenderRequest& request, Bitmap& out) = 0;
};
