#pragma once
// Margin crop: the box of a page's printed content, found from its ink against the paper, and the
// page cut down to a box. Boxes are in the page's own pixels as loaded (before any quarter turn),
// left and top from the page's top-left corner.
//
// Ink is a pixel darker than the paper by a clear step. A row or column counts as content when it
// holds more ink than scanner noise would (isolated specks are a few pixels); a band of rows or
// columns that are mostly ink and touch an edge is a scanner's dark border, not content.
#include "image/Bitmap.h"
#include "viewer/Layout.h"

// The content box of one page; empty when the page holds no content (a blank page).
Rect FindContentBox(const Bitmap& page);
// The smallest box holding both (an empty box holds nothing).
Rect UnionBox(const Rect& a, const Rect& b);
// The box grown by a small margin of paper each way (2% of the page's larger side, at least 4
// pixels) and kept within the page.
Rect WithMargin(const Rect& box, int pageWidth, int pageHeight);
// The box one page is cut to: the score's box, grown to the page's own content (with its margin)
// where that reaches beyond it, so no page loses ink to a box found from other pages. Empty when
// the score's box is.
Rect PageCropBox(const Bitmap& page, const Rect& scoreBox);
// The box cut to a page of width x height; empty when nothing of it lies on the page.
Rect CutToPage(const Rect& box, int width, int height);
// The part of the page within the box (cut to the page), at 24 bits; the page as it is when the
// box is empty or covers it whole.
Bitmap CropPage(const Bitmap& page, const Rect& box);
