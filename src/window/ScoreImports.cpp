#include "window/ScoreImports.h"

#include <QCoreApplication>
#include <QMetaObject>


namespace {

class CommittablePages : public StagedPages {
public:
    explicit CommittablePages(std::unique_ptr<StagedScore> pages) : pages_(std::move(pages)) {}
    bool Commit() override { return pages_->Commit(); }

private:
    std::unique_ptr<StagedScore> pages_;
};

}   // namespace

// The import's own kinds, as the viewer tells them to the musician.
OpenFailure OpenFailureOf(ImportFailure kind)
{
    switch (kind) {
    case ImportFailure::NotRegularFile:
        return OpenFailure::NotAFile;
    case ImportFailure::FileTooLarge:
    case ImportFailure::PageTooLarge:
    case ImportFailure::OverMemoryBudget:
        return OpenFailure::TooLarge;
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

ScoreImports::ScoreImports(ImportOptions options) : options_(options) {}

ScoreImports::~ScoreImports()
{
    if (worker_.joinable())
        worker_.join();
}

bool ScoreImports::Imports(const std::string& file) const { return IsImportableScore(file); }

std::string ScoreImports::PageName(const std::string& file) const { return ImportedScoreName(file); }

ImportOutcome ScoreImports::Run(const std::string& file, const std::string& workFolder, ProgressWindow* progress,
                                bool cancellable) const
{
    ImportResult result = ImportScore(file, workFolder, ImportedScoreName(file), options_,
                                      [progress, cancellable](int done, int total) {
                                          const bool goOn = !progress || progress->Step(done, total);
                                          return goOn || !cancellable;
                                      });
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

ImportOutcome ScoreImports::Import(const std::string& file, const std::string& workFolder, const std::string&,
                                   ProgressWindow* progress, bool cancellable)
{
    if (worker_.joinable() && finished_)
        worker_.join();
    if (ahead_ && !worker_.joinable() && ahead_->file == file && ahead_->folder == workFolder) {
        ImportOutcome outcome = std::move(ahead_->outcome);
        ahead_.reset();
        return outcome;
    }
    // Pages made ahead for another file are of no use any more.
    ahead_.reset();
    return Run(file, workFolder, progress, cancellable);
}

void ScoreImports::ImportAhead(const std::string& file, const std::string& workFolder,
                               std::unique_ptr<ProgressWindow> progress, std::function<void()> done)
{
    if (worker_.joinable())
        worker_.join();
    ahead_.reset();
    aheadProgress_ = std::move(progress);
    finished_ = false;
    worker_ = std::thread([this, file, workFolder, done = std::move(done)] {
        Ahead ahead{file, workFolder, Run(file, workFolder, aheadProgress_.get(), true)};
        QMetaObject::invokeMethod(
            &context_,
            [this, ahead = std::make_shared<Ahead>(std::move(ahead)), done] {
                worker_.join();
                finished_ = true;
                aheadProgress_.reset();
                ahead_ = std::move(*ahead);
                done();
            },
            Qt::QueuedConnection);
    });
}
