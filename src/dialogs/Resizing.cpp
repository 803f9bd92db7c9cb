// The image resizing tool.
//
// One page per button press: the page is loaded from its work copy, turned as the display mode
// requires, resampled to the result view's size and saved over the same work copy. The paths all
// come from the main window's FirstPageFile, which always names a file in the work folder, so the
// score's own folder is never written.
#include "dialogs/Resizing.h"

#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "desktop/Application.h"
#include "core/Files.h"

#include <string>
#include <utility>

TForm4* Form4 = nullptr;

namespace {

constexpr TColor kLight3DGrey = 0xE3E3E3;

const TFont kButtonFont{"굴림", 13, clBlack};
const TFont kSourceHeaderFont{"굴림체", 13, clBlue};
const TFont kResultHeaderFont{"굴림", 13, clBlue};

Panel* MakeStrip(Component* owner, WinControl* parent, TAlign align)
{
    auto* strip = new Panel(owner);
    strip->SetParent(parent);
    strip->SetAlign(align);
    if (align == alTop || align == alBottom)
        strip->SetHeight(15);
    else
        strip->SetWidth(15);
    strip->SetBevelOuter(bvNone);
    strip->SetColor(clWhite);
    strip->SetCaption("");
    return strip;
}

Panel* MakeHeader(Component* owner, WinControl* parent, const std::string& caption, const TFont& font)
{
    Panel* header = MakeStrip(owner, parent, alTop);
    header->SetCaption(caption);
    header->SetAlignment(taLeftJustify);
    header->SetFont(font);
    return header;
}

Button* MakeButton(Component* owner, WinControl* parent, int left, const std::string& caption)
{
    auto* button = new Button(owner);
    button->SetParent(parent);
    button->SetBounds(left, 2, 75, 25);
    button->SetCaption(caption);
    button->SetFont(kButtonFont);
    return button;
}

void Release(Image*& image)
{
    delete image;   // removes it from Panel2 and from its owner
    image = nullptr;
}

// ImgFiltering, then the result saved over the page's work copy as a 24-bit bitmap. ImgFiltering
// lets messages through, so "취소" may have closed the tool meanwhile: it has put fresh copies in
// place, which must stay, and the step ends there.
bool ResizeAndSave(TForm4& tool)
{
    tool.ImgFiltering();
    if (tool.ResizeRunning == 0) {
        Release(tool.ResizedImage);
        return false;
    }
    Bitmap& result = tool.ResizedImage->Picture()->Bitmap();
    if (result.GetPixelFormat() != PixelFormat::pf24bit)
        result.SetPixelFormat(PixelFormat::pf24bit);
    // Over the file that was loaded, in the letter case it has on disk (waltz.bmp for WALTZ.BMP).
    result.SaveToFile(ResolvePath(tool.ResizePageFile));
    return true;
}

}  // namespace

TForm4::TForm4(ViewerState& viewer, std::function<void(bool cancelled)> onClosed)
    : Form(nullptr), viewer_(viewer), onClosed_(std::move(onClosed))
{
    Name = "Form4";
    SetCaption("이미지 크기 조정");
    SetWidth(700);
    SetHeight(500);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBlack);
    // Minimise and maximise, but no system menu and so no close button: the tool is left with
    // "취소" or by running past the last page.
    BorderIconSystemMenu = false;
    BorderIconMinimize = true;
    BorderIconMaximize = true;

    Panel3 = new Panel(this);
    Panel3->SetParent(this);
    Panel3->SetAlign(alTop);
    Panel3->SetHeight(31);
    Panel3->SetCaption("");
    RSImgSel = MakeButton(this, Panel3, 2, "시작");
    NextButton = MakeButton(this, Panel3, 81, "다음");
    NextButton->SetEnabled(false);
    ImgRSExit = MakeButton(this, Panel3, 161, "취소");

    Panel1 = new Panel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(alLeft);
    Panel1->SetWidth(340);
    Panel1->SetColor(clWhite);
    Panel1->SetCaption("");
    Panel4 = MakeHeader(this, Panel1, "원본 이미지", kSourceHeaderFont);
    Panel5 = MakeStrip(this, Panel1, alLeft);
    Panel6 = MakeStrip(this, Panel1, alBottom);
    Panel7 = MakeStrip(this, Panel1, alRight);
    Image1 = new Image(this);
    Image1->SetParent(Panel1);
    Image1->SetAlign(alClient);

    Panel2 = new Panel(this);
    Panel2->SetParent(this);
    Panel2->SetBounds(344, 32, 345, 437);
    Panel2->SetColor(kLight3DGrey);
    Panel2->SetBevelOuter(bvRaised);
    Panel2->SetBevelWidth(1);
    Panel2->SetCaption("");
    Panel8 = MakeHeader(this, Panel2, "크기가 조정된 이미지", kResultHeaderFont);
    Panel9 = MakeStrip(this, Panel2, alBottom);
    Panel10 = MakeStrip(this, Panel2, alLeft);
    Panel11 = MakeStrip(this, Panel2, alRight);

    RSImgSel->OnClick = [this](Component* s) { RSImgSelClick(s); };
    NextButton->OnClick = [this](Component* s) { NextButtonClick(s); };
    ImgRSExit->OnClick = [this](Component* s) { ImgRSExitClick(s); };
    OnClose = [this](Component* s, TCloseAction& action) { FormClose(s, action); };
    // The window has no close button, but a window manager can still close it: that leaves the
    // tool as "취소" does, so no run ends with some pages resized and others not.
    OnCloseRequest = [this](Component* s) { ImgRSExitClick(s); };

    FormCreate(this);
}

void TForm4::FormCreate(Component*)
{
    ResizeRunning = 0;
    ResizedShown = 0;
    ResizeCount = 0;
    ResizeCancelled = 0;
    ResizeRotateBmp = std::make_unique<Bitmap>();
}

void TForm4::TurnForDisplayMode()
{
    const int turns = ModeTurns(viewer_.Mode());
    if (turns == 0)
        return;
    Bitmap& page = Image1->Picture()->Bitmap();
    ResizeRotateBmp->Assign(page);
    ImgRotateTurns(*ResizeRotateBmp, turns);
    page.Assign(*ResizeRotateBmp);
    Image1->Picture()->Changed();
}

void TForm4::ImgFiltering()
{
    ResizedImage = new Image(Panel2);
    ResizedImage->SetAlign(alClient);
    ResizedImage->SetParent(Panel2);
    Bitmap& result = ResizedImage->Picture()->Bitmap();
    // In the screen's own pixels, as the page display draws a page.
    result.SetHeight(ResizedImage->DeviceHeight());
    result.SetWidth(ResizedImage->DeviceWidth());
    ResizedImage->SetStretch(true);
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    ResampleBitmap(Image1->Picture()->Bitmap(), result, mitchell.Kernel, mitchell.Support);
    ResizedImage->Picture()->Changed();
    Application->ProcessMessages();
    ResizedShown = 1;
}

void TForm4::RSImgSelClick(Component*)
{
    ResizeRunning = 1;
    RSImgSel->SetEnabled(false);
    Image1->Show();
    Image1->Picture()->LoadFromFile(viewer_.FirstPageFile);
    TurnForDisplayMode();
    ResizePageFile = viewer_.FirstPageFile;
    ResizeScratch = ResizePageFile;
    ResizeBase = CutLastFour(ResizeScratch);
    ResizeCount = 0;
    if (!ResizeAndSave(*this))
        return;
    NextButton->SetEnabled(true);
}

void TForm4::NextButtonClick(Component*)
{
    NextButton->SetEnabled(false);
    if (ResizedShown == 1)
        Release(ResizedImage);
    ResizePageFile = NumberedPagePath(ResizeBase, ResizeCount + 1);
    if (FileExists(ResizePageFile)) {
        Image1->Picture()->LoadFromFile(ResizePageFile);
        TurnForDisplayMode();
        if (!ResizeAndSave(*this))
            return;
    } else {
        // Past the last page: the run is complete.
        Image1->Hide();
        Application->Beep(0);
        NextButton->SetEnabled(false);
        viewer_.WorkChanged = 1;
        ResizeCancelled = 0;
        Close();
    }
    ResizeCount = ResizeCount + 1;
    NextButton->SetEnabled(true);
}

void TForm4::ImgRSExitClick(Component*)
{
    ResizeCancelled = 1;
    if (ResizeRunning == 1 && ResizedShown == 1)
        Release(ResizedImage);
    if (Image1->Visible())
        Image1->Hide();
    Close();
}

void TForm4::FormClose(Component*, TCloseAction&)
{
    if (onClosed_)
        onClosed_(ResizeCancelled != 0);
    ResizeRunning = 0;
}
