#pragma once
// The main window: two display slots, the pop-up menu with every command, and the viewer state
// (ViewerState) that all commands share. One instance, Form1, lives for the whole run.
//
// The handlers are spread over one .cpp per concern:
//   MainUnit.cpp      design (controls, menu), start-up, settings, shut-down, caption and window size
//   Opening.cpp       the open command, the command-line opening, FileCopy/FileDelete/FileAttrSetFunc
//   DisplayModes.cpp  the six mode commands, FormResize, the rotation step
//   PagePresentation.cpp  a page shown in a slot: label, load, turn, overlay, in each command's order
//   PageKeys.cpp      FormKeyDown, mnuWarnClick
//   Pedal.cpp         the pedal and keys: the key-to-action lookup, its dialog and its settings
//   Jumps.cpp         DalsenJump, CodaJump, mnuCodaClick
//   AutoScale.cpp     mnuScaleClick, the overlays, mnuImgResizingClick
//   Preparing.cpp     the pages the next keys show, made ready while the player reads
//   Accessories.cpp   music, help, maker information, About
#include "desktop/Application.h"
#include "image/Bitmap.h"
#include "widgets/Controls.h"
#include "desktop/Dialogs.h"
#include "core/Files.h"
#include "widgets/Menus.h"
#include "viewer/PedalKeys.h"
#include "viewer/ViewerState.h"

#include <memory>
#include <string>
#include <vector>

class PagePreparer;
struct PageRecipe;

class TPedalDialog;
class StagedScore;
struct PreparedPage;

// A display slot: its page image, its header label, and which of the two it is.
struct PageSlot {
    Image* image;
    Panel* label;
    bool left;
};

// Where a page presentation sets the slot's header label. The load and the turn can fail and the
// overlay step lets queued keys run, so the label shows what was set before that point; each
// command sets it where its own order of events puts it.
enum class LabelAt { BeforeLoad, BeforeTurn, BeforeOverlay, AfterOverlay };

// How a command presents a page: where the label goes, the quarter turns of the rotation step, and
// what happens around the load.
struct Presentation {
    enum class Overlay {
        None,        // no overlay step (the caller runs it later, or auto-scale cannot be on)
        Slot,        // the slot's overlay step
        SlotAlone,   // with auto-scale on, the other slot's overlay is discarded first
    };
    explicit Presentation(LabelAt at) : label(at) {}
    // Quarter turns counter-clockwise (the right slot only): 1 for mode "4", 3 for mode "5".
    Presentation& Turn(int quarterTurns)
    {
        turns = quarterTurns;
        return *this;
    }
    // The page image is made visible once it holds the page.
    Presentation& ShowImage()
    {
        showImage = true;
        return *this;
    }
    Presentation& WithOverlay(Overlay step)
    {
        overlay = step;
        return *this;
    }
    // A page made ready beforehand for the same file, turn and overlay size is swapped in instead
    // of loaded; the bitmaps are the same.
    Presentation& MayTakePrepared()
    {
        takePrepared = true;
        return *this;
    }

    LabelAt label;
    int turns = 0;
    bool showImage = false;
    Overlay overlay = Overlay::Slot;
    bool takePrepared = false;
};

class TForm1 : public Form, public ViewerState {
public:
    // Builds the designed window and runs FormCreate; firstArgument is the first command-line
    // argument (empty when there is none).
    explicit TForm1(const std::string& firstArgument = "");
    // Runs FormDestroy (through the handler wrapper, so a failed settings write is reported).
    ~TForm1() override;

    // --- Controls -------------------------------------------------------------------------
    Panel* Panel1 = nullptr;   // left slot frame
    Panel* Panel2 = nullptr;   // right slot frame
    Panel* Panel3 = nullptr;   // left header label
    Panel* Panel4 = nullptr;   // left slot margins: bottom, right, left
    Panel* Panel5 = nullptr;
    Panel* Panel6 = nullptr;
    Panel* Panel7 = nullptr;   // right header label
    Panel* Panel8 = nullptr;   // right slot margins: bottom, right, left
    Panel* Panel9 = nullptr;
    Panel* Panel10 = nullptr;
    Image* Image1 = nullptr;   // left page picture
    Image* Image2 = nullptr;   // right page picture

    ::PopupMenu* PopupMenu1 = nullptr;   // "::": Control::PopupMenu() hides the class name here
    MenuItem* mnuFileLoad = nullptr;
    MenuItem* mnuDispMethod = nullptr;
    MenuItem* mnuSinglePage = nullptr;
    MenuItem* mnuDispCCW = nullptr;
    MenuItem* mnuDispCW = nullptr;
    MenuItem* N13 = nullptr;
    MenuItem* mnuDispLeft = nullptr;
    MenuItem* mnuDispRight = nullptr;
    MenuItem* mnuDispCenter = nullptr;
    MenuItem* mnuDualPage = nullptr;
    MenuItem* mnuSetEnviron = nullptr;
    MenuItem* mnuCaption = nullptr;
    MenuItem* mnuScale = nullptr;
    MenuItem* mnuKeepRatio = nullptr;   // "비율 유지": overlays keep the page's proportions
    MenuItem* mnuCoda = nullptr;
    MenuItem* mnuWarn = nullptr;
    MenuItem* mnuPedalKeys = nullptr;
    MenuItem* N1 = nullptr;
    MenuItem* mnuImgResizing = nullptr;
    MenuItem* N5 = nullptr;
    MenuItem* mnuMusic = nullptr;
    MenuItem* N2 = nullptr;
    MenuItem* mnuViewNormal = nullptr;
    MenuItem* mnuViewMax = nullptr;
    MenuItem* mnuViewMin = nullptr;
    MenuItem* N3 = nullptr;
    MenuItem* mnuHelp = nullptr;
    MenuItem* mnuManual = nullptr;
    MenuItem* mnuTALVOR = nullptr;
    MenuItem* MnuAbout = nullptr;
    MenuItem* N4 = nullptr;
    MenuItem* mnuExit = nullptr;

    OpenDialog* OpenDialog1 = nullptr;   // score pages
    OpenDialog* OpenDialog2 = nullptr;   // accompaniment recordings
    TPedalDialog* PedalDialog = nullptr;  // made the first time the pedal command runs

    // The pages' overlays while auto-scale is on.
    Image* ScaleImageL = nullptr;
    Image* ScaleImageR = nullptr;

    // --- Start-up, settings, shut-down (MainUnit.cpp) ---------------------------------------
    void FormCreate(Component* Sender);
    void FormDestroy(Component* Sender);
    void mnuExitClick(Component* Sender);
    void HideCaptionBar();
    void ShowCaptionBar();
    void mnuCaptionClick(Component* Sender);
    void mnuViewNormalClick(Component* Sender);
    void mnuViewMaxClick(Component* Sender);
    void mnuViewMinClick(Component* Sender);
    std::string SettingsFile() const;   // InstallDir() + "Folivant.ini"

    // --- Opening (Opening.cpp) ------------------------------------------------------------
    void mnuFileLoadClick(Component* Sender);
    void CommandLineOpen(const std::string& argument);
    void FileCopy();
    void FileDelete();
    void FileAttrSetFunc();

    // --- Display modes and the rotation step (DisplayModes.cpp) ---------------------------
    void mnuDualPageClick(Component* Sender);
    void mnuDispLeftClick(Component* Sender);
    void mnuDispRightClick(Component* Sender);
    void mnuDispCenterClick(Component* Sender);
    void mnuDispCWClick(Component* Sender);
    void mnuDispCCWClick(Component* Sender);
    void FormResize(Component* Sender);
    // Turns the bitmap of Image2 through RotateBmp: turns quarter turns counter-clockwise.
    void RotationStep(int turns);

    // --- Presenting a page (PagePresentation.cpp) -----------------------------------------
    PageSlot LeftSlot() { return {Image1, Panel3, true}; }
    PageSlot RightSlot() { return {Image2, Panel7, false}; }
    // Shows the page of 0-based index k, read from path, in a slot: the label "Page #k+1", the
    // load, the rotation step, the image made visible and the overlay step, in the order `how`
    // gives. A failed load or turn ends the command there.
    void PresentPage(const PageSlot& slot, int k, const std::string& path, const Presentation& how);

    // --- Page keys (PageKeys.cpp) ---------------------------------------------------------
    void FormKeyDown(Component* Sender, uint16_t& Key, TShiftState Shift);
    void mnuWarnClick(Component* Sender);
    void WarningBeep();   // MessageBeep(MB_OK) when mnuWarn is checked

    // --- Pedal and keys (Pedal.cpp) -------------------------------------------------------
    // The page key of the action a press is mapped to; 0 when the press runs no action (an
    // unmapped key, or a held pedal's auto-repeat while that is ignored).
    uint16_t PedalActionKey(uint16_t key, TShiftState shift) const;
    void ReadPedalSettings();
    void mnuPedalKeysClick(Component* Sender);
    // The keys of the menu's commands, which no page action can have.
    bool IsMenuShortCut(TShortCut key) const;
    // After the music command has handed a recording to the desktop: take the keyboard back
    // from the player's window, so the next pedal press turns a page.
    void KeepPedalFocus();

    // --- Segno and Coda (Jumps.cpp) -------------------------------------------------------
    void mnuCodaClick(Component* Sender);
    void DalsenJump();
    void CodaJump();

    // --- Auto-scale and the resizing command (AutoScale.cpp) -------------------------------
    void mnuScaleClick(Component* Sender);
    void mnuKeepRatioClick(Component* Sender);
    // `ready`, when given, is the overlay bitmap made beforehand from the page image's page; it is
    // used when the new overlay has its size, and the page is resampled otherwise.
    void ImgFilteringL(const Bitmap* ready = nullptr);
    void ImgFilteringR(const Bitmap* ready = nullptr);
    void ImageRMake();
    void DiscardOverlayL();
    void DiscardOverlayR();
    // The overlay step of a slot: when auto-scale is on, discard and rebuild the slot's overlay.
    void OverlayStepL(const Bitmap* ready = nullptr);
    void OverlayStepR(const Bitmap* ready = nullptr);
    void mnuImgResizingClick(Component* Sender);
    // The resizing tool has closed: page 1 in the main window, after restoring the work copies
    // when the run was cancelled.
    void ResizingToolClosed(bool cancelled);

    // --- Preparing the next pages (Preparing.cpp) -------------------------------------------
    // Swaps a page made ready for this file, turn and the slot's overlay size into the slot's page
    // image, and returns it (its overlay bitmap with it); false, and nothing changed, when no such
    // page is ready.
    bool TakePrepared(const PageSlot& slot, const std::string& path, int turns, PreparedPage& ready);
    // Has the pages made ready that the next Page Down, Page Up, Segno and Coda keys would show,
    // for the checked mode and the slots' sizes as they are now. Runs whenever the window goes idle.
    void PrepareNeighbours();
    // Forgets every prepared page (the work copies are about to change).
    void DropPrepared();
    // Null when preparing is off (FOLIVANT_PREPARE=0).
    PagePreparer* Preparer() { return preparer_.get(); }

    // --- Accessories (Accessories.cpp) ----------------------------------------------------
    void mnuMusicClick(Component* Sender);
    void SearchWaveFile();
    void SearchRAMFile();
    void SearchMIDFile();
    void OpenObject(const std::string& path);
    void mnuManualClick(Component* Sender);
    void mnuTALVORClick(Component* Sender);
    void MnuAboutClick(Component* Sender);

    // --- Shared helpers ---------------------------------------------------------------------
    // Loads a page file into an image (errors reach the handler wrapper).
    void LoadPage(Image* image, const std::string& path);
    // The six mode items' check marks: exactly the given one on.
    void CheckModeItem(MenuItem* item);
    // The menu item of a mode (null for None), and the mode whose item is checked, the first in
    // code order (None when no item is).
    MenuItem* ModeItem(DisplayModeKind mode) const;
    DisplayModeKind CheckedMode() const;

private:
    void CreateDesign();
    void BuildMenu();
    // Start-up: the saved display mode's check marks, visibility and placement, then the widths.
    void ApplySavedDisplayMode(int clientWidth);
    void SetStartupWidths(int clientWidth);
    // Opening helpers shared by the open command and the command-line opening.
    void EnableScoreItems();                       // the eight items an opening enables
    void TakeOpenedFile(const std::string& path);  // OpenedFile, CopyPattern, SourceDir
    // The pages of a score file to import, made in the work folder's staging place; a message and
    // nothing when the import fails, nothing when it is cancelled.
    std::unique_ptr<StagedScore> ImportPages(const std::string& file, bool cancellable);
    // Copies the pages matching pattern into the work folder, with the copy's progress window
    // (it appears once the copy has run for half a second); ShellCopy's result.
    int CopyPages(const std::string& pattern);
    // Imported pages moved into place, else the copy request; message on failure.
    void CopyScoreToWork(StagedScore* imported = nullptr);
    void NameScore();                              // TempName, WorkBase, ScoreName, caption
    void PresentOpenedScore();                     // page 1 (and 2) by the checked mode item
    std::string WorkFolder() const;                // WorkDir without its trailing '/'
    // What a page turn makes of a page file in a slot now: turns, auto-scale, the overlay's size.
    PageRecipe RecipeFor(bool leftSlot, const std::string& path, int turns) const;
    void StartPreparing();
    std::string firstArgument_;
    std::unique_ptr<PagePreparer> preparer_;
    std::string preparedFor_;                 // the view the prepared pages were made for
    std::vector<PageRecipe> wanted_;
    bool keepRatioKept_ = false;   // KeepRatio goes into the settings file once it was there or set
    int captionGrowth_ = -1;   // what hiding the caption bar added to the page area; -1: nothing
    // This window's own folder under the install folder's Work/, held until the window goes.
    std::unique_ptr<WorkFolderLease> workFolder_;
};

// Client width W times hundredths/100, exactly, rounded half to even (0.5, 0.56, 0.44).
int ProportionalSize(int clientWidth, int hundredths);
// (W / 100 as a double) x factor, rounded half to even (the centred mode).
int CentreModeSize(int clientWidth, int factor);

// The product's strings.
extern const char* const kMainCaption;          // "폴리반(Folivant)"
extern const char* const kDeleteFailedMessage;  // the work copies could not be deleted
extern const char* const kCopyFailedMessage;    // the score could not be copied to the work folder
extern const char* const kCopyingMessage;       // the copy's progress window
extern const char* const kScoreFilter;          // the open dialog's filter: all scores first
extern const char* const kSettingsSection;      // "Folivant"

extern TForm1* Form1;
