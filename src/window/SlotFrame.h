#pragma once
// One display slot: a white frame with a thin border, the header strip with the page's label
// ("Page #3 / 12", "End Page"), white margins, and the page view in the middle. In night mode the
// frame, header and margins are black.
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
    // Black instead of white around the page (night mode).
    void setNight(bool night);

    QLabel* header() const { return header_; }
    PageView* page() const { return page_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* header_;
    PageView* page_;
    uint64_t shownVersion_ = ~uint64_t(0);
    bool night_ = false;
};
