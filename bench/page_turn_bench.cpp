// What a pedal press costs: the viewer and its window headless (Qt's offscreen platform) in the
// two-page mode with auto-scale on, a score of A4 300 dpi pages (2480 x 3508), the main window's
// client area 1920 x 1080, and Page Down pressed from page 1 to the end. Each press loads the pages
// the slots show next (or takes them prepared) and resamples each into its slot's overlay; its
// wall-clock time is printed, then the first press and the median and the slowest of all presses. Between
// presses the viewer's event loop runs idle for a moment (--idle milliseconds, and on while pages
// are still being prepared), as while the player reads the page; only the press itself is timed.
//
// The walk runs twice in one run, without preparing the next pages and with it, and the ratio of
// the two is printed; the last line is the summary of the walk with preparing.
// FOLIVANT_PREPARE=0 runs the walk without preparing alone.
//
//   folivant_page_turn_bench [--pages N] [--bits 24|8|1] [--mode 0..5] [--client WIDTHxHEIGHT]
//                            [--idle MS]
#include "Page.h"

#include "imaging/resample.h"
#include "viewer/PagePreparer.h"
#include "viewer/Viewer.h"
#include "window/MainWindow.h"
#include "window/PopupMenu.h"
#include "window/SlotFrame.h"
#include "support/RecordingServices.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: folivant_page_turn_bench [--pages N] [--bits 24|8|1] [--mode 0..5] [--client WxH] "
                         "[--idle MS]\n");
    return 2;
}

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Walk {
    std::string score, mode;
    int clientWidth = 0, clientHeight = 0, idle = 0;
};

struct Summary {
    size_t presses = 0;
    double first = 0, median = 0, slowest = 0;
};

// The player reads: the event loop runs with nothing to do for the given time, and on while the
// pages the next keys show are still being prepared.
void Idle(Viewer& viewer, int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (viewer.Preparer() && !viewer.Preparer()->Idle() && std::chrono::steady_clock::now() < limit) {
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

std::string Header(const MainWindow& window, Slot slot)
{
    return window.slot(slot)->header()->text().toStdString();
}

// Opens the score, sets the mode and auto-scale, and presses Page Down to the end of the score.
int RunWalk(const Walk& walk, const std::string& home, bool prepare, Summary& summary)
{
    std::printf("preparing %s\n", prepare ? "on" : "off");
    int status = 0;
    RecordingServices services;
    ViewerOptions options;
    options.installDir = home;
    options.prepare = prepare;
    options.resample = ParseResampleOptions(std::getenv("FOLIVANT_ISA"), std::getenv("FOLIVANT_THREADS"));
    Viewer viewer(options);
    MainWindow window(viewer, services, home);
    window.resize(walk.clientWidth, walk.clientHeight);
    window.show();

    services.fileAnswers.push_back(walk.score);
    auto start = std::chrono::steady_clock::now();
    window.menu().action(Command::OpenScore)->trigger();
    if (const std::optional<DisplayMode> mode = ParseDisplayMode(walk.mode); mode && *mode != DisplayMode::TwoPages)
        window.menu().action(ModeCommand(*mode))->trigger();
    window.menu().action(Command::AutoScale)->trigger();
    std::printf("first spread (opening, mode, auto-scale): %.2f ms\n",
                Milliseconds(std::chrono::steady_clock::now() - start));
    // The opening has just written the work copies; let them reach the disk first, as they do
    // while the player reads the first spread, so the presses measure page turns alone.
    ::sync();

    std::vector<double> times;
    for (;;) {
        Idle(viewer, walk.idle);
        const int before = viewer.PageIndex();
        start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
        const std::string shown = "[" + Header(window, Slot::Left) + "] [" + Header(window, Slot::Right) + "]";
        if (viewer.PageIndex() == before) {
            std::printf("refused at the end: %.2f ms, %s\n", ms, shown.c_str());
            break;
        }
        times.push_back(ms);
        std::printf("page down: %.2f ms, %s\n", ms, shown.c_str());
    }
    if (!services.boxes.empty()) {
        std::fprintf(stderr, "error: %s\n", services.boxes.front().text.c_str());
        status = 1;
    }
    if (!times.empty()) {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        summary.presses = n;
        summary.first = times.front();
        summary.median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        summary.slowest = sorted.back();
        std::printf("first press: %.2f ms\n", summary.first);
        std::printf("%zu presses: median %.2f ms, slowest %.2f ms\n", n, summary.median, summary.slowest);
    }
    window.close();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    int pages = 6, bits = 24, clientWidth = 1920, clientHeight = 1080, idle = 300;
    std::string mode = "0";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--bits") == 0)
            bits = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--mode") == 0)
            mode = argv[i + 1];
        else if (std::strcmp(argv[i], "--idle") == 0)
            idle = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--client") != 0 ||
                 std::sscanf(argv[i + 1], "%dx%d", &clientWidth, &clientHeight) != 2)
            return Usage();
    }
    if (argc % 2 == 0 || pages < 2 || (bits != 24 && bits != 8 && bits != 1) || idle < 0 || mode.size() != 1 || mode[0] < '0' || mode[0] > '5')
        return Usage();

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);

    // The install folder (with its work folder) and the score, in a temporary folder.
    const fs::path root = fs::temp_directory_path() / ("folivant-page-turn-" + std::to_string(::getpid()));
    const fs::path home = root / "home", scoreDir = root / "score";
    fs::create_directories(home / "Work");
    fs::create_directories(scoreDir);
    setenv("FOLIVANT_HOME", home.string().c_str(), 1);
    Bitmap page = bench_page::MakePage();
    if (bits == 8)
        page.SetPixelFormat(PixelFormat::pf8bit);
    else if (bits == 1)
        page.SetPixelFormat(PixelFormat::pf1bit);
    for (int n = 1; n <= pages; ++n)
        page.SaveToFile((scoreDir / ("SCORE" + (n == 1 ? std::string() : std::to_string(n - 1)) + ".BMP")).string());

    std::printf("%d pages of %dx%d, %d bits, mode %s, client %dx%d, resampler %s\n", pages, page.Width(),
                page.Height(), bits, mode.c_str(), clientWidth, clientHeight,
                ResampleIsaName(ParseResampleOptions(std::getenv("FOLIVANT_ISA"), nullptr).Isa));
    Walk walk;
    walk.score = (scoreDir / "SCORE.BMP").string();
    walk.mode = mode;
    walk.clientWidth = clientWidth;
    walk.clientHeight = clientHeight;
    walk.idle = idle;
    // Without preparing, then with it, in one run; FOLIVANT_PREPARE=0 runs the first alone.
    const char* setting = std::getenv("FOLIVANT_PREPARE");
    const bool both = !(setting && std::string(setting) == "0");
    int status = 0;
    Summary off, on;
    status |= RunWalk(walk, home.string() + "/", false, off);
    if (both) {
        status |= RunWalk(walk, home.string() + "/", true, on);
        if (off.presses && on.presses)
            std::printf("ratio without/with preparing: first press %.1fx, median %.1fx, slowest %.1fx\n",
                        off.first / on.first, off.median / on.median, off.slowest / on.slowest);
    }
    const Summary& last = both ? on : off;
    if (last.presses)
        std::printf("%zu presses: median %.2f ms, slowest %.2f ms\n", last.presses, last.median, last.slowest);
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
