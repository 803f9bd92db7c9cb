// PDF pages drawn afresh at an exact size: a part of a page is that part of the whole page drawn
// larger, and everything the renderer cannot do as asked is refused, leaving the caller's bitmap
// alone.
#include "import/ScoreImport.h"

#include "support/EngravedPdf.h"
#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// The largest difference of any channel between a region of `whole` from (left, top) and `part`.
int Difference(const Bitmap& whole, int left, int top, const Bitmap& part)
{
    int worst = 0;
    for (int y = 0; y < part.Height(); ++y)
        for (int x = 0; x < part.Width(); ++x) {
            const RGBQuad a = whole.PixelColor(left + x, top + y), b = part.PixelColor(x, y);
            worst = std::max({worst, std::abs(a.Red - b.Red), std::abs(a.Green - b.Green),
                              std::abs(a.Blue - b.Blue)});
        }
    return worst;
}

// How many pixels are darker than mid-grey.
int Ink(const Bitmap& bitmap)
{
    int ink = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            ink += bitmap.PixelColor(x, y).Green < 128;
    return ink;
}

}   // namespace

TEST(PdfRendererTest, DrawsTheWholePageOrAPartOfItAtTheSizeAsked)
{
    TempDir dir;
    const std::string pdf = dir.File("Sonata.pdf");
    WriteEngravedPdf(pdf, 2);
    // However busy the machine, the page is drawn: the time limit is tested below.
    const std::shared_ptr<PageRenderer> renderer = OpenPdfRenderer(pdf, {uint64_t(1) << 28, std::chrono::minutes(1)});
    ASSERT_TRUE(renderer);

    PageRenderRequest whole;
    whole.page = 1;
    whole.width = 300;
    whole.height = 424;
    Bitmap page;
    ASSERT_TRUE(renderer->Render(whole, page));
    EXPECT_EQ(page.Width(), 300);
    EXPECT_EQ(page.Height(), 424);
    EXPECT_EQ(page.GetPixelFormat(), PixelFormat::pf24bit);
    EXPECT_GT(Ink(page), 1000);   // staves, notes and words, not a blank page

    // The lower right quarter of the page, drawn at the same scale: the same pixels.
    PageRenderRequest quarter = whole;
    quarter.left = 0.5;
    quarter.top = 0.5;
    quarter.width = 150;
    quarter.height = 212;
    Bitmap part;
    ASSERT_TRUE(renderer->Render(quarter, part));
    ASSERT_EQ(part.Width(), 150);
    EXPECT_LE(Difference(page, 150, 212, part), 8);
    EXPECT_GT(Ink(part), 100);
}

TEST(PdfRendererTest, RefusesWhatItCannotDrawAsAsked)
{
    TempDir dir;
    const std::string pdf = dir.File("Sonata.pdf");
    WriteEngravedPdf(pdf, 1);
    EXPECT_FALSE(OpenPdfRenderer(dir.File("Missing.pdf")));
    EXPECT_FALSE(OpenPdfRenderer(dir.Str()));
    WriteText(dir.File("Sonata.png"), "not a pdf");
    EXPECT_FALSE(OpenPdfRenderer(dir.File("Sonata.png")));

    PageRenderRequest fine;
    fine.width = 60;
    fine.height = 85;
    struct Case {
        const char* what;
        PageRenderRequest request;
        PdfRenderLimits limits;
    } cases[] = {
        {"a page past the last", [&] { auto r = fine; r.page = 1; return r; }(), {}},
        {"a negative page", [&] { auto r = fine; r.page = -1; return r; }(), {}},
        {"no pixels", [&] { auto r = fine; r.width = 0; return r; }(), {}},
        {"a side past the longest", [&] { auto r = fine; r.height = kMaxRenderedSide + 1; return r; }(), {}},
        {"an empty part", [&] { auto r = fine; r.left = 0.5; r.right = 0.5; return r; }(), {}},
        {"a part past the page", [&] { auto r = fine; r.right = 1.5; return r; }(), {}},
        {"more memory than allowed", fine, {uint64_t(60) * 85 * 4, std::chrono::milliseconds(1000)}},
        {"no time", fine, {uint64_t(1) << 28, std::chrono::milliseconds(0)}},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<PageRenderer> renderer = OpenPdfRenderer(pdf, c.limits);
        ASSERT_TRUE(renderer);
        Bitmap out = MakeBitmap24(3, 2, [](int, int) { return RGBQuad{1, 2, 3, 0}; });
        EXPECT_FALSE(renderer->Render(c.request, out)) << c.what;
        EXPECT_EQ(out.Width(), 3) << c.what;
    }

    // The file written over (the same bytes, a new time) is no longer the file identified.
    const std::shared_ptr<PageRenderer> renderer = OpenPdfRenderer(pdf, {uint64_t(1) << 28, std::chrono::minutes(1)});
    Bitmap out;
    ASSERT_TRUE(renderer->Render(fine, out));
    std::filesystem::last_write_time(pdf, std::filesystem::last_write_time(pdf) + std::chrono::seconds(5));
    EXPECT_FALSE(renderer->Render(fine, out));
}
