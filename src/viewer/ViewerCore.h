#pragma once
// The viewer's state and the steps its commands are made of. Viewer (Viewer.h) is the face the
// window sees; this class is what lies behind it, one source file per concern:
//   ViewerCore.cpp     state, what each slot shows, presenting a page, overlays, settings, shut-down
//   PageTurns.cpp      the page keys, the Segno and Coda jumps and their boxes
//   DisplayModes.cpp   the six mode commands, auto-scale and keep-proportions
//   Opening.cpp        the open command, the command-line opening, the work copies, music
//   ResizingTool.cpp   the image resizing tool
//   Preparing.cpp      the pages the next keys show, made ahead
//
// A command runs to its end or stops at an error (a page that cannot be loaded or turned), which
// is reported; what it changed before that point stays changed, as the player sees it.
#include "viewer/PagePreparer.h"
#include "viewer/ScoreState.h"
#include "viewer/Viewer.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ScoreStateFile;
class WorkFolderLease;

// What one slot holds: its page image (visible or not), its header and its auto-scale overlay.
struct SlotState {
    Bitmap page;               // the page as loaded (and turned); left at 24 bits once scaled
    bool imageShown = true;
    std::string header;
    bool overlay = false;      // the overlay exists (auto-scale built it)
    bool overlayShown = false;
    Bitmap overlayBitmap;
    // The score's document page the page image is and the part of it shown (the margin crop's), and
    // the quarter turns it was given; page -1 when the image is no single page of it (a joined
    // half-page view, a page of a BMP score).
    PageRenderRequest documentPart{-1};
    int documentTurns = 0;
    uint64_t version = 1;      // bumped by every change of the bitmaps or of what is shown
};

// Where a presentation sets the slot's header: before the load, before the turn, before the
// overlay step or after it. Only a failure shows the difference (the header set so far stays).
enum class LabelAt { BeforeLoad, BeforeTurn, BeforeOverlay, AfterOverlay };
enum class OverlayStep {
    None,        // no overlay step (the caller runs it later, or auto-scale cannot be on)
    Slot,        // the slot's overlay step
    SlotAlone,   // with auto-scale on, the other slot's overlay is discarded first
};
struct Presentation {
    LabelAt label = LabelAt::BeforeLoad;
    int turns = 0;              // quarter turns counter-clockwise after loading
    bool showImage = false;     // the page image is made visible once it holds the page
    OverlayStep overlay = OverlayStep::Slot;
    bool mayTakePrepared = false;   // a page made ahead for the same file may be swapped in
};

class ViewerCore {
public:
    explicit ViewerCore(ViewerOptions options);
    ~ViewerCore();

    // Runs one command: its changes and effects are collected into the returned Update. An error
    // the command raises ends it and is reported.
    template <class F> Update Run(F&& command)
    {
        Begin();
        try {
            command();
        } catch (const std::exception& e) {
            ReportError(e.what());
        } catch (...) {
            ReportError("Unknown error");
        }
        return Finish();
    }

    // ---- Views -----------------------------------------------------------------------------
    SlotView ViewOf(Slot slot) const;
    SlotLayout Layout() const;
    bool Enabled(Command command) const;
    bool Checked(Command command) const;

    // ---- Effects ---------------------------------------------------------------------------
    void Beep();          // the system's default sound
    void WarningBeep();   // the same, when the warning option is on
    void Message(MessageKind kind, const std::string& detail = std::string());
    void ReportError(const std::string& text);
    void MessageAboutPage(MessageKind kind, int page);
    void ReportImportFailure(OpenFailure failure, const std::string& file, int page);
    void Ask(Effect::Kind kind);
    void OpenDocument(const std::string& path);
    void WindowCommand(Command command);

    // ---- Slots and pages -------------------------------------------------------------------
    SlotState& SlotOf(Slot slot) { return slots_[static_cast<size_t>(slot)]; }
    const SlotState& SlotOf(Slot slot) const { return slots_[static_cast<size_t>(slot)]; }
    void SetHeader(Slot slot, const std::string& text);
    void SetImageShown(Slot slot, bool shown);
    void SetPage(Slot slot, Bitmap&& page);
    // Shows the page of 0-based index k, read from path, in a slot, in the order `how` gives.
    void PresentPage(Slot slot, int k, const std::string& path, const Presentation& how);
    // Path of the page with 0-based index k: FirstPageFile for 0, else PageBase + k + ".BMP".
    std::string PagePath(int k) const;
    // Whether a page file of the open score exists: pages are only looked for in the work folder
    // (with no score open the paths are bare names such as "1.BMP").
    // A page of an imported score that is still being made is waited for (asked for first).
    bool PageExists(const std::string& path);
    bool InWorkFolder(const std::string& path) const;
    // The index of the imported page still to come that path names, else -1.
    int IncomingIndex(const std::string& path) const;
    // Says once that a later page of the score could not be made; the score ends before it.
    void TellIncomingFailure();
    // Gives up the pages of the open score still being made (before its pages are deleted).
    void DropIncoming();

    // ---- Overlays (auto-scale) -------------------------------------------------------------
    // The page area of a slot in device pixels, for the mode shown and the client area.
    Rect DevicePageArea(Slot slot) const;
    void DiscardOverlay(Slot slot);
    // Builds the slot's overlay from its page (`ready`: an overlay bitmap made ahead from the same
    // page, used when its size is the area's). An empty overlay is white and holds no page.
    void BuildOverlay(Slot slot, const Bitmap* ready = nullptr);
    void BuildEmptyOverlay(Slot slot);
    // The overlay step of a slot: when auto-scale is on, its overlay is discarded and built anew.
    void OverlayStep(Slot slot, const Bitmap* ready = nullptr);

    // ---- Commands (by file) ----------------------------------------------------------------
    // PageTurns.cpp
    void PageKey(PageAction action);
    void SetJumpText(JumpMark mark, const std::string& text);
    // Shows the page of 0-based index k first (on the left in the two-page view), as a Page Up
    // press from the page after it does; false (nothing changed) when the page does not exist.
    bool ShowPageAt(int k);
    // DisplayModes.cpp
    void SetMode(DisplayMode mode);
    void ToggleAutoScale();
    void ToggleKeepProportions();
    // Night mode on or off: the pages on show are shown again in the new colours.
    void ToggleNightMode();
    // Half-page turns on or off; a half-turned view goes back to its lower page whole.
    void ToggleHalfPageTurns();
    // Half-page turns apply: the option is on and the mode shows one upright page.
    bool HalfTurning() const;
    // Auto-scale switched on for a score just opened when `wanted` (the remembered setting).
    void FitIfRemembered(bool wanted);
    // Opening.cpp
    void OpenScore();
    // What the open command does before it asks for a file.
    void BeginOpening();
    void ScoreFileChosen(const std::optional<std::string>& file);
    void OpenFromCommandLine(const std::string& file);
    // The score a path stands for: a file as it is; a folder, page 1 of the score it holds (or
    // nothing, said in a message).
    std::optional<std::string> ScoreIn(const std::string& path);
    // The musician's own file behind a path the viewer used: a work copy is named by the score's
    // page it was copied from (or the imported score); other paths as they are.
    std::string UserFile(const std::string& path) const;
    void FileCopy();
    void FileDelete();
    void FileAttrSetFunc();
    // The open score's place and marks kept in the state file; and, after an opening, the score
    // taken up where they say (when the option is on).
    void RememberScore();
    void ResumeScore();
    void Music();
    void RecordingChosen(const std::optional<std::string>& file);
    // Programme.cpp
    // Reads the programme file and opens its first piece that opens.
    void OpenProgramme(const std::string& file);
    // Opens piece i, else the next ones in the given direction (+1, -1; 0: that piece only), landing
    // on the first page, the last spread or (Resume) where the piece was left. False when none opened.
    enum class Landing { First, Last, Resume };
    bool OpenPieceFrom(int i, int direction, Landing landing);
    // A page key that turns from one piece to the next (true), or one left to the piece on show.
    bool ProgrammeTurn(PageAction action);
    void ForgetProgramme();
    // ResizingTool.cpp
    void StartResizing();
    void AnswerReCopy(bool ok);
    void ResizingBegin();
    void ResizingNext();
    void ResizingCancel();
    // The tool's window closes: page 1 in the main window, after fresh copies when cancelled.
    void CloseTool();
    // Preparing.cpp
    void PrepareNeighbours();
    bool TakePrepared(Slot slot, int k, const std::string& path, int turns, PreparedPage& ready);
    void DropPrepared();
    // The next piece's first spread, made ahead from the score's own folder while the last spread of
    // the piece on show is read: its recipes (none when it cannot be made ahead), the pages taken
    // from the preparer just before the piece opens, one of them given to the opening's slot.
    std::vector<PageRecipe> NextPieceRecipes(int piece) const;
    void TakeNextPiece(int piece);
    bool TakeNextPiecePage(Slot slot, int k, int turns, PreparedPage& ready);
    void DropNextPiece();   // what the opening did not show
    // Margin crop: the open score's content box, found once for the score when the crop is on; what
    // pages are cut to (empty with the crop off or before the box is found).
    void EnsureCropBox();
    Rect Crop() const;
    void ToggleMarginCrop();
    // The pre-concert check: its report as a message; the open score's pages into report.
    void CheckPages();
    void CheckScorePages(PageCheckReport& report);
    // ViewerCore.cpp
    void ShutDown();
    void ApplyPedalSettings(const PedalSettings& pedal);
    void SetClientArea(int width, int height, double ratio);

    // ---- State -----------------------------------------------------------------------------
    ViewerOptions options_;
    ViewerSettings settings_;   // displayMode there is the mode the settings file gets
    std::vector<SkippedKey> skippedPedalKeys_;
    DisplayMode mode_ = DisplayMode::TwoPages;   // the mode shown
    int clientWidth_ = 852, clientHeight_ = 573;
    double pixelRatio_ = 1.0;
    std::unique_ptr<WorkFolderLease> lease_;
    std::string workDir_;

    bool scoreLoaded_ = false;
    int pageIndex_ = 0;
    int pageCount_ = 0;   // the open score's pages up to the first gap; 0 before any score
    // The open score's pages still being made, when it was shown before all were there.
    std::unique_ptr<IncomingPages> incoming_;
    // Half a page turned: the slot shows the top half of page pageIndex_ + 1 over the bottom half
    // of page pageIndex_.
    bool halfShown_ = false;
    int jumpTarget_ = 0;
    std::string firstPageFile_, pageBase_, pageFile_, openedFile_, copyPattern_, workBase_, sourceDir_, scoreName_,
        tempName_, attrFile_;
    bool workChanged_ = false;      // the resizing tool wrote its pages over the work copies
    bool hasSecondPage_ = false;    // page 2 existed at the opening

    bool autoScaleOn_ = false, autoScaleEnabled_ = false, resizingEnabled_ = false;
    // Commands run so far, and the one after which the remembered auto-scale fitted the pages
    // (0: none); client-area changes right after it fit them again.
    uint64_t calls_ = 0, fitCall_ = 0;
    std::string title_;
    std::array<std::string, 2> jumpText_{{"1", "1"}};
    std::array<bool, 2> jumpSet_{};          // the box was set for the open score
    std::array<bool, 2> jumpUnsetTold_{};    // a jump through the unset box has said so
    std::array<SlotState, 2> slots_;
    bool awaitingScoreFile_ = false, awaitingRecording_ = false, awaitingReCopy_ = false;
    // What the open command reset before asking for a file: put back when the chosen file cannot be
    // imported, so a failed or cancelled import leaves the score on show as it was.
    struct BeforeOpening {
        std::string title;
        std::array<std::string, 2> jumpText;
        int pageIndex = 0;
        bool hasSecondPage = false, autoScaleEnabled = false, resizingEnabled = false;
        std::array<bool, 2> jumpSet{}, jumpUnsetTold{};
        bool halfShown = false;
    };
    BeforeOpening beforeOpening_;
    bool shutDown_ = false;   // nothing is prepared any more
    std::string loading_;     // the page file being presented, for the error reports

    // The concert programme open: its pieces, the piece on show, the pieces already reported.
    std::vector<SetlistPiece> programme_;
    std::string programmeFile_;
    int piece_ = -1;
    std::vector<bool> pieceReported_;
    bool endShown_ = false;       // the last Page Down found no page after the piece's last
    bool openingPiece_ = false;   // an opening of a programme's piece runs
    bool resumePage_ = true;      // an opening takes the score up on the page it was left at
    bool checkingProgramme_ = false;   // the pre-concert check opens the pieces: no place is kept
    bool importCancelled_ = false;     // the musician cancelled the last import

    // What is kept of each score between runs.
    std::unique_ptr<ScoreStateFile> scoreState_;
    std::optional<ScoreIdentity> scoreIdentity_;   // the open score's, once opened

    // The resizing tool.
    ResizingToolView tool_;
    bool toolRunning_ = false, toolCancelled_ = false;
    std::string resizePageFile_, resizeBase_;
    int resizeCount_ = 0;

    // What page work keeps from one call to the next: the resampler's options, threads and plans,
    // the storage of the last quarter turn, the names of the page folders. The preparer shares the
    // first and the last, so it comes after them.
    std::unique_ptr<ResampleContext> resample_;
    TurnScratch turnScratch_;
    FolderNameCache names_;

    // The document an imported score was made from, drawing its pages at the overlays' size
    // (ViewerOptions::pageRenderer); the one of the import under way until its pages are committed.
    std::shared_ptr<PageRenderer> renderer_, nextRenderer_;
    // Overlays of the open score are drawn by its document: auto-scale is on, there is one, and the
    // resizing tool has not written pages of its own over the work copies.
    bool DocumentDraws() const { return autoScaleOn_ && renderer_ && !workChanged_; }
    // The margin crop's box in page pixels, and the page 1 of the score it was found for.
    Rect cropBox_;
    std::string cropFor_;

    // Pages made ahead.
    std::unique_ptr<PagePreparer> preparer_;
    std::string preparedFor_;
    std::vector<PageRecipe> wanted_;
    // A piece's first pages taken for its opening, with the stamp their files had when taken: used
    // only while the opening runs, and only if the files still have it once copied.
    struct AheadPage {
        int index = 0;
        FileStamp stamp;
        PreparedPage page;
    };
    std::vector<AheadPage> ahead_;

    void ToolChanged() { ++tool_.version; }

private:
    struct Seen;
    Seen Look() const;
    void Begin();
    Update Finish();

    Update update_;
    std::unique_ptr<Seen> before_;
};

extern const char* const kMainCaption;   // "폴리반(Folivant)"
