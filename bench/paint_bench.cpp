// Painting a page: its bitmap converted for the screen, as a page view does before drawing
// it, for the formats scanned pages come in (1 and 8 bits through their palette, and 24 bits).
#include "Page.h"

#include "window/PageImage.h"

#include <benchmark/benchmark.h>

static void BM_PaintPage(benchmark::State& state)
{
    Bitmap page = bench_page::MakePage();
    const int bits = static_cast<int>(state.range(0));
    if (bits == 8)
        page.SetPixelFormat(PixelFormat::pf8bit);
    else if (bits == 1)
        page.SetPixelFormat(PixelFormat::pf1bit);
    for (auto _ : state) {
        const QImage painted = PageImage(page);
        benchmark::DoNotOptimize(painted.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(page.Width()) * page.Height());
}
BENCHMARK(BM_PaintPage)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
