#include "widgets/QtWidgets.h"

#include "widgets/FormHost.h"
#include "widgets/Menus.h"
#include "widgets/QtKeys.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

QString QtString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string StdString(const QString& text) { return text.toUtf8().toStdString(); }

QColor QtColor(TColor color) { return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

QString QtFontFamily(const std::string& name)
{
    // The faces the forms name, and the installed families that draw them.
    static const struct {
        const char* face;
        const char* family;
    } kFaces[] = {
        {"Times New Roman", "Liberation Serif"}, {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},            {"Courier New", "Liberation Mono"},
        {"굴림", "NanumGothic"},                 {"굴림체", "NanumGothicCoding"},
    };
    for (const auto& f : kFaces)
        if (name == f.face)
            return QString::fromUtf8(f.family);
    return QtString(name);
}

QFont QtFont(const TFont& font)
{
    QFont f(QtFontFamily(font.Name));
    f.setPixelSize(std::max(1, font.Height));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    return f;
}

namespace {

// Palette pages (1, 4 and 8 bits, the formats scanned music mostly comes in) through a colour
// table, a row at a time. Indices past the palette's end paint black, as PixelColor decodes them.
void PaletteRowsToRgb32(const Bitmap& bitmap, QImage& image)
{
    const int w = bitmap.Width(), h = bitmap.Height(), bits = bitmap.BitsPerPixel();
    QRgb table[256];
    const std::vector<RGBQuad>& palette = bitmap.Palette();
    for (size_t i = 0; i < 256; ++i)
        table[i] = i < palette.size() ? qRgb(palette[i].Red, palette[i].Green, palette[i].Blue) : qRgb(0, 0, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bits == 8) {
            for (int x = 0; x < w; ++x)
                out[x] = table[in[x]];
        } else if (bits == 4) {
            for (int x = 0; x < w; ++x)
                out[x] = table[x & 1 ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4];
        } else {
            for (int x = 0; x < w; ++x)
                out[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1u];
        }
    }
}

}   // namespace

QImage BitmapToQImage(const Bitmap& bitmap, bool transparent)
{
    return BitmapToQImage(bitmap, transparent, QRect(0, 0, bitmap.Width(), bitmap.Height()),
                          QSize(bitmap.Width(), bitmap.Height()));
}

QImage BitmapToQImage(const Bitmap& bitmap, bool transparent, const QRect& source, const QSize& size)
{
    const QRect area = source.intersected(QRect(0, 0, bitmap.Width(), bitmap.Height()));
    const int w = size.width(), h = size.height();
    if (area.isEmpty() || w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Nearest pixel of the source area for each pixel of the image (one for one when the sizes
    // are equal).
    std::vector<int> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[size_t(x)] = area.x() + static_cast<int>(int64_t(x) * area.width() / w);
    const PixelFormat format = bitmap.GetPixelFormat();
    const int bits = bitmap.BitsPerPixel();
    const bool palette = format == PixelFormat::pf1bit || format == PixelFormat::pf4bit || format == PixelFormat::pf8bit;
    const bool wholePage = area == QRect(0, 0, bitmap.Width(), bitmap.Height()) && size == area.size();
    if (palette && wholePage)
        PaletteRowsToRgb32(bitmap, image);
    const bool direct = format == PixelFormat::pf24bit || (bits == 32 && format != PixelFormat::pfCustom);
    for (int y = 0; y < h && !(palette && wholePage); ++y) {
        const int sy = area.y() + static_cast<int>(int64_t(y) * area.height() / h);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (direct) {
            // The common page formats, read straight from the rows.
            const uint8_t* in = bitmap.ScanLine(sy);
            const int step = bits / 8;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = in + ptrdiff_t(columns[size_t(x)]) * step;
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                RGBQuad c = bitmap.PixelColor(columns[size_t(x)], sy);
                out[x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
    }
    if (transparent) {
        // The key is the whole bitmap's bottom-left pixel, whatever part is converted.
        const RGBQuad k = bitmap.PixelColor(0, bitmap.Height() - 1);
        const QRgb key = qRgb(k.Red, k.Green, k.Blue);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = 0;
        }
    }
    return image;
}

void RunGuarded(const std::function<void()>& handler)
{
    if (FormHost* host = CurrentFormHost()) {
        host->Guard(handler);
        return;
    }
    try {
        handler();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// --- ControlWidget -----------------------------------------------------------------------------

ControlWidget::ControlWidget(Control* control, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), control_(control)
{
    setFocusPolicy(Qt::NoFocus);
}

void ControlWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    event->accept();
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    event->accept();
    Control* control = control_;
    if (control && rect().contains(event->position().toPoint()))
        RunGuarded([control] { control->Click(); });   // may destroy this widget: touch nothing after
}

void ControlWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (Control* control = control_)
        RunGuarded([control] { control->MouseEnter(); });
}

void ControlWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (Control* control = control_)
        RunGuarded([control] { control->MouseLeave(); });
}

void ControlWidget::contextMenuEvent(QContextMenuEvent* event)
{
    ::PopupMenu* menu = control_ ? control_->PopupMenu() : nullptr;
    if (!menu) {
        event->ignore();   // the parent's pop-up menu, if it has one
        return;
    }
    event->accept();
    const QPoint at = event->globalPos();
    RunGuarded([menu, at] { menu->Popup(at.x(), at.y()); });
}

// --- PanelWidget -------------------------------------------------------------------------------

PanelWidget::PanelWidget(Panel* panel) : ControlWidget(panel) {}

namespace {

void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width)
{
    if (cut == bvNone)
        return;
    const QColor light(255, 255, 255), dark(160, 160, 160);
    const QColor& topLeft = cut == bvRaised ? light : dark;
    const QColor& bottomRight = cut == bvRaised ? dark : light;
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

Qt::Alignment QtAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

}   // namespace

void PanelWidget::paintEvent(QPaintEvent*)
{
    auto* panel = static_cast<Panel*>(control());
    if (!panel)
        return;
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, QtColor(panel->Color()));
    if (panel->BorderStyle() == TBorderStyle::bsSingle) {
        p.setPen(QColor(0, 0, 0));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    DrawBevel(p, r, panel->BevelOuter(), panel->BevelWidth());
    r.adjust(panel->BorderWidth(), panel->BorderWidth(), -panel->BorderWidth(), -panel->BorderWidth());
    DrawBevel(p, r, panel->BevelInner(), panel->BevelWidth());
    if (!panel->Caption().empty()) {
        p.setFont(QtFont(panel->Font()));
        p.setPen(QtColor(panel->Font().Color));
        p.drawText(r, QtAlignment(panel->Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine,
                   QtString(panel->Caption()));
    }
}

// --- ImageWidget -------------------------------------------------------------------------------

void RefreshChangedImages()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* image = dynamic_cast<ImageWidget*>(widget))
            image->refreshIfChanged();
}

ImageWidget::ImageWidget(Image* image) : ControlWidget(image)
{
    // Before the event loop sleeps, a picture changed by the last handler gets its repaint.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ImageWidget::refreshIfChanged);
}

void ImageWidget::refreshIfChanged()
{
    auto* image = static_cast<Image*>(control());
    if (image && isVisible() && image->Picture()->Bitmap().Generation() != paintedGeneration_)
        update();
}

namespace {

// A page up to this many pixels is converted for painting whole (64 MB as 32 bits); a larger one
// only in the part the control shows, at the size it is shown, so painting never holds a 32-bit
// copy of a huge page.
constexpr int64_t kWholeConversionPixels = int64_t(16) << 20;

}   // namespace

// Where the whole picture lies in the control, and which part of it (in the picture's own
// pixels) is visible there. Both in the screen's own pixels, so a picture is drawn one bitmap
// pixel per screen pixel whatever the window system's scale (at scale 1 these are the control's
// pixels).
void ImageWidget::placement(QRect& target, QRect& visible) const
{
    auto* image = static_cast<Image*>(control());
    const Bitmap& bitmap = image->Picture()->Bitmap();
    const int w = bitmap.Width(), h = bitmap.Height();
    const qreal scale = devicePixelRatioF();
    const QRect area(0, 0, qRound(width() * scale), qRound(height() * scale));
    if (image->Stretch()) {
        target = area;
        visible = QRect(0, 0, w, h);
        return;
    }
    if (image->Center()) {
        // Integer halves truncated toward zero, so a picture larger than the control loses as
        // much on the left as on the right (one pixel less when the difference is odd).
        target = QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    } else {
        target = QRect(0, 0, w, h);
    }
    visible = target.intersected(area).translated(-target.topLeft());
}

void ImageWidget::updateCache()
{
    auto* image = static_cast<Image*>(control());
    const Bitmap& bitmap = image->Picture()->Bitmap();
    const bool whole = int64_t(bitmap.Width()) * bitmap.Height() <= kWholeConversionPixels;
    QRect target, visible;
    placement(target, visible);
    // A huge page's conversion depends on what is shown: the part and the size it is drawn at.
    const QRect part = whole ? QRect() : visible;
    const QSize drawn = whole ? QSize() : (image->Stretch() ? target.size() : visible.size());
    if (bitmap.Generation() == cacheGeneration_ && image->Transparent() == cacheTransparent_ &&
        whole == cacheWhole_ && part == cachePart_ && drawn == cacheSize_)
        return;
    cache_ = whole ? BitmapToQImage(bitmap, image->Transparent())
                   : BitmapToQImage(bitmap, image->Transparent(), part, drawn);
    cacheGeneration_ = bitmap.Generation();
    cacheTransparent_ = image->Transparent();
    cachePart_ = part;
    cacheSize_ = drawn;
    cacheWhole_ = whole;
}

void ImageWidget::paintEvent(QPaintEvent*)
{
    auto* image = static_cast<Image*>(control());
    if (!image)
        return;
    updateCache();
    paintedGeneration_ = cacheGeneration_;
    if (cache_.isNull())
        return;
    QRect target, visible;
    placement(target, visible);
    if (!cacheWhole_ && !image->Stretch())
        target = visible.translated(target.topLeft());   // only the shown part was converted
    QPainter p(this);
    const qreal scale = devicePixelRatioF();
    p.scale(1 / scale, 1 / scale);   // placement() is in the screen's own pixels
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, cache_);
}

// --- LabelWidget -------------------------------------------------------------------------------

LabelWidget::LabelWidget(Label* label) : ControlWidget(label) {}

void LabelWidget::paintEvent(QPaintEvent*)
{
    auto* label = static_cast<Label*>(control());
    if (!label)
        return;
    QPainter p(this);
    if (!label->Transparent())
        p.fillRect(rect(), QtColor(label->Color()));
    p.setFont(QtFont(label->Font()));
    p.setPen(QtColor(label->Font().Color));
    p.drawText(rect(), QtAlignment(label->Alignment()) | Qt::AlignTop | Qt::TextSingleLine,
               QtString(label->Caption()));
}

// --- FormWidget --------------------------------------------------------------------------------

FormWidget::FormWidget(Form* form) : ControlWidget(form, nullptr, Qt::Window)
{
    // The form itself holds the keyboard focus, so the keys reach its key handler even though
    // panels and images cover it.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

Form* FormWidget::form() const { return static_cast<Form*>(control()); }

void FormWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The widget's size as it is now, not the event's: a resize held back while the window was
    // being shown can arrive carrying the size from before the window system maximised it (seen
    // on Wayland), and no later event brings the real one.
    if (!applyingGeometry && form())
        form()->WindowResized(width(), height());
}

void FormWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!applyingGeometry && form() && !isMaximized() && !isMinimized())
        form()->WindowMoved(pos().x(), pos().y());
}

void FormWidget::keyPressEvent(QKeyEvent* event)
{
    const uint16_t key = VirtualKeyFromQt(event->key());
    Form* f = form();
    if (!key || !f) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    TShiftState shift = ShiftStateFromQt(event->modifiers());
    shift.Repeat = event->isAutoRepeat();
    RunGuarded([f, key, shift] { f->KeyDown(key, shift); });
}

void FormWidget::closeEvent(QCloseEvent* event)
{
    // The form decides: the main form ends the application, the others hide.
    event->ignore();
    if (Form* f = form())
        RunGuarded([f] { f->CloseRequested(); });
}

void FormWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !form())
        return;
    const Qt::WindowStates s = windowState();
    form()->WindowStateChanged(s & Qt::WindowMinimized   ? TWindowState::wsMinimized
                               : s & Qt::WindowMaximized ? TWindowState::wsMaximized
                                                         : TWindowState::wsNormal);
}
