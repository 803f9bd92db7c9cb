// The folivant-bmp tool, run as a person runs it: exit codes, messages and the files it writes.
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include "support/BmpBytes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The tool is built beside the tests: <build>/src/tools/folivant-bmp next to <build>/tests/.
std::string ToolPath()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return (self.parent_path().parent_path() / "src" / "tools" / "folivant-bmp").string();
}

// Whether the tool runs a thread besides its main one: its work thread, started once the end
// signals are blocked.
bool WorkThreadStarted(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8)) >= 2;
    return false;
}

struct ToolRun {
    int exitCode = -1;   // -2: killed after a minute without ending
    std::string out, err;
    long maxRssKb = 0;   // the tool's peak memory
    double afterSignal = 0;   // seconds from the signal to the end
};

// Runs the tool with its output in files. fileSizeLimit, when given, is the largest file the tool
// may write (as on a nearly full disk: a longer write fails); signal, when given, is sent to it
// signalAfterMs after its start, once it has started its work thread (before, it has not taken
// the end signals in hand yet).
ToolRun RunTool(const TempDir& dir, const std::vector<std::string>& args, rlim_t fileSizeLimit = 0, int signal = 0,
                int signalAfterMs = 0)
{
    const std::string tool = ToolPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = dir.File("stdout.txt");
    const std::string errPath = dir.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The limit and an ignored SIGXFSZ (so the write fails instead of killing) pass to the tool.
    struct rlimit oldLimit {};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    void (*oldHandler)(int) = SIG_DFL;
    if (fileSizeLimit) {
        struct rlimit limit = oldLimit;
        limit.rlim_cur = fileSizeLimit;
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ToolRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    if (fileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        ::signal(SIGXFSZ, oldHandler);
    }
    if (spawned == 0) {
        int status = 0;
        struct rusage usage {};
        pid_t done = 0;
        std::chrono::steady_clock::time_point signalled{};
        for (int waited = 0; (done = ::wait4(pid, &status, WNOHANG, &usage)) == 0 && waited < 60000; waited += 10) {
            if (signal != 0 && waited >= signalAfterMs && signalled.time_since_epoch().count() == 0 &&
                WorkThreadStarted(pid)) {
                ::kill(pid, signal);
                signalled = std::chrono::steady_clock::now();
            }
            ::usleep(10000);
        }
        if (signalled.time_since_epoch().count() != 0)
            run.afterSignal = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        if (done == 0) {   // a hang: end it so the test can report it
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.exitCode = -2;
        } else {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        run.maxRssKb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    const std::vector<uint8_t> out = ReadFileBytes(outPath);
    const std::vector<uint8_t> err = ReadFileBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

class FolivantBmpTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(ToolPath()))
            GTEST_SKIP() << "folivant-bmp is not built at " << ToolPath();
        page_ = MakePatternBitmap(9, 6, 3);
        page_.SaveToFile(dir_.File("page.bmp"));
        WriteFileBytes(dir_.File("broken.bmp"), {'B', 'M', 0x10, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0});
    }

    Bitmap Load(const std::string& name) { return LoadBitmap(dir_.File(name)); }

    TempDir dir_;
    Bitmap page_;
};

}  // namespace

TEST_F(FolivantBmpTool, BadCommandLinesAndBadFilesFailWithAMessage)
{
    const std::string page = dir_.File("page.bmp");
    const std::string out = dir_.File("out.bmp");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{}, 2, "no command given"},
        {{"shrink", page}, 2, "unknown command 'shrink'"},
        {{"--frobnicate"}, 2, "unknown option '--frobnicate'"},
        {{"info"}, 2, "info takes one FILE"},
        {{"info", dir_.File("broken.bmp")}, 1, "Bitmap image is not valid"},
        {{"info", dir_.File("missing.bmp")}, 1, "Cannot open file"},
        {{"resample", "Gauss", page, out, "4", "4"}, 2, "unknown filter 'Gauss'"},
        {{"resample", "Mitchell", page, out, "4x", "4"}, 2, "WIDTH and HEIGHT must be whole numbers"},
        {{"resample", "Mitchell", page, out, "0", "4"}, 2, "WIDTH and HEIGHT must be whole numbers"},
        {{"resample", "Mitchell", page, out, "4", "99999"}, 2, "WIDTH and HEIGHT must be whole numbers"},
        {{"resample", "Mitchell", dir_.File("broken.bmp"), out, "4", "4"}, 1, "Bitmap image is not valid"},
        {{"rotate", page, out, "-1"}, 2, "N must be a whole number"},
        {{"rotate", page, out}, 2, "rotate takes IN OUT N"},
        {{"rotate", page, dir_.File("no-such-folder/out.bmp"), "1"}, 1, "Unable to write to"},
    };
    for (const auto& c : cases) {
        const std::string line = c.args.empty() ? std::string("(nothing)") : c.args[0];
        const ToolRun run = RunTool(dir_, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
        if (c.exitCode == 2) {   // one line, pointing at the usage rather than printing it
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << line << "\n" << run.err;
            EXPECT_NE(run.err.find("folivant-bmp --help"), std::string::npos) << line << "\n" << run.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(FolivantBmpTool, HelpVersionAndInfo)
{
    const ToolRun help = RunTool(dir_, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("resample FILTER IN OUT WIDTH HEIGHT"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Lanczos3 Mitchell"), std::string::npos) << help.out;

    // "folivant-bmp (Folivant) MAJOR.MINOR.PATCH" and a line end.
    const ToolRun version = RunTool(dir_, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    const std::string prefix = "folivant-bmp (Folivant) ";
    ASSERT_EQ(version.out.compare(0, prefix.size(), prefix), 0) << version.out;
    const std::string number = version.out.substr(prefix.size());
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << version.out;
    EXPECT_EQ(number.find_first_not_of("0123456789."), number.size() - 1) << version.out;
    EXPECT_EQ(number.back(), '\n') << version.out;

    Bitmap grey = MakePatternBitmap(5, 7, 1);
    grey.SetPixelFormat(PixelFormat::pf8bit);
    grey.SaveToFile(dir_.File("grey.bmp"));
    const ToolRun info = RunTool(dir_, {"info", dir_.File("grey.bmp")});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(": 5 x 7 pixels, 8-bit, 256 palette entries"), std::string::npos) << info.out;
}

TEST_F(FolivantBmpTool, ResampleWritesTheLibraryResultAs24Bits)
{
    const ToolRun run = RunTool(dir_, {"resample", "mitchell", dir_.File("page.bmp"), dir_.File("out.bmp"), "14", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Bitmap expected;
    expected.SetSize(14, 4);
    Bitmap source = page_;
    ResampleBitmap(source, expected, MitchellKernel, 2.0f);
    const Bitmap written = Load("out.bmp");
    ASSERT_EQ(written.GetPixelFormat(), PixelFormat::pf24bit);
    ASSERT_EQ(written.Width(), 14);
    ASSERT_EQ(written.Height(), 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::vector<uint8_t>(written.ScanLine(y), written.ScanLine(y) + 42),
                  std::vector<uint8_t>(expected.ScanLine(y), expected.ScanLine(y) + 42))
            << y;
}

TEST_F(FolivantBmpTool, RotateTurnsCounterClockwiseAndKeepsTheFormat)
{
    Bitmap indexed = page_;
    indexed.SetPixelFormat(PixelFormat::pf4bit);
    indexed.SaveToFile(dir_.File("indexed.bmp"));
    for (int n : {1, 3, 4, 6}) {
        const ToolRun run = RunTool(dir_, {"rotate", dir_.File("indexed.bmp"), dir_.File("turned.bmp"), std::to_string(n)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Bitmap expected = Load("indexed.bmp");
        for (int k = 0; k < n; ++k)
            ImgRotateCCW(expected);
        const Bitmap turned = Load("turned.bmp");
        ASSERT_EQ(turned.GetPixelFormat(), PixelFormat::pf4bit) << n;
        ASSERT_EQ(turned.Width(), expected.Width()) << n;
        ASSERT_EQ(turned.Height(), expected.Height()) << n;
        for (int y = 0; y < turned.Height(); ++y)
            for (int x = 0; x < turned.Width(); ++x)
                ASSERT_EQ(turned.PixelColor(x, y), expected.PixelColor(x, y)) << n << ": " << x << "," << y;
    }
}

// Hostile pages end the tool quickly with the decoder's message and a small peak memory (the
// bombs once took 4.3 GB); a FIFO is refused instead of waited on.
TEST_F(FolivantBmpTool, HostileFilesAreRefusedWithoutBlockingOrHugeMemory)
{
    constexpr long kCeilingKb = 400 * 1024;
    for (const NamedBmp& bomb : DecompressionBombs()) {
        WriteFileBytes(dir_.File("bomb.bmp"), bomb.bytes);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", dir_.File("bomb.bmp")},
              std::vector<std::string>{"rotate", dir_.File("bomb.bmp"), dir_.File("turned.bmp"), "3"}}) {
            const ToolRun run = RunTool(dir_, args);
            EXPECT_EQ(run.exitCode, 1) << bomb.name << " " << args[0] << "\n" << run.err;
            EXPECT_NE(run.err.find("Bitmap image is not valid"), std::string::npos) << run.err;
            EXPECT_LT(run.maxRssKb, kCeilingKb) << bomb.name << " " << args[0];
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("turned.bmp")));

    ASSERT_EQ(::mkfifo(dir_.File("fifo.bmp").c_str(), 0644), 0);
    const ToolRun fifo = RunTool(dir_, {"info", dir_.File("fifo.bmp")});
    EXPECT_EQ(fifo.exitCode, 1) << fifo.err;
    EXPECT_NE(fifo.err.find("Cannot open file"), std::string::npos) << fifo.err;
}

// OUT = IN on a disk that fills up during the write: the page stays as it was, nothing is left
// beside it.
TEST_F(FolivantBmpTool, FailedWriteLeavesTheOriginalWhole)
{
    const std::string page = dir_.File("page.bmp");
    const std::vector<uint8_t> before = ReadFileBytes(page);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"rotate", page, page, "1"},
          std::vector<std::string>{"resample", "Mitchell", page, page, "300", "300"}}) {
        const ToolRun run = RunTool(dir_, args, before.size() / 2);
        EXPECT_EQ(run.exitCode, 1) << args[0] << "\n" << run.err;
        EXPECT_NE(run.err.find("Unable to write to " + page), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(page), before) << args[0];
    }
    EXPECT_EQ(EntryNames(dir_.Str()), (std::set<std::string>{"broken.bmp", "page.bmp", "stderr.txt", "stdout.txt"}));
}

// The manual page shows every command line the usage shows, and every option those lines name (a
// dash written "\-" there).
TEST_F(FolivantBmpTool, ManualPageHasEveryCommandAndOptionOfTheUsage)
{
    std::ifstream file(std::string(FOLIVANT_SOURCE_DIR) + "/data/man/folivant-bmp.1");
    ASSERT_TRUE(file) << "no manual page";
    std::stringstream read;
    read << file.rdbuf();
    const std::string manual = read.str();
    auto written = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    const ToolRun help = RunTool(dir_, {"--help"});
    std::istringstream usage(help.out);
    int commands = 0;
    for (std::string line; std::getline(usage, line);) {
        std::istringstream words(line);
        std::string program, command;
        if (!(words >> program >> command) || program != "folivant-bmp")
            continue;
        ++commands;
        EXPECT_NE(manual.find(".B folivant-bmp " + written(command) + "\n"), std::string::npos) << command;
        for (std::string word; words >> word;) {
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }),
                       word.end());
            if (word.rfind("--", 0) == 0) {
                EXPECT_NE(manual.find(written(word)), std::string::npos) << command << " " << word;
            }
        }
    }
    EXPECT_GE(commands, 5);
}

// How long an end signal may take to end the tool: a second, and three where ThreadSanitizer's
// instrumentation slows every step of the tool and of its ending.
#if defined(__SANITIZE_THREAD__)
constexpr double kEndSignalBound = 3.0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr double kEndSignalBound = 3.0;
#else
constexpr double kEndSignalBound = 1.0;
#endif
#else
constexpr double kEndSignalBound = 1.0;
#endif

// SIGTERM, SIGINT or SIGHUP in the middle of a long resize ends the tool at once, and what it had
// begun to write goes with it.
TEST_F(FolivantBmpTool, EndSignalsEndItPromptlyLeavingNothing)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const ToolRun run =
            RunTool(dir_, {"resample", "Lanczos3", dir_.File("page.bmp"), dir_.File("big.bmp"), "9000", "9000"}, 0,
                    signal, 300);
        EXPECT_EQ(run.exitCode, 128 + signal) << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        EXPECT_LT(run.afterSignal, kEndSignalBound) << signal;
        EXPECT_EQ(EntryNames(dir_.Str()), (std::set<std::string>{"broken.bmp", "page.bmp", "stderr.txt", "stdout.txt"}));
    }
}

// A rotate killed while it wrote leaves a fresh file named for its process; the next run on that
// folder removes it, and leaves a running process's alone.
TEST_F(FolivantBmpTool, TheNextRunRemovesTheFreshFileAKilledRunLeft)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string killed = ".folivant-new-" + std::to_string(ended) + "-0-1f2e-0";
    const std::string running = ".folivant-new-" + std::to_string(::getpid()) + "-0-1f2e-0";
    WriteFileBytes(dir_.File(killed), {'B', 'M'});
    WriteFileBytes(dir_.File(running), {'B', 'M'});
    const ToolRun run = RunTool(dir_, {"rotate", dir_.File("page.bmp"), dir_.File("turned.bmp"), "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File(killed)));
    EXPECT_TRUE(std::filesystem::exists(dir_.File(running)));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("turned.bmp")));
}
