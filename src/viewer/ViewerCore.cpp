// The viewer's state: what each slot shows, presenting a page, the overlays, start-up, settings and
// shut-down, and what each command changed.
#include "viewer/ViewerCore.h"

#include "core/Files.h"
#include "core/IniFile.h"
#include "image/Exception.h"
#include "imaging/ImgFlip.h"
#include "imaging/ImgInvert.h"
#include "viewer/OverlayFit.h"
#include "viewer/PageFiles.h"

#include <algorithm>

const char* const kMainCaption = "폴리반(Folivant)";

namespace {

std::string SettingsPath(const ViewerOptions& options) { return options.installDir + kSettingsFileName; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

ViewerCore::ViewerCore(ViewerOptions options)
    : options_(std::move(options)), title_(kMainCaption),
      resample_(std::make_unique<ResampleContext>(options_.resample))
{
    const IniFile file(SettingsPath(options_));
    settings_ = ReadSettings(file, &skippedPedalKeys_);
    mode_ = settings_.displayMode;
    // A slot's page image is shown exactly when the mode shows a page there.
    if (file.Exists()) {
        SlotOf(Slot::Left).imageShown = ShowsLeftSlot(mode_);
        SlotOf(Slot::Right).imageShown = ShowsRightSlot(mode_);
    }

    // Each viewer keeps its copies in a folder of its own, so a second window on the same install
    // folder never deletes or overwrites them. Without a usable work folder the shared path stays,
    // and the copy and deletion requests report their failures as usual.
    const std::string workRoot = options_.workRoot.empty() ? options_.installDir + "Work/" : options_.workRoot;
    lease_ = std::make_unique<WorkFolderLease>(workRoot);
    workDir_ = lease_->Path().empty() ? workRoot : lease_->Path();

    if (!options_.scoreStateFile.empty())
        scoreState_ = std::make_unique<ScoreStateFile>(options_.scoreStateFile);

    if (options_.prepare)
        preparer_ = std::make_unique<PagePreparer>(static_cast<size_t>(settings_.preparedPagesMB) << 20,
                                                   std::max(1, options_.prepareThreads), *resample_, &names_);
}

ViewerCore::~ViewerCore() = default;

void ViewerCore::SetClientArea(int width, int height, double ratio)
{
    const Rect before = DevicePageArea(Slot::Left), beforeRight = DevicePageArea(Slot::Right);
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
    pixelRatio_ = ratio > 0 ? ratio : 1.0;
    // A score fitted at start-up is fitted again while the window takes its size on screen, and
    // only until the musician does something else.
    if (fitCall_ == 0 || calls_ != fitCall_ + 1)
        return;
    fitCall_ = calls_;
    if (!autoScaleOn_ || (DevicePageArea(Slot::Left) == before && DevicePageArea(Slot::Right) == beforeRight))
        return;
    ToggleAutoScale();
    ToggleAutoScale();
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void ViewerCore::ShutDown()
{
    shutDown_ = true;
    DropPrepared();
    DropIncoming();
    RememberScore();
    if (!tempName_.empty() && ShellDelete(workDir_ + tempName_ + "*.*") != 0)
        Message(MessageKind::DeleteFailed);
    // A failed write raises and ends the shut-down at that key.
    IniFile file(SettingsPath(options_));
    WriteSettings(file, settings_);
}

void ViewerCore::ApplyPedalSettings(const PedalSettings& pedal)
{
    settings_.pedal = pedal;
    skippedPedalKeys_ = settings_.pedal.keys.GiveEveryActionAKey();
    IniFile file(SettingsPath(options_));
    WritePedalSettings(file, settings_.pedal);
}

// ---------------------------------------------------------------------------------------------
// What each slot shows

SlotView ViewerCore::ViewOf(Slot slot) const
{
    const SlotState& s = SlotOf(slot);
    SlotView view;
    view.shown = slot == Slot::Left ? ShowsLeftSlot(mode_) : ShowsRightSlot(mode_);
    view.header = s.header;
    // The overlay lies over the page image and covers it.
    if (s.overlay && s.overlayShown) {
        view.content = SlotView::Content::Overlay;
        view.bitmap = s.overlayBitmap;
    } else if (s.imageShown && !s.page.Empty()) {
        view.content = SlotView::Content::Page;
        view.bitmap = s.page;
    }
    view.version = s.version;
    return view;
}

SlotLayout ViewerCore::Layout() const { return LayOutSlots(mode_, clientWidth_, clientHeight_); }

Rect ViewerCore::DevicePageArea(Slot slot) const
{
    const SlotLayout layout = Layout();
    const Rect area = PageArea(slot == Slot::Left ? layout.left : layout.right);
    return Rect{area.left, area.top, DevicePixels(area.width, pixelRatio_), DevicePixels(area.height, pixelRatio_)};
}

bool ViewerCore::Enabled(Command command) const
{
    switch (command) {
    case Command::DisplayModes:
    case Command::GoToPage:
    case Command::ConcertCheck:
    case Command::SegnoCoda:
    case Command::Music:
    case Command::WindowNormal:
    case Command::WindowMaximised:
    case Command::WindowMinimised:
        return scoreLoaded_;
    case Command::AutoScale:
        return autoScaleEnabled_;
    case Command::ImageResizing:
        return resizingEnabled_;
    case Command::Programme:
        return piece_ >= 0;
    default:
        return true;
    }
}

bool ViewerCore::Checked(Command command) const
{
    if (const std::optional<DisplayMode> mode = CommandMode(command))
        return *mode == mode_;
    switch (command) {
    case Command::CaptionBar:
        return settings_.captionBar;
    case Command::AutoScale:
        return autoScaleOn_;
    case Command::KeepProportions:
        return settings_.keepProportions;
    case Command::FullScreen:
        return settings_.fullScreen;
    case Command::WarningBeep:
        return settings_.warningBeep;
    case Command::ResumeScores:
        return settings_.resumeScores;
    case Command::NightMode:
        return settings_.nightMode;
    case Command::HalfPageTurns:
        return settings_.halfPageTurns;
    case Command::MarginCrop:
        return settings_.marginCrop;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Effects

void ViewerCore::Beep()
{
    Effect e;
    e.kind = Effect::Kind::Beep;
    update_.effects.push_back(e);
}

void ViewerCore::WarningBeep()
{
    if (settings_.warningBeep)
        Beep();
}

void ViewerCore::Message(MessageKind kind, const std::string& detail)
{
    Effect e;
    e.kind = Effect::Kind::Message;
    e.message = kind;
    e.detail = detail;
    update_.effects.push_back(e);
}

void ViewerCore::ReportError(const std::string& text)
{
    Message(MessageKind::Error, text);
    // The file the report is about: the path it names, else the page being presented.
    std::string path;
    for (const std::string& prefix : {CannotOpenFileMessage(""), UnableToWriteMessage("")})
        if (text.rfind(prefix, 0) == 0)
            path = text.substr(prefix.size());
    if (path.empty() && text == kBitmapNotValidMessage)
        path = loading_;
    update_.effects.back().file = path.empty() ? std::string() : UserFile(path);
}

void ViewerCore::MessageAboutPage(MessageKind kind, int page)
{
    Effect e;
    e.kind = Effect::Kind::Message;
    e.message = kind;
    e.page = page;
    update_.effects.push_back(e);
}

void ViewerCore::ReportImportFailure(OpenFailure failure, const std::string& file, int page)
{
    Effect e;
    e.kind = Effect::Kind::Message;
    e.message = MessageKind::ImportFailed;
    e.importFailure = failure;
    e.detail = file;
    e.page = page;
    update_.effects.push_back(e);
}

void ViewerCore::Ask(Effect::Kind kind)
{
    Effect e;
    e.kind = kind;
    update_.effects.push_back(e);
}

void ViewerCore::OpenDocument(const std::string& path)
{
    Effect e;
    e.kind = Effect::Kind::OpenDocument;
    // The program that opens it looks the file up on a case-sensitive file system.
    e.detail = ResolvePath(path, names_);
    e.reclaimFocus = settings_.pedal.keepFocus;
    update_.effects.push_back(e);
}

void ViewerCore::WindowCommand(Command command)
{
    Effect e;
    e.kind = Effect::Kind::WindowCommand;
    e.command = command;
    update_.effects.push_back(e);
}

// ---------------------------------------------------------------------------------------------
// Slots and pages

void ViewerCore::SetHeader(Slot slot, const std::string& text) { SlotOf(slot).header = text; }

void ViewerCore::SetImageShown(Slot slot, bool shown)
{
    SlotState& s = SlotOf(slot);
    if (s.imageShown != shown) {
        s.imageShown = shown;
        ++s.version;
    }
}

void ViewerCore::SetPage(Slot slot, Bitmap&& page)
{
    SlotState& s = SlotOf(slot);
    if (preparer_)
        preparer_->Recycle(std::move(s.page));
    s.page = std::move(page);
    s.documentPart = PageRenderRequest{-1};
    ++s.version;
}

std::string ViewerCore::PagePath(int k) const { return k == 0 ? firstPageFile_ : NumberedPagePath(pageBase_, k); }

bool ViewerCore::InWorkFolder(const std::string& path) const { return ExtractFilePath(path) == workDir_; }

bool ViewerCore::PageExists(const std::string& path)
{
    if (!InWorkFolder(path))
        return false;
    if (FileExists(path, names_))
        return true;
    const int k = IncomingIndex(path);
    if (k < 0)
        return false;
    const bool arrived = incoming_->Await(k);
    TellIncomingFailure();
    return arrived && FileExists(path, names_);
}

int ViewerCore::IncomingIndex(const std::string& path) const
{
    if (!incoming_ || workBase_.empty() || path.size() < workBase_.size() + 4 || path.rfind(workBase_, 0) != 0 ||
        path.compare(path.size() - 4, 4, ".BMP") != 0)
        return -1;
    const std::string number = path.substr(workBase_.size(), path.size() - workBase_.size() - 4);
    if (number.empty())
        return 0;
    if (number.size() > 7 || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int k = std::stoi(number);
    return k < incoming_->Total() ? k : -1;
}

void ViewerCore::TellIncomingFailure()
{
    OpenFailure failure;
    std::string file;
    int page = 0;
    if (!incoming_ || !incoming_->TakeFailure(failure, file, page))
        return;
    ReportImportFailure(failure, file.empty() ? openedFile_ : file, page);
    // The score ends before the page that could not be made.
    if (page >= 1)
        pageCount_ = std::min(pageCount_, page - 1);
}

void ViewerCore::DropIncoming() { incoming_.reset(); }

void ViewerCore::PresentPage(Slot slot, int k, const std::string& path, const Presentation& how)
{
    if (incoming_)
        incoming_->Near(k);
    const auto labelAt = [&](LabelAt at) {
        if (how.label == at)
            SetHeader(slot, PageLabel(k + 1, pageCount_));
    };
    labelAt(LabelAt::BeforeLoad);
    PreparedPage ready;
    loading_ = path;
    // The crop box first: a page made ahead is taken only if it was cut to it.
    EnsureCropBox();
    const bool prepared = (how.mayTakePrepared && TakePrepared(slot, k, path, how.turns, ready)) ||
        TakeNextPiecePage(slot, k, how.turns, ready);
    PageRenderRequest part = ready.part;
    if (!prepared)
        SetPage(slot, LoadCutPage(path, Crop(), k, part, &names_));
    part.page = k;
    labelAt(LabelAt::BeforeTurn);
    // Turned on a copy, so a page that cannot be turned stays as loaded. A prepared page is turned
    // already.
    if (!prepared && how.turns != 0) {
        Bitmap turned = SlotOf(slot).page;
        ImgRotateTurns(turned, how.turns, turnScratch_, resample_->Pool());
        SetPage(slot, std::move(turned));
        // The turn's storage is kept for the next one: counted with the pages made ahead.
        if (preparer_)
            preparer_->HoldOutside(turnScratch_.Bytes());
    }
    // Night mode: inverted as it was turned, on a copy of its own; a prepared page is inverted already.
    if (!prepared && settings_.nightMode) {
        Bitmap inverted = SlotOf(slot).page;
        InvertColours(inverted);
        SetPage(slot, std::move(inverted));
    }
    // The slot holds page k of the score as loaded, turned and inverted.
    SlotOf(slot).documentTurns = how.turns;
    SlotOf(slot).documentPart = part;
    if (how.showImage)
        SetImageShown(slot, true);
    labelAt(LabelAt::BeforeOverlay);
    if (how.overlay != OverlayStep::None) {
        if (how.overlay == OverlayStep::SlotAlone && autoScaleOn_)
            DiscardOverlay(slot == Slot::Left ? Slot::Right : Slot::Left);
        OverlayStep(slot, prepared && ready.recipe.scaled ? &ready.overlay : nullptr);
    }
    labelAt(LabelAt::AfterOverlay);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void ViewerCore::DiscardOverlay(Slot slot)
{
    SlotState& s = SlotOf(slot);
    if (!s.overlay)
        return;
    s.overlay = false;
    s.overlayShown = false;
    if (preparer_)
        preparer_->Recycle(std::move(s.overlayBitmap));
    s.overlayBitmap = Bitmap();
    ++s.version;
}

void ViewerCore::BuildEmptyOverlay(Slot slot)
{
    DiscardOverlay(slot);
    SlotState& s = SlotOf(slot);
    const Rect area = DevicePageArea(slot);
    MakeOverlayBitmap(s.overlayBitmap, area.width, area.height, settings_.nightMode);
    s.overlay = true;
    s.overlayShown = true;
    ++s.version;
}

void ViewerCore::BuildOverlay(Slot slot, const Bitmap* ready)
{
    const Rect area = DevicePageArea(slot);
    if (ready && ready->Width() == area.width && ready->Height() == area.height) {
        DiscardOverlay(slot);
        SlotState& s = SlotOf(slot);
        s.overlayBitmap = *ready;
        s.overlay = true;
        s.overlayShown = true;
        ++s.version;
        return;
    }
    // The overlay exists, white, before its page is resampled into it: a failed resample leaves
    // it so, as the error reports.
    BuildEmptyOverlay(slot);
    SlotState& s = SlotOf(slot);
    const bool drawn = DocumentDraws() && s.documentPart.page >= 0 &&
        RenderOverlayBitmap(*renderer_, s.documentPart, s.documentTurns, settings_.nightMode, s.page, s.overlayBitmap,
                            settings_.keepProportions, turnScratch_, resample_->Pool());
    if (!drawn)
        FillOverlayBitmap(s.page, s.overlayBitmap, settings_.keepProportions, *resample_);
    ++s.version;
}

void ViewerCore::OverlayStep(Slot slot, const Bitmap* ready)
{
    if (!autoScaleOn_)
        return;
    DiscardOverlay(slot);
    BuildOverlay(slot, ready);
}

// ---------------------------------------------------------------------------------------------
// What a command changed

struct ViewerCore::Seen {
    std::array<SlotView, 2> slots;
    DisplayMode mode;
    std::string title;
    std::vector<bool> menu;
    bool captionBar;
    std::array<std::string, 2> jumpText;
    uint64_t tool;
};

ViewerCore::Seen ViewerCore::Look() const
{
    Seen seen;
    for (Slot slot : {Slot::Left, Slot::Right}) {
        // Without the bitmap: the version says when it changed.
        const SlotState& s = SlotOf(slot);
        SlotView& v = seen.slots[static_cast<size_t>(slot)];
        v.shown = slot == Slot::Left ? ShowsLeftSlot(mode_) : ShowsRightSlot(mode_);
        v.header = s.header;
        v.version = s.version;
    }
    seen.mode = mode_;
    seen.title = title_;
    for (int c = 0; c < kCommandCount; ++c) {
        seen.menu.push_back(Enabled(static_cast<Command>(c)));
        seen.menu.push_back(Checked(static_cast<Command>(c)));
    }
    seen.captionBar = settings_.captionBar;
    seen.jumpText = jumpText_;
    seen.tool = tool_.version;
    return seen;
}

void ViewerCore::Begin()
{
    ++calls_;
    update_ = Update();
    before_ = std::make_unique<Seen>(Look());
}

Update ViewerCore::Finish()
{
    // Whatever the command did, the pages its neighbours show are asked for next.
    try {
        PrepareNeighbours();
    } catch (...) {
        // Preparing is only ever a head start: a page key makes whatever is not ready.
    }
    const Seen after = Look();
    for (Slot slot : {Slot::Left, Slot::Right}) {
        const size_t i = static_cast<size_t>(slot);
        if (after.slots[i] != before_->slots[i])
            update_.slots[i] = ViewOf(slot);
    }
    update_.layoutChanged = after.mode != before_->mode;
    update_.titleChanged = after.title != before_->title;
    update_.menuChanged = after.menu != before_->menu;
    update_.captionBarChanged = after.captionBar != before_->captionBar;
    update_.jumpTextsChanged = after.jumpText != before_->jumpText;
    update_.resizingToolChanged = after.tool != before_->tool;
    before_.reset();
    Update done = std::move(update_);
    update_ = Update();
    return done;
}
