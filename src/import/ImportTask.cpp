// The import as the caller sees it: a task that runs on threads of its own, reports progress,
// can be cancelled at any moment and hands over its pages; the waiting form of it for callers
// that block; and the program's texts for what went wrong.
#include "import/ImportJob.h"

#include "core/WorkFolders.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <thread>
#include <unistd.h>

const char* const kImportDamagedMessage =
    "악보 파일을 읽을 수 없습니다. 파일이 손상되었거나 잘렸습니다.";
const char* const kImportLockedMessage = "암호로 보호된 PDF 파일은 열 수 없습니다.";
const char* const kImportNoPagesMessage = "PDF 파일에 페이지가 없습니다.";
const char* const kImportTooLargeMessage = "악보의 페이지가 너무 커서 열 수 없습니다.";
const char* const kImportUnsupportedMessage =
    "악보 파일이 이 프로그램이 읽을 수 없는 압축 방식을 씁니다.";
const char* const kImportWriteFailedMessage = "작업 폴더에 악보 페이지를 쓸 수 없습니다.";

std::string ImportFailureText(const ImportError& error)
{
    const std::string page = std::to_string(error.page);
    switch (error.kind) {
    case ImportFailure::None:
        return std::string();
    case ImportFailure::Unreadable:
    case ImportFailure::NotRegularFile:
    case ImportFailure::Damaged:
        return kImportDamagedMessage;
    case ImportFailure::Locked:
        return kImportLockedMessage;
    case ImportFailure::NoPages:
        return kImportNoPagesMessage;
    case ImportFailure::Unsupported:
        return kImportUnsupportedMessage;
    case ImportFailure::FileTooLarge:
    case ImportFailure::PageTooLarge:
        return kImportTooLargeMessage;
    case ImportFailure::OverMemoryBudget:
        return "악보의 " + page + "쪽은 너무 커서 읽을 메모리가 모자랍니다.";
    case ImportFailure::DiskFull:
        return error.page > 0 ? "작업 폴더의 디스크에 악보의 " + page + "쪽을 쓸 자리가 모자랍니다."
                              : std::string("작업 폴더의 디스크에 악보 페이지를 쓸 자리가 모자랍니다.");
    case ImportFailure::WriteFailed:
        return kImportWriteFailedMessage;
    }
    return kImportDamagedMessage;
}

// ---------------------------------------------------------------------------------------------

StagedScore::StagedScore(std::shared_ptr<TemporaryFolder> staging, std::string destination,
                         std::vector<std::string> names)
    : staging_(std::move(staging)), destination_(std::move(destination)), names_(std::move(names))
{
}

StagedScore::~StagedScore() = default;   // the hidden folder goes with what is left in it

bool StagedScore::Commit()
{
    const std::string& staging = staging_->Path();
    for (size_t i = 0; i < names_.size(); ++i) {
        if (::rename((staging + names_[i]).c_str(), (destination_ + names_[i]).c_str()) != 0) {
            for (size_t j = 0; j < i; ++j)
                ::unlink((destination_ + names_[j]).c_str());
            return false;
        }
    }
    staging_->Remove();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Threads that may outlive their task

namespace {

// The import threads of the whole process, as the process's threads are the process's: a
// program ending must know that none is still inside a decoder, nor still tearing down what it
// held (a thread that read an image keeps state in the image library until its very end).
struct ImportThread {
    std::thread thread;
    bool done = false;   // the work has returned; joining waits for the rest of the thread's end
};

struct ImportThreads {
    std::mutex mutex;
    std::condition_variable ended;
    std::list<ImportThread> list;

    // Takes the threads whose work is done out of the list, to be joined without the lock.
    std::list<ImportThread> TakeDone()
    {
        std::list<ImportThread> done;
        for (auto it = list.begin(); it != list.end();) {
            const auto next = std::next(it);
            if (it->done)
                done.splice(done.end(), list, it);
            it = next;
        }
        return done;
    }
};

// Never destroyed: a thread a cancel left inside a decoder may outlive the program's static
// destructors, and a thread still listed must not be destroyed unjoined.
ImportThreads& Threads()
{
    static ImportThreads* const threads = new ImportThreads;
    return *threads;
}

void Join(std::list<ImportThread>& done)
{
    for (ImportThread& t : done)
        t.thread.join();   // its work has returned: only the thread's own end is left
}

}   // namespace

void StartImportThread(std::function<void()> work)
{
    ImportThreads& threads = Threads();
    std::list<ImportThread> done;
    {
        std::lock_guard<std::mutex> lock(threads.mutex);
        done = threads.TakeDone();
        threads.list.emplace_back();
        ImportThread& entry = threads.list.back();
        try {
            entry.thread = std::thread([&threads, &entry, work = std::move(work)] {
                work();
                std::lock_guard<std::mutex> ended(threads.mutex);
                entry.done = true;
                threads.ended.notify_all();
            });
        } catch (...) {
            threads.list.pop_back();
            Join(done);
            throw;
        }
    }
    Join(done);
}

bool WaitForImportThreads(std::chrono::milliseconds timeout)
{
    ImportThreads& threads = Threads();
    std::unique_lock<std::mutex> lock(threads.mutex);
    const bool ended = threads.ended.wait_for(lock, timeout, [&threads] {
        return std::all_of(threads.list.begin(), threads.list.end(), [](const ImportThread& t) { return t.done; });
    });
    std::list<ImportThread> done = threads.TakeDone();
    lock.unlock();
    Join(done);
    return ended;
}

// ---------------------------------------------------------------------------------------------
// The task

struct ImportTask::State {
    explicit State(ImportRequest request) : job(std::move(request)) {}

    ImportJob job;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool taken = false;
    bool cancelRequested = false;
    std::chrono::steady_clock::time_point cancelTime;
    ImportResult result;

    // Held while a callback runs; the task's end clears the callbacks under it, so none runs once
    // the task is gone.
    std::mutex callbackMutex;
    Callbacks callbacks;

    // The result, once: from the job's thread when it ends, or from the watch when it gives the
    // job up after a cancel. A result that comes after that is dropped with its pages.
    void Finish(ImportResult r)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished)
                return;
            result = std::move(r);
            finished = true;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(callbackMutex);
        if (callbacks.finished)
            callbacks.finished();
    }

    void Progress(const ImportProgress& progress)
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        if (callbacks.progress)
            callbacks.progress(progress);
    }

    // Until the job ends or a cancel has waited kCancelGrace for it; then it is given up.
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return finished || cancelRequested; });
        if (finished)
            return;
        if (changed.wait_until(lock, cancelTime + kCancelGrace, [this] { return finished; }))
            return;
        lock.unlock();
        job.RemoveStaging();
        ImportResult cancelled;
        cancelled.status = ImportResult::Cancelled;
        Finish(std::move(cancelled));
    }
};

std::unique_ptr<ImportTask> ImportTask::Start(ImportRequest request, Callbacks callbacks)
{
    auto state = std::make_shared<State>(std::move(request));
    state->callbacks = std::move(callbacks);
    State* s = state.get();
    state->job.report = [s](const ImportProgress& progress) { s->Progress(progress); };
    // Both threads hold the state, so a task given up may go while they still run.
    StartImportThread([state] {
        ImportResult result = RunImport(state->job);
        state->job.written.End();
        state->Finish(std::move(result));
    });
    StartImportThread([state] { state->Watch(); });
    return std::unique_ptr<ImportTask>(new ImportTask(state));
}

ImportTask::~ImportTask()
{
    Cancel();
    Wait(kCancelGrace * 4);
    std::lock_guard<std::mutex> lock(state_->callbackMutex);
    state_->callbacks = Callbacks();
}

void ImportTask::Cancel()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->finished || state_->cancelRequested)
        return;
    state_->cancelRequested = true;
    state_->cancelTime = std::chrono::steady_clock::now();
    state_->job.cancelled = true;
    state_->job.stop.Cancel();
    state_->changed.notify_all();
}

bool ImportTask::Finished() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

bool ImportTask::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [this] { return state_->finished; });
}

ImportProgress ImportTask::Progress() const { return state_->job.Progress(); }

void ImportTask::Want(int index) { state_->job.queue.Want(index); }

bool ImportTask::PageReady(int index) const { return state_->job.written.Ready(index); }

bool ImportTask::WaitForPage(int index, std::chrono::milliseconds timeout)
{
    return state_->job.written.WaitFor(index, timeout);
}

bool ImportTask::CommitReadyPages() { return state_->job.written.Commit(); }

ImportResult ImportTask::TakeResult()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->finished; });
    if (state_->taken)
        return ImportResult();
    state_->taken = true;
    return std::move(state_->result);
}

ImportResult ImportScore(const std::string& file, const std::string& folder, const std::string& name,
                         const ImportOptions& options, const std::function<bool(int done, int total)>& progress)
{
    const std::unique_ptr<ImportTask> task = ImportTask::Start({file, folder, name, options});
    bool cancelled = false;
    for (;;) {
        const bool finished = task->Wait(std::chrono::milliseconds(40));
        if (progress && !cancelled) {
            const ImportProgress p = task->Progress();
            if (!progress(p.done, p.total)) {
                cancelled = true;
                task->Cancel();
            }
        }
        if (finished)
            break;
    }
    return task->TakeResult();
}
