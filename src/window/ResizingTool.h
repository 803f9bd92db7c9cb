#pragma once
// The image resizing tool's window ("이미지 크기 조정"): the buttons "시작", "다음" and "취소", the
// page as loaded on the left and the resized page on the right. Not modal. The viewer does the work
// and keeps the tool's state; this window shows it and hands the buttons on.
#include "viewer/Viewer.h"

#include <QWidget>

#include <functional>

class PageView;
class QPushButton;

class ResizingTool : public QWidget {
public:
    ResizingTool(Viewer& viewer, std::function<void(const Update&)> carryOut, QWidget* parent = nullptr);

    // Shows the tool as the viewer keeps it (opened, closed, the pages, the buttons).
    void refresh();

    QPushButton* startButton() const { return start_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* cancelButton() const { return cancel_; }
    PageView* sourceView() const { return source_; }
    PageView* resultView() const { return result_; }
    QWidget* resultFrame() const { return resultFrame_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(Update (Viewer::*button)());
    Viewer& viewer_;
    std::function<void(const Update&)> carryOut_;
    QPushButton* start_;
    QPushButton* next_;
    QPushButton* cancel_;
    QWidget* buttonBar_ = nullptr;
    QWidget* sourceFrame_ = nullptr;
    PageView* source_;
    QWidget* resultFrame_;
    PageView* result_;
    uint64_t shownVersion_ = ~uint64_t(0);
    bool placed_ = false;   // put in the middle of the screen the first time it is shown
};
