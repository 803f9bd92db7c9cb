/*
 * Lays out two page-number boxes and an OK button, and keeps the boxes equal to what the viewer
 * holds. Typing goes through edited, which gives the text to the viewer, reloads both boxes with
 * refresh and then passes the Update to carryOut. The dialog stores no numbers of its own, so
 * present reloads them before each showing.
 */
#include "window/SegnoCodaDialog.h"

#include "window/DesktopUrls.h"
#include "window/Fonts.h"
#include "window/WindowSystem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QSignalBlocker>

namespace {

QLabel* Caption(QWidget* parent, const char* text, const QRect& bounds)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(bounds);
    label->setFont(SansFont(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0x80, 0x80));   // teal
    label->setPalette(palette);
    return label;
}

QLineEdit* PageBox(QWidget* parent, const QRect& bounds, const char* hint)
{
    auto* box = new QLineEdit(parent);
    box->setGeometry(bounds);
    box->setFont(SansFont(24));
    box->setToolTip(QString::fromUtf8(hint));
    return box;
}

}   // namespace

// The viewer is held by reference and must outlive the dialog. carryOut is called unchecked on
// each edit, so it must not be empty.
SegnoCodaDialog::SegnoCodaDialog(Viewer& viewer, std::function<void(const Update&)> carryOut, QWidget* parent)
    : QDialog(parent), viewer_(viewer), carryOut_(std::move(carryOut))
{
    setWindowTitle(QStringLiteral("세뇨/코다 설정"));
    // The rectangles below are fixed to this size: the Coda box ends at 106 + 89 = 195 of 202.
    setFixedSize(202, 101);
    setFont(SansFont(11));
    Caption(this, "Segno Page", QRect(8, 6, 76, 16));
    Caption(this, "Coda Page", QRect(122, 6, 69, 16));
    segno_ = PageBox(this, QRect(8, 26, 89, 37), "달세뇨 페이지 번호를 입력합니다.");
    coda_ = PageBox(this, QRect(106, 27, 89, 37), "코다 페이지 번호를 입력합니다.");
    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setGeometry(65, 71, 75, 25);
    ok->setIcon(ok->style()->standardIcon(QStyle::SP_DialogOkButton));
    ok->setDefault(true);   // Enter does what OK does
    setTabOrder(segno_, coda_);
    setTabOrder(coda_, ok);
    // Closing only hides the dialog; the numbers stay in the viewer.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // textEdited follows typing but not setText, so refresh cannot lead back into edited.
    connect(segno_, &QLineEdit::textEdited, this, [this](const QString& text) { edited(JumpMark::Segno, text); });
    connect(coda_, &QLineEdit::textEdited, this, [this](const QString& text) { edited(JumpMark::Coda, text); });
    // Needs both boxes created, since box() returns their pointers.
    refresh();
}

void SegnoCodaDialog::refresh()
{
    for (JumpMark mark : {JumpMark::Segno, JumpMark::Coda}) {
        QLineEdit* edit = box(mark);
        const QString text = FromUtf8(viewer_.JumpText(mark));
        // setText would move the cursor to the end and drop the selection, so a box that already
        // agrees is left alone while someone types in it.
        if (edit->text() == text)
            continue;
        const QSignalBlocker quiet(edit);
        edit->setText(text);
    }
}

void SegnoCodaDialog::present()
{
    refresh();
    ShowDialogForward(this, placed_);
    // The Segno box has the keyboard with its number selected, so digits typed replace it.
    segno_->setFocus();
    segno_->selectAll();
}

void SegnoCodaDialog::edited(JumpMark mark, const QString& text)
{
    // The box shows what the viewer holds afterwards: a refused number is back to "1".
    const Update update = viewer_.SetJumpText(mark, ToUtf8(text));
    refresh();
    carryOut_(update);
}
