// A PDF score opened through the window: its pages are made on a thread of their own while the
// window's event loop goes on, with a progress window that can cancel; then the viewer opens them.
#include "window/WindowFixture.h"

#include "import/HostileFiles.h"
#include "support/ScoreFiles.h"
#include "window/SlotFrame.h"

#include <QLabel>
#include <QtTest/QTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::vector<QColor> kPages = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)};

}   // namespace

TEST_F(WindowTest, PdfImportedAheadOpensWhenItsPagesAreMade)
{
    const std::string pdf = ScoresDir() + "Mass.pdf";
    WriteColourPdf(pdf, kPages);
    Start();
    Open(pdf);
    // The open command has returned while the pages are still being made: the window's event loop
    // runs on meanwhile, and nothing is open until they are all there.
    EXPECT_FALSE(viewer->ScoreOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ScoreOpen(); }, 30000));
    // The pages' own progress window (the viewer's, for pages it finds made already, never shows).
    ASSERT_GE(services.progressWindows.size(), 1u);
    EXPECT_EQ(services.progressWindows[0].text, "악보 페이지를 만드는 중입니다...");
    EXPECT_TRUE(services.progressWindows[0].cancellable);
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...MASS");
    EXPECT_EQ(Header(Slot::Left), "Page #1");
    EXPECT_EQ(QColor(Painted(Slot::Right).pixel(Painted(Slot::Right).width() / 2, Painted(Slot::Right).height() / 2)),
              kPages[1]);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(Header(Slot::Right), "Page #3");
}

TEST_F(WindowTest, CancelledOrFailedImportLeavesTheOpenScore)
{
    Start(MakeScore("Etude", 2));
    const std::string title = window->windowTitle().toStdString();
    services.Clear();

    // Cancelled at its first step, while its page is still being drawn (one that would take hours, so
    // the cancel cannot come after the end): the score on show stays, its title too.
    const std::string pdf = ScoresDir() + "Mass.pdf";
    WriteFileBytes(pdf, NestedFormsPdf(9, 10));
    services.cancelProgressAt = 0;
    Open(pdf);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.progressWindows.empty() && services.progressWindows[0].cancelled; },
                                30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->Importing(); }, 30000));
    QTest::qWait(0);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(window->windowTitle().toStdString(), title);   // the score's name stays

    // A file that is no PDF: its message, and the score on show stays.
    services.cancelProgressAt.reset();
    const std::string broken = ScoresDir() + "Broken.pdf";
    WriteText(broken, "%PDF-1.4 not really");
    Open(broken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.boxes.empty(); }, 30000));
    EXPECT_EQ(services.BoxTexts(),
              std::vector<std::string>{"악보 파일을 읽을 수 없습니다. 파일이 손상되었거나 잘렸습니다.\n" + broken});
    EXPECT_EQ(Header(Slot::Left), "Page #1");
    EXPECT_EQ(PageIn(Painted(Slot::Left)), 1);
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...ETUDE");
}

// A long PDF opens at its first spread while the rest of its pages are made: the progress window
// goes, the keys work at once, the headers count every page, and the exit gives up the rest and
// leaves no page behind.
TEST_F(WindowTest, ALongPdfOpensAtItsFirstSpreadWhileTheRestIsMade)
{
    const std::string pdf = ScoresDir() + "Long.pdf";
    WriteFileBytes(pdf, ManyPagesPdf(150, 595, 842, true));
    Start();
    Open(pdf);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ScoreOpen(); }, 60000));
    EXPECT_FALSE(importer->Importing());   // nothing modal: the rest is the score's own
    // Shown long before the last page is made (150 pages take seconds): a note says how far.
    int done = 0, total = 0;
    EXPECT_TRUE(importer->PagesComing(done, total));
    EXPECT_LT(done, 100);
    EXPECT_EQ(total, 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pagesComing()->isVisible(); }, 5000));
    EXPECT_NE(window->pagesComing()->text().toStdString().find(" / 150"), std::string::npos);
    EXPECT_EQ(viewer->PageCount(), 150);
    EXPECT_EQ(FullHeader(Slot::Left), "Page #1 / 150");
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_PageDown);
    EXPECT_EQ(FullHeader(Slot::Left), "Page #4 / 150");
    EXPECT_EQ(FullHeader(Slot::Right), "Page #5 / 150");
    const std::string work = viewer->WorkFolder();
    Close();
    EXPECT_TRUE(!fs::exists(work) || EntryNames(work).empty());
}
