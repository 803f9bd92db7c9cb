#pragma once
// Drives the viewer model as the window does: a fresh install folder per test, fixture scores made
// in code, every command's effects recorded (beeps, messages, errors, questions, documents), and
// what each slot shows read back from the model.
#include "support/TestFiles.h"
#include "viewer/Viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A header less its " / <count>" tail.
std::string WithoutPageCount(const std::string& header);

// The pages of an early import still to come: made one at a time, in the work folder, when the
// viewer waits for one or the test makes the next.
struct FakeRest {
    std::string folder, name;
    int pages = 0;
    int failPage = 0;                 // 1-based: this page cannot be made
    std::vector<int> awaited;         // pages (0-based) the viewer waited for, in order
    bool given = false;               // the viewer has the pages (and the object went with it when false again)
    std::string PagePath(int index) const;
    bool Made(int index) const;
    // Makes page index now; false when it cannot be made.
    bool Make(int index);
};

// An importer that makes solid pages of given colours, in the staging place the real one uses.
class FakeImporter : public ScoreImporter {
public:
    // > 0: an opening's import hands over this many pages at once and makes the rest later (rest).
    int early = 0;
    int failLater = 0;                // 1-based: with early, this later page cannot be made
    std::shared_ptr<FakeRest> rest;
    // A file named *.pdf imports as `pages` fixture pages of PageColour(1..pages), 40 x 30.
    int pages = 3;
    std::optional<OpenFailure> failWith;   // the import fails so
    bool cancel = false;                     // the progress window is cancelled at once
    std::vector<std::pair<std::string, bool>> calls;   // file, cancellable

    bool Imports(const std::string& file) const override;
    std::string PageName(const std::string& file) const override;
    ImportOutcome Import(const std::string& file, const std::string& workFolder, const std::string& name,
                         ProgressWindow* progress, bool cancellable, bool early = false) override;
};

class ModelTest : public ::testing::Test {
public:
    // Fixture scores: pages are width x height 24-bit BMPs of PageColour(n) with a black pixel
    // at (0, 0), named NAME.BMP, NAME1.BMP ... in scores/<folder>/.
    static void WritePage(const std::string& path, int page, int width = 40, int height = 30);
    static RGBQuad PageColour(int page);
    // The page whose colour fills the bitmap's centre (0: none).
    static int PageShown(const Bitmap& bitmap);

protected:
    ModelTest();
    ~ModelTest() override;

    // The viewer as start-up makes it, with the client area given, then the command-line opening.
    void Start(const std::string& commandLine = "", int clientWidth = 852, int clientHeight = 573);
    // Shut-down (copies deleted, settings written), then the viewer is gone.
    void Stop();

    // Records an update's effects and returns it.
    Update Apply(Update update);
    // The open command with the dialog answered by path, or cancelled.
    void Open(const std::optional<std::string>& path);
    // Start, a score SONATA of `pages` pages, and the mode.
    void OpenIn(DisplayMode mode, int pages, int width = 40, int height = 30);
    void Press(PageAction action) { Apply(viewer->PageKey(action)); }
    void Key(int key, int modifiers = 0, bool autoRepeat = false);
    void Mode(DisplayMode mode) { Apply(viewer->SetMode(mode)); }
    void Run(Command command) { Apply(viewer->Run(command)); }
    void WarningOn();
    void Jump(JumpMark mark, int page);   // the box set, then its arrow key
    void ClearRecords();

    // A score of fixture pages; returns page 1's path.
    std::string MakeScore(const std::string& name, int pages, int width = 40, int height = 30,
                          const std::string& folder = "score");

    // What a slot shows: the page number of its bitmap (0 when it shows nothing) and its header,
    // without the score's page count ("Page #3" of "Page #3 / 5"); FullHeader with it.
    int Page(Slot slot) const;
    std::string Header(Slot slot) const { return WithoutPageCount(viewer->Shows(slot).header); }
    std::string FullHeader(Slot slot) const { return viewer->Shows(slot).header; }
    SlotView::Content Content(Slot slot) const { return viewer->Shows(slot).content; }
    Bitmap Shown(Slot slot) const { return viewer->Shows(slot).bitmap; }

    std::string Home() const { return home_.Str() + "/"; }
    std::string ScoresDir() const { return scores_.Str() + "/"; }
    std::string Work() const { return viewer->WorkFolder(); }
    void WriteSettings(const std::string& text) const { WriteText(Home() + "Folivant.ini", text); }
    std::string ReadSettings() const { return ReadText(Home() + "Folivant.ini"); }

    std::unique_ptr<Viewer> viewer;
    bool prepare = false;            // preparing on for the next Start
    std::string scoreStateFile;      // where scores' places are kept (empty: nowhere)
    bool fitAtStart = false;         // the next Start's score opens fitted (as the demo does)
    FakeImporter importer;
    std::vector<std::pair<ProgressJob, bool>> progressWindows;   // job, cancellable

    // Recorded effects.
    int beeps = 0;
    std::vector<MessageKind> messages;      // every message but error reports
    std::vector<std::string> errors;        // error reports' texts
    std::vector<Effect> effects;            // everything, in order
    std::vector<std::string> documents;

private:
    TempDir home_;
    TempDir scores_;
};

const char* ModeName(DisplayMode mode);
extern const DisplayMode kAllModes[kDisplayModeCount];
