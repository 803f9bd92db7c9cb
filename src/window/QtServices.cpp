// The services on the real desktop.
#include "window/Services.h"

#include "core/Files.h"
#include "window/DesktopUrls.h"
#include "window/WindowSystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Folivant");

// Escape closes the help window, as it closes the program's dialogs.
class CloseOnEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            watched->isWidgetType()) {
            static_cast<QWidget*>(watched)->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}   // namespace

// A box waiting its turn: how to make it, and who hears the answer.
struct QtServices::Box {
    std::function<QMessageBox*(QWidget* owner)> make;
    std::function<void(bool ok)> answered;
    std::string text;   // written to the error stream when the session is ending
    bool question = false;
};

QtServices::QtServices() = default;

QtServices::~QtServices()
{
    // A window can only be deleted while the Qt application exists.
    if (!QCoreApplication::instance())
        static_cast<void>(helpWindow_.release());
}

QWidget* QtServices::owner() const
{
    return mainWindow_ && mainWindow_->isVisible() ? mainWindow_ : nullptr;
}

bool QtServices::busy() const { return openBox_ != nullptr; }

void QtServices::showBox(BoxKind kind, const std::string& text, std::function<void(bool)> answered)
{
    Box box;
    box.text = text;
    box.question = kind == BoxKind::Question;
    box.answered = std::move(answered);
    box.make = [kind, text](QWidget* parent) {
        const QMessageBox::Icon icon = kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
        const QMessageBox::StandardButtons buttons =
            kind == BoxKind::Question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
        auto* b = new QMessageBox(icon, kTitle, FromUtf8(text), buttons, parent);
        b->setTextFormat(Qt::PlainText);
        return b;
    };
    waiting_.push_back(std::move(box));
    showNextBox();
}

void QtServices::aboutBox(const std::string& title, const std::string& text)
{
    Box box;
    box.text = title;
    box.make = [title, text](QWidget* parent) {
        auto* b = new QMessageBox(QMessageBox::NoIcon, FromUtf8(title) + QStringLiteral(" 정보"),
                                  FromUtf8(title) + QStringLiteral("\n\n") + FromUtf8(text), QMessageBox::Ok, parent);
        b->setTextFormat(Qt::PlainText);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            b->setIconPixmap(icon.pixmap(48, 48));
        return b;
    };
    waiting_.push_back(std::move(box));
    showNextBox();
}

void QtServices::showNextBox()
{
    while (!openBox_ && !waiting_.empty()) {
        Box box = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        if (ending_) {
            // Nobody is there to answer: the text goes to the error stream, and the box counts as
            // dismissed.
            if (!box.text.empty())
                std::fprintf(stderr, "folivant: %s\n", box.text.c_str());
            if (box.answered)
                box.answered(!box.question);
            continue;
        }
        QMessageBox* shown = box.make(owner());
        shown->setAttribute(Qt::WA_DeleteOnClose);
        openBox_ = shown;
        QObject::connect(shown, &QDialog::finished, shown, [this, shown, answered = std::move(box.answered)](int) {
            const bool ok = shown->standardButton(shown->clickedButton()) == QMessageBox::Ok ||
                (shown->clickedButton() == nullptr && shown->standardButtons() == QMessageBox::Ok);
            openBox_ = nullptr;
            if (answered)
                answered(ok);
            showNextBox();
        });
        shown->open();
    }
}

void QtServices::beep() { QApplication::beep(); }

void QtServices::showHelp(const std::string& helpFile)
{
    if (!helpWindow_) {
        auto* browser = new QTextBrowser;
        browser->setOpenExternalLinks(true);
        browser->resize(640, 720);
        browser->installEventFilter(new CloseOnEscape(browser));
        helpWindow_.reset(browser);
    }
    auto* browser = static_cast<QTextBrowser*>(helpWindow_.get());
    browser->setWindowTitle(kTitle + QStringLiteral(" 도움말"));
    const QString path = FromUtf8(helpFile.empty() ? std::string() : ResolvePath(helpFile));
    if (!path.isEmpty() && QFileInfo(path).isFile() && QFileInfo(path).isReadable()) {
        browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), QTextDocument::HtmlResource);
    } else {
        // The help window says itself that the file is missing.
        browser->setHtml(QStringLiteral("<h2>도움말</h2><p>도움말 파일 %1을(를) 찾을 수 없습니다.</p>")
                             .arg(FromUtf8(helpFile).toHtmlEscaped()));
    }
    browser->show();
    RaiseAndActivate(browser);
}

void QtServices::openDocument(const std::string& pathOrUrl, DocumentShow)
{
    if (pathOrUrl.empty())
        return;
    // The window says nothing (the program does not look at the result); a terminal or the
    // session's log learns why nothing opened.
    const QUrl url = DocumentUrl(pathOrUrl);
    if (!QDesktopServices::openUrl(url))
        std::fprintf(stderr, "folivant: nothing opened %s (is xdg-open, package xdg-utils, installed?)\n",
                     url.toString().toLocal8Bit().constData());
}

void QtServices::chooseFile(const FileRequest& request, std::function<void(std::optional<FileChoice>)> chosen)
{
    if (ending_ || openBox_) {
        chosen(std::nullopt);
        return;
    }
    auto* dialog = new QFileDialog(owner(), FromUtf8(request.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog matches the patterns without regard to letter case, as the filters expect;
    // the filter texts already name their patterns.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        const int index = request.filterIndex - 1;
        dialog->selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!request.file.empty())
        dialog->selectFile(FromUtf8(request.file));
    openBox_ = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, filters, chosen = std::move(chosen)](int result) {
        openBox_ = nullptr;
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) {
            chosen(std::nullopt);
            showNextBox();
            return;
        }
        FileChoice choice{ToUtf8(files.first()), 1};
        // The dialog names its filter without the pattern list it hides.
        const QString filter = dialog->selectedNameFilter();
        for (qsizetype i = 0; i < filters.size(); ++i)
            if (filters[i] == filter || filters[i].left(filters[i].lastIndexOf(QStringLiteral(" ("))) == filter)
                choice.filterIndex = static_cast<int>(i) + 1;
        chosen(choice);
        showNextBox();
    });
    dialog->open();
}

void QtServices::reclaimFocus(QWidget& window, int waitMs)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The watch lives with the window and ends at the first loss of the keyboard or at the time
    // limit, whichever comes first.
    const QString name = QStringLiteral("focus-watch");
    qDeleteAll(window.findChildren<QObject*>(name, Qt::FindDirectChildrenOnly));
    auto* watch = new QObject(&window);
    watch->setObjectName(name);
    QWidget* target = &window;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, watch, [watch, target](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            return;
        target->activateWindow();
        target->raise();
        watch->deleteLater();
    });
    QTimer::singleShot(waitMs, watch, [watch] { watch->deleteLater(); });
}

void QtServices::endSession()
{
    ending_ = true;
    // Innermost first; what a dismissed box's owner wanted to hear is answered by its callback.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    showNextBox();
}

// --- Progress ----------------------------------------------------------------------------------

namespace {

// The progress window of a long job. A job on another thread only writes two counters and reads
// the cancel flag; a timer of the window's thread shows the counters, and being modal the window
// keeps the player's keys and clicks from the other windows while they go on painting. A job on the
// window's own thread (a copy the viewer makes) has the window painted from its steps, as no event
// is handled until it ends.
class QtProgressWindow : public ProgressWindow {
public:
    // A job still running this long after it started gets its window: within half a second, and
    // never for a job too short to read it.
    static constexpr std::chrono::milliseconds kShowAfter{400};

    QtProgressWindow(QWidget* owner, const QString& text, bool cancellable)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        dialog_ = new QDialog(owner);
        dialog_->setWindowTitle(kTitle);
        dialog_->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog_);
        layout->addWidget(new QLabel(text, dialog_));
        bar_ = new QProgressBar(dialog_);
        bar_->setRange(0, 1000);
        layout->addWidget(bar_);
        if (cancellable) {
            auto* cancel = new QPushButton(QStringLiteral("취소"), dialog_);
            auto* row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(cancel);
            layout->addLayout(row);
            QObject::connect(cancel, &QPushButton::clicked, dialog_, [this] { cancelled_ = true; });
        }
        // Closing the window asks to cancel a job that can be cancelled, and is refused otherwise.
        QObject::connect(dialog_, &QDialog::rejected, dialog_, [this, cancellable] {
            if (cancellable)
                cancelled_ = true;
            else if (!ended_)
                dialog_->show();
        });
        timer_ = new QTimer(dialog_);
        QObject::connect(timer_, &QTimer::timeout, dialog_, [this] { Refresh(); });
        timer_->start(50);
        // On screen in time whatever the other timer's slack.
        QTimer::singleShot(kShowAfter, Qt::PreciseTimer, dialog_, [this] { Refresh(); });
    }
    ~QtProgressWindow() override
    {
        ended_ = true;
        delete dialog_;
    }

    bool Step(long long done, long long total) override
    {
        done_ = done;
        total_ = total;
        if (dialog_ && QThread::currentThread() == dialog_->thread()) {
            const auto now = std::chrono::steady_clock::now();
            if (now - painted_ >= std::chrono::milliseconds(100)) {
                painted_ = now;
                Refresh();
                if (dialog_->isVisible())
                    dialog_->repaint();
            }
        }
        return !cancelled_;
    }

private:
    void Refresh()
    {
        if (!dialog_->isVisible() && std::chrono::steady_clock::now() - start_ >= kShowAfter)
            dialog_->show();
        const long long total = std::max(1LL, total_.load());
        bar_->setValue(static_cast<int>(std::min(1000LL, done_.load() * 1000 / total)));
    }

    QDialog* dialog_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer* timer_ = nullptr;
    std::atomic<long long> done_{0}, total_{1};
    std::atomic<bool> cancelled_{false};
    bool ended_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point painted_;
};

}   // namespace

std::unique_ptr<ProgressWindow> QtServices::progressWindow(const std::string& text, bool cancellable)
{
    return std::make_unique<QtProgressWindow>(owner(), FromUtf8(text), cancellable);
}
