// The maker-information dialog.
#include "dialogs/Talvor.h"

#include "dialogs/TalvorLogo.h"

#include <string>
#include <vector>

// Builds the maker-information dialog in code: the constructor sets up the window, then creates
// the logo, two text areas, a home page link, a blue bar and a button at fixed positions. The
// wording comes from the constants below. A click on the link is handled by the label itself,
// while the button goes through OKBitBtnClick to close the form. The pointer here starts null and
// the constructor does not set it.
TForm2* Form2 = nullptr;

namespace {
const char* const kFace = "MS Sans Serif";

// The maker's own material. Address, numbers and domain are placeholders that reach nobody.
const std::vector<std::string> kIntroduction = {
    "TALVOR는 연주하는 사람을 위한 소프트웨어를 만듭니다.",
    "",
    "폴리반(Folivant)은 악보를 화면 가득 펼쳐 놓고",
    "발 페달 하나로 페이지를 넘겨 주는",
    "연주용 악보 뷰어입니다.",
    "",
    "무대 위에서도, 연습실에서도",
    "두 손은 악기에만 두십시오.",
    "TALVOR가 언제나 음악인 곁에 있겠습니다.",
};
const std::vector<std::string> kContact = {
    "주소: (00000) 예시시 가상구 악보로 12, 탈보르빌딩 3층",
    "전화: 555-0100",
    "팩스: 555-0199",
    "E-mail: info@talvor.example",
};
const char* const kHomePage = "https://www.talvor.example/";
const char* const kHomePageCaption = "https://www.talvor.example";
const char* const kHomePageHint = "TALVOR 홈페이지에 연결합니다.";
}   // namespace

TForm2::TForm2() : Form(nullptr)
{
    SetCaption("TALVOR Infomation");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clWhite);
    SetFont(TFont{kFace, 11});
    SetClientSize(390, 457);

    Image1 = new Image(this);
    Image1->SetParent(this);
    Image1->SetBounds(140, 10, 105, 105);
    Image1->SetStretch(true);
    Image1->SetTransparent(true);
    // The logo is assigned straight into the picture's bitmap, so Changed has to follow to
    // announce the new content.
    Image1->Picture()->Bitmap() = MakeTalvorLogo();
    Image1->Picture()->Changed();

    Memo1 = new Memo(this);
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 124, 375, 153);
    Memo1->SetFont(TFont{kFace, 13});
    Memo1->SetColor(clWhite);
    Memo1->SetAlignment(taCenter);
    Memo1->SetLines(kIntroduction);

    Memo2 = new Memo(this);
    Memo2->SetParent(this);
    Memo2->SetBounds(36, 296, 317, 73);
    Memo2->SetFont(TFont{kFace, 11, clYellow});
    Memo2->SetColor(clBlack);
    Memo2->SetLines(kContact);

    URLLink1 = new TURLLink(this);
    URLLink1->SetParent(this);
    URLLink1->SetBounds(68, 380, 259, 16);
    URLLink1->SetAlignment(taCenter);
    URLLink1->SetCaption(kHomePageCaption);
    TFont linkFont{kFace, 13, clBlue};
    linkFont.Underline = true;
    URLLink1->SetFont(linkFont);
    // Copied after the underline is set, so the two fonts differ in colour alone and the text
    // keeps its size and place under the mouse.
    TFont focusFont = linkFont;
    focusFont.Color = clMaroon;
    URLLink1->SetFocusFont(focusFont);
    URLLink1->SetCursor(crHandPoint);
    URLLink1->SetHint(kHomePageHint);
    URLLink1->SetShowHint(true);
    // No OnClick is assigned here: the label installed its own handler at construction, and
    // assigning another would stop the link from opening.
    URLLink1->SetLink(kHomePage);

    Panel1 = new Panel(this);
    Panel1->SetParent(this);
    Panel1->SetBounds(2, 406, 387, 9);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(clBlue);

    OKBitBtn = new Button(this);
    OKBitBtn->SetParent(this);
    OKBitBtn->SetBounds(159, 423, 75, 25);
    OKBitBtn->SetCaption("확인");
    OKBitBtn->SetFont(TFont{kFace, 13});
    OKBitBtn->SetOkGlyph(true);
    OKBitBtn->OnClick = [this](Component* Sender) { OKBitBtnClick(Sender); };
}

// Closing a dialog that is not the main window only hides it; the menu command shows it again.
void TForm2::OKBitBtnClick(Component*)
{
    Close();
}
