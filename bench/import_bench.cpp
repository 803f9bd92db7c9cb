// Imported scores in one run, printed as tables. Each part is a function of its own, run in turn
// by main, so further parts about imported pages join this program.
//
// Open: launch to first spread. The viewer is made, given a 1920 x 1080 client area and opens the
// score as the command line opens it, through the window's importer (pages 1 and 2 first, the
// rest left to the background); the time ends when the viewer has both pages of the first spread
// loaded in its slots (painting is not included). Scores are generated: engraved-looking PDFs of
// 5, 10 and 200 A4 pages (staves, note heads, stems, drawn with QPdfWriter) and a 100-page TIFF
// of 300 dpi 1-bit scans (CCITT G4). "first" opens with an empty page cache, "cached" opens the
// same file again; each is the median of --runs opens.
//
// Sharpness (sharpness_bench.cpp): a fitted PDF page against Poppler's own drawing at its size.
//
//   folivant_import_bench [--runs N] [--client WIDTHxHEIGHT] [--keep-ratio]
#include "ImportParts.h"

#include "import/ScoreImport.h"
#include "viewer/Viewer.h"
#include "window/ScoreImports.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A page of music in device units: ten staves, note heads with stems, bar lines, a page number.
void DrawMusic(QPainter& painter, int width, int height, int page)
{
    std::mt19937 random(unsigned(page) * 7919u);
    const double margin = width * 0.08, gap = height * 0.009, staffHeight = 4 * gap;
    const double pitch = (height - 2 * margin) / 10.0;
    QPen line(Qt::black, std::max(1.0, gap * 0.12));
    painter.setPen(line);
    painter.setBrush(Qt::black);
    for (int s = 0; s < 10; ++s) {
        const double top = margin + s * pitch;
        for (int l = 0; l < 5; ++l)
            painter.drawLine(QPointF(margin, top + l * gap), QPointF(width - margin, top + l * gap));
        for (int b = 0; b <= 4; ++b) {
            const double x = margin + b * (width - 2 * margin) / 4;
            painter.drawLine(QPointF(x, top), QPointF(x, top + staffHeight));
        }
        for (double x = margin + 3 * gap; x < width - margin - 2 * gap; x += 2.6 * gap + random() % 3 * gap) {
            const double y = top + (int(random() % 11) - 1) * gap / 2;
            painter.drawEllipse(QPointF(x, y), gap * 0.62, gap * 0.45);
            painter.drawLine(QPointF(x + gap * 0.58, y), QPointF(x + gap * 0.58, y - 3.3 * gap));
        }
    }
    painter.drawText(QPointF(width / 2.0, height - margin / 2), QString::number(page));
}

void WritePdf(const std::string& path, int pages)
{
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(600);
    QPainter painter(&pdf);
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            pdf.newPage();
        DrawMusic(painter, pdf.width(), pdf.height(), p);
    }
}

bool WriteTiff(const std::string& path, int pages)
{
    const int width = 2480, height = 3508;   // A4 at 300 dpi
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    bool ok = true;
    for (int p = 1; p <= pages && ok; ++p) {
        QImage grey(width, height, QImage::Format_Grayscale8);
        grey.fill(Qt::white);
        {
            QPainter painter(&grey);
            painter.setRenderHint(QPainter::Antialiasing);
            DrawMusic(painter, width, height, p);
        }
        const QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        const bool zeroIsBlack = QColor(mono.color(0)).lightness() < 128;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, zeroIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(p - 1), uint16_t(pages));
        for (int y = 0; y < height && ok; ++y)
            ok = TIFFWriteScanline(tiff, const_cast<uchar*>(mono.constScanLine(y)), uint32_t(y), 0) == 1;
        ok = ok && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Launch to first spread: the viewer made, its client area given, the score opened as the command
// line opens it. False when the first spread is not pages 1 and 2 of `pages`.
bool OpenOnce(const std::string& file, int pages, const std::string& home, const std::string& cache, double& ms)
{
    ImportOptions importOptions;
    importOptions.screen = {1920, 1080, 1.0};
    importOptions.cacheFolder = cache;
    ScoreImports importer(importOptions);
    ViewerOptions options;
    options.installDir = home;
    options.workRoot = home + "Work/";
    options.importer = &importer;
    const auto start = std::chrono::steady_clock::now();
    Viewer viewer(options);
    viewer.SetClientArea(1920, 1080, 1.0);
    const Update opened = viewer.OpenFromCommandLine(file);
    const SlotView left = viewer.Shows(Slot::Left), right = viewer.Shows(Slot::Right);
    ms = Milliseconds(std::chrono::steady_clock::now() - start);
    const std::string count = " / " + std::to_string(pages);
    const bool shown = left.header == "Page #1" + count && right.header == "Page #2" + count &&
                       left.bitmap.Width() > 0 && right.bitmap.Width() > 0;
    if (!shown)
        std::fprintf(stderr, "%s: shown [%s] [%s] (%zu effects)\n", file.c_str(), left.header.c_str(),
                     right.header.c_str(), opened.effects.size());
    viewer.ShutDown();
    return shown;
}

}   // namespace

int OpenPart(const std::string& root, int runs)
{
    struct Score {
        std::string name;
        int pages;
        bool tiff;
    };
    const Score scores[] = {{"Five.pdf", 5, false}, {"Ten.pdf", 10, false}, {"Long.pdf", 200, false},
                            {"Scans.tif", 100, true}};
    std::printf("Launch to first spread (1920 x 1080, two-page view), median of %d opens\n", runs);
    std::printf("%-12s %6s %12s %12s\n", "score", "pages", "first ms", "cached ms");
    double firstFive = 0, firstLong = 0, cachedFive = 0, cachedLong = 0;
    int failures = 0;
    for (const Score& score : scores) {
        const std::string file = root + "/scores/" + score.name;
        if (score.tiff ? !WriteTiff(file, score.pages) : (WritePdf(file, score.pages), !fs::exists(file))) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        std::vector<double> first, cached;
        for (int run = 0; run < runs; ++run) {
            const std::string cache = root + "/cache" + std::to_string(run) + score.name + "/";
            double ms = 0;
            failures += !OpenOnce(file, score.pages, root + "/home/", cache, ms);
            first.push_back(ms);
            failures += !OpenOnce(file, score.pages, root + "/home/", cache, ms);
            cached.push_back(ms);
        }
        std::printf("%-12s %6d %12.1f %12.1f\n", score.name.c_str(), score.pages, Median(first), Median(cached));
        if (score.pages == 5) {
            firstFive = Median(first);
            cachedFive = Median(cached);
        } else if (score.pages == 200) {
            firstLong = Median(first);
            cachedLong = Median(cached);
        }
    }
    std::printf("200-page against 5-page first spread: %.2fx first, %.2fx cached (goal: at most 1.5x)\n",
                firstLong / firstFive, cachedLong / cachedFive);
    if (failures)
        std::fprintf(stderr, "%d opens did not show pages 1 and 2\n", failures);
    return failures ? 1 : 0;
}

int main(int argc, char** argv)
{
    int runs = 5;
    int clientWidth = 1920, clientHeight = 1080;
    bool keepRatio = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--client") == 0 && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%dx%d", &clientWidth, &clientHeight) == 2) {
            ++i;
        } else if (std::strcmp(argv[i], "--keep-ratio") == 0) {
            keepRatio = true;
        } else {
            std::fprintf(stderr, "usage: folivant_import_bench [--runs N] [--client WIDTHxHEIGHT] [--keep-ratio]\n");
            return 2;
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    ApplyImportProcessSettings();
    char pattern[] = "/tmp/folivant-import-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::string root = pattern;
    fs::create_directories(root + "/scores");
    fs::create_directories(root + "/home/Work");
    const int open = OpenPart(root, runs);
    std::error_code error;
    fs::remove_all(root, error);
    WaitForImportThreads(std::chrono::seconds(5));
    std::printf("\n");
    const int sharp = SharpnessPart(clientWidth, clientHeight, keepRatio);
    WaitForImportThreads(std::chrono::seconds(5));
    return open != 0 ? open : sharp;
}
