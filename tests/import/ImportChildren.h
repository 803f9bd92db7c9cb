#pragma once
// Imports run in child processes, so a test can bound what they take: a watchdog ends one that
// runs past its time, and the memory a child takes is measured in the child alone. The library's
// import runs in a forked child as the window runs it (ImportTask); folivant-bmp runs as a person
// runs it.
#include "import/ScoreImport.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Whether this test program was built with AddressSanitizer, whose quarantine keeps freed memory
// resident for a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// What an import in a child did.
struct ChildImport {
    bool ended = false;             // false: the watchdog ended it
    ImportResult::Status status = ImportResult::Failed;
    ImportFailure kind = ImportFailure::None;
    int page = 0;
    int pages = 0;                  // pages made, for an import that succeeded
    int largestSide = 0;            // of the pages made
    double seconds = 0;             // from the start to the result
    double afterCancel = 0;         // from the cancel to the result
    double threadsAfterCancel = 0;  // from the cancel until the import's threads ended; -1: not in 3 s
    long growthKb = 0;              // the child's peak memory less what it held when it began
    std::string message;
};

// Imports in a forked child; cancelAfterMs > 0 cancels the import that long after its start.
ChildImport ImportInChild(const ImportRequest& request, int cancelAfterMs, int limitSeconds);

// What a run of folivant-bmp did.
struct ToolRun {
    int exitCode = -1;     // 128 + n: ended by signal n; -2: ended by the watchdog
    std::string out, err;
    double seconds = 0;    // from the start, or from the signal when one was sent, to the end
    long maxRssKb = 0;
};

std::string ToolPath();
// When a signal may be sent to a running program: ready(pid) holds.
using Readiness = std::function<bool(pid_t)>;
// The program has started a thread besides its main one: folivant-bmp is at its work, with the
// end signals in its own hands.
bool WorkThreadStarted(pid_t pid);
// Runs folivant-bmp with args; signalAfterMs > 0 sends it `signal` that long after its start, once
// ready holds.
ToolRun RunTool(const std::vector<std::string>& args, int limitSeconds, int signalAfterMs = 0,
                int signal = SIGTERM, const Readiness& ready = WorkThreadStarted);
// The same for any program (found on PATH when the name has no '/').
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, int limitSeconds,
                   int signalAfterMs = 0, int signal = SIGTERM, const Readiness& ready = WorkThreadStarted);

// Waits until ready() is true, asking every few milliseconds; false when the time ran out.
bool WaitUntil(const std::function<bool()>& ready, int limitMs);
