#pragma once
// The page of one slot: a bitmap drawn one bitmap pixel per screen pixel, whatever scale the window
// system draws the window at. An unscaled page is centred and cut at the view's edges; a fitted page
// (auto-scale) was made at the view's size in screen pixels and fills the view, stretched only if
// the view has changed size since.
#include "image/Bitmap.h"

#include <QImage>
#include <QWidget>

class PageView : public QWidget {
public:
    enum class Placement { Centred, Filled };

    explicit PageView(QWidget* parent = nullptr);

    // Shows a page (copies of a bitmap share its pixels, so this copies no pixel bytes).
    void showPage(const Bitmap& page, Placement placement);
    // Shows nothing: the slot's white shows through.
    void clear();

    const Bitmap& page() const { return page_; }
    Placement placement() const { return placement_; }
    bool showsPage() const { return hasPage_; }
    // The view's size in screen pixels: what a fitted page is made for.
    QSize deviceSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placement(QRect& target, QRect& visible) const;
    const QImage& converted(const QRect& visible, const QSize& drawn);

    Bitmap page_;
    bool hasPage_ = false;
    Placement placement_ = Placement::Centred;
    QImage cache_;
    bool cacheValid_ = false;
    bool cacheWhole_ = true;
    QRect cachePart_;
    QSize cacheSize_;
};
