// The main window's design, start-up, settings, shut-down, and the caption and window-size
// commands.
#include "mainwindow/MainUnit.h"

#include "core/Files.h"
#include "core/IniFile.h"
#include "viewer/PagePreparer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TForm1* Form1 = nullptr;

const char* const kMainCaption = "폴리반(Folivant)";
const char* const kDeleteFailedMessage = "임시파일 삭제를 실패했습니다.";
const char* const kCopyFailedMessage = "작업파일 복사를 실패했습니다.";
const char* const kCopyingMessage = "파일을 복사하는 중입니다...";
const char* const kScoreFilter =
    "모든 악보(*.bmp;*.pdf;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.afn)|*.bmp;*.pdf;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.afn|"
    "Bitmap 파일(*.bmp)|*.bmp|PDF 파일(*.pdf)|*.pdf|"
    "이미지 파일(*.png;*.jpg;*.jpeg;*.tif;*.tiff)|*.png;*.jpg;*.jpeg;*.tif;*.tiff|"
    "연결자 파일(*.afn)|*.afn";
const char* const kSettingsSection = "Folivant";

// ---------------------------------------------------------------------------------------------
// Shared helpers

int ProportionalSize(int clientWidth, int hundredths)
{
    // Exact in integers: 0.5, 0.56 and 0.44 are decimal fractions, so a halfway case is a
    // remainder of exactly 50 hundredths.
    const int64_t product = int64_t(clientWidth) * hundredths;
    int64_t quotient = product / 100;
    int64_t remainder = product % 100;
    if (remainder < 0) {
        remainder += 100;
        --quotient;
    }
    if (remainder > 50 || (remainder == 50 && (quotient & 1) != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

int CentreModeSize(int clientWidth, int factor)
{
    const double hundredth = static_cast<double>(clientWidth) / 100.0;
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return static_cast<int>(std::nearbyint(hundredth * factor));
}

void TForm1::LoadPage(Image* image, const std::string& path)
{
    image->Picture()->LoadFromFile(path);
}

void TForm1::CheckModeItem(MenuItem* item)
{
    for (MenuItem* mode : {mnuDualPage, mnuDispLeft, mnuDispRight, mnuDispCenter, mnuDispCW, mnuDispCCW})
        mode->SetChecked(mode == item);
}

MenuItem* TForm1::ModeItem(DisplayModeKind mode) const
{
    switch (mode) {
    case DisplayModeKind::TwoPages: return mnuDualPage;
    case DisplayModeKind::Left: return mnuDispLeft;
    case DisplayModeKind::Right: return mnuDispRight;
    case DisplayModeKind::Centre: return mnuDispCenter;
    case DisplayModeKind::TurnedCCW: return mnuDispCW;
    case DisplayModeKind::TurnedCW: return mnuDispCCW;
    case DisplayModeKind::None: break;
    }
    return nullptr;
}

DisplayModeKind TForm1::CheckedMode() const
{
    for (DisplayModeKind mode : {DisplayModeKind::TwoPages, DisplayModeKind::Left, DisplayModeKind::Right,
                                 DisplayModeKind::Centre, DisplayModeKind::TurnedCCW, DisplayModeKind::TurnedCW})
        if (ModeItem(mode)->Checked())
            return mode;
    return DisplayModeKind::None;
}

std::string TForm1::SettingsFile() const { return InstallDir() + "Folivant.ini"; }

std::string TForm1::WorkFolder() const
{
    std::string folder = WorkDir;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// ---------------------------------------------------------------------------------------------
// Design

TForm1::TForm1(const std::string& firstArgument) : Form(nullptr), firstArgument_(firstArgument)
{
    // Handlers reached from FormCreate (the command-line opening) may already use Form1.
    Form1 = this;
    CreateDesign();
    BuildMenu();
    StartPreparing();
    // An error in the creation handler is reported and the window is still made, as the
    // component library does for a form's OnCreate.
    Application->Guard([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    // A settings file that cannot be written ends FormDestroy; its error box still shows.
    if (Application) {
        Application->SetOnIdle(nullptr);
        Application->Guard([this] { FormDestroy(this); });
    }
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateDesign()
{
    Name = "Form1";
    SetCaption(kMainCaption);
    SetColor(clWhite);
    // Outer size, frame included, as the designed Width and Height; the client area is what
    // the frame leaves.
    SetWidth(860);
    SetHeight(607);

    PopupMenu1 = new ::PopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";

    auto makeFrame = [this](const char* name, TAlign align, int width) {
        Panel* frame = new Panel(this);
        frame->Name = name;
        frame->SetParent(this);
        frame->SetAlign(align);
        frame->SetWidth(width);
        frame->SetBorderStyle(TBorderStyle::bsSingle);
        frame->SetBorderWidth(1);
        frame->SetColor(clWhite);
        frame->SetCursor(crHandPoint);
        frame->SetPopupMenu(PopupMenu1);
        return frame;
    };
    auto makeHeader = [this](const char* name, Panel* frame) {
        Panel* header = new Panel(this);
        header->Name = name;
        header->SetParent(frame);
        header->SetAlign(alTop);
        header->SetHeight(15);
        header->SetBevelOuter(bvNone);
        header->SetAlignment(taLeftJustify);
        header->SetColor(clWhite);
        TFont font;
        font.Name = "Times New Roman";
        font.Height = 11;
        font.Color = clRed;
        header->SetFont(font);
        return header;
    };
    auto makeMargin = [this](const char* name, Panel* frame, TAlign align) {
        Panel* margin = new Panel(this);
        margin->Name = name;
        margin->SetParent(frame);
        margin->SetAlign(align);
        if (align == alBottom)
            margin->SetHeight(15);
        else
            margin->SetWidth(15);
        margin->SetBevelOuter(bvNone);
        margin->SetColor(clWhite);
        return margin;
    };
    auto makePicture = [this](const char* name, Panel* frame) {
        Image* picture = new Image(this);
        picture->Name = name;
        picture->SetParent(frame);
        picture->SetAlign(alClient);
        picture->SetCenter(true);
        picture->SetEnabled(false);
        picture->SetCursor(crHandPoint);
        return picture;
    };

    Panel1 = makeFrame("Panel1", alLeft, 365);
    Panel3 = makeHeader("Panel3", Panel1);
    Panel4 = makeMargin("Panel4", Panel1, alBottom);
    Panel5 = makeMargin("Panel5", Panel1, alRight);
    Panel6 = makeMargin("Panel6", Panel1, alLeft);
    Image1 = makePicture("Image1", Panel1);

    Panel2 = makeFrame("Panel2", alRight, 408);
    Panel7 = makeHeader("Panel7", Panel2);
    Panel8 = makeMargin("Panel8", Panel2, alBottom);
    Panel9 = makeMargin("Panel9", Panel2, alRight);
    Panel10 = makeMargin("Panel10", Panel2, alLeft);
    Image2 = makePicture("Image2", Panel2);

    OpenDialog1 = new OpenDialog(this);
    OpenDialog1->Name = "OpenDialog1";
    OpenDialog1->Filter = kScoreFilter;
    OpenDialog2 = new OpenDialog(this);
    OpenDialog2->Name = "OpenDialog2";
    OpenDialog2->Filter =
        "MP3 file(*.mp3)|*.mp3|Wave file(*.wav)|*.wav|Real Audio file(*.ram)|*.ram|Midi file(*.mid)|*.mid";

    OnKeyDown = [this](Component* sender, uint16_t& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    OnResize = [this](Component* sender) { FormResize(sender); };

    // Maximised as designed; the window system applies it when the window is shown.
    SetWindowState(TWindowState::wsMaximized);
}

void TForm1::BuildMenu()
{
    using Handler = void (TForm1::*)(Component*);
    auto add = [this](MenuItem* parent, MenuItem*& item, const char* name, const char* caption,
                      TShortCut shortcut = 0, Handler handler = nullptr) {
        item = new MenuItem(this);
        item->Name = name;
        item->SetCaption(caption);
        item->SetShortCut(shortcut);
        if (handler)
            item->OnClick = [this, handler](Component* sender) { (this->*handler)(sender); };
        parent->Add(item);
        return item;
    };
    MenuItem* root = PopupMenu1->Items();

    add(root, mnuFileLoad, "mnuFileLoad", "파일 열기", ShortCut('F', scCtrl), &TForm1::mnuFileLoadClick);
    add(root, mnuDispMethod, "mnuDispMethod", "표시 방법");
    add(mnuDispMethod, mnuSinglePage, "mnuSinglePage", "한 페이지 표시");
    add(mnuSinglePage, mnuDispCCW, "mnuDispCCW", "눕혀 보기 (CW)", ShortCut(VK_INSERT), &TForm1::mnuDispCCWClick);
    add(mnuSinglePage, mnuDispCW, "mnuDispCW", "눕혀 보기 (CCW)", ShortCut(VK_INSERT, scShift),
        &TForm1::mnuDispCWClick);
    add(mnuSinglePage, N13, "N13", "-");
    add(mnuSinglePage, mnuDispLeft, "mnuDispLeft", "화면 좌측", ShortCut('L', scCtrl), &TForm1::mnuDispLeftClick);
    add(mnuSinglePage, mnuDispRight, "mnuDispRight", "화면 우측", ShortCut('R', scCtrl),
        &TForm1::mnuDispRightClick);
    add(mnuSinglePage, mnuDispCenter, "mnuDispCenter", "화면 중앙", ShortCut('C', scCtrl),
        &TForm1::mnuDispCenterClick);
    add(mnuDispMethod, mnuDualPage, "mnuDualPage", "두 페이지 표시", ShortCut('B', scCtrl),
        &TForm1::mnuDualPageClick);
    add(root, mnuSetEnviron, "mnuSetEnviron", "옵션");
    add(mnuSetEnviron, mnuCaption, "mnuCaption", "캡션 바 ", ShortCut('T', scCtrl), &TForm1::mnuCaptionClick);
    add(mnuSetEnviron, mnuScale, "mnuScale", "자동 크기 조정", ShortCut('A', scCtrl), &TForm1::mnuScaleClick);
    add(mnuSetEnviron, mnuKeepRatio, "mnuKeepRatio", "비율 유지", 0, &TForm1::mnuKeepRatioClick);
    add(mnuSetEnviron, mnuCoda, "mnuCoda", "Coda/Segno 페이지 설정", 0, &TForm1::mnuCodaClick);
    add(mnuSetEnviron, mnuWarn, "mnuWarn", "경고음", ShortCut('W', scCtrl), &TForm1::mnuWarnClick);
    add(mnuSetEnviron, mnuPedalKeys, "mnuPedalKeys", "페달과 키 설정", 0, &TForm1::mnuPedalKeysClick);
    add(root, N1, "N1", "-");
    add(root, mnuImgResizing, "mnuImgResizing", "이미지 크기 조정", 0, &TForm1::mnuImgResizingClick);
    add(root, N5, "N5", "-");
    add(root, mnuMusic, "mnuMusic", "음악 듣기", ShortCut('P', scCtrl), &TForm1::mnuMusicClick);
    add(root, N2, "N2", "-");
    add(root, mnuViewNormal, "mnuViewNormal", "이전 크기", ShortCut('N', scCtrl), &TForm1::mnuViewNormalClick);
    add(root, mnuViewMax, "mnuViewMax", "최대화", ShortCut('M', scCtrl), &TForm1::mnuViewMaxClick);
    add(root, mnuViewMin, "mnuViewMin", "최소화", ShortCut('S', scCtrl), &TForm1::mnuViewMinClick);
    add(root, N3, "N3", "-");
    add(root, mnuHelp, "mnuHelp", "도움말");
    add(mnuHelp, mnuManual, "mnuManual", "사용법", ShortCut(VK_F1), &TForm1::mnuManualClick);
    add(mnuHelp, mnuTALVOR, "mnuTALVOR", "TALVOR 정보", ShortCut(VK_F2), &TForm1::mnuTALVORClick);
    add(mnuHelp, MnuAbout, "MnuAbout", "About", ShortCut(VK_F3), &TForm1::MnuAboutClick);
    add(root, N4, "N4", "-");
    add(root, mnuExit, "mnuExit", "종료", ShortCut('X', scCtrl), &TForm1::mnuExitClick);

    // Designed states: two pages, caption bar shown, beep off; the score commands wait for a score.
    mnuDualPage->SetChecked(true);
    mnuCaption->SetChecked(true);
    for (MenuItem* item : {mnuDispMethod, mnuScale, mnuCoda, mnuImgResizing, mnuMusic, mnuViewNormal,
                           mnuViewMax, mnuViewMin})
        item->SetEnabled(false);

    // A pedal or a keyboard user expects the shortcut shown in the menu to work without opening
    // it first.
    PopupMenu1->AttachTo(this);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TForm1::FormCreate(Component*)
{
    ScoreLoaded = 0;
    WorkChanged = 0;
    ScaledL = 0;
    ScaledR = 0;
    DisplayMode = DisplayModeCode(DisplayModeKind::TwoPages);
    MoveAlm = "1";
    CaptionDispSet = "0";

    IniFile settings(SettingsFile());
    if (settings.Exists()) {
        DisplayMode = settings.ReadString(kSettingsSection, "DisplayMode", "ERROR");
        MoveAlm = settings.ReadString(kSettingsSection, "MoveAlm", "ERROR");
        CaptionDispSet = settings.ReadString(kSettingsSection, "CaptionDispSet", "ERROR");
        // A value that names no mode (a missing key, an empty or unknown value) would leave every
        // page unshown and be written back to blank the next start as well: it is taken as the
        // two-page mode.
        if (Mode() == DisplayModeKind::None)
            DisplayMode = DisplayModeCode(DisplayModeKind::TwoPages);

        // Off unless the file says otherwise; a file without the key is written back without it.
        const std::string keepRatio = settings.ReadString(kSettingsSection, "KeepRatio", "");
        keepRatioKept_ = !keepRatio.empty();
        KeepRatio = keepRatio == "1" ? "1" : "0";
        mnuKeepRatio->SetChecked(KeepRatio == "1");

        ApplySavedDisplayMode(ClientWidth());
        mnuWarn->SetChecked(MoveAlm == "0");
        if (CaptionDispSet == "0") {
            ShowCaptionBar();
            mnuCaption->SetChecked(true);
        } else {
            HideCaptionBar();
            mnuCaption->SetChecked(false);
        }
    }

    ReadPedalSettings();

    HasSecondPage = 0;
    SetStartupWidths(ClientWidth());

    // Each window keeps its copies in a folder of its own, so a second window on the same
    // install folder never deletes or overwrites them. Without a usable work folder the shared
    // path stays, and the copy and deletion requests report their failures as usual.
    workFolder_ = std::make_unique<WorkFolderLease>(InstallDir() + "Work/");
    WorkDir = workFolder_->Path().empty() ? InstallDir() + "Work/" : workFolder_->Path();
    PageIndex = 0;
    RotateBmp = std::make_unique<Bitmap>();
    TempName.clear();

    if (!firstArgument_.empty())
        CommandLineOpen(firstArgument_);
}

void TForm1::ApplySavedDisplayMode(int clientWidth)
{
    const DisplayModeKind mode = Mode();
    // Any other value names no mode: the designed layout stays.
    if (mode == DisplayModeKind::None)
        return;
    CheckModeItem(ModeItem(mode));
    // A slot's frame and image are shown exactly when the mode shows a page there.
    Image1->SetVisible(ShowsLeftSlot(mode));
    Image2->SetVisible(ShowsRightSlot(mode));
    Panel1->SetVisible(ShowsLeftSlot(mode));
    Panel2->SetVisible(ShowsRightSlot(mode));
    if (mode == DisplayModeKind::Centre) {
        Panel2->SetAlign(alNone);
        Panel2->SetLeft(CentreModeSize(clientWidth, 22));
        Panel2->SetWidth(CentreModeSize(clientWidth, 56));
        Panel2->SetHeight(ClientHeight());
    } else if (ModeTurns(mode) != 0) {
        Panel2->SetAlign(alClient);
    }
}

void TForm1::SetStartupWidths(int clientWidth)
{
    int left = 0, right = 0;
    switch (Mode()) {
    case DisplayModeKind::TwoPages:
        left = 50;
        right = 50;
        break;
    case DisplayModeKind::Left:
        left = 56;
        right = 44;
        break;
    case DisplayModeKind::Right:
    case DisplayModeKind::Centre:
        left = 44;
        right = 56;
        break;
    default:
        return;
    }
    Panel1->SetWidth(ProportionalSize(clientWidth, left));
    Panel2->SetWidth(ProportionalSize(clientWidth, right));
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void TForm1::FormDestroy(Component*)
{
    if (!TempName.empty() && ShellDelete(WorkDir + TempName + "*.*") != 0)
        Application->MessageBox(kDeleteFailedMessage, Application->Title, MB_OK);

    // A failed write raises and ends the shut-down at that key, as the profile functions do.
    IniFile settings(SettingsFile());
    settings.WriteString(kSettingsSection, "DisplayMode", DisplayMode);
    settings.WriteString(kSettingsSection, "MoveAlm", MoveAlm);
    settings.WriteString(kSettingsSection, "CaptionDispSet", CaptionDispSet);
    if (keepRatioKept_)
        settings.WriteString(kSettingsSection, "KeepRatio", KeepRatio);
}

void TForm1::mnuExitClick(Component*) { Close(); }

// ---------------------------------------------------------------------------------------------
// Caption bar and window size

void TForm1::HideCaptionBar()
{
    if (BorderStyle() == TFormBorderStyle::bsNone)
        return;
    uint32_t style = GetWindowLong(GWL_STYLE);
    if ((style & WS_CAPTION) != WS_CAPTION)
        return;
    switch (BorderStyle()) {
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
        style = (style & ~WS_CAPTION) | WS_BORDER;
        break;
    case TFormBorderStyle::bsDialog:
        style = (style & ~WS_CAPTION) | WS_DLGFRAME;
        break;
    default:
        break;
    }
    // The page area grows by what the caption bar really took on screen, measured before it
    // goes, and never past the bottom of the screen: a fixed allowance would push the foot of the
    // pages out of sight on a maximised window.
    const int captionTaken = CaptionHeightOnScreen();
    const int clientHeight = ClientHeight();
    SetWindowLong(GWL_STYLE, style);
    SetClientHeight(std::min(clientHeight + captionTaken, WorkAreaHeight()));
    captionGrowth_ = ClientHeight() - clientHeight;
    Repaint();
}

void TForm1::ShowCaptionBar()
{
    if (BorderStyle() == TFormBorderStyle::bsNone)
        return;
    uint32_t style = GetWindowLong(GWL_STYLE);
    if ((style & WS_CAPTION) == WS_CAPTION)
        return;
    switch (BorderStyle()) {
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
        style = style | WS_CAPTION | WS_BORDER;
        break;
    case TFormBorderStyle::bsDialog:
        style = style | WS_CAPTION | DS_MODALFRAME | WS_DLGFRAME;
        break;
    default:
        break;
    }
    // The page area gives back what hiding added (before any hiding, the caption's height).
    const int clientHeight = ClientHeight();
    const int shrink = captionGrowth_ >= 0 ? captionGrowth_ : GetSystemMetrics(SM_CYCAPTION);
    SetWindowLong(GWL_STYLE, style);
    SetClientHeight(std::max(0, clientHeight - shrink));
    captionGrowth_ = -1;
    Repaint();
}

void TForm1::mnuCaptionClick(Component*)
{
    if (mnuCaption->Checked()) {
        HideCaptionBar();
        mnuCaption->SetChecked(false);
        CaptionDispSet = "1";
    } else {
        ShowCaptionBar();
        mnuCaption->SetChecked(true);
        CaptionDispSet = "0";
    }
}

void TForm1::mnuViewNormalClick(Component*) { SetWindowState(TWindowState::wsNormal); }
void TForm1::mnuViewMaxClick(Component*) { SetWindowState(TWindowState::wsMaximized); }
void TForm1::mnuViewMinClick(Component*) { SetWindowState(TWindowState::wsMinimized); }
