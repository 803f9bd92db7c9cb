#pragma once
// The viewer's score importer over the import library: PDF, TIFF and image-set scores made into BMP
// pages. A long import is started ahead by the window on a thread of its own, with a progress window
// that paints and can be cancelled while the window's event loop runs; when the viewer then asks
// for the same file, the pages made are handed over at once.
#include "import/ScoreImport.h"
#include "viewer/ScoreImporter.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class ScoreImports : public ScoreImporter {
public:
    explicit ScoreImports(ImportOptions options);
    ~ScoreImports() override;   // waits for an import still running (it is cancelled first)

    bool Imports(const std::string& file) const override;
    std::string PageName(const std::string& file) const override;
    ImportOutcome Import(const std::string& file, const std::string& workFolder, const std::string& name,
                         ProgressWindow* progress, bool cancellable) override;

    // Imports file for workFolder on a thread of its own; done runs on the calling thread's event
    // loop once it has finished. The outcome waits for the viewer's Import of the same file and
    // folder. progress is stepped from the importing thread.
    void ImportAhead(const std::string& file, const std::string& workFolder, std::unique_ptr<ProgressWindow> progress,
                     std::function<void()> done);
    bool ImportingAhead() const { return worker_.joinable() && !finished_; }

private:
    ImportOutcome Run(const std::string& file, const std::string& workFolder, ProgressWindow* progress,
                      bool cancellable) const;
    ImportOptions options_;
    struct Ahead {
        std::string file, folder;
        ImportOutcome outcome;
    };
    std::optional<Ahead> ahead_;
    std::unique_ptr<ProgressWindow> aheadProgress_;
    std::thread worker_;
    bool finished_ = true;
    QObject context_;   // the done callbacks go with it
};

// What went wrong, in the viewer's kinds, for one of the import library's.
OpenFailure OpenFailureOf(ImportFailure kind);
