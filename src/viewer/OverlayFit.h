#pragma once
// What an overlay bitmap holds: the page resampled with the Mitchell filter, either stretched over
// the whole overlay or, keeping the page's proportions, at the largest size that fits, centred on
// the white the overlay bitmap is made with. No controls: the page preparer's threads use it too.
#include "image/Bitmap.h"
#include "image/PageRenderer.h"
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "viewer/Layout.h"

// Where a page of pageWidth x pageHeight goes in an overlay of slotWidth x slotHeight when it keeps
// its proportions: the largest such size that fits (at least 1 x 1), centred. The whole overlay
// when either size is empty.
struct OverlayPlacement {
    int left, top, width, height;
};
OverlayPlacement PlacePageInSlot(int slotWidth, int slotHeight, int pageWidth, int pageHeight);

// A new overlay bitmap of width x height, made height first, then width: white, or black in night
// mode (so the page's inverted colours go on black all round).
void MakeOverlayBitmap(Bitmap& overlay, int width, int height, bool night);

// Fills overlay (already of its size, white or black) from page. The page is left at 24 bits per pixel, as
// the resampler leaves its source; an empty page raises "Source bitmap too small".
void FillOverlayBitmap(Bitmap& page, Bitmap& overlay, bool keepRatio, ResampleContext& resample);

// Fills overlay (already of its size, white or black) with the document's own drawing of a page
// instead of resampling it: the same placement as FillOverlayBitmap gives the page bitmap (page:
// the page file as loaded and turned), drawn upright at the placed size with the axes swapped when
// turned, then turned, and inverted in night mode. The page is left at 24 bits, as the resampler
// would leave it. False, with the overlay untouched, when the renderer cannot draw it.
// The part of the document's page (page documentPage) that a page file of pageWidth x pageHeight
// shows once cut to crop (the margin crop's box in the file's pixels, cut to the page as the crop
// cuts it; empty: the whole page), as fractions of the page.
PageRenderRequest DocumentPart(int documentPage, const Rect& crop, int pageWidth, int pageHeight);
// part: the document's page and the part of it drawn (DocumentPart); its size is the placement's.
bool RenderOverlayBitmap(PageRenderer& renderer, const PageRenderRequest& part, int turns, bool night, Bitmap& page,
                         Bitmap& overlay, bool keepRatio, TurnScratch& turn, imaging_parallel::ThreadPool& pool);
