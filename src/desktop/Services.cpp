#include "desktop/Services.h"

#include "desktop/Application.h"
#include "widgets/Controls.h"
#include "desktop/Dialogs.h"
#include "core/Files.h"
#include "desktop/QtDesktop.h"
#include "widgets/QtWidgets.h"
#include "widgets/QtWindowSystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTextBrowser>
#include <QTimer>

#include <chrono>
#include <cstdio>

// --- Pieces without a desktop ------------------------------------------------------------------

QStringList QtNameFilters(const std::string& filter)
{
    QStringList result;
    const QStringList parts = QtString(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");   // every file, with or without a dot
            if (!p.isEmpty())
                patterns << p;
        }
        if (patterns.isEmpty())
            continue;
        result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

QUrl DocumentUrl(const std::string& pathOrUrl)
{
    const QString text = QtString(pathOrUrl);
    // A file that exists is opened as that file, whatever its name looks like ("www.x/a.mp3").
    const std::string resolved = ResolvePath(pathOrUrl);
    if (!pathOrUrl.empty() && QFileInfo::exists(QtString(resolved)))
        return QUrl::fromLocalFile(QFileInfo(QtString(resolved)).absoluteFilePath());
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:", "file://"})
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return QUrl(text, QUrl::TolerantMode);
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(QtString(ResolvePath(pathOrUrl))).absoluteFilePath());
}

// --- QtServices --------------------------------------------------------------------------------

namespace {

QString AppTitle() { return QtString(Application ? Application->Title : std::string("Folivant")); }

// Boxes belong to the main window while it is on screen.
QWidget* BoxParent(const Form* owner = nullptr)
{
    if (owner && owner->Widget() && owner->Widget()->isVisible())
        return owner->Widget();
    Form* main = Application ? Application->MainForm() : nullptr;
    return main && main->Widget() && main->Widget()->isVisible() ? main->Widget() : nullptr;
}

QMessageBox::Icon BoxIcon(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Once the session has asked the program to end, nobody is there to answer a box: its text
// goes to the error stream and the box counts as dismissed.
bool Ending(const std::string& text)
{
    if (!Application || !Application->QuitRequested())
        return false;
    if (!text.empty())
        std::fprintf(stderr, "folivant: %s\n", text.c_str());
    return true;
}
// Escape closes a window, as it closes the program's dialogs.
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

int QtServices::messageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (Ending(text))
        return IDOK;
    const bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
    QMessageBox box(BoxIcon(flags), caption.empty() ? AppTitle() : QtString(caption), QtString(text),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, BoxParent());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

void QtServices::beep(unsigned) { QApplication::beep(); }

void QtServices::aboutBox(const std::string& title, const std::string& text, const Form* owner)
{
    QMessageBox box(QMessageBox::NoIcon, QtString(title) + QStringLiteral(" 정보"),
                    QtString(title) + QStringLiteral("\n\n") + QtString(text), QMessageBox::Ok, BoxParent(owner));
    box.setTextFormat(Qt::PlainText);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(48, 48));
    box.exec();
}

QtServices::QtServices() = default;

QtServices::~QtServices()
{
    // Deleting a window needs the Qt application; services outliving it leave the window behind.
    if (!QCoreApplication::instance())
        static_cast<void>(helpWindow_.release());
}

void QtServices::showHelp(const std::string& helpFile, int, int)
{
    if (!helpWindow_) {
        helpWindow_ = std::make_unique<QTextBrowser>();
        helpWindow_->setOpenExternalLinks(true);
        helpWindow_->resize(640, 720);
        helpWindow_->installEventFilter(new CloseOnEscape(helpWindow_.get()));
    }
    QTextBrowser* browser = helpWindow_.get();
    browser->setWindowTitle(AppTitle() + QStringLiteral(" 도움말"));
    const QString path = QtString(helpFile.empty() ? std::string() : ResolvePath(helpFile));
    if (!path.isEmpty() && QFileInfo(path).isFile() && QFileInfo(path).isReadable()) {
        browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), QTextDocument::HtmlResource);
    } else {
        // The help engine reports a missing file in its own window.
        browser->setHtml(QStringLiteral("<h2>도움말</h2><p>도움말 파일 %1을(를) 찾을 수 없습니다.</p>")
                             .arg(QtString(helpFile).toHtmlEscaped()));
    }
    browser->show();
    RaiseAndActivate(browser);
}

void QtServices::openDocument(const std::string& pathOrUrl, int)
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

bool QtServices::openFileDialog(OpenDialog& dialog)
{
    if (Ending(std::string()))
        return false;
    QFileDialog fd(BoxParent(), dialog.Title.empty() ? QStringLiteral("Open") : QtString(dialog.Title),
                   QtString(dialog.InitialDir));
    fd.setAcceptMode(QFileDialog::AcceptOpen);
    fd.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog matches the patterns without regard to letter case, as the filters expect;
    // the filter texts already name their patterns.
    fd.setOption(QFileDialog::DontUseNativeDialog, true);
    fd.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = QtNameFilters(dialog.Filter);
    if (!filters.isEmpty()) {
        fd.setNameFilters(filters);
        const int index = dialog.FilterIndex - 1;
        fd.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!dialog.FileName.empty())
        fd.selectFile(QtString(dialog.FileName));
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return false;
    dialog.FileName = StdString(fd.selectedFiles().first());
    // The dialog names its filter without the pattern list it hides.
    const QString chosen = fd.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == chosen || filters[i].left(filters[i].lastIndexOf(QStringLiteral(" ("))) == chosen)
            dialog.FilterIndex = static_cast<int>(i) + 1;
    return true;
}

void QtServices::reportError(const std::string& message)
{
    if (Ending(message))
        return;
    QMessageBox box(QMessageBox::Critical, AppTitle(), QtString(message), QMessageBox::Ok, BoxParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtServices::reclaimFocus(Form& form, int waitMs)
{
    QWidget* window = form.Widget();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!window || !app)
        return;
    // The watch lives with the window and ends at the first loss of the keyboard or at the time
    // limit, whichever comes first.
    const QString name = QStringLiteral("focus-watch");
    qDeleteAll(window->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly));
    auto* watch = new QObject(window);
    watch->setObjectName(name);
    QObject::connect(app, &QGuiApplication::applicationStateChanged, watch, [watch, window](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            return;
        window->activateWindow();
        window->raise();
        watch->deleteLater();
    });
    QTimer::singleShot(waitMs, watch, [watch] { watch->deleteLater(); });
}

namespace {

// The copy's progress window: it appears only once the job has run for half a second. Being
// modal, it lets the window system repaint while the job runs.
class QtProgressWindow : public ProgressWindow {
public:
    QtProgressWindow(const std::string& text, bool cancellable) : text_(QtString(text)), cancellable_(cancellable) {}

    bool Step(long long done, long long total) override
    {
        if (!dialog_) {
            if (std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500) ||
                !qobject_cast<QApplication*>(QCoreApplication::instance()))
                return true;
            dialog_ = std::make_unique<QProgressDialog>(BoxParent());
            dialog_->setWindowTitle(AppTitle());
            dialog_->setLabelText(text_);
            if (cancellable_)
                dialog_->setCancelButtonText(QString::fromUtf8("취소"));
            else
                dialog_->setCancelButton(nullptr);
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setRange(0, 1000);
            dialog_->setMinimumDuration(0);
        }
        dialog_->setValue(int(std::min(1000LL, done * 1000 / std::max(1LL, total))));
        return !dialog_->wasCanceled();
    }

private:
    QString text_;
    bool cancellable_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::unique_ptr<QProgressDialog> dialog_;
};

}   // namespace

std::unique_ptr<ProgressWindow> QtServices::progressWindow(const std::string& text, bool cancellable)
{
    return std::make_unique<QtProgressWindow>(text, cancellable);
}
