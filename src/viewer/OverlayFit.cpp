/*
 * Builds the scaled page image laid over a slot. MakeOverlayBitmap sizes the overlay, then either
 * FillOverlayBitmap resamples the page bitmap into it or RenderOverlayBitmap has a renderer draw
 * the page at the final size. Both take their placement from PlaceInOverlay, so a page lands in
 * the same spot either way.
 */
#include "viewer/OverlayFit.h"

#include "imaging/ImgInvert.h"
#include "viewer/PageCrop.h"
#include "imaging/resample.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

OverlayPlacement PlacePageInSlot(int slotWidth, int slotHeight, int pageWidth, int pageHeight)
{
    // An empty slot or page has no ratio to keep; the slot's own size, not below 0, is returned,
    // which also avoids dividing by zero.
    if (slotWidth < 1 || slotHeight < 1 || pageWidth < 1 || pageHeight < 1)
        return {0, 0, std::max(slotWidth, 0), std::max(slotHeight, 0)};
    const int64_t sw = slotWidth, sh = slotHeight, pw = pageWidth, ph = pageHeight;
    int64_t w = sw, h = sh;
    // Compares the width-to-height ratios by cross-multiplying, without fractions. A 1000 x 1400
    // page in a 400 x 600 slot has 600000 against 560000, so it takes the full width, becomes 560
    // high and sits 20 from the top.
    if (pw * sh <= ph * sw)
        w = (2 * pw * sh + ph) / (2 * ph);   // the full height; the width to the nearest pixel
    else
        h = (2 * ph * sw + pw) / (2 * pw);   // the full width; the height to the nearest pixel
    // A very thin page can round to 0 pixels; it keeps at least 1.
    w = std::clamp<int64_t>(w, 1, sw);
    h = std::clamp<int64_t>(h, 1, sh);
    return {static_cast<int>((sw - w) / 2), static_cast<int>((sh - h) / 2), static_cast<int>(w),
            static_cast<int>(h)};
}

void MakeOverlayBitmap(Bitmap& overlay, int width, int height, bool night)
{
    overlay.SetHeight(height);
    overlay.SetWidth(width);
    if (night)
        InvertColours(overlay);
}

namespace {

OverlayPlacement PlaceInOverlay(const Bitmap& page, const Bitmap& overlay, bool keepRatio)
{
    return keepRatio ? PlacePageInSlot(overlay.Width(), overlay.Height(), page.Width(), page.Height())
                     : OverlayPlacement{0, 0, overlay.Width(), overlay.Height()};
}

void CopyIntoOverlay(const Bitmap& fitted, Bitmap& overlay, const OverlayPlacement& place)
{
    // The offsets below count 3 bytes a pixel, so the format must be set before any row is
    // addressed; fitted has to be 24-bit and of the placement's size too.
    overlay.SetPixelFormat(PixelFormat::pf24bit);   // white (or black) stays so around the page
    const size_t rowBytes = static_cast<size_t>(place.width) * 3;
    for (int y = 0; y < place.height; ++y)
        std::memcpy(overlay.ScanLine(place.top + y) + static_cast<size_t>(place.left) * 3, fitted.ScanLine(y),
                    rowBytes);
}

}  // namespace

void FillOverlayBitmap(Bitmap& page, Bitmap& overlay, bool keepRatio, ResampleContext& resample)
{
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    const OverlayPlacement place = PlaceInOverlay(page, overlay, keepRatio);
    if (place.width == overlay.Width() && place.height == overlay.Height()) {
        ResampleBitmap(page, overlay, mitchell.Kernel, mitchell.Support, resample);
        return;
    }
    // The resampler fills a whole target bitmap, so a page with margins is scaled on its own first
    // and then copied into place.
    Bitmap fitted;
    fitted.SetSizeForOverwrite(place.width, place.height, PixelFormat::pf24bit);
    ResampleBitmap(page, fitted, mitchell.Kernel, mitchell.Support, resample);
    CopyIntoOverlay(fitted, overlay, place);
}

PageRenderRequest DocumentPart(int documentPage, const Rect& crop, int pageWidth, int pageHeight)
{
    PageRenderRequest part;
    part.page = documentPage;
    const Rect cut = CutToPage(crop, pageWidth, pageHeight);
    // With nothing left of the crop on the page, the request keeps its default edges.
    if (cut.width == 0)
        return part;
    // Edges are fractions of the page, independent of the drawing size: a crop from 100 to 900 on
    // a 1000-pixel width gives 0.1 and 0.9.
    part.left = double(cut.left) / pageWidth;
    part.top = double(cut.top) / pageHeight;
    part.right = double(cut.left + cut.width) / pageWidth;
    part.bottom = double(cut.top + cut.height) / pageHeight;
    return part;
}

// Each false return comes before page or overlay is changed, so the caller can still fill the
// overlay another way.
bool RenderOverlayBitmap(PageRenderer& renderer, const PageRenderRequest& part, int turns, bool night, Bitmap& page,
                         Bitmap& overlay, bool keepRatio, TurnScratch& turn, imaging_parallel::ThreadPool& pool)
{
    if (page.Empty() || overlay.Empty())
        return false;
    const OverlayPlacement place = PlaceInOverlay(page, overlay, keepRatio);
    // A page on its side is drawn upright at the turned size's transposed dimensions.
    const bool onSide = turns % 2 != 0;
    PageRenderRequest request = part;
    // With one or three turns a 400 x 560 placement is requested as 560 x 400, and the turn below
    // brings it back to 400 x 560.
    request.width = onSide ? place.height : place.width;
    request.height = onSide ? place.width : place.height;
    Bitmap fitted;
    // The size must match exactly, as the row copy goes by the placement and would read past a
    // smaller bitmap.
    if (!renderer.Render(request, fitted) || fitted.Width() != request.width || fitted.Height() != request.height)
        return false;
    if (fitted.GetPixelFormat() != PixelFormat::pf24bit)
        fitted.SetPixelFormat(PixelFormat::pf24bit);
    if (turns != 0)
        ImgRotateTurns(fitted, turns, turn, pool);
    if (night)
        InvertColours(fitted);
    if (page.GetPixelFormat() != PixelFormat::pf24bit)
        page.SetPixelFormat(PixelFormat::pf24bit);
    // A drawing that covers the overlay is moved in, saving a copy; otherwise it is copied inside
    // the margins.
    if (place.width == overlay.Width() && place.height == overlay.Height() &&
        overlay.GetPixelFormat() == PixelFormat::pf24bit)
        overlay = std::move(fitted);
    else
        CopyIntoOverlay(fitted, overlay, place);
    return true;
}
