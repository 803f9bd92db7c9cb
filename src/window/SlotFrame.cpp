#include "window/SlotFrame.h"

#include "window/DesktopUrls.h"
#include "window/Fonts.h"
#include "window/PageView.h"

#include <QLabel>
#include <QPainter>

SlotFrame::SlotFrame(QWidget* parent) : QWidget(parent), header_(new QLabel(this)), page_(new PageView(this))
{
    // A right click anywhere on the slot asks for the window's menu (customContextMenuRequested).
    setContextMenuPolicy(Qt::CustomContextMenu);
    setCursor(Qt::PointingHandCursor);
    // Bold and as tall as the header strip allows, to be read from a music stand.
    QFont headerFont = SansFont(14);
    headerFont.setBold(true);
    header_->setFont(headerFont);
    header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setAutoFillBackground(true);
    header_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = header_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::red);
    header_->setPalette(palette);
}

void SlotFrame::place(const Rect& frame)
{
    setGeometry(frame.left, frame.top, frame.width, frame.height);
    const Rect header = HeaderArea(frame), area = PageArea(frame);
    header_->setGeometry(header.left, header.top, header.width, header.height);
    page_->setGeometry(area.left, area.top, area.width, area.height);
}

void SlotFrame::present(const SlotView& view)
{
    setVisible(view.shown);
    header_->setText(FromUtf8(view.header));
    if (view.version == shownVersion_)
        return;
    shownVersion_ = view.version;
    switch (view.content) {
    case SlotView::Content::Nothing:
        page_->clear();
        break;
    case SlotView::Content::Page:
        page_->showPage(view.bitmap, PageView::Placement::Centred);
        break;
    case SlotView::Content::Overlay:
        page_->showPage(view.bitmap, PageView::Placement::Filled);
        break;
    }
}

void SlotFrame::setNight(bool night)
{
    if (night == night_)
        return;
    night_ = night;
    QPalette palette = header_->palette();
    palette.setColor(QPalette::Window, night ? Qt::black : Qt::white);
    header_->setPalette(palette);
    update();
}

void SlotFrame::paintEvent(QPaintEvent*)
{
    // White, a black line round the edge, inside it a raised edge whose shadow (right and bottom)
    // is grey; the header and margins are white.
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, night_ ? Qt::black : Qt::white);
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -1, -1);
    if (inner.width() > 0 && inner.height() > 0) {
        const QColor shadow(160, 160, 160);
        p.fillRect(QRect(inner.left(), inner.bottom(), inner.width(), 1), shadow);
        p.fillRect(QRect(inner.right(), inner.top(), 1, inner.height()), shadow);
    }
}
