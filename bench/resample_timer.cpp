// Times ResampleBitmap (Mitchell, support 2) on the A4 300 dpi benchmark page, the same way the
// peer timers in bench/peers time their libraries: one untimed warm-up call, then N timed calls,
// one line "ms <wall-clock milliseconds>" each. bench/compare runs it interleaved with the peers.
//
//   folivant_resample_timer --write-page PAGE.ppm      writes the page for the peers (binary PPM)
//   folivant_resample_timer WIDTH HEIGHT ITERATIONS [--threads N] [--isa NAME]
#include "Page.h"

#include "imaging/resample.h"
#include "image/Bitmap.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: folivant_resample_timer --write-page PAGE.ppm\n"
                 "       folivant_resample_timer WIDTH HEIGHT ITERATIONS [--threads N] [--isa reference|portable|avx2|avx512]\n");
    return 2;
}

// Binary PPM (P6), red-green-blue: the one format every peer reads without extra libraries.
int WritePage(const char* path)
{
    const Bitmap page = bench_page::MakePage();
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", page.Width(), page.Height());
    std::string row(static_cast<size_t>(page.Width()) * 3, '\0');
    for (int y = 0; y < page.Height(); ++y) {
        const uint8_t* bgr = page.ScanLine(y);
        for (int x = 0; x < page.Width(); ++x) {
            row[3 * x] = static_cast<char>(bgr[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(bgr[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(bgr[3 * x]);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

bool IsaFromName(const std::string& name, ResampleIsa& isa)
{
    for (ResampleIsa i : {ResampleIsa::Reference, ResampleIsa::Portable, ResampleIsa::Avx2, ResampleIsa::Avx512})
        if (name == ResampleIsaName(i)) {
            isa = i;
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-page") == 0)
        return WritePage(argv[2]);
    if (argc < 4)
        return Usage();
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int iterations = std::atoi(argv[3]);
    ResampleOptions options;
    options.Isa = BestResampleIsa();
    options.Threads = 0;
    for (int i = 4; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--threads") == 0)
            options.Threads = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--isa") != 0 || !IsaFromName(argv[i + 1], options.Isa))
            return Usage();
    }
    if (width < 1 || height < 1 || iterations < 1)
        return Usage();
    if (!ResampleIsaSupported(options.Isa)) {
        std::fprintf(stderr, "%s is not available on this processor\n", ResampleIsaName(options.Isa));
        return 1;
    }

    const Bitmap page = bench_page::MakePage();
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    std::printf("isa %s threads %d\n", ResampleIsaName(options.Isa), options.Threads);
    ResampleContext context(options);   // the warm-up call makes its plan and starts its threads
    for (int i = 0; i <= iterations; ++i) {
        Bitmap source = page;
        Bitmap destination;
        destination.SetSize(width, height);
        const auto start = std::chrono::steady_clock::now();
        ResampleBitmap(source, destination, mitchell.Kernel, mitchell.Support, context);
        const auto stop = std::chrono::steady_clock::now();
        if (i > 0)
            std::printf("ms %.3f\n", std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return 0;
}
