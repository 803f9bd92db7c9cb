// The viewer's face: every call runs one command of the core to its end and returns what it
// changed.
#include "viewer/Viewer.h"

#include "viewer/ViewerCore.h"

#include "core/Files.h"

Viewer::Viewer(ViewerOptions options) : core_(std::make_unique<ViewerCore>(std::move(options))) {}

// Defaulted here and not in the header, where ViewerCore is only declared: unique_ptr needs the
// complete type to delete it.
Viewer::~Viewer() = default;

DisplayMode Viewer::Mode() const { return core_->mode_; }
SlotLayout Viewer::Layout() const { return core_->Layout(); }

SlotView Viewer::Shows(Slot slot) const { return core_->ViewOf(slot); }

const std::string& Viewer::Title() const { return core_->title_; }
bool Viewer::CaptionBarShown() const { return core_->settings_.captionBar; }
bool Viewer::FullScreen() const { return core_->settings_.fullScreen; }
bool Viewer::Enabled(Command command) const { return core_->Enabled(command); }
bool Viewer::Checked(Command command) const { return core_->Checked(command); }
const std::string& Viewer::JumpText(JumpMark mark) const { return core_->jumpText_[static_cast<size_t>(mark)]; }
const PedalSettings& Viewer::Pedal() const { return core_->settings_.pedal; }
const std::vector<SkippedKey>& Viewer::SkippedPedalKeys() const { return core_->skippedPedalKeys_; }
const ResizingToolView& Viewer::ResizingTool() const { return core_->tool_; }

int Viewer::PageIndex() const { return core_->pageIndex_; }
bool Viewer::ScoreOpen() const { return core_->scoreLoaded_; }
const std::string& Viewer::WorkFolder() const { return core_->workDir_; }
// Guarded because the core's path is only asked for once a score has been loaded; before that the
// answer is empty for every k.
std::string Viewer::PagePath(int k) const { return core_->scoreLoaded_ ? core_->PagePath(k) : std::string(); }
bool Viewer::AutoScaleOn() const { return core_->autoScaleOn_; }
const ViewerSettings& Viewer::Settings() const { return core_->settings_; }
PagePreparer* Viewer::Preparer() { return core_->preparer_.get(); }

Update Viewer::OpenFromCommandLine(const std::string& file)
{
    return core_->Run([&] {
        if (file.empty())
            return;
        if (!FileExists(file) && !DirectoryExists(file)) {
            core_->Message(MessageKind::ScoreMissing, file);
            return;
        }
        // A folder whose name ends in ".setlist" is not read as a programme; it goes on to ScoreIn
        // like any other folder.
        if (IsSetlistFile(file) && !DirectoryExists(file)) {
            core_->OpenProgramme(file);
            // piece_ stays negative when no piece could be opened, and then there is nothing to
            // fit.
            if (core_->piece_ >= 0)
                core_->FitIfRemembered(core_->options_.fitAtStart);
            return;
        }
        const std::optional<std::string> score = core_->ScoreIn(file);
        if (!score)
            return;
        core_->OpenFromCommandLine(*score);
        // Fitting comes after the opening, as it applies to the score now on show. Either the
        // remembered setting or fitAtStart is enough to ask for it.
        core_->FitIfRemembered(core_->settings_.autoScale || core_->options_.fitAtStart);
    });
}

Update Viewer::ShutDown()
{
    return core_->Run([&] { core_->ShutDown(); });
}

Update Viewer::SetClientArea(int width, int height, double devicePixelRatio)
{
    return core_->Run([&] { core_->SetClientArea(width, height, devicePixelRatio); });
}

// Works outside core_->Run and returns no Update, so the window learns of no change from here.
// Whatever is thrown ends in this call.
void Viewer::Idle()
{
    try {
        core_->PrepareNeighbours();
    } catch (...) {
        // Preparing is only ever a head start.
    }
}

// An auto-repeated press while ignoreHeldPedal is on skips the lookup, so it ends like a key
// missing from the table. Update starts with handled true, hence the explicit false: it tells the
// window to pass the press on.
Update Viewer::HandleKey(const KeyPress& press)
{
    const PedalSettings& pedal = core_->settings_.pedal;
    std::optional<PageAction> action;
    if (!(press.autoRepeat && pedal.ignoreHeldPedal))
        action = pedal.keys.Lookup(press.Chord());
    if (!action) {
        Update none;
        none.handled = false;
        return none;
    }
    return PageKey(*action);
}

Update Viewer::PageKey(PageAction action)
{
    return core_->Run([&] { core_->PageKey(action); });
}

// A disabled command returns an empty Update before anything runs. Mode commands are sorted out
// next through CommandMode, so the switch needs no case for them. The named methods called below
// open their own core_->Run; the other cases open it here.
Update Viewer::Run(Command command)
{
    if (!Enabled(command))
        return Update();
    if (const std::optional<DisplayMode> mode = CommandMode(command))
        return SetMode(*mode);
    switch (command) {
    case Command::OpenScore:
        return OpenScore();
    case Command::CaptionBar:
        return ToggleCaptionBar();
    case Command::AutoScale:
        return ToggleAutoScale();
    case Command::KeepProportions:
        return ToggleKeepProportions();
    case Command::WarningBeep:
        return ToggleWarningBeep();
    case Command::HalfPageTurns:
        return core_->Run([&] { core_->ToggleHalfPageTurns(); });
    case Command::NightMode:
        return core_->Run([&] { core_->ToggleNightMode(); });
    case Command::MarginCrop:
        return core_->Run([&] { core_->ToggleMarginCrop(); });
    case Command::ResumeScores:
        return core_->Run([&] {
            core_->settings_.resumeScores = !core_->settings_.resumeScores;
            // Without this flag WriteSettings leaves the ResumeScores key out, and the choice
            // would be lost at the next start.
            core_->settings_.resumeScoresKept = true;
        });
    case Command::ConcertCheck:
        return CheckPages();
    case Command::ImageResizing:
        return StartResizing();
    case Command::Music:
        return Music();
    case Command::FullScreen:
        // Kept for the settings file; the window shows it.
        return core_->Run([&] {
            // The setting is flipped before the window is told, so a window that reads
            // FullScreen() while carrying out the effect finds the new state.
            core_->settings_.fullScreen = !core_->settings_.fullScreen;
            core_->settings_.fullScreenKept = true;
            core_->WindowCommand(command);
        });
    case Command::DisplayModes:
    case Command::SinglePage:
    case Command::Options:
    case Command::Programme:
    case Command::Help:
        return Update();   // submenus
    // Whatever has no case above is passed to the window. A new command that the model itself must
    // carry out needs its own case, or it ends up here.
    default:
        return core_->Run([&] { core_->WindowCommand(command); });
    }
}

Update Viewer::OpenScore()
{
    return core_->Run([&] { core_->OpenScore(); });
}

// Answers the AskForScoreFile effect, and also serves files dropped on the window. A cancelled
// dialog and a choice in which ScoreIn finds no score both reach the core as nullopt.
Update Viewer::ScoreFileChosen(const std::optional<std::string>& file)
{
    return core_->Run([&] {
        if (file && IsSetlistFile(*file) && !DirectoryExists(*file)) {
            // The score on show stays as it was until a piece of the programme opens.
            core_->ScoreFileChosen(std::nullopt);
            core_->OpenProgramme(*file);
            return;
        }
        const std::optional<std::string> score = file ? core_->ScoreIn(*file) : std::nullopt;
        core_->ScoreFileChosen(score);
        // openedFile_ is compared with the chosen path because the opening may have failed, and
        // only a score that did open may be fitted. fitAtStart has no say here: it concerns the
        // start-up score alone.
        if (score && core_->openedFile_ == *score)
            core_->FitIfRemembered(core_->settings_.autoScale);
    });
}

Update Viewer::SetMode(DisplayMode mode)
{
    return core_->Run([&] { core_->SetMode(mode); });
}

Update Viewer::ToggleAutoScale()
{
    return core_->Run([&] {
        if (!core_->autoScaleEnabled_)
            return;
        core_->ToggleAutoScale();
        // Copied from autoScaleOn_ after the toggle, not flipped by itself, so the setting follows
        // the state the core really ended in. The early return above leaves both the setting and
        // its kept flag alone.
        core_->settings_.autoScale = core_->autoScaleOn_;
        core_->settings_.autoScaleKept = true;
    });
}

Update Viewer::ToggleKeepProportions()
{
    return core_->Run([&] { core_->ToggleKeepProportions(); });
}

Update Viewer::ToggleWarningBeep()
{
    // No kept flag is set, since the MoveAlm entry is written at every WriteSettings, as "0" for
    // on and "1" for off. The caption bar's entry works the same way.
    return core_->Run([&] { core_->settings_.warningBeep = !core_->settings_.warningBeep; });
}

Update Viewer::ToggleCaptionBar()
{
    return core_->Run([&] { core_->settings_.captionBar = !core_->settings_.captionBar; });
}

Update Viewer::Music()
{
    // Run has already made this test for the menu, but the method is public and can be called
    // directly. GoToPage, CheckPages and StartResizing test again for the same reason.
    if (!Enabled(Command::Music))
        return Update();
    return core_->Run([&] { core_->Music(); });
}

Update Viewer::RecordingChosen(const std::optional<std::string>& file)
{
    return core_->Run([&] { core_->RecordingChosen(file); });
}

Update Viewer::GoToPage(int n)
{
    if (!Enabled(Command::GoToPage))
        return Update();
    return core_->Run([&] {
        // Pages are numbered from 1 for the musician and from 0 in the core, so page 3 is asked
        // for as index 2. On failure the beep is requested before the message, and the message
        // carries the number as typed.
        if (!core_->ShowPageAt(n - 1)) {
            core_->WarningBeep();
            core_->MessageAboutPage(MessageKind::GoToPageMissing, n);
        }
    });
}

const std::vector<SetlistPiece>& Viewer::Programme() const { return core_->programme_; }

int Viewer::PieceIndex() const { return core_->piece_; }

Update Viewer::PickPiece(int i)
{
    return core_->Run([&] {
        // With no programme open the size is 0, so every i is refused. Picking the piece already
        // on show does nothing, which keeps its current page instead of opening it anew.
        if (i < 0 || i >= static_cast<int>(core_->programme_.size()) || i == core_->piece_)
            return;
        core_->OpenPieceFrom(i, 0, ViewerCore::Landing::Resume);
    });
}

int Viewer::PageCount() const { return core_->pageCount_; }

Update Viewer::CheckIncomingPages()
{
    return core_->Run([&] { core_->TellIncomingFailure(); });
}

Update Viewer::CheckPages()
{
    if (!Enabled(Command::ConcertCheck))
        return Update();
    return core_->Run([&] { core_->CheckPages(); });
}

Update Viewer::SetJumpText(JumpMark mark, const std::string& text)
{
    // The flag below is set whatever Run reports. If the model holds "1" and a typed "0" is
    // refused, the model holds "1" again and looks unchanged, while the box still shows "0".
    Update u = core_->Run([&] { core_->SetJumpText(mark, text); });
    // The box holds what was typed; the model may have set it back to "1".
    u.jumpTextsChanged = true;
    return u;
}

Update Viewer::ApplyPedalSettings(const PedalSettings& pedal)
{
    return core_->Run([&] { core_->ApplyPedalSettings(pedal); });
}

Update Viewer::StartResizing()
{
    if (!Enabled(Command::ImageResizing))
        return Update();
    return core_->Run([&] { core_->StartResizing(); });
}

Update Viewer::AnswerReCopy(bool ok)
{
    return core_->Run([&] { core_->AnswerReCopy(ok); });
}

// The tool's buttons are no menu commands, so no Enabled test stands here or in the two calls
// below; startEnabled and nextEnabled in ResizingToolView tell the window when to offer them.
Update Viewer::ResizingBegin()
{
    return core_->Run([&] { core_->ResizingBegin(); });
}

Update Viewer::ResizingNext()
{
    return core_->Run([&] { core_->ResizingNext(); });
}

Update Viewer::ResizingCancel()
{
    return core_->Run([&] { core_->ResizingCancel(); });
}
