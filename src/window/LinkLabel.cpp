#include "window/LinkLabel.h"

#include <QMouseEvent>

namespace {
// The address is handed over in a 256-byte zero-terminated buffer: 255 bytes of text at most.
constexpr size_t kLinkBufferSize = 256;
}   // namespace

LinkLabel::LinkLabel(const QString& caption, std::string link, std::function<void(const std::string&)> open,
                     QWidget* parent)
    : QLabel(caption, parent), link_(std::move(link)), open_(std::move(open))
{
    setCursor(Qt::PointingHandCursor);
}

// The normal look is taken afresh on every entry, so a font or colour set while the mouse was away is the one
// restored on leaving.
void LinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    normalFont_ = font();
    normalPalette_ = palette();
    setFont(hoverFont_);
    QPalette hover = normalPalette_;
    hover.setColor(QPalette::WindowText, hoverColour_);
    setPalette(hover);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    setFont(normalFont_);
    setPalette(normalPalette_);
}

// A link that does not fit the buffer is not opened at all: its first 255 bytes would be another
// address, and sending the user somewhere else is worse than doing nothing.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (link_.empty() || link_.size() >= kLinkBufferSize || !open_)
        return;
    open_(link_);
}
