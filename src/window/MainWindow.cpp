#include "window/MainWindow.h"

#include "window/DesktopUrls.h"
#include "window/Fonts.h"
#include "window/MakerDialog.h"
#include "window/Messages.h"
#include "window/PedalDialog.h"
#include "window/PopupMenu.h"
#include "window/ResizingTool.h"
#include "window/ScoreImports.h"
#include "window/SegnoCodaDialog.h"
#include "window/Services.h"
#include "window/SlotFrame.h"
#include "window/WindowSystem.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The window as designed, before it is maximised: its client area.
constexpr int kDesignWidth = 852, kDesignHeight = 580;
// What the caption bar is taken to add before the window is on screen and can be measured.
constexpr int kCaptionHeight = 19;
// How long the window waits for a music player's window to take the keyboard before giving up.
constexpr int kPlayerWaitMs = 5000;

const char* const kAboutTitle = "Folivant Sheet Music Viewer Ver 1.000.001";
// The program is free software under the MIT licence (LICENSE beside the sources, and in the
// package's documentation).
const char* const kRightsNotice = "Copyright (C) 2026 TALVOR. MIT License.";

// What the empty window says.
const char* const kOpeningHint = "악보를 여는 방법\n\n"
                                 "Ctrl+F 를 누르거나,\n"
                                 "마우스 오른쪽 버튼 메뉴에서 \"파일 열기\"를 고르거나,\n"
                                 "악보 파일을 이 창에 끌어다 놓으세요.";

// The one local file a drag brings, if it brings exactly one.
std::optional<std::string> DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(data->urls().front().toLocalFile());
    return std::string(path.constData(), size_t(path.size()));
}

}   // namespace

MainWindow::MainWindow(Viewer& viewer, Services& services, std::string installDir, ScoreImports* importer)
    : viewer_(viewer), services_(services), installDir_(std::move(installDir)), importer_(importer)
{
    setWindowTitle(FromUtf8(viewer_.Title()));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // The window itself holds the keyboard, so the page keys reach it whatever lies on top.
    setFocusPolicy(Qt::StrongFocus);
    resize(kDesignWidth, kDesignHeight);

    menu_ = std::make_unique<PopupMenu>(*this, [this](Command command) {
        if (!importing())
            carryOut(viewer_.Run(command));
    });
    for (SlotFrame*& frame : slots_) {
        frame = new SlotFrame(this);
        frame->hide();
        // The menu opens without a loop of its own: the window goes on running meanwhile.
        connect(frame, &QWidget::customContextMenuRequested, this, [this, frame](const QPoint& at) {
            if (!importing())
                menu_->menu()->popup(frame->mapToGlobal(at));
        });
    }
    for (Slot which : {Slot::Left, Slot::Right})
        slot(which)->present(viewer_.Shows(which));
    // In the middle of the empty slots, on white over the frames' edges; clicks go through it to
    // the frame below, which opens the menu.
    hint_ = new QLabel(FromUtf8(kOpeningHint), this);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setMargin(24);
    hint_->setAutoFillBackground(true);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont hintFont = hint_->font();
    if (hintFont.pointSizeF() > 0) {
        hintFont.setPointSizeF(hintFont.pointSizeF() * 1.4);
        hint_->setFont(hintFont);
    }
    QPalette hintPalette = hint_->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    hintPalette.setColor(QPalette::Window, Qt::white);
    hint_->setPalette(hintPalette);
    setAcceptDrops(true);
    showMenuState();
    showCaptionBar(viewer_.CaptionBarShown());

    // Whenever the event loop is about to wait, the viewer makes the pages the next keys show.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!shutDown_ && !importing())
                viewer_.Idle();
        });
    if (importer_)
        importer_->setAfterWaiting([this] { afterImport(); });
    showHint();

    // A small note in the corner while the rest of an imported score's pages are made; the keys and
    // the pages stay the musician's.
    pagesComing_ = new QLabel(this);
    pagesComing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pagesComing_->setAutoFillBackground(true);
    pagesComing_->setMargin(4);
    pagesComing_->hide();
    pagesTimer_ = new QTimer(this);
    pagesTimer_->setInterval(250);
    connect(pagesTimer_, &QTimer::timeout, this, [this] { showPagesComing(); });
    if (importer_)
        pagesTimer_->start();
}

void MainWindow::showPagesComing()
{
    int done = 0, total = 0;
    const bool coming = importer_ && !shutDown_ && importer_->PagesComing(done, total);
    if (coming) {
        pagesComing_->setText(FromUtf8(PagesComingText(done, total)));
        pagesComing_->adjustSize();
        pagesComing_->move(width() - pagesComing_->width(), height() - pagesComing_->height());
        pagesComing_->raise();
    }
    pagesComing_->setVisible(coming);
    // Heard once the viewer takes commands again.
    if (importer_ && !shutDown_ && !importing() && importer_->TakePagesEnded())
        carryOut(viewer_.CheckIncomingPages());
}

MainWindow::~MainWindow()
{
    // An import still running reports to nobody any more.
    if (importer_) {
        importer_->setAfterWaiting({});
        importer_->Drop();
    }
}

void MainWindow::start()
{
    if (viewer_.FullScreen()) {
        setFullScreen(true);
    } else {
        maximisedWanted_ = true;
        ShowMaximized(this, [this] { return maximisedWanted_; });
    }
    RaiseAndActivate(this);
}

void MainWindow::setFullScreen(bool on)
{
    if (on) {
        maximisedWanted_ = false;
        QWidget::showFullScreen();
        return;
    }
    maximisedWanted_ = true;
    ShowMaximized(this, [this] { return maximisedWanted_; });
}

void MainWindow::showHint()
{
    hint_->setVisible(!viewer_.ScoreOpen());
    QRect area(QPoint(0, 0), hint_->sizeHint().boundedTo(size()));
    area.moveCenter(rect().center());
    hint_->setGeometry(area);
    hint_->raise();
}

void MainWindow::openDropped(const std::string& file)
{
    if (busy_ || shutDown_ || !viewer_.Enabled(Command::OpenScore))
        return;
    // The open command as its menu item runs it, the dialog answered with the dropped file.
    Update update = viewer_.OpenScore();
    update.effects.erase(std::remove_if(update.effects.begin(), update.effects.end(),
                                        [](const Effect& e) { return e.kind == Effect::Kind::AskForScoreFile; }),
                         update.effects.end());
    carryOut(update);
    scoreRequest_.file = file;
    scoreChosen(file);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!busy_ && DraggedFile(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const std::optional<std::string> file = DraggedFile(event->mimeData());
    if (!file)
        return;
    event->acceptProposedAction();
    openDropped(*file);
}

void MainWindow::openFromCommandLine(const std::string& file)
{
    if (file.empty())
        return;
    if (importer_ && importer_->Imports(file))
        importAhead(file, [this, file] { carryOut(viewer_.OpenFromCommandLine(file)); });
    else
        carryOut(viewer_.OpenFromCommandLine(file));
}

void MainWindow::carryOut(const Update& update)
{
    // The frames take their places before any is shown or hidden, so the one that ends up under
    // the mouse is there when the other goes (and the pointer takes its shape).
    if (update.layoutChanged)
        layOut();
    for (Slot which : {Slot::Left, Slot::Right})
        if (const std::optional<SlotView>& view = update.SlotUpdate(which))
            slot(which)->present(*view);
    if (update.titleChanged)
        setWindowTitle(FromUtf8(viewer_.Title()));
    if (update.menuChanged || update.titleChanged)
        showMenuState();
    if (update.captionBarChanged)
        showCaptionBar(viewer_.CaptionBarShown());
    if (update.jumpTextsChanged && segnoCoda_)
        segnoCoda_->refresh();
    if (update.resizingToolChanged) {
        if (!resizing_)
            resizing_ = new ResizingTool(viewer_, [this](const Update& u) { carryOut(u); }, this);
        resizing_->refresh();
    }
    showHint();
    for (const Effect& effect : update.effects)
        carryOut(effect, {});
}

void MainWindow::carryOut(const Effect& effect, std::function<void()> afterBox)
{
    switch (effect.kind) {
    case Effect::Kind::Beep:
        services_.beep();
        break;
    case Effect::Kind::Message:
        services_.showBox(IsErrorReport(effect) ? BoxKind::Error : BoxKind::Notice, MessageText(effect),
                          [afterBox](bool) {
                              if (afterBox)
                                  afterBox();
                          });
        return;
    case Effect::Kind::AskReCopy:
        services_.showBox(BoxKind::Question, kReCopyQuestion, [this](bool ok) { carryOut(viewer_.AnswerReCopy(ok)); });
        break;
    case Effect::Kind::AskForScoreFile:
        services_.chooseFile(scoreRequest_, [this](const std::optional<FileChoice>& choice) {
            remember(scoreRequest_, choice);
            scoreChosen(choice ? std::optional<std::string>(choice->file) : std::nullopt);
        });
        break;
    case Effect::Kind::AskForRecording:
        services_.chooseFile(recordingRequest_, [this](const std::optional<FileChoice>& choice) {
            remember(recordingRequest_, choice);
            carryOut(viewer_.RecordingChosen(choice ? std::optional<std::string>(choice->file) : std::nullopt));
        });
        break;
    case Effect::Kind::OpenDocument:
        services_.openDocument(effect.detail, DocumentShow::Minimised);
        if (effect.reclaimFocus)
            services_.reclaimFocus(*this, kPlayerWaitMs);
        break;
    case Effect::Kind::WindowCommand:
        windowCommand(effect.command);
        break;
    }
}

// Each open dialog opens where it was left: in the folder of the file chosen last, with the filter
// chosen last.
void MainWindow::remember(FileRequest& request, const std::optional<FileChoice>& choice)
{
    if (!choice)
        return;
    request.file = choice->file;
    request.filterIndex = choice->filterIndex;
}

void MainWindow::scoreChosen(const std::optional<std::string>& file)
{
    if (file && importer_ && importer_->Imports(*file))
        importAhead(*file, [this, file] { carryOut(viewer_.ScoreFileChosen(file)); });
    else
        carryOut(viewer_.ScoreFileChosen(file));
}

void MainWindow::importAhead(const std::string& file, std::function<void()> then)
{
    // Until the pages are made the window takes no command: the viewer opens the score only once
    // they are all there.
    busy_ = true;
    importer_->ImportAhead(file, viewer_.WorkFolder(),
                           services_.progressWindow(ProgressText(ProgressJob::ImportingScore), true),
                           [this, then = std::move(then)] {
                               busy_ = false;
                               if (closePending_)
                                   close();
                               else if (!shutDown_)
                                   then();
                           });
}

bool MainWindow::importing() const { return busy_ || (importer_ && importer_->Waiting()); }

void MainWindow::afterImport()
{
    if (resizePending_) {
        resizePending_ = false;
        carryOut(viewer_.SetClientArea(width(), height(), devicePixelRatioF()));
        layOut();
    }
    if (closePending_)
        close();
}

void MainWindow::windowCommand(Command command)
{
    switch (command) {
    case Command::GoToPage:
        askForPage();
        break;
    case Command::SegnoCoda:
        if (!segnoCoda_)
            segnoCoda_ = new SegnoCodaDialog(viewer_, [this](const Update& u) { carryOut(u); }, this);
        segnoCoda_->present();
        break;
    case Command::PedalKeys:
        if (!pedal_)
            pedal_ = new PedalDialog(viewer_, [this](const Update& u) { carryOut(u); }, this);
        pedal_->present();
        break;
    case Command::WindowNormal:
        maximisedWanted_ = false;
        showNormal();
        break;
    case Command::WindowMaximised:
        maximisedWanted_ = true;
        ShowMaximized(this, [this] { return maximisedWanted_; });
        break;
    case Command::WindowMinimised:
        maximisedWanted_ = false;
        showMinimized();
        break;
    case Command::FullScreen:
        setFullScreen(viewer_.FullScreen());
        break;
    case Command::Manual:
        services_.showHelp(installDir_ + "FoliHelp.hlp");
        break;
    case Command::MakerInfo:
        // Not modal: the one dialog is shown again, and brought forward, each time.
        if (!maker_) {
            maker_ = new MakerDialog(
                [this](const std::string& link) { services_.openDocument(link, DocumentShow::Normal); }, this);
            PlaceAtScreenCentre(maker_);
        }
        maker_->show();
        RaiseAndActivate(maker_);
        break;
    case Command::About:
        services_.aboutBox(kAboutTitle, kRightsNotice);
        break;
    case Command::Exit:
        close();
        break;
    default:
        break;
    }
}

// A number box over the score's pages, opened on the page shown; the page chosen is shown at once.
void MainWindow::askForPage()
{
    if (!goToPage_) {
        goToPage_ = new QInputDialog(this);
        goToPage_->setWindowTitle(QStringLiteral("페이지로 이동"));
        goToPage_->setInputMode(QInputDialog::IntInput);
        goToPage_->setOkButtonText(QStringLiteral("이동"));
        goToPage_->setCancelButtonText(QStringLiteral("취소"));
        goToPage_->setFont(KoreanFont(16));
        connect(goToPage_, &QInputDialog::intValueSelected, this, [this](int page) {
            if (!busy_)
                carryOut(viewer_.GoToPage(page));
        });
        PlaceAtScreenCentre(goToPage_);
    }
    const int pages = std::max(1, viewer_.PageCount());
    goToPage_->setLabelText(QStringLiteral("페이지 번호 (1 - %1):").arg(pages));
    goToPage_->setIntRange(1, pages);
    goToPage_->setIntValue(std::clamp(viewer_.PageIndex() + 1, 1, pages));
    goToPage_->open();
}

void MainWindow::showMenuState()
{
    for (SlotFrame* frame : slots_)
        frame->setNight(viewer_.Checked(Command::NightMode));
    MenuState state;
    for (int i = 0; i < kCommandCount; ++i) {
        const auto command = static_cast<Command>(i);
        state[static_cast<size_t>(i)] = {viewer_.Enabled(command), viewer_.Checked(command)};
    }
    menu_->show(state);
    std::vector<std::string> pieces;
    for (const SetlistPiece& piece : viewer_.Programme())
        pieces.push_back(piece.name);
    menu_->showPieces(pieces, viewer_.PieceIndex(), [this](int piece) {
        if (!importing())
            carryOut(viewer_.PickPiece(piece));
    });
}

void MainWindow::layOut()
{
    const SlotLayout layout = viewer_.Layout();
    slot(Slot::Left)->place(layout.left);
    slot(Slot::Right)->place(layout.right);
    // The frame shown first, so the mouse never finds itself over the bare window in between.
    for (Slot which : {Slot::Left, Slot::Right})
        if ((which == Slot::Left ? layout.leftShown : layout.rightShown))
            slot(which)->show();
    slot(Slot::Left)->setVisible(layout.leftShown);
    slot(Slot::Right)->setVisible(layout.rightShown);
}

// Taking the caption bar away gives the page area the height the bar took on screen (measured
// from the window manager's frame, never past the bottom of the screen); bringing it back takes
// away what taking it added.
void MainWindow::showCaptionBar(bool shown)
{
    if (shown == captionShown_)
        return;
    const bool visible = isVisible();
    const Qt::WindowStates states = windowState();
    const int clientHeight = height();
    int newHeight = clientHeight;
    if (!shown) {
        const int taken = visible ? CaptionBarHeight(this) : kCaptionHeight;
        const QScreen* screen = ScreenOf(this);
        const int workArea = screen ? screen->availableGeometry().height() : std::numeric_limits<int>::max();
        newHeight = std::min(clientHeight + taken, workArea);
        captionGrowth_ = newHeight - clientHeight;
    } else {
        const int shrink = captionGrowth_ >= 0 ? captionGrowth_ : kCaptionHeight;
        newHeight = std::max(0, clientHeight - shrink);
        captionGrowth_ = -1;
    }
    captionShown_ = shown;
    setWindowFlag(Qt::FramelessWindowHint, !shown);   // hides the window
    resize(width(), newHeight);
    if (!visible)
        return;
    if (states & Qt::WindowMaximized)
        ShowMaximized(this, [this] { return maximisedWanted_; });
    else if (states & Qt::WindowMinimized)
        showMinimized();
    else
        show();
    RaiseAndActivate(this);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (importing()) {
        event->accept();
        return;
    }
    const Update update =
        viewer_.HandleKey(KeyPress{event->key(), static_cast<int>(event->modifiers().toInt()), event->isAutoRepeat()});
    if (!update.handled) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    carryOut(update);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (importer_ && importer_->Waiting()) {
        resizePending_ = true;
        return;
    }
    // The widget's size as it is now, not the event's: a resize held back while the window was
    // being shown can arrive carrying the size from before the window system maximised it (seen on
    // Wayland), and no later event brings the real one.
    carryOut(viewer_.SetClientArea(width(), height(), devicePixelRatioF()));
    layOut();
    showHint();
}

// Closing runs the shut-down once: the score's work copies go and the settings are written. A
// box it shows (a copy that could not be deleted, settings that could not be written) is answered
// before the program ends.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // An import is cancelled first; the window closes once it has ended, within a second whatever
    // the file is.
    if (!shutDown_ && importing()) {
        closePending_ = true;
        importer_->Cancel();
        event->ignore();
        return;
    }
    if (!shutDown_) {
        shutDown_ = true;
        const Update update = viewer_.ShutDown();
        int boxes = 0;
        for (const Effect& effect : update.effects)
            boxes += effect.kind == Effect::Kind::Message;
        boxesBeforeQuit_ = boxes;
        for (const Effect& effect : update.effects)
            carryOut(effect, [this] {
                if (--boxesBeforeQuit_ == 0)
                    finishShutDown();
            });
        if (boxes > 0) {
            event->ignore();
            return;
        }
    }
    event->accept();
    finishShutDown();
}

void MainWindow::finishShutDown()
{
    hide();
    QCoreApplication::exit(0);
}
