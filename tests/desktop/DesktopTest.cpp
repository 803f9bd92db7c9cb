// The desktop services: file-dialog filters, what is handed to the desktop to open, the help
// window.
#include <filesystem>
#include "desktop/Dialogs.h"
#include "desktop/QtDesktop.h"
#include "desktop/QtTranslations.h"
#include "desktop/Services.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTextBrowser>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Scans all top-level widgets, hidden ones included, so a closed help window still counts. A size
// of 1 after several help commands therefore shows that no second window was made. The pointers
// are borrowed, not owned.
std::vector<QTextBrowser*> HelpWindows()
{
    std::vector<QTextBrowser*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w))
            found.push_back(b);
    return found;
}

}   // namespace

TEST(Desktop, FilterPairsBecomeQtNameFilters)
{
    // The text is read as description|patterns pairs. "*.bmp;*.afn" becomes "(*.bmp *.afn)" after
    // its description, because Qt separates patterns by spaces, and "*.*" becomes "*", which also
    // matches names without a dot.
    EXPECT_EQ(QtNameFilters("Score (*.bmp, *.afn)|*.bmp;*.afn|All files|*.*"),
              (QStringList{"Score (*.bmp, *.afn) (*.bmp *.afn)", "All files (*)"}));
    // Blanks around a pattern and the empty entries between semicolons are dropped. A last
    // description with no patterns after it yields no filter.
    EXPECT_EQ(QtNameFilters("MP3| *.mp3 ;; |Orphan text"), QStringList{"MP3 (*.mp3)"});
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_TRUE(QtNameFilters("No patterns|").isEmpty());
}

TEST(Desktop, LinksStayLinksAndFileNamesStayFileNames)
{
    const QUrl site = DocumentUrl("https://www.talvor.example/index.html?a=1#top");
    EXPECT_EQ(site.scheme(), "https");
    EXPECT_EQ(site.host(), "www.talvor.example");
    EXPECT_EQ(site.fragment(), "top");
    EXPECT_EQ(DocumentUrl("www.talvor.example").toString(), "http://www.talvor.example");
    EXPECT_EQ(DocumentUrl("mailto:info@talvor.example").scheme(), "mailto");

    // Names a shell or a URL parser would take apart.
    TempDir dir;
    // In a URL, '#' would start a fragment and '%' an escape, so "100% #1.mid" would lose its end
    // if it were parsed as one. Getting the same path back from toLocalFile shows that the name
    // went through whole.
    for (const char* name : {"My Song.mp3", "it's \"live\"; rm -rf ~.mp3", "100% #1.mid", "$(boom).wav"}) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, {1});
        const QUrl url = DocumentUrl(path);
        EXPECT_TRUE(url.isLocalFile()) << name;
        EXPECT_EQ(url.toLocalFile().toStdString(), path) << name;
    }
    // Found without regard to letter case, as every file the program opens.
    WriteFileBytes(dir.File("Sonata.MID"), {1});
    // The URL carries the spelling on disk, not the one asked for.
    EXPECT_EQ(DocumentUrl(dir.File("SONATA.mid")).toLocalFile().toStdString(), dir.File("Sonata.MID"));

    // A score opened by a relative path whose folder looks like a web address: its recording is
    // still a file, not a site.
    std::filesystem::create_directory(dir.Path() / "www.x");
    WriteFileBytes(dir.File("www.x/WALTZ.mid"), {1});
    const auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is changed for this one call only and
    // put back before the checks. The URL has to hold an absolute path by then to match the full
    // name below.
    std::filesystem::current_path(dir.Path());
    const QUrl recording = DocumentUrl("www.x/WALTZ.mid");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(recording.isLocalFile());
    EXPECT_EQ(recording.toLocalFile().toStdString(), dir.File("www.x/WALTZ.mid"));
}

TEST(Desktop, HelpWindowShowsTheFileOrSaysItIsMissingAndIsReused)
{
    QtServices desktop;
    TempDir dir;
    const std::string missing = dir.File("FoliHelp.hlp");
    // With no file to show, the window still opens and names the path it looked for.
    desktop.showHelp(missing, HELP_CONTENTS, 0);
    ASSERT_EQ(HelpWindows().size(), 1u);
    QTextBrowser* help = HelpWindows()[0];
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QString("Folivant 도움말"));
    EXPECT_TRUE(help->toPlainText().contains("찾을 수 없습니다"));
    EXPECT_TRUE(help->toPlainText().contains(QString::fromStdString(missing)));

    const std::string html = "<html><body><h1>Folivant</h1><p>Page Down turns the page.</p></body></html>";
    WriteFileBytes(missing, std::vector<uint8_t>(html.begin(), html.end()));
    // The file now exists under the same path, so this call has to read it again instead of
    // keeping the earlier notice.
    desktop.showHelp(missing, HELP_CONTENTS, 0);
    ASSERT_EQ(HelpWindows().size(), 1u);
    EXPECT_EQ(HelpWindows()[0], help);
    EXPECT_TRUE(help->toPlainText().contains("Page Down turns the page."));

    // Escape closes it; the next help command brings the same window back.
    QTest::keyClick(help, Qt::Key_Escape);
    // Escape may only hide the window: the pointer is used again below, so closing must not delete
    // it.
    EXPECT_FALSE(help->isVisible());
    desktop.showHelp(missing, HELP_CONTENTS, 0);
    EXPECT_TRUE(help->isVisible());
    help->close();
}

TEST(Desktop, QtsOwnTextsAreKorean)
{
    // Must come before the widgets are made, since they take their button and label texts from the
    // installed translators.
    ASSERT_TRUE(InstallKoreanQtTranslations()) << "Debian package qt6-translations-l10n";
    QMessageBox box(QMessageBox::NoIcon, "", "", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString("취소"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString("확인"));
    QFileDialog dialog;
    // A native dialog would bring labels of its own; Qt's dialog takes them from the translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QString("파일 형식:"));
}

namespace {

// Answers the next modal box or dialog from inside its own loop.
void AnswerNextModal(const std::function<void(QWidget*)>& answer)
{
    // The timer fires only once an event loop runs, which here is the modal box's own, so this
    // must be called before the call that blocks. The answer is copied because this function
    // returns first; whatever it captures by reference must outlive the modal call.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        answer(modal);
    });
}

}   // namespace

TEST(Desktop, MessageBoxAnswersOkOrCancelAndShowsTextAsGiven)
{
    QtServices desktop;
    QString shownText, shownTitle;
    AnswerNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownTitle = box->windowTitle();
        ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
        box->button(QMessageBox::Cancel)->click();
    });
    // The tags must come back unchanged in the box's text, and the empty title is replaced by the
    // program's name.
    EXPECT_EQ(desktop.messageBox("<b>파일을 찾을 수 없습니다.!</b>", "", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(shownText, QString("<b>파일을 찾을 수 없습니다.!</b>"));
    EXPECT_EQ(shownTitle, QString("Folivant"));

    AnswerNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QMessageBox::Cancel), nullptr);   // one OK button
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(desktop.messageBox("End", "Title", MB_OK), IDOK);
}

TEST(Desktop, FileDialogOffersTheFiltersAndReturnsTheChoice)
{
    QtServices desktop;
    TempDir dir;
    WriteFileBytes(dir.File("Sonata.AFN"), {1});
    OpenDialog dialog(nullptr);
    dialog.Filter = "Bitmap 파일(*.bmp)|*.bmp|연결자 파일(*.afn)|*.afn";
    // Counts from 1, so 2 preselects the second pair. Choosing the first filter in the dialog
    // brings it back as 1.
    dialog.FilterIndex = 2;
    dialog.InitialDir = dir.Str();
    QStringList offered;
    QString selected;
    AnswerNextModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        offered = fd->nameFilters();
        selected = fd->selectedNameFilter();
        fd->selectNameFilter(offered.value(0));
        fd->selectFile(QString::fromStdString(dir.File("Sonata.AFN")));
        // accept is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(fd, "accept");
    });
    ASSERT_TRUE(desktop.openFileDialog(dialog));
    EXPECT_EQ(offered, (QStringList{"Bitmap 파일(*.bmp) (*.bmp)", "연결자 파일(*.afn) (*.afn)"}));
    EXPECT_EQ(selected, QString("연결자 파일(*.afn)"));   // FilterIndex 2, shown without the details
    EXPECT_EQ(dialog.FileName, dir.File("Sonata.AFN"));
    EXPECT_EQ(dialog.FilterIndex, 1);   // the filter the user left selected

    AnswerNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // Emptied so that the name from the accepted dialog can't hide what a cancelled one leaves
    // behind.
    dialog.FileName.clear();
    EXPECT_FALSE(desktop.openFileDialog(dialog));
    EXPECT_EQ(dialog.FileName, "");
}
