// An imported score shown before all its pages are made: its first pages at once, the rest
// arriving while the musician reads. The fake importer hands over two pages and makes the others
// only when the viewer waits for them, so every page key that needs one asks for it.
#include "viewer/ModelFixture.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A step of a walk: a page key, go to page n, or the Segno jump to page n.
struct Step {
    enum Kind { Key, GoTo, Segno } kind;
    PageAction key;
    int page;
};

const std::vector<Step> kSteps = {
    {Step::Key, PageAction::NextPage, 0},     {Step::Key, PageAction::NextPage, 0},
    {Step::GoTo, PageAction::NextPage, 8},    {Step::Key, PageAction::PreviousPage, 0},
    {Step::Key, PageAction::NextPage, 0},     {Step::Key, PageAction::NextPage, 0},
    {Step::Key, PageAction::NextPage, 0},     {Step::Key, PageAction::FirstPage, 0},
    {Step::Segno, PageAction::NextPage, 6},   {Step::GoTo, PageAction::NextPage, 10},
};

class PagesComingTest : public ModelTest {
protected:
    // What both slots show after each step: page numbers and full headers.
    using Seen = std::vector<std::string>;

    Seen Walk(DisplayMode mode)
    {
        Start();
        if (mode != DisplayMode::TwoPages)
            Mode(mode);
        Open(ScoresDir() + "Etude.pdf");
        Seen seen;
        const auto record = [&] {
            seen.push_back(std::to_string(seen.size()) + ": " + std::to_string(Page(Slot::Left)) + " [" +
                           FullHeader(Slot::Left) + "] " + std::to_string(Page(Slot::Right)) + " [" +
                           FullHeader(Slot::Right) + "]");
        };
        record();
        for (const Step& step : kSteps) {
            if (step.kind == Step::Key)
                Press(step.key);
            else if (step.kind == Step::GoTo)
                Apply(viewer->GoToPage(step.page));
            else
                Jump(JumpMark::Segno, step.page);
            record();
        }
        Stop();
        return seen;
    }
};

}  // namespace

// Every mode walked while the pages are still coming shows what the same walk shows once they are
// all there: the right page in each slot, the header with the score's page count, "End Page" only
// after the last page.
TEST_F(PagesComingTest, WalkingWhileThePagesComeShowsWhatTheFinishedScoreShows)
{
    importer.pages = 9;
    for (DisplayMode mode : kAllModes) {
        SCOPED_TRACE(ModeName(mode));
        importer.early = 0;
        const Seen finished = Walk(mode);
        const std::vector<MessageKind> finishedMessages = messages;
        ClearRecords();

        importer.early = 2;
        const Seen coming = Walk(mode);
        EXPECT_EQ(coming, finished);
        EXPECT_EQ(messages, finishedMessages);
        ClearRecords();
        ASSERT_TRUE(importer.rest);
        // The walk needed pages that were not made yet and asked for them.
        EXPECT_FALSE(importer.rest->awaited.empty());
        EXPECT_FALSE(importer.rest->given);   // given up at the exit
    }
}

TEST_F(PagesComingTest, TheScoreCountsItsPagesBeforeTheyAreMade)
{
    importer.pages = 12;
    importer.early = 2;
    Start();
    Open(ScoresDir() + "Etude.pdf");
    EXPECT_EQ(viewer->PageCount(), 12);
    EXPECT_EQ(FullHeader(Slot::Left), "Page #1 / 12");
    ASSERT_TRUE(importer.rest);
    EXPECT_TRUE(importer.rest->awaited.empty());   // the first spread needed nothing more
    EXPECT_FALSE(fs::exists(Work() + "ETUDE2.BMP"));

    // The page asked for is the one made, not the pages before it.
    Apply(viewer->GoToPage(11));
    EXPECT_EQ(Page(Slot::Left), 11);
    EXPECT_EQ(Page(Slot::Right), 12);
    EXPECT_EQ(importer.rest->awaited, (std::vector<int>{10, 11}));
    EXPECT_FALSE(fs::exists(Work() + "ETUDE5.BMP"));
    // A page the score does not have is missing as ever, without waiting for anything.
    Apply(viewer->GoToPage(13));
    EXPECT_EQ(messages.back(), MessageKind::GoToPageMissing);
    EXPECT_EQ(importer.rest->awaited.size(), 2u);
}

// A later page that cannot be made is said once, naming it; the score keeps the pages before it and
// ends there, as a score with fewer pages would.
TEST_F(PagesComingTest, ALaterPageThatFailsEndsTheScoreBeforeIt)
{
    importer.pages = 8;
    importer.early = 2;
    importer.failLater = 5;
    Start();
    Mode(DisplayMode::Right);
    Open(ScoresDir() + "Etude.pdf");
    for (int i = 0; i < 3; ++i)
        Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Right), 4);
    EXPECT_TRUE(messages.empty());
    Press(PageAction::NextPage);
    ASSERT_EQ(messages, (std::vector<MessageKind>{MessageKind::ImportFailed}));
    const Effect* told = nullptr;
    for (const Effect& e : effects)
        if (e.kind == Effect::Kind::Message && e.message == MessageKind::ImportFailed)
            told = &e;
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->page, 5);
    EXPECT_EQ(told->detail, ScoresDir() + "Etude.pdf");
    EXPECT_EQ(Page(Slot::Right), 4);   // the page on show stays
    EXPECT_EQ(viewer->PageCount(), 4);
    // Said once: the next key finds the end of the score as any score's end.
    Press(PageAction::NextPage);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Page(Slot::Right), 4);
    Press(PageAction::PreviousPage);
    EXPECT_EQ(Page(Slot::Right), 3);
}

// Opening another score gives up the pages still coming before the work copies they would land
// among are deleted; the resizing tool waits for each page it needs.
TEST_F(PagesComingTest, AnotherOpeningGivesUpThePagesStillComing)
{
    importer.pages = 6;
    importer.early = 2;
    Start();
    Open(ScoresDir() + "Etude.pdf");
    const std::shared_ptr<FakeRest> first = importer.rest;
    ASSERT_TRUE(first && first->given);
    Open(ScoresDir() + "Waltz.pdf");
    EXPECT_FALSE(first->given);
    ASSERT_TRUE(importer.rest->given);
    EXPECT_FALSE(fs::exists(Work() + "ETUDE.BMP"));
    EXPECT_EQ(FullHeader(Slot::Left), "Page #1 / 6");

    // The resizing tool goes through every page, waiting for each still to come.
    Apply(viewer->StartResizing());
    Apply(viewer->ResizingBegin());
    for (int i = 0; i < 6 && viewer->ResizingTool().open; ++i)
        Apply(viewer->ResizingNext());
    EXPECT_FALSE(viewer->ResizingTool().open);
    EXPECT_EQ(importer.rest->awaited, (std::vector<int>{2, 3, 4, 5}));
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(fs::exists(Work() + "WALTZ" + (k ? std::to_string(k) : std::string()) + ".BMP")) << k;
    EXPECT_TRUE(errors.empty());
}

// The pre-concert check goes through every page of the score, each still to come made for it, and
// ends before a later page that cannot be made, which is said once.
TEST_F(PagesComingTest, ThePreConcertCheckTakesEveryPageAsItComes)
{
    importer.pages = 7;
    importer.early = 2;
    for (int failLater : {0, 6}) {
        SCOPED_TRACE(failLater);
        importer.failLater = failLater;
        Start();
        Open(ScoresDir() + "Etude.pdf");
        ClearRecords();
        Apply(viewer->CheckPages());
        const Effect* report = nullptr;
        for (const Effect& e : effects)
            if (e.kind == Effect::Kind::Message && e.message == MessageKind::PagesChecked)
                report = &e;
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->check.pagesChecked, failLater ? failLater - 1 : 7);
        EXPECT_TRUE(report->check.failedPages.empty());
        EXPECT_EQ(std::count(messages.begin(), messages.end(), MessageKind::ImportFailed), failLater ? 1 : 0);
        EXPECT_EQ(Page(Slot::Left), 1);   // nothing on show changes
        Stop();
    }
}
