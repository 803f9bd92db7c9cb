/*
 * Puts the viewer's image resizing state on screen and turns button clicks into viewer commands. A
 * click goes through press, which runs the viewer's method and gives the resulting Update to the
 * carryOut callback. The window keeps no resizing state of its own: refresh reads it from the
 * viewer and sets the buttons, the result frame, both pages and the window's visibility. Changes
 * in the viewer therefore appear here only once refresh is called again.
 */
#include "window/ResizingTool.h"

#include "window/Fonts.h"
#include "window/PageView.h"
#include "window/WindowSystem.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The result frame starts 4 pixels right of the source panel (344 against 340) and 1 pixel below
// the button bar (32 against 31).
constexpr int kButtonBarHeight = 31, kSourceWidth = 340, kStrip = 15;
const QPoint kResultCorner(344, 32);

// A view's panel: its colour, a raised edge one pixel wide, a header strip and white margins.
class ViewPanel : public QWidget {
public:
    ViewPanel(QWidget* parent, const QColor& colour, const char* header, const QFont& headerFont)
        : QWidget(parent), colour_(colour), header_(new QLabel(QString::fromUtf8(header), this)),
          page_(new PageView(this))
    {
        header_->setFont(headerFont);
        header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A label does not paint its background by default, so without this the white set in the
        // palette would not show.
        header_->setAutoFillBackground(true);
        QPalette palette = header_->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::blue);
        header_->setPalette(palette);
    }
    PageView* page() const { return page_; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QRect inside = rect().adjusted(1, 1, -1, -1);
        header_->setGeometry(inside.left(), inside.top(), inside.width(), kStrip);
        // The page is inset 16 pixels on each side, 1 for the edge and 15 for the strip: a 345 by
        // 437 panel leaves it 313 by 405. The header takes the top strip.
        page_->setGeometry(inside.adjusted(kStrip, kStrip, -kStrip, -kStrip));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, colour_);
        // The margins are white strips inside the raised edge.
        p.fillRect(r.adjusted(1, 1, -1, -1), Qt::white);
        // The same 16 pixel inset as the page gets in resizeEvent, so the two must change
        // together.
        p.fillRect(r.adjusted(1 + kStrip, 1 + kStrip, -1 - kStrip, -1 - kStrip), colour_);
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::white);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::white);
        // Drawn after the white edges, so the grey wins at the corners they share.
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(160, 160, 160));
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(160, 160, 160));
    }

private:
    QColor colour_;
    QLabel* header_;
    PageView* page_;
};

}   // namespace

ResizingTool::ResizingTool(Viewer& viewer, std::function<void(const Update&)> carryOut, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      viewer_(viewer), carryOut_(std::move(carryOut))
{
    // Minimise and maximise, but no close button: the tool is left with "취소" or by running past
    // the last page.
    setWindowTitle(QStringLiteral("이미지 크기 조정"));
    resize(700, 500);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto* bar = new QWidget(this);
    buttonBar_ = bar;
    bar->setGeometry(0, 0, 700, kButtonBarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(0xE3, 0xE3, 0xE3));
    bar->setPalette(barPalette);
    auto button = [bar](int left, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), bar);
        b->setGeometry(left, 2, 75, 25);
        b->setFont(KoreanFont(13));
        return b;
    };
    start_ = button(2, "시작");
    next_ = button(81, "다음");
    cancel_ = button(161, "취소");
    connect(start_, &QPushButton::clicked, this, [this] { press(&Viewer::ResizingBegin); });
    connect(next_, &QPushButton::clicked, this, [this] { press(&Viewer::ResizingNext); });
    connect(cancel_, &QPushButton::clicked, this, [this] { press(&Viewer::ResizingCancel); });

    auto* sourcePanel = new ViewPanel(this, Qt::white, "원본 이미지", KoreanFont(13, true));
    sourcePanel->setGeometry(0, kButtonBarHeight, kSourceWidth, 500 - kButtonBarHeight);
    sourceFrame_ = sourcePanel;
    source_ = sourcePanel->page();
    auto* resultPanel = new ViewPanel(this, QColor(0xE3, 0xE3, 0xE3), "크기가 조정된 이미지", KoreanFont(13));
    resultPanel->setGeometry(QRect(kResultCorner, QSize(345, 437)));
    resultFrame_ = resultPanel;
    result_ = resultPanel->page();
    // Comes last because it uses the buttons, the result frame and both page views.
    refresh();
}

void ResizingTool::press(Update (Viewer::*button)())
{
    carryOut_((viewer_.*button)());
}

void ResizingTool::refresh()
{
    const ResizingToolView& tool = viewer_.ResizingTool();
    start_->setEnabled(tool.startEnabled);
    next_->setEnabled(tool.nextEnabled);
    // Without a positive size from the viewer the frame keeps its present one, at first the 345 by
    // 437 set in the constructor.
    if (tool.resultFrameWidth > 0 && tool.resultFrameHeight > 0)
        resultFrame_->setGeometry(QRect(kResultCorner, QSize(tool.resultFrameWidth, tool.resultFrameHeight)));
    // The pages are handed to the views again only when the version differs from the one last
    // shown; buttons and frame size are set on every call.
    if (tool.version != shownVersion_) {
        shownVersion_ = tool.version;
        if (tool.sourceShown)
            source_->showPage(tool.source, PageView::Placement::Centred);
        else
            source_->clear();
        if (tool.resultShown)
            result_->showPage(tool.result, PageView::Placement::Filled);
        else
            result_->clear();
    }
    if (tool.open && !isVisible()) {
        // Centred only once, so a later opening does not move the window back to the middle.
        if (!placed_) {
            PlaceAtScreenCentre(this);
            placed_ = true;
        }
        show();
        raise();
    } else if (!tool.open && isVisible()) {
        // Hiding sends no close event, so closeEvent does not press cancel for a tool the viewer
        // has already closed.
        hide();
    }
}

void ResizingTool::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The constructor sets the button bar before the source frame, so this one test covers both
    // pointers.
    if (!sourceFrame_)
        return;
    // The source view runs down the left side below the button bar.
    sourceFrame_->setGeometry(0, kButtonBarHeight, kSourceWidth, std::max(0, height() - kButtonBarHeight));
    buttonBar_->setGeometry(0, 0, width(), kButtonBarHeight);
}

// A window manager can still close the tool: that leaves it as "취소" does, so no run ends with
// some pages resized and others not.
void ResizingTool::closeEvent(QCloseEvent* event)
{
    // The window stays up for now; refresh hides it once the viewer reports the tool as no longer
    // open.
    event->ignore();
    if (viewer_.ResizingTool().open)
        press(&Viewer::ResizingCancel);
}
