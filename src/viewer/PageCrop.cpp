#include "viewer/PageCrop.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Below this luminance (0..255) a pixel is ink.
constexpr int kInkBelow = 128;
// A row or column whose share of ink is at least this much (in hundredths) and that lies in a band
// touching an edge is part of a dark border.
constexpr int kBorderPercent = 60;

// The ink of the page as rows of 0/1, at 24 bits read directly; other formats are converted first.
std::vector<uint8_t> InkMap(const Bitmap& page)
{
    Bitmap converted;
    const Bitmap* from = &page;
    if (page.GetPixelFormat() != PixelFormat::pf24bit && page.GetPixelFormat() != PixelFormat::pf32bit) {
        converted = page;
        converted.SetPixelFormat(PixelFormat::pf24bit);
        from = &converted;
    }
    const int w = from->Width(), h = from->Height();
    const int step = from->GetPixelFormat() == PixelFormat::pf32bit ? 4 : 3;
    std::vector<uint8_t> ink(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = from->ScanLine(y);
        uint8_t* out = ink.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(step);
            // B, G, R: luminance by integer weights.
            const int luma = (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
            out[x] = luma < kInkBelow ? 1 : 0;
        }
    }
    return ink;
}

// The first and one past the last index of the profile's content, after the dark bands at its two
// ends; first == last when there is none. length: how many pixels each entry counts over.
std::pair<int, int> ContentSpan(const std::vector<int>& profile, int length, int noise)
{
    int first = 0, last = static_cast<int>(profile.size());
    const auto border = [&](int i) { return profile[static_cast<size_t>(i)] * 100 >= length * kBorderPercent; };
    while (first < last && border(first))
        ++first;
    while (last > first && border(last - 1))
        --last;
    while (first < last && profile[static_cast<size_t>(first)] <= noise)
        ++first;
    while (last > first && profile[static_cast<size_t>(last - 1)] <= noise)
        --last;
    return {first, last};
}

}  // namespace

Rect FindContentBox(const Bitmap& page)
{
    const int w = page.Width(), h = page.Height();
    if (w <= 0 || h <= 0)
        return Rect{};
    const std::vector<uint8_t> ink = InkMap(page);
    const auto at = [&](int x, int y) { return ink[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };

    // The dark borders first, from full rows and columns.
    std::vector<int> rows(static_cast<size_t>(h)), cols(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y)) {
                ++rows[static_cast<size_t>(y)];
                ++cols[static_cast<size_t>(x)];
            }
    const auto [top0, bottom0] = ContentSpan(rows, w, -1);
    const auto [left0, right0] = ContentSpan(cols, h, -1);
    if (top0 >= bottom0 || left0 >= right0)
        return Rect{};

    // Then the content inside them: the ink counted again without the borders, a few pixels of a
    // row or column taken for specks.
    std::vector<int> inRows(static_cast<size_t>(h)), inCols(static_cast<size_t>(w));
    for (int y = top0; y < bottom0; ++y)
        for (int x = left0; x < right0; ++x)
            if (at(x, y)) {
                ++inRows[static_cast<size_t>(y)];
                ++inCols[static_cast<size_t>(x)];
            }
    const int rowNoise = std::max(3, (right0 - left0) / 300), colNoise = std::max(3, (bottom0 - top0) / 300);
    const auto [top, bottom] = ContentSpan(inRows, w, rowNoise);
    const auto [left, right] = ContentSpan(inCols, h, colNoise);
    if (top >= bottom || left >= right)
        return Rect{};
    return Rect{left, top, right - left, bottom - top};
}

Rect UnionBox(const Rect& a, const Rect& b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    const int right = std::max(a.left + a.width, b.left + b.width), bottom = std::max(a.top + a.height, b.top + b.height);
    return Rect{left, top, right - left, bottom - top};
}

Rect PageCropBox(const Bitmap& page, const Rect& scoreBox)
{
    if (scoreBox.width <= 0 || scoreBox.height <= 0)
        return Rect{};
    const Rect own = FindContentBox(page);
    if (own.width <= 0 || own.height <= 0 ||
        (own.left >= scoreBox.left && own.top >= scoreBox.top && own.left + own.width <= scoreBox.left + scoreBox.width &&
         own.top + own.height <= scoreBox.top + scoreBox.height))
        return scoreBox;
    return UnionBox(scoreBox, WithMargin(own, page.Width(), page.Height()));
}

Rect WithMargin(const Rect& box, int pageWidth, int pageHeight)
{
    if (box.width <= 0 || box.height <= 0)
        return box;
    const int margin = std::max(4, std::max(pageWidth, pageHeight) / 50);
    const int left = std::max(0, box.left - margin), top = std::max(0, box.top - margin);
    const int right = std::min(pageWidth, box.left + box.width + margin);
    const int bottom = std::min(pageHeight, box.top + box.height + margin);
    return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

Rect CutToPage(const Rect& box, int width, int height)
{
    const int left = std::max(0, box.left), top = std::max(0, box.top);
    const int right = std::min(width, box.left + box.width);
    const int bottom = std::min(height, box.top + box.height);
    if (box.width <= 0 || box.height <= 0 || right <= left || bottom <= top)
        return Rect{};
    return Rect{left, top, right - left, bottom - top};
}

Bitmap CropPage(const Bitmap& page, const Rect& box)
{
    const Rect part = CutToPage(box, page.Width(), page.Height());
    const int left = part.left, top = part.top, right = part.left + part.width, bottom = part.top + part.height;
    if (part.width == 0 || (left == 0 && top == 0 && right == page.Width() && bottom == page.Height()))
        return page;
    Bitmap source = page;
    if (source.GetPixelFormat() != PixelFormat::pf24bit)
        source.SetPixelFormat(PixelFormat::pf24bit);
    Bitmap cut;
    cut.SetSizeForOverwrite(right - left, bottom - top, PixelFormat::pf24bit);
    const size_t bytes = static_cast<size_t>(right - left) * 3;
    for (int y = top; y < bottom; ++y)
        std::memcpy(cut.ScanLine(y - top), source.ScanLine(y) + static_cast<size_t>(left) * 3, bytes);
    return cut;
}
