#include "window/ScoreImports.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <chrono>
#include <system_error>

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

ScoreImports::ScoreImports(ImportOptions options) : options_(std::move(options))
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
                         bool cancellable, Ended ended)
{
    // One import at a time: one still running is of no use any more.
    task_.reset();
    const unsigned generation = ++generation_;
    file_ = file;
    progress_ = progress;
    cancellable_ = cancellable;
    ended_ = std::move(ended);
    ImportTask::Callbacks callbacks;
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
    Start(file, workFolder, aheadProgress_.get(), true,
          [this, file, workFolder, done = std::move(done)](ImportOutcome outcome) {
              aheadProgress_.reset();
              ahead_ = Ahead{file, workFolder, std::move(outcome)};
              if (done)
                  done();
          });
}

ImportOutcome ScoreImports::Import(const std::string& file, const std::string& workFolder, const std::string&,
                                   ProgressWindow* progress, bool cancellable)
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
    Start(file, workFolder, progress, cancellable, [&outcome](ImportOutcome o) { outcome = std::move(o); });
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
