// What a pedal press costs: the viewer headless (Qt's offscreen platform) in the two-page mode
// with auto-scale on, a score of A4 300 dpi pages (2480 x 3508), the main window's client area
// 1920 x 1080, and Page Down pressed from page 1 to the end. Each press loads the pages the slots
// show next, resamples each into its slot's overlay and lets pending messages run; its wall-clock
// time is printed, then the median and the slowest.
//
//   folivant_page_turn_bench [--pages N] [--bits 24|8] [--mode 0..5] [--client WIDTHxHEIGHT]
#include "Page.h"

#include "dialogs/Coda.h"
#include "dialogs/Resizing.h"
#include "dialogs/Talvor.h"
#include "imaging/resample.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "viewer/MainUnit.h"

#include <QApplication>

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
    std::fprintf(stderr, "usage: folivant_page_turn_bench [--pages N] [--bits 24|8] [--mode 0..5] [--client WxH]\n");
    return 2;
}

MenuItem* ModeItem(const std::string& mode)
{
    if (mode == "1") return Form1->mnuDispLeft;
    if (mode == "2") return Form1->mnuDispRight;
    if (mode == "3") return Form1->mnuDispCenter;
    if (mode == "4") return Form1->mnuDispCW;
    if (mode == "5") return Form1->mnuDispCCW;
    return Form1->mnuDualPage;
}

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    int pages = 6, bits = 24, clientWidth = 1920, clientHeight = 1080;
    std::string mode = "0";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--bits") == 0)
            bits = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--mode") == 0)
            mode = argv[i + 1];
        else if (std::strcmp(argv[i], "--client") != 0 ||
                 std::sscanf(argv[i + 1], "%dx%d", &clientWidth, &clientHeight) != 2)
            return Usage();
    }
    if (argc % 2 == 0 || pages < 2 || (bits != 24 && bits != 8) || mode.size() != 1 || mode[0] < '0' || mode[0] > '5')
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
    for (int n = 1; n <= pages; ++n)
        page.SaveToFile((scoreDir / ("SCORE" + (n == 1 ? std::string() : std::to_string(n - 1)) + ".BMP")).string());

    int status = 0;
    {
        TApplication app;
        RecordingServices services;
        app.SetServices(&services);
        Form1 = new TForm1();
        Form2 = new TForm2();
        Form3 = new TForm3();
        Form4 = new TForm4();
        Form1->SetWindowState(TWindowState::wsNormal);
        Form1->SetClientSize(clientWidth, clientHeight);

        services.fileAnswers.push_back((scoreDir / "SCORE.BMP").string());
        Application->Guard([] { Form1->mnuFileLoad->Click(); });
        if (mode != "0")
            Application->Guard([&] { ModeItem(mode)->Click(); });
        Application->Guard([] { Form1->mnuScale->Click(); });
        // The opening has just written the work copies; let them reach the disk first, as they do
        // while the player reads the first spread, so the presses measure page turns alone.
        ::sync();

        std::printf("%d pages of %dx%d, %d bits, mode %s, client %dx%d, resampler %s\n", pages, page.Width(),
                    page.Height(), bits, mode.c_str(), clientWidth, clientHeight,
                    ResampleIsaName(DefaultResampleOptions().Isa));
        std::vector<double> times;
        for (;;) {
            const int before = Form1->PageIndex;
            const auto start = std::chrono::steady_clock::now();
            Application->Guard([] { Form1->KeyDown(VK_NEXT, TShiftState{}); });
            const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
            const std::string shown = "[" + Form1->Panel3->Caption() + "] [" + Form1->Panel7->Caption() + "]";
            if (Form1->PageIndex == before) {
                std::printf("refused at the end: %.2f ms, %s\n", ms, shown.c_str());
                break;
            }
            times.push_back(ms);
            std::printf("page down: %.2f ms, %s\n", ms, shown.c_str());
        }
        if (!services.errors.empty()) {
            std::fprintf(stderr, "error: %s\n", services.errors.front().c_str());
            status = 1;
        }
        if (!times.empty()) {
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            const size_t n = sorted.size();
            const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            std::printf("%zu presses: median %.2f ms, slowest %.2f ms\n", n, median, sorted.back());
        }
        delete Form4;
        delete Form3;
        delete Form2;
        delete Form1;
        Form4 = nullptr;
        Form3 = nullptr;
        Form2 = nullptr;
        Form1 = nullptr;
        app.SetServices(nullptr);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
