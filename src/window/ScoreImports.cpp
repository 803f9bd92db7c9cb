#include "window/ScoreImports.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <unistd.h>

namespace {

// How often the progress window is told how far the import has come, and asked whether to cancel.
constexpr int kPollMs = 50;

class CommittablePages : public StagedPages {
public:
    explicit CommittablePages(std::unique_ptr<StagedScore> pages) : pages_(std::move(pages)) {}
    bool Commit() override { return pages_->Commit(); }

private:
    std::unique_ptr<StagedScore> pages_;
};

// The pages handed over before the rest were made: committing them moves the pages made so far into
// the work folder and every later one as soon as it is written.
struct HandedTask {
    std::shared_ptr<ImportTask> task;
    bool committed = false;
};

class EarlyPages : public StagedPages {
public:
    explicit EarlyPages(std::shared_ptr<HandedTask> handed) : handed_(std::move(handed)) {}
    bool Commit() override { return handed_->committed = handed_->task->CommitReadyPages(); }

private:
    std::shared_ptr<HandedTask> handed_;
};

std::string PageFile(const std::string& folder, const std::string& name, int index)
{
    return folder + name + (index == 0 ? std::string() : std::to_string(index)) + ".BMP";
}

ImportOutcome OutcomeOf(ImportResult result, const std::string& file);

}   // namespace

struct ScoreImports::Background {
    int waiting = 0;                      // the viewer waits for a page
    std::weak_ptr<ImportTask> task;       // the pages of the score on show still being made
    std::function<void()> afterWaiting;   // as ScoreImports::setAfterWaiting
    bool endTold = false;                 // TakePagesEnded has answered true for the task
};

namespace {

class IncomingImport : public IncomingPages {
public:
    IncomingImport(std::shared_ptr<HandedTask> handed, std::shared_ptr<ScoreImports::Background> background,
                   std::string file, std::string folder)
        : handed_(std::move(handed)), background_(std::move(background)), file_(std::move(file)),
          folder_(std::move(folder)), name_(ImportedScoreName(file_)), total_(handed_->task->Progress().total)
    {
        background_->task = handed_->task;
        background_->endTold = false;
    }
    ~IncomingImport() override
    {
        handed_->task->Cancel();
        if (background_->task.lock() == handed_->task)
            background_->task.reset();
    }

    int Total() const override { return total_; }
    bool Ready(int index) const override { return handed_->committed && handed_->task->PageReady(index); }
    bool Await(int index) override
    {
        if (!handed_->committed || index < 0 || index >= total_)
            return false;
        ImportTask& task = *handed_->task;
        task.Want(index);
        ++background_->waiting;
        // Painting, timers and the close request go on; keys and clicks wait until the page is
        // there. A close cancels the import, which then ends within a second.
        while (!task.PageReady(index) && !task.Finished()) {
            task.WaitForPage(index, std::chrono::milliseconds(20));
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        --background_->waiting;
        // What the window held back meanwhile (a close, a resize) runs once the viewer's command
        // has returned.
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [weak = std::weak_ptr<ScoreImports::Background>(background_)] {
                const std::shared_ptr<ScoreImports::Background> background = weak.lock();
                if (background && background->afterWaiting && background->waiting == 0)
                    background->afterWaiting();
            }, Qt::QueuedConnection);
        return task.PageReady(index);
    }
    void Near(int index) override { handed_->task->Want(index); }
    bool Ended() const override { return handed_->task->Finished(); }
    bool TakeFailure(OpenFailure& failure, std::string& file, int& page) override
    {
        if (told_ || !handed_->task->Finished())
            return false;
        told_ = true;
        ImportOutcome outcome = OutcomeOf(handed_->task->TakeResult(), file_);
        if (outcome.status != ImportOutcome::Status::Failed)
            return false;
        failure = outcome.failure;
        file = outcome.file;
        page = outcome.page;
        // The score ends before the page that could not be made: later pages made already go too,
        // so every page of the score is reached the same way.
        for (int k = std::max(page - 1, 0); page >= 1 && k < total_; ++k)
            ::unlink(PageFile(folder_, name_, k).c_str());
        return true;
    }

private:
    std::shared_ptr<HandedTask> handed_;
    std::shared_ptr<ScoreImports::Background> background_;
    std::string file_, folder_, name_;
    int total_;
    bool told_ = false;
};

ImportOutcome OutcomeOf(ImportResult result, const std::string& file)
{
    ImportOutcome outcome;
    outcome.file = file;
    switch (result.status) {
    case ImportResult::Imported:
        outcome.status = ImportOutcome::Status::Imported;
        outcome.pages = std::make_unique<CommittablePages>(std::move(result.pages));
        break;
    case ImportResult::Cancelled:
        outcome.status = ImportOutcome::Status::Cancelled;
        break;
    case ImportResult::Failed:
        outcome.status = ImportOutcome::Status::Failed;
        outcome.failure = OpenFailureOf(result.error.kind);
        outcome.page = result.error.page;
        if (!result.error.file.empty())
            outcome.file = result.error.file;
        break;
    }
    return outcome;
}

}   // namespace

// The import's own kinds, as the viewer tells them to the musician.
OpenFailure OpenFailureOf(ImportFailure kind)
{
    switch (kind) {
    case ImportFailure::NotRegularFile:
        return OpenFailure::NotAFile;
    case ImportFailure::FileTooLarge:
        return OpenFailure::FileTooLarge;
    case ImportFailure::PageTooLarge:
        return OpenFailure::TooLarge;
    case ImportFailure::OverMemoryBudget:
        return OpenFailure::OutOfMemory;
    case ImportFailure::Locked:
        return OpenFailure::Locked;
    case ImportFailure::NoPages:
        return OpenFailure::NoPages;
    case ImportFailure::Unsupported:
        return OpenFailure::Unsupported;
    case ImportFailure::DiskFull:
        return OpenFailure::NoSpace;
    case ImportFailure::WriteFailed:
        return OpenFailure::WriteFailed;
    case ImportFailure::Unreadable:
        return OpenFailure::Unreadable;
    case ImportFailure::None:
    case ImportFailure::Damaged:
        break;
    }
    return OpenFailure::Damaged;
}

ScoreImports::ScoreImports(ImportOptions options)
    : options_(std::move(options)), background_(std::make_shared<Background>())
{
    poll_.setInterval(kPollMs);
    QObject::connect(&poll_, &QTimer::timeout, &context_, [this] { Poll(); });
}

ScoreImports::~ScoreImports()
{
    // The task first: once it is gone no import thread posts to the context any more.
    if (task_)
        task_->Cancel();
    task_.reset();
}

bool ScoreImports::Imports(const std::string& file) const { return IsImportableScore(file); }

std::string ScoreImports::PageName(const std::string& file) const { return ImportedScoreName(file); }

void ScoreImports::Start(const std::string& file, const std::string& workFolder, ProgressWindow* progress,
                         bool cancellable, bool early, Ended ended)
{
    // One import at a time: one still running is of no use any more.
    task_.reset();
    const unsigned generation = ++generation_;
    file_ = file;
    folder_ = workFolder;
    early_ = early;
    progress_ = progress;
    cancellable_ = cancellable;
    ended_ = std::move(ended);
    ImportTask::Callbacks callbacks;
    // A page written may complete the first spread: it is looked at at once, not at the next poll.
    if (early)
        callbacks.progress = [this, generation](const ImportProgress&) {
            QMetaObject::invokeMethod(&context_, [this, generation] {
                if (generation == generation_ && task_)
                    Poll();
            }, Qt::QueuedConnection);
        };
    callbacks.finished = [this, generation] {
        QMetaObject::invokeMethod(&context_, [this, generation] {
            if (generation == generation_ && task_)
                End();
        }, Qt::QueuedConnection);
    };
    try {
        task_ = ImportTask::Start({file, workFolder, ImportedScoreName(file), options_}, std::move(callbacks));
    } catch (const std::system_error&) {
        // No thread to run it on: the system is out of resources.
        ImportOutcome outcome;
        outcome.file = file;
        outcome.failure = OpenFailure::OutOfMemory;
        QMetaObject::invokeMethod(&context_, [this, generation, shared = std::make_shared<ImportOutcome>(std::move(outcome))] {
            if (generation != generation_ || task_ || !ended_)
                return;
            progress_ = nullptr;
            Ended report = std::move(ended_);
            ended_ = nullptr;
            report(std::move(*shared));
        }, Qt::QueuedConnection);
        return;
    }
    poll_.start();
}

void ScoreImports::Poll()
{
    if (!task_)
        return;
    const ImportProgress p = task_->Progress();
    if (progress_ && !progress_->Step(p.done, p.total) && cancellable_)
        task_->Cancel();
    if (task_->Finished())
        End();
    else if (early_ && p.phase == ImportProgress::Writing && p.total > 0 && task_->PageReady(0) &&
             (p.total < 2 || task_->PageReady(1)))
        HandOver();
}

void ScoreImports::HandOver()
{
    poll_.stop();
    ++generation_;   // the task's end is the viewer's business from now on
    auto handed = std::make_shared<HandedTask>();
    handed->task = std::shared_ptr<ImportTask>(std::move(task_));
    progress_ = nullptr;
    ImportOutcome outcome;
    outcome.status = ImportOutcome::Status::Imported;
    outcome.file = file_;
    outcome.pages = std::make_unique<EarlyPages>(handed);
    outcome.incoming = std::make_unique<IncomingImport>(handed, background_, file_, folder_);
    Ended ended = std::move(ended_);
    ended_ = nullptr;
    if (ended)
        ended(std::move(outcome));
}

void ScoreImports::setAfterWaiting(std::function<void()> afterWaiting)
{
    afterWaiting_ = afterWaiting;
    background_->afterWaiting = std::move(afterWaiting);
}

bool ScoreImports::Waiting() const { return waiting_ || background_->waiting > 0; }

bool ScoreImports::TakePagesEnded()
{
    const std::shared_ptr<ImportTask> task = background_->task.lock();
    if (!task || !task->Finished() || background_->endTold)
        return false;
    background_->endTold = true;
    return true;
}

bool ScoreImports::PagesComing(int& done, int& total) const
{
    const std::shared_ptr<ImportTask> task = background_->task.lock();
    if (!task || task->Finished())
        return false;
    const ImportProgress p = task->Progress();
    done = p.done;
    total = p.total;
    return true;
}

// The import has ended: its outcome goes to whoever started it.
void ScoreImports::End()
{
    poll_.stop();
    ImportResult result = task_->TakeResult();
    task_.reset();
    progress_ = nullptr;
    Ended ended = std::move(ended_);
    ended_ = nullptr;
    if (ended)
        ended(OutcomeOf(std::move(result), file_));
}

void ScoreImports::Cancel()
{
    if (task_)
        task_->Cancel();
    if (const std::shared_ptr<ImportTask> task = background_->task.lock())
        task->Cancel();
}

void ScoreImports::Drop()
{
    Cancel();
    if (waiting_)
        return;   // the viewer hears of its end as of a cancel
    task_.reset();
    poll_.stop();
    progress_ = nullptr;
    ended_ = nullptr;
    aheadProgress_.reset();
    ahead_.reset();
}

void ScoreImports::ImportAhead(const std::string& file, const std::string& workFolder,
                               std::unique_ptr<ProgressWindow> progress, std::function<void()> done)
{
    ahead_.reset();
    aheadProgress_ = std::move(progress);
    Start(file, workFolder, aheadProgress_.get(), true, true,
          [this, file, workFolder, done = std::move(done)](ImportOutcome outcome) {
              aheadProgress_.reset();
              ahead_ = Ahead{file, workFolder, std::move(outcome)};
              if (done)
                  done();
          });
}

ImportOutcome ScoreImports::Import(const std::string& file, const std::string& workFolder, const std::string&,
                                   ProgressWindow* progress, bool cancellable, bool early)
{
    if (ahead_ && !task_ && ahead_->file == file && ahead_->folder == workFolder) {
        ImportOutcome outcome = std::move(ahead_->outcome);
        ahead_.reset();
        return outcome;
    }
    // Pages made ahead for another file are of no use any more.
    ahead_.reset();
    aheadProgress_.reset();

    std::optional<ImportOutcome> outcome;
    Start(file, workFolder, progress, cancellable, early, [&outcome](ImportOutcome o) { outcome = std::move(o); });
    waiting_ = true;
    if (QCoreApplication::instance()) {
        // Painting, timers and the close request go on; keys and clicks wait until the viewer's
        // command has returned. Events are handled here whatever the application's own loop is
        // doing, also once it has been told to quit.
        while (!outcome)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    } else {
        // Without an application nothing delivers the import's notices: it is waited for here.
        while (task_ && !task_->Wait(std::chrono::milliseconds(kPollMs)))
            Poll();
        if (task_)
            End();
    }
    if (!outcome) {
        ImportOutcome failed;
        failed.file = file;
        failed.failure = OpenFailure::OutOfMemory;
        outcome = std::move(failed);
    }
    waiting_ = false;
    QMetaObject::invokeMethod(&context_, [this] {
        if (afterWaiting_)
            afterWaiting_();
    }, Qt::QueuedConnection);
    return std::move(*outcome);
}
