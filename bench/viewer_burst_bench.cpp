// Memory of a burst of keys: the viewer model headless in the two-page mode with auto-scale on, a
// score of A4 300 dpi pages (2480 x 3508; 8 of them fit the bound, 24 do not), a 1920 x 1080
// client area, pages made ahead, and 2,000 random page keys and Segno/Coda jumps pressed with no
// pause between them. Each key is handled to
// its end before the next, so nothing piles up: the process's peak resident memory stays within
// the preparing bound (PreparedPagesMB, 256 MB by default) plus the pages in hand: the two on show
// and the two they replace (freed while the worker is idle), a page being loaded by the key and
// one being made by the worker, each about 26 MB here. Reported as counters: the peak RSS (of the
// process so far, so the second run's includes the first), the preparer's largest MemoryUsed
// during the burst, its bound, and the time per key.
//
//   folivant_viewer_burst_bench [--benchmark_...]
#include "Page.h"

#include "core/Files.h"
#include "viewer/PagePreparer.h"
#include "viewer/Viewer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// The process's peak resident set so far, in bytes (VmHWM).
double PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) * 1024.0;
    return 0;
}

// A temporary install folder with a score of `pages` A4 pages, removed at the end.
class Fixture {
public:
    explicit Fixture(int pages)
    {
        char pattern[] = "/tmp/folivant-burst-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ + "/home/Work");
        fs::create_directories(root_ + "/score");
        const Bitmap page = bench_page::MakePage();
        for (int n = 1; n <= pages; ++n)
            page.SaveToFile(root_ + "/score/BURST" + (n == 1 ? "" : std::to_string(n - 1)) + ".BMP");
    }
    ~Fixture() { fs::remove_all(root_); }
    std::string Home() const { return root_ + "/home/"; }
    std::string Score() const { return root_ + "/score/BURST.BMP"; }

private:
    std::string root_;
};

void BM_BurstOfKeys(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    const int pages = static_cast<int>(state.range(1));
    Fixture fixture(pages);
    size_t largestPrepared = 0, bound = 0;
    for (auto _ : state) {
        ViewerOptions options;
        options.installDir = fixture.Home();
        options.prepare = true;
        Viewer viewer(options);
        viewer.SetClientArea(1920, 1080, 1.0);
        viewer.OpenScore();
        viewer.ScoreFileChosen(fixture.Score());
        viewer.ToggleAutoScale();
        bound = static_cast<size_t>(viewer.Settings().preparedPagesMB) << 20;
        std::mt19937 random(2000);
        const PageAction actions[] = {PageAction::NextPage, PageAction::NextPage, PageAction::PreviousPage,
                                      PageAction::FirstPage, PageAction::SegnoJump, PageAction::CodaJump};
        for (int i = 0; i < keys; ++i) {
            const PageAction action = actions[random() % std::size(actions)];
            if (action == PageAction::SegnoJump)
                viewer.SetJumpText(JumpMark::Segno, std::to_string(1 + random() % pages));
            if (action == PageAction::CodaJump)
                viewer.SetJumpText(JumpMark::Coda, std::to_string(1 + random() % pages));
            benchmark::DoNotOptimize(viewer.PageKey(action));
            largestPrepared = std::max(largestPrepared, viewer.Preparer()->MemoryUsed());
        }
        viewer.ShutDown();
    }
    state.counters["peak_rss_MB"] = PeakResidentBytes() / (1 << 20);
    state.counters["prepared_max_MB"] = static_cast<double>(largestPrepared) / (1 << 20);
    state.counters["prepared_bound_MB"] = static_cast<double>(bound) / (1 << 20);
    state.counters["keys"] = keys;
    state.counters["pages"] = pages;
    state.counters["per_key"] = benchmark::Counter(static_cast<double>(keys) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BurstOfKeys)->Args({2000, 8})->Args({2000, 24})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
