// The pre-concert check: every page of the open score made as the keys would show it, the pages
// that fail and the slowest named, and nothing on show, in the work folder or in the score's
// folder touched.
#include "viewer/ModelFixture.h"

#include "viewer/PagePreparer.h"

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

class ConcertCheckTest : public ModelTest {};

// Every file under a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const std::string& dir)
{
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

// Pages 1 to 6: page 2 far larger than the rest (the slowest to make), page 3 no bitmap, page 5
// missing, so page 6 lies past the first gap.
TEST_F(ConcertCheckTest, NamesTheBrokenAndSlowestPagesAndChangesNothing)
{
    const std::string score = MakeScore("RECITAL", 6);
    const std::string folder = ScoresDir() + "score/";
    WritePage(folder + "RECITAL1.BMP", 2, 1500, 1200);
    WriteFileBytes(folder + "RECITAL2.BMP", {'B', 'M', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 54, 0, 0, 0});
    fs::remove(folder + "RECITAL4.BMP");
    for (DisplayMode mode : kAllModes)
        for (bool scaled : {false, true})
            for (bool night : {false, true}) {
                SCOPED_TRACE(std::string(ModeName(mode)) + (scaled ? " scaled" : "") + (night ? " night" : ""));
                prepare = true;
                Start();
                Open(score);
                Mode(mode);
                if (scaled)
                    Apply(viewer->ToggleAutoScale());
                if (night)
                    Run(Command::NightMode);
                Press(PageAction::NextPage);
                viewer->Preparer()->WaitIdle();
                const SlotView left = viewer->Shows(Slot::Left), right = viewer->Shows(Slot::Right);
                const int index = viewer->PageIndex();
                const size_t held = viewer->Preparer()->MemoryUsed(), served = viewer->Preparer()->Served();
                const auto work = Snapshot(Work()), scores = Snapshot(ScoresDir()), home = Snapshot(Home());
                ClearRecords();
                progressWindows.clear();

                Run(Command::ConcertCheck);
                ASSERT_EQ(effects.size(), 1u);
                const Effect& e = effects[0];
                EXPECT_EQ(e.kind, Effect::Kind::Message);
                EXPECT_EQ(e.message, MessageKind::PagesChecked);
                EXPECT_EQ(e.check.pagesChecked, 4);
                EXPECT_EQ(e.check.failedPages, std::vector<int>{3});
                EXPECT_EQ(e.check.slowestPage, 2);
                EXPECT_GT(e.check.slowestMilliseconds, 0.0);
                EXPECT_EQ(progressWindows,
                          (std::vector<std::pair<ProgressJob, bool>>{{ProgressJob::CheckingPages, false}}));

                EXPECT_EQ(viewer->Shows(Slot::Left), left);
                EXPECT_EQ(viewer->Shows(Slot::Right), right);
                EXPECT_EQ(viewer->PageIndex(), index);
                viewer->Preparer()->WaitIdle();
                EXPECT_EQ(viewer->Preparer()->MemoryUsed(), held);
                EXPECT_EQ(Snapshot(Work()), work);
                EXPECT_EQ(Snapshot(ScoresDir()), scores);
                EXPECT_EQ(Snapshot(Home()), home);
                // The next page is still the one made ahead.
                Press(PageAction::PreviousPage);
                EXPECT_EQ(viewer->Preparer()->Served(), served + (mode == DisplayMode::TwoPages ? 2u : 1u));
                Stop();
                fs::remove(Home() + "Folivant.ini");   // each case starts from the same settings
            }
}

// Page 1 is always checked, as Home shows it, even when its work copy is gone; before any score
// the command does nothing.
TEST_F(ConcertCheckTest, WithoutAScoreAndWithPageOneGone)
{
    Start();
    EXPECT_FALSE(viewer->Enabled(Command::ConcertCheck));
    Run(Command::ConcertCheck);
    EXPECT_TRUE(effects.empty());

    Open(MakeScore("DUET", 2));
    fs::remove(viewer->PagePath(0));
    ClearRecords();
    Run(Command::ConcertCheck);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].check.pagesChecked, 2);
    EXPECT_EQ(effects[0].check.failedPages, std::vector<int>{1});
    EXPECT_EQ(effects[0].check.slowestPage, 2);
}

}  // namespace
