#include "window/PageView.h"

#include "window/PageImage.h"

#include <QPainter>
#include <cstdint>

namespace {

// A page up to this many pixels is converted for painting whole (64 MB as 32 bits); a larger one
// only in the part the view shows, at the size it is shown, so painting never holds a 32-bit copy
// of a huge page.
constexpr int64_t kWholeConversionPixels = int64_t(16) << 20;

}   // namespace

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    // The slot behind is white; a view without a page shows it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageView::showPage(const Bitmap& page, Placement placement)
{
    page_ = page;
    placement_ = placement;
    hasPage_ = true;
    cacheValid_ = false;
    cache_ = QImage();
    update();
}

void PageView::clear()
{
    page_ = Bitmap();
    hasPage_ = false;
    cacheValid_ = false;
    cache_ = QImage();
    update();
}

QSize PageView::deviceSize() const
{
    const qreal scale = devicePixelRatioF();
    return QSize(qRound(width() * scale), qRound(height() * scale));
}

// Where the whole page lies in the view and which part of it (in the page's own pixels) is visible
// there, both in screen pixels.
void PageView::placement(QRect& target, QRect& visible) const
{
    const int w = page_.Width(), h = page_.Height();
    const QSize area = deviceSize();
    if (placement_ == Placement::Filled) {
        target = QRect(QPoint(0, 0), area);
        visible = QRect(0, 0, w, h);
        return;
    }
    // Integer halves truncated toward zero, so a page larger than the view loses as much on the
    // left as on the right (one pixel less when the difference is odd).
    target = QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    visible = target.intersected(QRect(QPoint(0, 0), area)).translated(-target.topLeft());
}

const QImage& PageView::converted(const QRect& visible, const QSize& drawn)
{
    const bool whole = int64_t(page_.Width()) * page_.Height() <= kWholeConversionPixels;
    const QRect part = whole ? QRect() : visible;
    const QSize size = whole ? QSize() : drawn;
    if (cacheValid_ && whole == cacheWhole_ && part == cachePart_ && size == cacheSize_)
        return cache_;
    cache_ = whole ? PageImage(page_) : PageImage(page_, part, size);
    cacheValid_ = true;
    cacheWhole_ = whole;
    cachePart_ = part;
    cacheSize_ = size;
    return cache_;
}

void PageView::paintEvent(QPaintEvent*)
{
    if (!hasPage_ || page_.Width() <= 0 || page_.Height() <= 0)
        return;
    QRect target, visible;
    placement(target, visible);
    const bool filled = placement_ == Placement::Filled;
    const QImage& image = converted(visible, filled ? target.size() : visible.size());
    if (image.isNull())
        return;
    if (!cacheWhole_ && !filled)
        target = visible.translated(target.topLeft());   // only the shown part was converted
    QPainter p(this);
    const qreal scale = devicePixelRatioF();
    p.scale(1 / scale, 1 / scale);   // the placement is in screen pixels
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, image);
}
