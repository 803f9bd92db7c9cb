#pragma once
// One import's work, shared by the threads that do it and the ImportTask that started it: the
// request, the token that stops it, how far it has come, and the hidden folder its pages go to.
#include "import/PageSources.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct ImportJob {
    explicit ImportJob(ImportRequest r) : request(std::move(r)) {}

    const ImportRequest request;
    CancelToken stop;                      // set by a cancel, or by the first page that fails
    std::atomic<bool> cancelled{false};    // the caller cancelled
    std::atomic<int> phase{ImportProgress::Reading};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::function<void(const ImportProgress&)> report;   // set before the job starts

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

// Counts a thread of an import while it runs (WaitForImportThreads).
class ImportThreadCount {
public:
    ImportThreadCount();
    ~ImportThreadCount();
    ImportThreadCount(const ImportThreadCount&) = delete;
    ImportThreadCount& operator=(const ImportThreadCount&) = delete;
};
