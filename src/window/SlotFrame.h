#pragma once
// One display slot: a white frame with a thin border, the header strip with the page's label
// ("Page #3", "End Page"), white margins, and the page view in the middle.
#include "viewer/Viewer.h"

#include <QWidget>

class PageView;
class QLabel;

class SlotFrame : public QWidget {
public:
    explicit SlotFrame(QWidget* parent = nullptr);

    // The frame at its place in the window, the header and the page area inside it.
    void place(const Rect& frame);
    // What the model says the slot shows.
    void present(const SlotView& view);

    QLabel* header() const { return header_; }
    PageView* page() const { return page_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* header_;
    PageView* page_;
    uint64_t shownVersion_ = ~uint64_t(0);
};
