#pragma once
// The viewer: the one source of truth for everything the main window shows, and the commands
// that change it. No widgets and no Qt: the window turns events into calls of this class and shows
// what the calls return; it keeps no state of its own.
//
// The model holds the open score (its work copies in this window's work folder, the page paths),
// the page index, the display mode, auto-scale and keep-proportions, the Segno and Coda pages, the
// warning beep, the caption-bar setting, the pedal's keys and options, the resizing tool's state,
// the window title and which menu commands are enabled and checked.
//
// Every command changes the model completely before it returns, and returns an Update: what each
// slot now shows, what else changed, and the effects the window carries out in order (a beep, a
// message, a question whose answer comes back through another call, a document to open, a file to
// ask for). A key is handled completely before the next; a Segno or Coda jump sets the page
// directly and shows exactly what Page Up presses from the target page end on: the target on the
// right in the two-page view, the target itself in the single-page and turned modes.
//
// Geometry is arithmetic (Layout.h). The window tells the model its client size and device pixel
// ratio; the model makes auto-scale overlays at the page areas' size in device pixels
// (DevicePixels of PageArea of the mode's slot), also for a mode command that changes the slots
// before the window has laid them out anew.
//
// Keys: HandleKey runs the page actions of the pedal's table. The menu commands' keys
// (CommandBindings) are the window's shortcuts, which run Run(command).
#include "image/Bitmap.h"
#include "image/PageRenderer.h"
#include "imaging/resample.h"
#include "viewer/Bindings.h"
#include "viewer/Keys.h"
#include "viewer/Layout.h"
#include "viewer/ScoreImporter.h"
#include "viewer/Settings.h"
#include "viewer/Setlist.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PagePreparer;
class ViewerCore;

// What one slot shows.
struct SlotView {
    enum class Content {
        Nothing,   // white: no page, or the page image hidden
        Page,      // bitmap drawn at its own size (one bitmap pixel on one device pixel), centred
                   // in the page area and cut off at its edges
        Overlay,   // the auto-scale overlay: bitmap made at the page area's size in device pixels,
                   // drawn filling the page area (after a window resize it is stretched to the new
                   // area until the next page is shown; nothing resamples it again)
    };
    bool shown = false;      // the slot's frame is on screen (the mode shows this slot)
    std::string header;      // "Page #3", "End Page" or ""
    Content content = Content::Nothing;
    Bitmap bitmap;           // shares the model's pixels; empty for Nothing
    uint64_t version = 0;    // changes whenever content or bitmap changes

    bool operator==(const SlotView& o) const
    {
        return shown == o.shown && header == o.header && content == o.content && version == o.version;
    }
    bool operator!=(const SlotView& o) const { return !(*this == o); }
};

// The image resizing tool's window ("이미지 크기 조정") as the model keeps it.
struct ResizingToolView {
    bool open = false;           // the tool's window is on screen
    bool startEnabled = false;   // "시작"
    bool nextEnabled = false;    // "다음"
    bool sourceShown = false;    // the source view shows `source` (the page as loaded and turned)
    Bitmap source;
    bool resultShown = false;    // the result view shows `result`, stretched over its area
    Bitmap result;
    // The result view's frame in logical pixels: the main window's page area (of the slot the
    // display mode shows first) plus 30 each way. Its image area is 32 pixels smaller, so every
    // resized page comes out 2 pixels smaller each way than the page area.
    int resultFrameWidth = 0, resultFrameHeight = 0;
    uint64_t version = 0;        // changes whenever anything above changes
};

enum class JumpMark { Segno, Coda };

// What the pre-concert check found: every page of the open score (of every piece of the open
// programme) from page 1 up to the first gap,
// made as a page key would show it in the mode, auto-scale state, night mode and page area of now.
struct PageCheckReport {
    int pagesChecked = 0;
    std::vector<int> failedPages;   // page numbers (from 1) that could not be made, in order
    int slowestPage = 0;            // the page that took longest to make; 0 when none was made
    double slowestMilliseconds = 0;
    std::string slowestPiece{};     // in a programme: the piece of the slowest page
    // In a programme: each piece, in order (pagesChecked above is then the sum, failedPages empty).
    struct Piece {
        std::string name;
        bool opened = false;
        int pagesChecked = 0;
        std::vector<int> failedPages;
    };
    std::vector<Piece> pieces{};
};

// Messages, by kind; the window holds their texts.
enum class MessageKind {
    DeleteFailed,      // "임시파일 삭제를 실패했습니다."
    CopyFailed,        // "작업파일 복사를 실패했습니다."
    JumpPageMissing,   // "파일을 찾을 수 없습니다.!" (a jump's page file is missing)
    SegnoBelowOne,     // "Page No. must larger than ZERO!"
    CodaBelowOne,      // "Page No. larger than ZERO!"
    MarkPageMissing,   // "Cannot found to setting page. Re-input please."
    SegnoNotSet,       // a Segno jump with no Segno page set for the open score
    CodaNotSet,        // the same for Coda
    GoToPageMissing,   // go to page: the score has no page Effect::page
    PagesChecked,      // the pre-concert check's report, Effect::check
    ImportFailed,      // Effect::importFailure, about Effect::detail (the file) and Effect::page
    ScoreMissing,      // the score named on the command line does not exist (Effect::detail)
    NoScoreInFolder,   // the folder named (Effect::detail) holds no score
    ProgrammeRefused,  // a concert programme file (Effect::detail) not read: Effect::programmeProblem
    PieceFailed,       // a piece of the programme could not be opened and is skipped: its file
                       // (Effect::detail), its line (Effect::page) of the programme file (Effect::file)
    Error,             // the application's error report; Effect::detail is the error's own text
                       // ("Cannot open file <path>", "Bitmap image is not valid", "'x' is not a
                       // valid integer value", "Unable to write to <path>", ...)
};

struct Effect {
    enum class Kind {
        Beep,              // the system's default sound
        Message,           // a message box with one OK button: `message`, `detail`
        AskReCopy,         // OK/Cancel "Deleting changed image and re-copy the image.";
                           // answer with Viewer::AnswerReCopy
        AskForScoreFile,   // the open dialog for scores; answer with Viewer::ScoreFileChosen
        AskForRecording,   // the open dialog for recordings; answer with Viewer::RecordingChosen
        OpenDocument,      // open `detail` (a path as it stands on disk) with the desktop's
                           // program, minimised; then, if `reclaimFocus`, take the keyboard back
                           // once the player's window has taken it
        WindowCommand,     // a command only the window can carry out: `command` (Segno/Coda and
                           // pedal dialogs, window states, help, maker information, About, exit)
    };
    Kind kind = Kind::Beep;
    MessageKind message = MessageKind::Error;
    std::string detail;
    // For an error report: the musician's own file it concerns (a score's page, not its work
    // copy; the settings file), or empty when it concerns none.
    std::string file;
    OpenFailure importFailure = OpenFailure::Damaged;
    Setlist::Problem programmeProblem = Setlist::Problem::None;
    int page = 0;
    PageCheckReport check;
    bool reclaimFocus = false;
    Command command = Command::OpenScore;
};

// What a call changed.
struct Update {
    std::vector<Effect> effects;                  // in the order the window carries them out
    std::array<std::optional<SlotView>, 2> slots;  // [Slot::Left], [Slot::Right]: set when changed
    bool layoutChanged = false;    // the display mode changed: lay the slots out again
    bool titleChanged = false;
    bool menuChanged = false;      // enabled or checked states
    bool captionBarChanged = false;
    bool jumpTextsChanged = false; // set the Segno/Coda boxes from JumpText (where they differ)
    bool resizingToolChanged = false;
    bool handled = true;           // HandleKey: the press was a page key (the window passes on others)

    const std::optional<SlotView>& SlotUpdate(Slot slot) const { return slots[static_cast<size_t>(slot)]; }
};

struct ViewerOptions {
    // The settings folder, with a trailing '/': Folivant.ini is read and written there.
    std::string installDir;
    // The shared work folder, trailing '/', under which this viewer leases its own; empty:
    // installDir + "Work/".
    std::string workRoot;
    // Make the pages the next keys show ahead of time (main turns it off for FOLIVANT_PREPARE=0).
    bool prepare = true;
    int prepareThreads = 1;
    // How pages are resampled (main reads FOLIVANT_ISA and FOLIVANT_THREADS into it).
    ResampleOptions resample = DefaultResampleOptions();
    // Opens PDF, TIFF and image-set scores; null: every file is opened as BMP pages.
    ScoreImporter* importer = nullptr;
    // The document behind an imported score file, which draws its pages fitted to the page areas
    // with auto-scale on; asked for as the import starts (so it knows the file as imported). Empty,
    // or null for a file: the page files are resampled.
    std::function<std::shared_ptr<PageRenderer>(const std::string& file)> pageRenderer;
    // Progress windows of copies and imports; empty: none.
    ProgressFactory progress;
    // The file that keeps each score's last page and Segno and Coda pages between runs
    // (ScoreStatePath() in the program); empty: nothing is kept.
    std::string scoreStateFile;
    // The score named at start-up opens fitted to the page areas whatever the settings say (the
    // demo); the settings file is not changed by it.
    bool fitAtStart = false;
};

class Viewer {
public:
    // Start-up up to the command-line opening: the settings file is read and applied, the work
    // folder leased. Nothing is shown yet and no score is open.
    explicit Viewer(ViewerOptions options);
    // Ends the preparer's threads and gives the work folder up. Shut-down proper (the copies
    // deleted, the settings written) is ShutDown().
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // ---- What the window shows ------------------------------------------------------------------
    DisplayMode Mode() const;
    // The slots for the mode and the client area last given.
    SlotLayout Layout() const;
    // What the slot shows now (the bitmap shares the model's pixels).
    SlotView Shows(Slot slot) const;
    const std::string& Title() const;      // "폴리반(Folivant)", "...NAME" appended for a score
    bool CaptionBarShown() const;
    bool FullScreen() const;               // the window covers the whole screen (F11)
    bool Enabled(Command command) const;
    bool Checked(Command command) const;   // mode items, caption bar, auto-scale, keep-proportions, beep
    // The Segno/Coda dialog's boxes: the text each holds ("1" after every open command).
    const std::string& JumpText(JumpMark mark) const;
    const PedalSettings& Pedal() const;
    // What the settings file's [PedalKeys] held that could not be used, for the pedal dialog.
    const std::vector<SkippedKey>& SkippedPedalKeys() const;
    const ResizingToolView& ResizingTool() const;

    // ---- The state behind it (read-only; for the dialogs and for tests) ---------------------------
    int PageIndex() const;          // 0-based index of the page in the first shown slot
    bool ScoreOpen() const;         // a score has been opened in this run
    const std::string& WorkFolder() const;   // this viewer's work folder, trailing '/'
    // The path of the page with 0-based index k of the open score (page 1: NAME.BMP, page 2:
    // NAME1.BMP ... in the work folder); empty with no score.
    std::string PagePath(int k) const;
    bool AutoScaleOn() const;
    const ViewerSettings& Settings() const;
    PagePreparer* Preparer();       // null when preparing is off

    // ---- Start-up and shut-down ---------------------------------------------------------------
    // Opens the first command-line argument as a score (nothing for an empty one). A folder opens
    // the score it holds (its first page); a missing file or a folder without a score opens
    // nothing and says so. Auto-scale comes
    // on when the settings file remembers it (or fitAtStart asks for it); until another command
    // runs, a change of the client area fits the pages again to the new area.
    Update OpenFromCommandLine(const std::string& file);
    // Deletes the open score's work copies and writes the [Folivant] settings.
    Update ShutDown();

    // ---- The window ---------------------------------------------------------------------------
    // The client area's size in logical pixels and the device pixel ratio. No overlay is made
    // again: the next page shown gets the new size.
    Update SetClientArea(int width, int height, double devicePixelRatio);
    // Called when the window has nothing else to do: pages the next keys show are made ahead.
    void Idle();

    // ---- Keys ---------------------------------------------------------------------------------
    // A key press: looked up in the pedal's table and run as its page action. Update::handled is
    // false for a key that is no page key (and for a held pedal's auto-repeat while that is
    // ignored).
    Update HandleKey(const KeyPress& press);
    // A page action run directly.
    Update PageKey(PageAction action);

    // ---- Commands -----------------------------------------------------------------------------
    // Any menu command, as its menu item runs it. Commands only the window carries out come back
    // as a WindowCommand effect (when enabled).
    Update Run(Command command);

    // Opening: asks for a file (AskForScoreFile) after resetting the view for a new score; the
    // window answers with the chosen file, or nothing when the dialog was cancelled.
    // A score opened while the settings remember auto-scale opens fitted. A folder chosen (dropped
    // on the window) opens the score it holds.
    Update OpenScore();
    Update ScoreFileChosen(const std::optional<std::string>& file);

    Update SetMode(DisplayMode mode);
    // The musician's choice is remembered in the settings file (AutoScale).
    Update ToggleAutoScale();
    Update ToggleKeepProportions();
    Update ToggleWarningBeep();
    Update ToggleCaptionBar();

    // The accompaniment: opens the recording found beside the score (OpenDocument) or asks for
    // one (AskForRecording), answered by RecordingChosen.
    Update Music();
    Update RecordingChosen(const std::optional<std::string>& file);

    // Go to page: shows page n (1-based) first, on the left in the two-page view. A page the score
    // does not have changes nothing and says so (GoToPageMissing, with the page in Effect::page).
    Update GoToPage(int n);
    // The open score's pages up to the first gap (the page headers' total); 0 before any score.
    // An imported score shown before all its pages were made counts the pages still coming.
    int PageCount() const;
    // The window calls this when the pages still being made have ended: a page that could not be
    // made is said once (ImportFailed, naming it) and the score ends before it.
    Update CheckIncomingPages();

    // The pre-concert check: makes every page of the open score, one at a time, through the same
    // steps as a page key (load, quarter turns, night mode, the auto-scale overlay at the page
    // area's size) and reports which fail and the slowest (a PagesChecked message). What is shown,
    // the page index and the pages made ahead stay as they are, and nothing is written.
    Update CheckPages();

    // ---- Concert programme --------------------------------------------------------------------
    // A programme file (IsSetlistFile) given to the command-line opening, the open dialog or a drop
    // opens its first piece that opens; Page Down on a piece's "End Page" opens the next piece at
    // its first page, Page Up on page 1 the previous one at its last. A piece that cannot be opened
    // is reported once (PieceFailed) and skipped. The title names the piece and its place.
    // The programme's pieces, empty when none is open; the piece on show (from 0), -1 for none.
    const std::vector<SetlistPiece>& Programme() const;
    int PieceIndex() const;
    // The programme's menu: opens piece i as a score is opened (taken up where it was left when
    // the option is on); a piece that fails leaves the one on show.
    Update PickPiece(int i);

    // The Segno/Coda dialog's box changed to `text`: validated at once (a refused number sets
    // the box back to "1"; a text that is no integer is reported and kept).
    Update SetJumpText(JumpMark mark, const std::string& text);

    // The pedal dialog confirmed: the keys and options take effect and [PedalKeys] is written.
    // An action left without keys keeps those of its standard keys no other action holds.
    Update ApplyPedalSettings(const PedalSettings& pedal);

    // The image resizing tool: the menu command opens it (asking AskReCopy first when an earlier
    // run's pages are in the work folder); "시작", "다음" and "취소" are its buttons.
    Update StartResizing();
    Update AnswerReCopy(bool ok);
    Update ResizingBegin();
    Update ResizingNext();
    Update ResizingCancel();

private:
    std::unique_ptr<ViewerCore> core_;
};
