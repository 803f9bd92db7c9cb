// How sharp a fitted PDF page is: an engraved-looking A4 page (thin staff lines, stems, note heads,
// words) made here, imported as the program imports it for a 1920 x 1080 screen, and made into the
// overlay of a slot the way page keys make it (MakePreparedPage), against Poppler's own drawing of
// the page at exactly the overlay's pixels. Measured for the two-page view's slot (upright) and the
// turned view's slot, each for the page drawn by the document (as shown now) and for the page file
// resampled (as before, for contrast):
//   mean gradient      the mean length of the grey level's gradient (forward differences)
//   Laplacian var      the variance of the grey level's 4-neighbour Laplacian
//   mid-grey of ink    of the pixels darker than 224, the share between 64 and 191
// and the ratios of the first two to the direct drawing's. Goal: gradient >= 95 %, Laplacian
// variance >= 80 % of the direct drawing's. The part's status is 0 when the drawn pages meet it.
// Run by folivant_import_bench after its launch part.
#include "ImportParts.h"

#include "import/ScoreImport.h"
#include "support/EngravedPdf.h"
#include "viewer/OverlayFit.h"
#include "viewer/PagePreparer.h"

#include <QImage>
#include <QTransform>
#include <poppler-qt6.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Sharpness {
    double gradient = 0, laplacian = 0, midGrey = 0;
};

// Grey levels of a bitmap of 24 bits (B, G, R), row by row.
std::vector<double> Grey(const Bitmap& b)
{
    std::vector<double> g(size_t(b.Width()) * size_t(b.Height()));
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            g[size_t(y) * size_t(b.Width()) + size_t(x)] = 0.114 * row[3 * x] + 0.587 * row[3 * x + 1] + 0.299 * row[3 * x + 2];
    }
    return g;
}

Sharpness Measure(const Bitmap& b)
{
    const std::vector<double> g = Grey(b);
    const int w = b.Width(), h = b.Height();
    const auto at = [&](int x, int y) { return g[size_t(y) * size_t(w) + size_t(x)]; };
    double gradient = 0, sum = 0, squares = 0;
    size_t inner = 0, ink = 0, mid = 0;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            gradient += std::hypot(at(x + 1, y) - at(x, y), at(x, y + 1) - at(x, y));
            if (x > 0 && y > 0) {
                const double l = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) - 4 * at(x, y);
                sum += l;
                squares += l * l;
                ++inner;
            }
        }
    for (double v : g)
        if (v < 224) {
            ++ink;
            mid += v >= 64 && v < 192;
        }
    Sharpness s;
    s.gradient = gradient / double(size_t(w - 1) * size_t(h - 1));
    const double mean = sum / double(inner);
    s.laplacian = squares / double(inner) - mean * mean;
    s.midGrey = ink ? double(mid) / double(ink) : 0;
    return s;
}

// Poppler's drawing of the page at exactly width x height, turned `turns` quarter turns
// counter-clockwise as the viewer turns pages, as a 24-bit bitmap.
Bitmap DirectRender(const std::string& pdf, int width, int height, int turns)
{
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(QString::fromStdString(pdf));
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = doc->page(0);
    const QSizeF points = page->pageSizeF();
    const bool onSide = turns % 2 != 0;
    const int w = onSide ? height : width, h = onSide ? width : height;
    QImage image = page->renderToImage(w * 72.0 / points.width(), h * 72.0 / points.height(), 0, 0, w, h);
    if (turns != 0)
        image = image.transformed(QTransform().rotate(-90.0 * turns));
    image = image.convertToFormat(QImage::Format_BGR888);
    Bitmap b;
    b.SetSizeForOverwrite(image.width(), image.height(), PixelFormat::pf24bit);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(b.ScanLine(y), image.constScanLine(y), size_t(image.width()) * 3);
    return b;
}

Bitmap Crop(const Bitmap& b, const OverlayPlacement& r)
{
    Bitmap out;
    out.SetSizeForOverwrite(r.width, r.height, PixelFormat::pf24bit);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(out.ScanLine(y), b.ScanLine(r.top + y) + size_t(r.left) * 3, size_t(r.width) * 3);
    return out;
}

void Row(const char* mode, const char* path, const Sharpness& s, const Sharpness& direct)
{
    std::printf("%-8s %-10s %10.2f %7.1f %% %12.0f %7.1f %% %9.1f %%\n", mode, path, s.gradient,
                100 * s.gradient / direct.gradient, s.laplacian, 100 * s.laplacian / direct.laplacian, 100 * s.midGrey);
}

}   // namespace

int SharpnessPart(int clientWidth, int clientHeight, bool keepRatio)
{
    const fs::path dir = fs::temp_directory_path() / ("folivant-sharpness-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string pdf = (dir / "Sonata.pdf").string();
    WriteEngravedPdf(pdf, 1);
    ImportOptions options;
    options.screen = ScreenSize{clientWidth, clientHeight, 1.0};
    ImportResult imported = ImportScore(pdf, dir.string() + "/", "SONATA", options);
    if (imported.status != ImportResult::Imported || !imported.pages->Commit()) {
        std::fprintf(stderr, "the page could not be imported: %s\n", imported.message.c_str());
        return 1;
    }
    const std::string pageFile = (dir / "SONATA.BMP").string();
    const std::shared_ptr<PageRenderer> renderer = OpenPdfRenderer(pdf);

    // The page areas of the two-page view and of a turned view: the slot less its 32-pixel frame.
    struct Mode {
        const char* name;
        int width, height, turns;
    } modes[] = {
        {"upright", clientWidth / 2 - 32, clientHeight - 32, 0},
        {"turned", clientWidth - 32, clientHeight - 32, 1},
    };
    Bitmap page;
    page.LoadFromFile(pageFile);
    std::printf("client %dx%d, %s; the page file imported at %dx%d\n", clientWidth, clientHeight,
                keepRatio ? "keeping proportions" : "stretched", page.Width(), page.Height());
    std::printf("%-8s %-10s %10s %9s %12s %9s %11s\n", "mode", "path", "mean grad", "ratio", "Laplace var", "ratio",
                "mid-grey");
    bool met = true;
    ResampleContext resample;
    TurnScratch turn;
    for (const Mode& m : modes) {
        PageRecipe recipe;
        recipe.path = pageFile;
        recipe.turns = m.turns;
        recipe.scaled = true;
        recipe.overlayWidth = m.width;
        recipe.overlayHeight = m.height;
        recipe.keepRatio = keepRatio;
        PreparedPage resampled, drawn;
        MakePreparedPage(recipe, resampled, resample, turn);
        recipe.renderer = renderer;
        recipe.documentPage = 0;
        MakePreparedPage(recipe, drawn, resample, turn);

        // Where the page lies in the overlay: the direct drawing is made at that size.
        const OverlayPlacement region =
            keepRatio ? PlacePageInSlot(m.width, m.height, drawn.page.Width(), drawn.page.Height())
                      : OverlayPlacement{0, 0, m.width, m.height};
        const Sharpness direct = Measure(DirectRender(pdf, region.width, region.height, m.turns));
        const Sharpness fresh = Measure(Crop(drawn.overlay, region));
        const Sharpness old = Measure(Crop(resampled.overlay, region));
        Row(m.name, "direct", direct, direct);
        Row(m.name, "drawn", fresh, direct);
        Row(m.name, "resampled", old, direct);
        met = met && fresh.gradient >= 0.95 * direct.gradient && fresh.laplacian >= 0.80 * direct.laplacian;
    }
    std::printf("goal (gradient >= 95 %%, Laplacian variance >= 80 %% of the direct drawing): %s\n",
                met ? "met" : "NOT met");
    fs::remove_all(dir);
    return met ? 0 : 1;
}
