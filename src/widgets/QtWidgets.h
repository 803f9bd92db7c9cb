#pragma once
// The Qt widgets behind the controls. They only paint and forward input: every size, position and
// state lives in the control (Controls.h), which pushes it into its widget. Input raised by the
// user reaches the program through the application's handler wrapper.
#include "widgets/Controls.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

class QFont;
class QColor;
class QString;

QString QtString(const std::string& text);
std::string StdString(const QString& text);
QColor QtColor(TColor color);
// A font by pixel height, with the forms' face names mapped to installed families.
QFont QtFont(const TFont& font);
QString QtFontFamily(const std::string& name);
// The pixels of any bitmap format as a 32-bit image (transparent: the bottom-left pixel's colour
// becomes see-through, as image controls treat a transparent bitmap).
QImage BitmapToQImage(const Bitmap& bitmap, bool transparent = false);
// The part `source` of the bitmap as a 32-bit image of `size` pixels, each the nearest source
// pixel (transparency keyed on the whole bitmap's bottom-left pixel).
QImage BitmapToQImage(const Bitmap& bitmap, bool transparent, const QRect& source, const QSize& size);

// Runs a handler raised by the user through the application's wrapper.
void RunGuarded(const std::function<void()>& handler);

// Lets image widgets whose bitmap changed since they last painted schedule a repaint: the program
// writes pixels and swaps bitmaps without telling anyone, as it may with its pictures.
void RefreshChangedImages();

// Shared input of the plain controls: a left click inside the control clicks it, the mouse entering
// and leaving is reported, a right click opens the control's pop-up menu (else the parent's).
class ControlWidget : public QWidget {
public:
    ControlWidget(Control* control, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    Control* control() const { return control_; }
    void unlink() { control_ = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Control* control_;
    bool pressed_ = false;
};

class PanelWidget : public ControlWidget {
public:
    explicit PanelWidget(Panel* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ImageWidget : public ControlWidget {
public:
    explicit ImageWidget(Image* image);
    // Schedules a repaint when the bitmap changed since the last paint.
    void refreshIfChanged();
    // The image as last converted for painting (for tests of the conversion cache).
    const QImage& cachedImage() const { return cache_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placement(QRect& target, QRect& visible) const;
    void updateCache();
    QImage cache_;
    bool cacheWhole_ = true;   // false for a huge page: only cachePart_ was converted, to cacheSize_
    QRect cachePart_;
    QSize cacheSize_;
    uint64_t cacheGeneration_ = ~uint64_t(0);
    bool cacheTransparent_ = false;
    uint64_t paintedGeneration_ = ~uint64_t(0);
};

class LabelWidget : public ControlWidget {
public:
    explicit LabelWidget(Label* label);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A top-level window: its size is the form's client area (the frame is the window manager's).
class FormWidget : public ControlWidget {
public:
    explicit FormWidget(Form* form);
    // While set, size changes come from the form itself and are not reported back.
    bool applyingGeometry = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Form* form() const;
};
