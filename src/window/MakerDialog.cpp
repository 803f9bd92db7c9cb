/*
 * Builds the maker's dialog at fixed pixel positions, from the logo at the top to the OK button at
 * the bottom. The constructor does all the work, with one helper that makes both text boxes in
 * their own colours. The widgets are created with the dialog as parent, so Qt deletes them with it
 * and the pointers kept as members need no cleanup. The link label receives the caller's callback,
 * so the dialog itself opens nothing.
 */
#include "window/MakerDialog.h"

#include "window/Fonts.h"
#include "window/LinkLabel.h"
#include "window/MakerLogo.h"
#include "window/PageImage.h"

#include <QLabel>
#include <QPixmap>
#include <QTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The maker's own material. Address, numbers and domain are placeholders that reach nobody.
const char* const kIntroduction =
    "TALVOR는 연주하는 사람을 위한 소프트웨어를 만듭니다.\n"
    "\n"
    "폴리반(Folivant)은 악보를 화면 가득 펼쳐 놓고\n"
    "발 페달 하나로 페이지를 넘겨 주는\n"
    "연주용 악보 뷰어입니다.\n"
    "\n"
    "무대 위에서도, 연습실에서도\n"
    "두 손은 악기에만 두십시오.\n"
    "TALVOR가 언제나 음악인 곁에 있겠습니다.";
const char* const kContact =
    "주소: (00000) 예시시 가상구 악보로 12, 탈보르빌딩 3층\n"
    "전화: 555-0100\n"
    "팩스: 555-0199\n"
    "E-mail: info@talvor.example";
const char* const kHomePage = "https://www.talvor.example/";
const char* const kHomePageCaption = "https://www.talvor.example";
const char* const kHomePageHint = "TALVOR 홈페이지에 연결합니다.";

// The parent owns the box returned. Paper and ink go into the box's own palette, so two boxes in
// one dialog can differ.
QTextEdit* TextBox(QWidget* parent, const char* text, const QRect& bounds, const QFont& font, const QColor& ink,
                   const QColor& paper)
{
    auto* box = new QTextEdit(parent);
    box->setAcceptRichText(false);
    box->setPlainText(QString::fromUtf8(text));
    box->setGeometry(bounds);
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, paper);
    palette.setColor(QPalette::Text, ink);
    box->setPalette(palette);
    return box;
}

}   // namespace

MakerDialog::MakerDialog(std::function<void(const std::string&)> openLink, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TALVOR Infomation"));
    // Every widget below is placed by absolute coordinates within these 390 x 457 pixels and no
    // layout moves them, so a change of size means placing them anew.
    setFixedSize(390, 457);
    setFont(SansFont(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* logo = new QLabel(this);
    logo->setGeometry(140, 10, 105, 105);
    // The logo is drawn at 371 x 371 pixels; without scaling, the 105 x 105 label would show only
    // a part of it.
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap::fromImage(PageImage(MakeMakerLogo(), true)));

    introduction_ = TextBox(this, kIntroduction, QRect(8, 124, 375, 153), SansFont(13), Qt::black, Qt::white);
    // Every line centred.
    QTextCursor cursor(introduction_->document());
    // Alignment belongs to each paragraph, and every newline in the text starts a new one, so the
    // whole document is selected before the format is merged.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    contact_ = TextBox(this, kContact, QRect(36, 296, 317, 73), SansFont(11), Qt::yellow, Qt::black);

    link_ = new LinkLabel(QString::fromUtf8(kHomePageCaption), kHomePage, std::move(openLink), this);
    link_->setGeometry(68, 380, 259, 16);
    link_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont linkFont = SansFont(13);
    linkFont.setUnderline(true);
    link_->setFont(linkFont);
    QPalette linkPalette = link_->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    link_->setPalette(linkPalette);
    // Passing the same underlined font keeps the text from shifting under the mouse; only the
    // colour differs.
    link_->setHoverLook(linkFont, QColor(0x80, 0, 0));   // maroon
    link_->setToolTip(QString::fromUtf8(kHomePageHint));

    auto* bar = new QWidget(this);
    bar->setGeometry(2, 406, 387, 9);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, Qt::blue);
    bar->setPalette(barPalette);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setGeometry(159, 423, 75, 25);
    ok->setFont(SansFont(13));
    ok->setIcon(ok->style()->standardIcon(QStyle::SP_DialogOkButton));
    // Enter presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
