#pragma once
// The viewer's score importer over the import library: PDF, TIFF and image-set scores made into BMP
// pages. Every import runs on the import's own threads while the window's event loop goes on, so
// the window paints, its timers run and the session's close request is heard whatever the file is.
//
// An opening is imported ahead by the window (ImportAhead), with a progress window whose 취소
// cancels; once the first two pages are made (or the import has ended) the outcome waits for the
// viewer, which asks for the same file: the pages made are handed over at once, and the rest follow
// one by one in the background while the musician reads, nearest to the page shown first. An
// import the viewer asks for that was not made ahead (the pages made again after the resizing
// tool) is waited for in an event loop of its own that takes no input, so nothing reaches the
// viewer in the middle of its command.
#include "import/ScoreImport.h"
#include "viewer/ScoreImporter.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ScoreImports : public ScoreImporter {
public:
    explicit ScoreImports(ImportOptions options);
    ~ScoreImports() override;   // an import still running is cancelled (back within kCancelGrace)

    bool Imports(const std::string& file) const override;
    std::string PageName(const std::string& file) const override;
    // The outcome of the import made ahead for this file and folder; else imports now and waits,
    // the event loop running (user input held back) until the import has ended.
    ImportOutcome Import(const std::string& file, const std::string& workFolder, const std::string& name,
                         ProgressWindow* progress, bool cancellable, bool early = false) override;

    // Starts importing file for workFolder and returns at once; done runs on the calling thread's
    // event loop once the import has ended (imported, failed or cancelled), and the outcome then
    // waits for the viewer's Import of the same file and folder. The progress window is stepped
    // from this thread; its cancel cancels.
    void ImportAhead(const std::string& file, const std::string& workFolder, std::unique_ptr<ProgressWindow> progress,
                     std::function<void()> done);
    // An import runs now (ahead, or waited for by the viewer).
    bool Importing() const { return task_ != nullptr; }
    // The viewer is inside Import, or waits for a page still being made: nothing may call the
    // viewer until it returns.
    bool Waiting() const;
    // The pages of the score on show still being made: how many are done of how many; false when
    // none are being made.
    bool PagesComing(int& done, int& total) const;
    // True once when the pages of the score on show that were still being made have ended (all
    // made, or failed): the viewer is then to hear of it.
    bool TakePagesEnded();
    // Cancels the import running now, also one its progress window may not cancel (the program is
    // ending), and the pages of the score on show still being made; it ends within
    // ImportTask::kCancelGrace.
    void Cancel();

    // What the score's pages still being made share with the window.
    struct Background;
    // Cancels the import running now and forgets it: its end is reported to nobody.
    void Drop();
    // Runs on the event loop after an import the viewer waited for has ended and the viewer's
    // command has returned.
    // Also after the viewer has waited for a page still being made.
    void setAfterWaiting(std::function<void()> afterWaiting);

private:
    using Ended = std::function<void(ImportOutcome)>;
    void Start(const std::string& file, const std::string& workFolder, ProgressWindow* progress, bool cancellable,
               bool early, Ended ended);
    void Poll();
    void End();
    // The first pages are made: they are handed over, the rest following in the background.
    void HandOver();

    ImportOptions options_;
    struct Ahead {
        std::string file, folder;
        ImportOutcome outcome;
    };
    std::optional<Ahead> ahead_;
    std::unique_ptr<ProgressWindow> aheadProgress_;

    // The import running now.
    std::unique_ptr<ImportTask> task_;
    std::string file_, folder_;
    bool early_ = false;
    std::shared_ptr<Background> background_;
    ProgressWindow* progress_ = nullptr;
    bool cancellable_ = false;
    Ended ended_;
    unsigned generation_ = 0;   // tells a late notice of an import given up from the current one
    bool waiting_ = false;
    std::function<void()> afterWaiting_;

    QObject context_;   // the import threads' notices are delivered to it; they go with it
    QTimer poll_;
};

// What went wrong, in the viewer's kinds, for one of the import library's.
OpenFailure OpenFailureOf(ImportFailure kind);
