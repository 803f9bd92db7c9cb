// The Segno/Coda dialog.
//
// The two boxes are the only record of the Segno and Coda pages: each jump reads its box at the
// moment it runs, so a number typed while the dialog stays open counts at once.
#include "dialogs/Coda.h"

#include "desktop/Application.h"
#include "core/Conversions.h"
#include "image/Exception.h"
#include "core/Files.h"

#include <string>

TForm3* Form3 = nullptr;

namespace {

TFont SansFont(int height, TColor color = clBlack)
{
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = height;
    font.Color = color;
    return font;
}

Label* MakeLabel(TForm3* form, const std::string& caption, int left, int top, int width, int height)
{
    auto* label = new Label(form);
    label->SetParent(form);
    label->SetBounds(left, top, width, height);
    label->SetCaption(caption);
    label->SetFont(SansFont(13, clTeal));
    return label;
}

Edit* MakePageBox(TForm3* form, int left, int top, const std::string& hint, int tabOrder)
{
    auto* box = new Edit(form);
    box->SetParent(form);
    box->SetBounds(left, top, 89, 37);
    box->SetFont(SansFont(24));
    box->SetHint(hint);
    box->SetShowHint(true);
    box->SetTabOrder(tabOrder);
    // Set before OnChange is attached: the design value is not validated.
    box->SetText("1");
    return box;
}

// The validation both boxes share; only the message for a page number below 1 differs.
void ValidatePageBox(const ViewerState& viewer, Edit* box, const char* belowOneMessage)
{
    // A text that is no integer (the empty text of a cleared box included) raises the conversion
    // error out of the handler; the box keeps its text.
    const int n = StrToInt(box->Text());
    if (n <= 0) {
        Application->MessageBox(belowOneMessage, Application->Title, MB_OK);
        box->SetText("1");   // validated again, and 1 is accepted
        return;
    }
    // Page 1 always exists while a score is open.
    if (n > 1 && !viewer.PageExists(viewer.PagePath(n - 1))) {
        Application->MessageBox("Cannot found to setting page. Re-input please.", Application->Title, MB_OK);
        box->SetText("1");
    }
}

}   // namespace

TForm3::TForm3(const ViewerState& viewer) : Form(nullptr), viewer_(viewer)
{
    SetCaption("세뇨/코다 설정");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poScreenCenter);
    SetFont(SansFont(11));
    SetClientSize(202, 101);

    Label1 = MakeLabel(this, "Segno Page", 8, 6, 76, 16);
    Label2 = MakeLabel(this, "Coda Page", 122, 6, 69, 16);
    Edit1 = MakePageBox(this, 8, 26, "달세뇨 페이지 번호를 입력합니다.", 0);
    Edit2 = MakePageBox(this, 106, 27, "코다 페이지 번호를 입력합니다.", 1);

    BitBtn1 = new Button(this);
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(65, 71, 75, 25);
    BitBtn1->SetCaption("확인");
    BitBtn1->SetOkGlyph(true);
    BitBtn1->SetFont(SansFont(11));
    BitBtn1->SetTabOrder(2);
    BitBtn1->SetDefault(true);   // Enter does what OK does
    // The Segno box, first in the tab order, has the keyboard with its number selected whenever
    // the dialog is shown, so typed digits replace the number instead of going nowhere.
    ActiveControl = Edit1;

    Edit1->OnChange = [this](Component* sender) { Edit1Change(sender); };
    Edit2->OnChange = [this](Component* sender) { Edit2Change(sender); };
    BitBtn1->OnClick = [this](Component* sender) { BitBtn1Click(sender); };
}

void TForm3::Edit1Change(Component*) { ValidatePageBox(viewer_, Edit1, "Page No. must larger than ZERO!"); }

void TForm3::Edit2Change(Component*) { ValidatePageBox(viewer_, Edit2, "Page No. larger than ZERO!"); }

void TForm3::BitBtn1Click(Component*)
{
    // Closing only hides the dialog; the numbers stay for the next time it is shown.
    Close();
}
