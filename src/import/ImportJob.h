#pragma once
// One import's work, shared by the threads that do it and the ImportTask that started it: the
// request, the token that stops it, how far it has come, and the hidden folder its pages go to.
#include "import/PageSources.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The order pages are made in: a page asked for goes first, then the pages nearest to the last one
// asked for (page 1 at the start, so pages 1 and 2 come first).
class PageQueue {
public:
    void Reset(int count);
    // The next page to make, or -1 when every page is taken.
    int Take();
    void Want(int index);
    // Page index is made already.
    void Skip(int index);

private:
    std::mutex mutex_;
    std::vector<char> taken_;
    int focus_ = 0;
    int wanted_ = -1;
};

// The pages written so far. Until they are committed they wait in the hidden folder; once the
// caller commits them (the first pages of a score it shows at once), every later page is moved
// into the destination as soon as it is written.
class WrittenPages {
public:
    void Start(std::string staging, std::string destination, std::vector<std::string> names);
    // A page is written in the hidden folder: moved on at once when the pages are committed.
    // False when that move fails.
    bool Written(int index);
    // Moves the pages written so far into the destination and every later one as it is written.
    // False, with the pages moved removed again, when a move fails.
    bool Commit();
    bool Committed() const;
    bool Ready(int index) const;
    // Waits until page index is ready, the import has ended or the time is up.
    bool WaitFor(int index, std::chrono::milliseconds timeout);
    void End();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string staging_, destination_;
    std::vector<std::string> names_;
    std::vector<char> ready_;
    bool committed_ = false;
    bool ended_ = false;
};

struct ImportJob {
    explicit ImportJob(ImportRequest r) : request(std::move(r)) {}

    const ImportRequest request;
    CancelToken stop;                      // set by a cancel, or by the first page that fails
    std::atomic<bool> cancelled{false};    // the caller cancelled
    std::atomic<int> phase{ImportProgress::Reading};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<int> decoded{0};           // pages converted from the score file
    std::function<void(const ImportProgress&)> report;   // set before the job starts
    PageQueue queue;
    WrittenPages written;

    ImportProgress Progress() const
    {
        ImportProgress p;
        p.phase = ImportProgress::Phase(phase.load());
        p.done = done.load();
        p.total = total.load();
        return p;
    }
    void Report() const
    {
        if (report)
            report(Progress());
    }

    // The hidden folder, while pages are written into it; removed at once when the job is left to
    // finish on its own after a cancel.
    void SetStaging(std::shared_ptr<TemporaryFolder> folder);
    void RemoveStaging();

private:
    std::mutex stagingMutex_;
    std::shared_ptr<TemporaryFolder> staging_;
};

// Runs the import on the calling thread, with decoding threads of its own.
ImportResult RunImport(ImportJob& job);

// Runs work on a thread of the process's imports, one that may outlive its task (after a cancel
// gives it up) and that WaitForImportThreads waits for: what work holds is released, and the
// thread has ended, before that counts it as ended. Raises std::system_error when no thread can
// be had.
void StartImportThread(std::function<void()> work);
