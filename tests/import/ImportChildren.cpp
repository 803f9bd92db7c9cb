/*
 * Runs an import in a forked child, or a whole program by spawning it, and measures its time,
 * memory and ending from the parent. For a forked import the child does the work, sends one
 * fixed-size record down a pipe and exits, while the parent waits on that pipe with a time limit.
 * For a spawned program the parent polls with wait4, can send a signal once the program is ready
 * for it, and reads the output back from temporary files. Both ways kill a child that outlasts its
 * limit and then reap it.
 */
#include "ImportChildren.h"

#include "support/TestFiles.h"

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Matches field, colon included, at the start of a line; stol then skips the blanks and stops at
// the unit, so "VmRSS:   1234 kB" gives 1234. A missing field or an unreadable file gives 0.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

// What the child sends back: plain bytes, the message last.
struct Report {
    // Both ends are the same program after a fork, so the layout agrees without any encoding. The
    // record is well under Linux's 4096-byte PIPE_BUF, so it goes into the pipe whole and one read
    // can take it.
    int status, kind, page, pages, largestSide;
    double seconds, afterCancel, threadsAfterCancel;
    long growthKb;
    char message[512];
};

[[noreturn]] void RunChild(const ImportRequest& request, int cancelAfterMs, int out)
{
    // A forked child starts with its parent's peak: count from what it holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long startKb = StatusKb("VmRSS:");
    const Clock::time_point start = Clock::now();
    // Stays at the start unless a cancel is really sent: when the import ends before
    // cancelAfterMs, the times below count from the start.
    Clock::time_point cancelled = start;
    const std::unique_ptr<ImportTask> task = ImportTask::Start(request);
    if (cancelAfterMs > 0 && !task->Wait(std::chrono::milliseconds(cancelAfterMs))) {
        cancelled = Clock::now();
        task->Cancel();
    }
    ImportResult result = task->TakeResult();
    Report report{};
    // Taken before the pages are loaded below, so that measuring them is not counted as import
    // time.
    report.seconds = Since(start);
    report.afterCancel = cancelAfterMs > 0 ? Since(cancelled) : 0;
    report.status = result.status;
    report.kind = int(result.error.kind);
    report.page = result.error.page;
    // The record is zeroed and the copy stops at 511 bytes, so the last byte stays 0 and a longer
    // message is cut short.
    std::strncpy(report.message, result.message.c_str(), sizeof report.message - 1);
    if (result.pages) {
        report.pages = int(result.pages->PageNames().size());
        // The pages wait in the hidden folder, which goes when the result does.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(request.folder, ec))
            if (entry.path().filename().string().rfind(".folivant-import-", 0) == 0)
                for (const std::string& name : result.pages->PageNames()) {
                    const Bitmap page = LoadBitmap((entry.path() / name).string());
                    report.largestSide = std::max({report.largestSide, page.Width(), page.Height()});
                }
    }
    // _exit runs no destructors, so the result has to be let go here for its hidden folder to be
    // removed.
    result.pages.reset();
    report.growthKb = StatusKb("VmHWM:") - startKb;
    // The report goes out only after this wait, so the parent's limit has to cover up to 3 s more
    // than the import.
    if (cancelAfterMs > 0)
        report.threadsAfterCancel = WaitForImportThreads(std::chrono::seconds(3)) ? Since(cancelled) : -1;
    ssize_t written = ::write(out, &report, sizeof report);
    (void)written;
    // At once: a decoder left running after a cancel may still be inside its library.
    ::_exit(0);
}

}   // namespace

ChildImport ImportInChild(const ImportRequest& request, int cancelAfterMs, int limitSeconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(request, cancelAfterMs, fds[1]);
    }
    ::close(fds[1]);
    ChildImport child;
    Report report{};
    struct pollfd wait {fds[0], POLLIN, 0};
    // The parent's write end is closed by now, so a child that crashes leaves the pipe at end of
    // file: poll returns at once, read gives 0 and ended stays false without the limit running
    // out.
    if (pid > 0 && ::poll(&wait, 1, limitSeconds * 1000) == 1 &&
        ::read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
        child.ended = true;
        child.status = ImportResult::Status(report.status);
        child.kind = ImportFailure(report.kind);
        child.page = report.page;
        child.pages = report.pages;
        child.largestSide = report.largestSide;
        child.seconds = report.seconds;
        child.afterCancel = report.afterCancel;
        child.threadsAfterCancel = report.threadsAfterCancel;
        child.growthKb = report.growthKb;
        child.message = report.message;
    }
    ::close(fds[0]);
    // After a failed fork pid is -1, which kill would take as every process it may signal and
    // waitpid as any child.
    if (pid > 0) {
        if (!child.ended)
            ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return child;
}

std::string ToolPath()
{
    // Found from the test program's own folder, not the current one; Qt needs a QCoreApplication
    // to exist for this.
    return (QCoreApplication::applicationDirPath() + "/../src/tools/folivant-bmp").toStdString();
}

bool WorkThreadStarted(pid_t pid)
{
    std::error_code ec;
    int threads = 0;
    // Linux lists one entry here for each thread. The error code keeps a process that ends
    // meanwhile from throwing; one already reaped counts 0 threads.
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++threads;
    return threads >= 2;
}

ToolRun RunTool(const std::vector<std::string>& args, int limitSeconds, int signalAfterMs, int signal,
                const Readiness& ready)
{
    return RunProgram(ToolPath(), args, limitSeconds, signalAfterMs, signal, ready);
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, int limitSeconds,
                   int signalAfterMs, int signal, const Readiness& ready)
{
    const TempDir outputs;
    // The pointers reach into program and args, which outlive the spawn; the const_cast only meets
    // the signature posix_spawnp asks for.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = outputs.File("out"), errPath = outputs.File("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes: nothing reads the output while the program runs, and a full pipe
    // would block it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    Clock::time_point start = Clock::now();
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        pid_t done = 0;
        // With no signal asked for, this counts as sent already, and ready is not called.
        bool signalled = signalAfterMs <= 0;
        // wait4 is asked before the clock, so done is still 0 after the loop only when the time
        // ran out with the program running.
        while ((done = ::wait4(pid, &status, WNOHANG, &usage)) == 0 && Since(start) < limitSeconds) {
            if (!signalled && Since(start) * 1000 >= signalAfterMs && ready(pid)) {
                ::kill(pid, signal);
                signalled = true;
                // The clock starts again at the signal, for run.seconds and for the limit too:
                // with a limit of 60 s and a signal at 20 s, the program may run to 80 s in all.
                start = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        run.seconds = Since(start);
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.exitCode = -2;
        } else {
            // Ended by SIGKILL from elsewhere gives 128 + 9 = 137, which keeps it apart from the
            // watchdog's own kill, -2. A spawn that failed leaves -1.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        run.maxRssKb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

bool WaitUntil(const std::function<bool()>& ready, int limitMs)
{
    const Clock::time_point start = Clock::now();
    // The time is checked before ready is asked, so a limit of 0 gives false without asking.
    while (Since(start) * 1000 < limitMs) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
