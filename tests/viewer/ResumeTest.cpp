// What is kept of each score between runs: the state file itself, and a score taken up again where
// the musician left it.
#include "viewer/ModelFixture.h"

#include "viewer/ScoreState.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

class ScoreStateTest : public ::testing::Test {
protected:
    ScoreIdentity Score(const std::string& path, uint64_t size = 100)
    {
        ScoreIdentity id;
        id.path = path;
        id.size = size;
        id.inode = 7;
        id.modifiedNs = 1700000000123456789;
        return id;
    }
    TempDir dir_;
    std::string file_ = dir_.File("state/ScoreState.txt");
};

// Kept marks come back from a fresh reader; a score whose file changed is a new score; each path
// has one line, the most recent first.
TEST_F(ScoreStateTest, RoundTrip)
{
    {
        ScoreStateFile state(file_);
        EXPECT_TRUE(state.Remember(Score("/scores/a b/Sonata.bmp"), {4, 2, 7}));
        EXPECT_TRUE(state.Remember(Score("/scores/Etude.pdf"), {0, 0, 3}));
        EXPECT_TRUE(state.Remember(Score("/scores/a b/Sonata.bmp"), {5, 2, 0}));
    }
    ScoreStateFile state(file_);
    ScoreMarks marks;
    ASSERT_TRUE(state.Find(Score("/scores/a b/Sonata.bmp"), marks));
    EXPECT_TRUE(marks == (ScoreMarks{5, 2, 0}));
    ASSERT_TRUE(state.Find(Score("/scores/Etude.pdf"), marks));
    EXPECT_TRUE(marks == (ScoreMarks{0, 0, 3}));
    EXPECT_FALSE(state.Find(Score("/scores/Etude.pdf", 101), marks));
    ScoreIdentity moved = Score("/scores/Etude.pdf");
    moved.modifiedNs += 1;
    EXPECT_FALSE(state.Find(moved, marks));
    const std::string text = ReadText(file_);
    EXPECT_EQ(text.rfind("5\t2\t0\t100\t1700000000123456789\t7\t/scores/a b/Sonata.bmp\n", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// Only the last scores are kept; lines that do not read are passed over, the good ones kept.
TEST_F(ScoreStateTest, BoundedAndTolerant)
{
    fs::create_directories(dir_.File("state"));
    WriteText(file_, "garbage\n1\t2\t3\n-1\t0\t0\t100\t1700000000123456789\t7\t/bad/negative\n"
                     "1\t0\t0\t100\t1700000000123456789\t7\trelative/path\n"
                     "3\t1\t2\t100\t1700000000123456789\t7\t/good\tname\n");
    ScoreStateFile state(file_);
    ScoreMarks marks;
    EXPECT_FALSE(state.Find(Score("/bad/negative"), marks));
    EXPECT_FALSE(state.Find(Score("relative/path"), marks));
    ASSERT_TRUE(state.Find(Score("/good\tname"), marks));
    EXPECT_TRUE(marks == (ScoreMarks{3, 1, 2}));

    for (int i = 0; i < 205; ++i)
        ASSERT_TRUE(state.Remember(Score("/scores/" + std::to_string(i)), {i, 0, 0}));
    const std::string text = ReadText(file_);
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), ScoreStateFile::kMaxScores);
    ScoreStateFile again(file_);
    EXPECT_TRUE(again.Find(Score("/scores/204"), marks));
    EXPECT_TRUE(again.Find(Score("/scores/5"), marks));
    EXPECT_FALSE(again.Find(Score("/scores/4"), marks));
    EXPECT_FALSE(again.Find(Score("/good\tname"), marks));
}

TEST(ScoreStatePathTest, UnderFolivantHomeElseTheStateFolder)
{
    const char* home = std::getenv("FOLIVANT_HOME");
    const std::string saved = home ? home : "";
    ::setenv("FOLIVANT_HOME", "/opt/fol", 1);
    EXPECT_EQ(ScoreStatePath(), "/opt/fol/ScoreState.txt");
    ::unsetenv("FOLIVANT_HOME");
    ::setenv("XDG_STATE_HOME", "/st", 1);
    EXPECT_EQ(ScoreStatePath(), "/st/talvor/Folivant/ScoreState.txt");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(ScoreStatePath(), std::string(std::getenv("HOME")) + "/.local/state/talvor/Folivant/ScoreState.txt");
    ::unsetenv("XDG_STATE_HOME");
    if (!saved.empty())
        ::setenv("FOLIVANT_HOME", saved.c_str(), 1);
}

class ResumeTest : public ModelTest {
protected:
    ResumeTest() { scoreStateFile = Home() + "state/ScoreState.txt"; }
};

// Left on page 4 with Segno 2 and Coda 5: the next run opens there, in every way a score is
// opened, with both marks; Home still goes to page 1, and nothing is written beside the score.
TEST_F(ResumeTest, ReopeningTakesUpWhereTheScoreWasLeft)
{
    const std::string score = MakeScore("SONATA", 6);
    const std::set<std::string> scoreFolder = Listing(ScoresDir() + "score");
    Start();
    Open(score);
    Mode(DisplayMode::Left);
    for (int i = 0; i < 3; ++i)
        Press(PageAction::NextPage);
    Apply(viewer->SetJumpText(JumpMark::Segno, "2"));
    Apply(viewer->SetJumpText(JumpMark::Coda, "5"));
    Stop();

    for (bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "open command");
        if (commandLine) {
            Start(score);
        } else {
            Start();
            Open(score);
        }
        EXPECT_EQ(viewer->PageIndex(), 3);
        EXPECT_EQ(Page(Slot::Left), 4);
        EXPECT_EQ(Header(Slot::Left), "Page #4");
        EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "2");
        EXPECT_EQ(viewer->JumpText(JumpMark::Coda), "5");
        Press(PageAction::CodaJump);
        EXPECT_EQ(Page(Slot::Left), 5);
        Press(PageAction::SegnoJump);
        EXPECT_EQ(Page(Slot::Left), 2);
        EXPECT_TRUE(messages.empty());
        Press(PageAction::FirstPage);
        EXPECT_EQ(Page(Slot::Left), 1);
        Press(PageAction::NextPage);
        Press(PageAction::NextPage);
        Press(PageAction::NextPage);
        Stop();
    }
    EXPECT_EQ(Listing(ScoresDir() + "score"), scoreFolder);
}

// The two-page view puts the page left on on the left; another score, a score saved over, and the
// option turned off all start at page 1 with nothing set.
TEST_F(ResumeTest, WhatStartsAtPageOne)
{
    const std::string sonata = MakeScore("SONATA", 6);
    const std::string etude = MakeScore("ETUDE", 4, 40, 30, "etude");
    Start();
    Open(sonata);
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    Apply(viewer->SetJumpText(JumpMark::Segno, "3"));
    Open(etude);   // the sonata is left on its third page
    EXPECT_EQ(viewer->PageIndex(), 0);
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "1");
    Open(sonata);
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_EQ(Page(Slot::Right), 4);
    EXPECT_EQ(Header(Slot::Right), "Page #4");
    Stop();

    // The score's page 1 saved over with another size: a new score.
    WritePage(sonata, 1, 42, 30);
    Start();
    Open(sonata);
    EXPECT_EQ(viewer->PageIndex(), 0);
    Press(PageAction::NextPage);
    Stop();

    Start();
    Open(sonata);
    ASSERT_EQ(viewer->PageIndex(), 1);
    ASSERT_TRUE(viewer->Checked(Command::ResumeScores));
    Run(Command::ResumeScores);
    EXPECT_FALSE(viewer->Checked(Command::ResumeScores));
    Stop();
    EXPECT_NE(ReadSettings().find("ResumeScores=0\n"), std::string::npos) << ReadSettings();
    Start();
    EXPECT_FALSE(viewer->Checked(Command::ResumeScores));
    Open(sonata);
    EXPECT_EQ(viewer->PageIndex(), 0);
    EXPECT_EQ(Page(Slot::Left), 1);
    ClearRecords();
    Press(PageAction::SegnoJump);
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::SegnoNotSet});
}

}   // namespace
