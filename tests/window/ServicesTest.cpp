// The desktop services: file-dialog filters, what is handed to the desktop to open, the help
// window, boxes that wait their turn and answer through their callbacks, the file dialog, and the
// end of the session.
#include "window/DesktopUrls.h"
#include "window/Services.h"
#include "window/Translations.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest/QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::vector<QTextBrowser*> HelpWindows()
{
    std::vector<QTextBrowser*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w))
            found.push_back(b);
    return found;
}

QMessageBox* OpenBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

}   // namespace

TEST(Services, FilterPairsBecomeQtNameFilters)
{
    EXPECT_EQ(NameFilters("Score (*.bmp, *.afn)|*.bmp;*.afn|All files|*.*"),
              (QStringList{"Score (*.bmp, *.afn) (*.bmp *.afn)", "All files (*)"}));
    EXPECT_EQ(NameFilters("MP3| *.mp3 ;; |Orphan text"), QStringList{"MP3 (*.mp3)"});
    EXPECT_TRUE(NameFilters("").isEmpty());
    EXPECT_TRUE(NameFilters("No patterns|").isEmpty());
}

TEST(Services, LinksStayLinksAndFileNamesStayFileNames)
{
    const QUrl site = DocumentUrl("https://www.talvor.example/index.html?a=1#top");
    EXPECT_EQ(site.scheme(), "https");
    EXPECT_EQ(site.host(), "www.talvor.example");
    EXPECT_EQ(site.fragment(), "top");
    EXPECT_EQ(DocumentUrl("www.talvor.example").toString(), "http://www.talvor.example");
    EXPECT_EQ(DocumentUrl("mailto:info@talvor.example").scheme(), "mailto");

    // Names a shell or a URL parser would take apart.
    TempDir dir;
    for (const char* name : {"My Song.mp3", "it's \"live\"; rm -rf ~.mp3", "100% #1.mid", "$(boom).wav"}) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, {1});
        const QUrl url = DocumentUrl(path);
        EXPECT_TRUE(url.isLocalFile()) << name;
        EXPECT_EQ(url.toLocalFile().toStdString(), path) << name;
    }
    // Found without regard to letter case, as every file the program opens.
    WriteFileBytes(dir.File("Sonata.MID"), {1});
    EXPECT_EQ(DocumentUrl(dir.File("SONATA.mid")).toLocalFile().toStdString(), dir.File("Sonata.MID"));

    // A score opened by a relative path whose folder looks like a web address: its recording is
    // still a file, not a site.
    std::filesystem::create_directory(dir.Path() / "www.x");
    WriteFileBytes(dir.File("www.x/WALTZ.mid"), {1});
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const QUrl recording = DocumentUrl("www.x/WALTZ.mid");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(recording.isLocalFile());
    EXPECT_EQ(recording.toLocalFile().toStdString(), dir.File("www.x/WALTZ.mid"));
}

TEST(Services, HelpWindowShowsTheFileOrSaysItIsMissingAndIsReused)
{
    QtServices desktop;
    TempDir dir;
    const std::string missing = dir.File("FoliHelp.hlp");
    desktop.showHelp(missing);
    ASSERT_EQ(HelpWindows().size(), 1u);
    QTextBrowser* help = HelpWindows()[0];
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QString("Folivant 도움말"));
    EXPECT_TRUE(help->toPlainText().contains("찾을 수 없습니다"));
    EXPECT_TRUE(help->toPlainText().contains(QString::fromStdString(missing)));

    const std::string html = "<html><body><h1>Folivant</h1><p>Page Down turns the page.</p></body></html>";
    WriteFileBytes(missing, std::vector<uint8_t>(html.begin(), html.end()));
    desktop.showHelp(missing);
    ASSERT_EQ(HelpWindows().size(), 1u);
    EXPECT_EQ(HelpWindows()[0], help);
    EXPECT_TRUE(help->toPlainText().contains("Page Down turns the page."));

    // Escape closes it; the next help command brings the same window back.
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    desktop.showHelp(missing);
    EXPECT_TRUE(help->isVisible());
    help->close();
}

TEST(Services, QtsOwnTextsAreKorean)
{
    ASSERT_TRUE(InstallKoreanQtTranslations()) << "Debian package qt6-translations-l10n";
    QMessageBox box(QMessageBox::NoIcon, "", "", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString("취소"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString("확인"));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QString("파일 형식:"));
    // The file list's type column.
    QAbstractFileIconProvider icons;
    EXPECT_EQ(icons.type(QFileInfo(QDir::tempPath())), QString("폴더"));
}

// A box opens and the caller goes on; the answer arrives through the callback. A second box waits
// until the first is answered. Texts are shown as given, never as markup.
TEST(Services, BoxesWaitTheirTurnAndAnswerThroughTheirCallbacks)
{
    QtServices desktop;
    std::vector<std::string> answers;
    desktop.showBox(BoxKind::Question, "<b>파일을 찾을 수 없습니다.!</b>",
                    [&](bool ok) { answers.push_back(ok ? "ok" : "cancel"); });
    desktop.showBox(BoxKind::Notice, "End", [&](bool ok) { answers.push_back(ok ? "seen" : "?"); });
    EXPECT_TRUE(answers.empty());
    QMessageBox* first = OpenBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QString("<b>파일을 찾을 수 없습니다.!</b>"));
    EXPECT_EQ(first->textFormat(), Qt::PlainText);
    EXPECT_EQ(first->windowTitle(), QString("Folivant"));
    ASSERT_NE(first->button(QMessageBox::Cancel), nullptr);
    first->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(answers, std::vector<std::string>{"cancel"});

    QTest::qWait(0);   // the first box goes
    QMessageBox* second = OpenBox();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), QString("End"));
    EXPECT_EQ(second->button(QMessageBox::Cancel), nullptr);   // one OK button
    second->button(QMessageBox::Ok)->click();
    EXPECT_EQ(answers, (std::vector<std::string>{"cancel", "seen"}));
}

TEST(Services, FileDialogOffersTheFiltersAndReturnsTheChoice)
{
    QtServices desktop;
    TempDir dir;
    WriteFileBytes(dir.File("Sonata.AFN"), {1});
    std::optional<FileChoice> chosen;
    int answers = 0;
    desktop.chooseFile({"Bitmap 파일(*.bmp)|*.bmp|연결자 파일(*.afn)|*.afn", 2, {}}, [&](std::optional<FileChoice> choice) {
        chosen = choice;
        ++answers;
    });
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible())
            dialog = fd;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Bitmap 파일(*.bmp) (*.bmp)", "연결자 파일(*.afn) (*.afn)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), QString("연결자 파일(*.afn)"));
    dialog->setDirectory(QString::fromStdString(dir.Str()));
    dialog->selectNameFilter(dialog->nameFilters().value(0));
    dialog->selectFile(QString::fromStdString(dir.File("Sonata.AFN")));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->file, dir.File("Sonata.AFN"));
    EXPECT_EQ(chosen->filterIndex, 1);   // the filter left selected

    // The next dialog opens where the last one was left.
    desktop.chooseFile({"Bitmap 파일(*.bmp)|*.bmp|연결자 파일(*.afn)|*.afn", 1, dir.File("Sonata.AFN")},
                       [&](std::optional<FileChoice> choice) { chosen = choice; });
    QFileDialog* again = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible())
            again = fd;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->directory().absolutePath().toStdString(), dir.Str());
    again->reject();
    EXPECT_FALSE(chosen);
}

// The session ends: the open box is dismissed (a question counts as cancelled), and later boxes are
// not shown but written to the error stream, answered at once.
TEST(Services, EndOfSessionDismissesBoxesAndShowsNoMore)
{
    QtServices desktop;
    std::vector<bool> answers;
    desktop.showBox(BoxKind::Question, "Deleting changed image and re-copy the image.",
                    [&](bool ok) { answers.push_back(ok); });
    ASSERT_NE(OpenBox(), nullptr);
    desktop.endSession();
    EXPECT_EQ(answers, std::vector<bool>{false});
    QTest::qWait(0);
    desktop.showBox(BoxKind::Notice, "임시파일 삭제를 실패했습니다.", [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(OpenBox(), nullptr);
}

// A job on the window's own thread (no event handled until it ends) still gets its progress window
// within half a second, painted from its steps; a quicker job never shows one.
TEST(Services, ProgressWindowOfAJobOnTheWindowsThreadAppearsAfterHalfASecond)
{
    QtServices desktop;
    const auto visibleDialogs = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QDialog*>(w) && w->isVisible();
        return n;
    };
    {
        const std::unique_ptr<ProgressWindow> quick = desktop.progressWindow("파일을 복사하는 중입니다...", false);
        EXPECT_TRUE(quick->Step(1, 2));
        EXPECT_EQ(visibleDialogs(), 0);
    }
    const std::unique_ptr<ProgressWindow> slow = desktop.progressWindow("파일을 복사하는 중입니다...", false);
    const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    for (long long done = 0; timer.elapsed() < 800; ++done) {
        EXPECT_TRUE(slow->Step(done, 1000));
        QThread::msleep(20);
    }
    EXPECT_EQ(visibleDialogs(), 1);
}

// A job on another thread (an import) while the event loop runs: its window is on screen within half
// a second (the rest of the bound is room for a loaded machine), and its 취소 is heard by the job.
TEST(Services, ProgressWindowOfAJobOnAnotherThreadAppearsInTimeAndCancels)
{
    QtServices desktop;
    const auto shownDialog = []() -> QDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    };
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<ProgressWindow> job = desktop.progressWindow("악보 페이지를 만드는 중입니다...", true);
    QTest::qWait(200);
    EXPECT_EQ(shownDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog() != nullptr; }, 5000));
    EXPECT_LT(timer.elapsed(), 500 + 250);
    EXPECT_TRUE(job->Step(1, 10));
    QPushButton* cancel = shownDialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "취소");
    cancel->click();
    EXPECT_FALSE(job->Step(2, 10));
}
