// A4 at 300 dpi (2480 x 3508, 24 bits): what one page costs to scale for the display, to turn for
// the rotated modes and to load, against a memcpy of its bytes.
//
// Single-threaded figures are CPU time. Figures with more than one thread are wall-clock time
// (the "Time" column); their "CPU" column is the whole process's CPU time.
#include "Page.h"

#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "image/Bitmap.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench_page::MakePage;

const Bitmap& Page()
{
    static const Bitmap page = MakePage();
    return page;
}

// The page as a score often comes: 8-bit grey levels with a palette.
const Bitmap& Page8()
{
    static const Bitmap page = [] {
        Bitmap b = Page();
        b.SetPixelFormat(PixelFormat::pf8bit);
        return b;
    }();
    return page;
}

const FilterEntry& Mitchell() { return FilterTable[kMitchellFilterIndex]; }

// What the viewer keeps for its whole run, kept here for the whole program: a resampler context
// with the default options, and the scratch and threads of the quarter turns.
ResampleContext& ViewerContext()
{
    static ResampleContext context;
    return context;
}

TurnScratch& ViewerTurnScratch()
{
    static TurnScratch scratch;
    return scratch;
}

imaging_parallel::ThreadPool& ViewerPool()
{
    static imaging_parallel::ThreadPool pool;
    return pool;
}

void Resample(benchmark::State& state, ResampleOptions options, int width, int height)
{
    Bitmap source = Page();
    Bitmap destination;
    destination.SetSize(width, height);
    ResampleContext context(options);
    ResampleBitmap(source, destination, Mitchell().Kernel, Mitchell().Support, context);   // plan and threads made
    for (auto _ : state) {
        ResampleBitmap(source, destination, Mitchell().Kernel, Mitchell().Support, context);
        benchmark::DoNotOptimize(destination.ScanLine(0));
    }
}

// What an auto-scale overlay costs: a fresh destination made as the viewer makes it (device
// format, height then width), resampled from the page as loaded (8-bit or 24-bit), through the
// viewer's context or (keptContext false) through the call without a context, which makes its plan
// and starts its threads every time.
void ResampleOverlay(benchmark::State& state, const Bitmap& page, int width, int height, bool keptContext)
{
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap source = page;   // the conversion to 24 bits happens in place, once per loaded page
        state.ResumeTiming();
        Bitmap destination;
        destination.SetHeight(height);
        destination.SetWidth(width);
        if (keptContext)
            ResampleBitmap(source, destination, Mitchell().Kernel, Mitchell().Support, ViewerContext());
        else
            ResampleBitmap(source, destination, Mitchell().Kernel, Mitchell().Support);
        benchmark::DoNotOptimize(destination.ScanLine(0));
    }
}

void ConvertTo24(benchmark::State& state, const Bitmap& page)
{
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap source = page;
        state.ResumeTiming();
        source.SetPixelFormat(PixelFormat::pf24bit);
        benchmark::DoNotOptimize(source.ScanLine(0));
    }
}

// A page turned as the viewer turns each page it shows: a fresh copy of the loaded page (not
// timed), then one counter-clockwise turn, three of them, or one clockwise turn, with the viewer's
// scratch and threads or (keptScratch false) through the call without them, which takes fresh
// storage and starts threads every time.
void Rotate(benchmark::State& state, PixelFormat format, int turns, bool clockwise, bool keptScratch)
{
    Bitmap page = Page();
    page.SetPixelFormat(format);
    Bitmap work;
    TurnScratch& scratch = ViewerTurnScratch();
    imaging_parallel::ThreadPool& pool = ViewerPool();
    for (auto _ : state) {
        state.PauseTiming();
        work.Assign(page);
        state.ResumeTiming();
        if (clockwise)
            ImgRotateCW(work, scratch, pool);
        for (int n = 0; n < turns; ++n) {
            if (keptScratch)
                ImgRotateCCW(work, scratch, pool);
            else
                ImgRotateCCW(work);
        }
        benchmark::DoNotOptimize(work.ScanLine(0));
    }
}

void BmpLoad(benchmark::State& state, const Bitmap& page)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("folivant-bench-" + std::to_string(::getpid()) + ".bmp")).string();
    page.SaveToFile(path);
    for (auto _ : state) {
        Bitmap loaded;
        loaded.LoadFromFile(path);
        benchmark::DoNotOptimize(loaded.ScanLine(0));
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The floor: copying the page's pixel bytes once.
void MemcpyPage(benchmark::State& state)
{
    const Bitmap& page = Page();
    const size_t bytes = static_cast<size_t>(page.RowStride()) * static_cast<size_t>(page.Height());
    std::vector<uint8_t> copy(bytes);
    const uint8_t* from = page.ScanLine(0);
    for (auto _ : state) {
        std::memcpy(copy.data(), from, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b, int threads)
{
    b->Unit(benchmark::kMillisecond);
    if (threads > 1)
        b->UseRealTime()->MeasureProcessCPUTime();
    return b;
}

const bool registered = [] {
    const struct {
        int width, height;
    } sizes[] = {{957, 1354}, {1240, 1754}};
    for (const auto& z : sizes) {
        const std::string size = std::to_string(z.width) + "x" + std::to_string(z.height);
        for (ResampleIsa isa : {ResampleIsa::Avx512, ResampleIsa::Avx2, ResampleIsa::Portable}) {
            if (!ResampleIsaSupported(isa))
                continue;
            for (int threads : {1, 2}) {
                const std::string name =
                    std::string("Resample/") + ResampleIsaName(isa) + "/threads:" + std::to_string(threads) + "/" + size;
                Timed(benchmark::RegisterBenchmark(name.c_str(), Resample, ResampleOptions{isa, threads}, z.width,
                                                   z.height),
                      threads);
            }
        }
        Timed(benchmark::RegisterBenchmark(("Resample/reference/threads:1/" + size).c_str(), Resample,
                                           ResampleOptions{ResampleIsa::Reference, 1}, z.width, z.height),
              1)
            ->Iterations(3);
    }
    // The default path (best instruction set, all cores), from a fresh destination, as the viewer
    // calls it.
    Timed(benchmark::RegisterBenchmark("ResampleOverlay/from:24bit/957x1354", ResampleOverlay, Page(), 957, 1354, true), 2);
    Timed(benchmark::RegisterBenchmark("ResampleOverlay/from:8bit/957x1354", ResampleOverlay, Page8(), 957, 1354, true), 2);
    Timed(benchmark::RegisterBenchmark("ResampleOverlay/no-context/from:24bit/957x1354", ResampleOverlay, Page(), 957,
                                       1354, false),
          2);
    Timed(benchmark::RegisterBenchmark("ConvertTo24/from:8bit", ConvertTo24, Page8()), 1);

    for (const auto& f : {std::pair<const char*, PixelFormat>{"24bit", PixelFormat::pf24bit},
                          {"32bit", PixelFormat::pf32bit}, {"16bit", PixelFormat::pf16bit}, {"8bit", PixelFormat::pf8bit}}) {
        const std::string fmt = f.first;
        // The turns share a page among the cores: wall-clock time, with the process's CPU time.
        Timed(benchmark::RegisterBenchmark(("ImgRotateCCW/" + fmt + "/turns:1").c_str(), Rotate, f.second, 1, false, true), 2);
        Timed(benchmark::RegisterBenchmark(("ImgRotateCCW/" + fmt + "/turns:3").c_str(), Rotate, f.second, 3, false, true), 2);
        Timed(benchmark::RegisterBenchmark(("ImgRotateCW/" + fmt).c_str(), Rotate, f.second, 0, true, true), 2);
    }
    Timed(benchmark::RegisterBenchmark("ImgRotateCCW/24bit/turns:1/no-scratch", Rotate, PixelFormat::pf24bit, 1, false,
                                       false),
          2);
    Timed(benchmark::RegisterBenchmark("ImgRotateCCWReference/24bit", [](benchmark::State& state) {
        Bitmap page = Page();
        Bitmap work;
        for (auto _ : state) {
            state.PauseTiming();
            work.Assign(page);
            state.ResumeTiming();
            ImgRotateCCWReference(work);
            benchmark::DoNotOptimize(work.ScanLine(0));
        }
    }), 1);
    Timed(benchmark::RegisterBenchmark("BmpLoad/24bit", BmpLoad, Page()), 1);
    Timed(benchmark::RegisterBenchmark("BmpLoad/8bit", BmpLoad, Page8()), 1);
    Timed(benchmark::RegisterBenchmark("MemcpyPage", MemcpyPage), 1);
    return true;
}();

}  // namespace
