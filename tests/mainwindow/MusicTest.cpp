// The music command: where the recording is looked for, in which order, and the dialog after.
#include "support/ViewerFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const char* const kRecordingFilter =
    "MP3 file(*.mp3)|*.mp3|Wave file(*.wav)|*.wav|Real Audio file(*.ram)|*.ram|Midi file(*.mid)|*.mid";

// The eight places of a recording of WALTZ, relative to the folder that holds the score's folder
// "Score", in the order they are tried.
const std::vector<std::string> kCandidates = {
    "Score/WALTZ.mp3", "MP3/WALTZ.mp3", "Score/WALTZ.wav", "WAV/WALTZ.wav",
    "Score/WALTZ.ram", "RAM/WALTZ.ram", "Score/WALTZ.mid", "MID/WALTZ.mid",
};

void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, {'I', 'D', '3'});
}

class MusicTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        CreateForms();
    }

    // Opens WALTZ from <root>/Score/ (a fresh root per call) and returns the root with a '/'.
    std::string OpenWaltzIn(const std::string& root)
    {
        OpenScore(MakeScore("WALTZ", 1, 8, 8, root + "/Score"));
        services.Clear();
        return ScoresDir() + root + "/";
    }

    // The music command, expecting exactly one document handed to the desktop, minimised.
    std::string MusicOpensOne()
    {
        Click(Form1->mnuMusic);
        EXPECT_TRUE(services.fileDialogs.empty());
        if (services.documents.size() != 1) {
            ADD_FAILURE() << services.documents.size() << " documents opened";
            return "";
        }
        EXPECT_EQ(services.documents[0].showCommand, SW_MINIMIZE);
        return services.documents[0].path;
    }
};

// The opened path must name the expected file as it stands on disk (the desktop's file system
// is case-sensitive even where the search is not).
void ExpectSameFile(const std::string& opened, const std::string& expected)
{
    ASSERT_TRUE(fs::exists(opened)) << opened;
    EXPECT_TRUE(fs::equivalent(opened, expected)) << opened << " is not " << expected;
}
}   // namespace

TEST_F(MusicTest, EachCandidateBeatsAllThatFollowIt)
{
    for (size_t k = 0; k < kCandidates.size(); ++k) {
        SCOPED_TRACE(kCandidates[k]);
        std::string root = OpenWaltzIn("order" + std::to_string(k));
        for (size_t later = k; later < kCandidates.size(); ++later)
            Touch(root + kCandidates[later]);
        ExpectSameFile(MusicOpensOne(), root + kCandidates[k]);
    }
}

TEST_F(MusicTest, RecordingFoundWhereverItIsAndInAnyLetterCase)
{
    struct Case {
        const char* what;
        std::vector<std::string> present;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"only the MIDI file in the sibling MID folder", {"MID/WALTZ.mid"}, "MID/WALTZ.mid"},
        {"MP3 beside the score beats a WAV in the sibling folder",
         {"Score/WALTZ.mp3", "WAV/WALTZ.wav"}, "Score/WALTZ.mp3"},
        {"MP3 in the sibling folder beats a WAV beside the score",
         {"Score/WALTZ.wav", "MP3/WALTZ.mp3"}, "MP3/WALTZ.mp3"},
        {"sibling folder and file in other letter case", {"mid/waltz.MID"}, "mid/waltz.MID"},
        {"file beside the score in mixed case", {"Score/Waltz.Ram", "MID/WALTZ.mid"}, "Score/Waltz.Ram"},
        {"a folder named like a recording is not one", {"Score/WALTZ.mp3/x", "RAM/WALTZ.ram"},
         "RAM/WALTZ.ram"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = OpenWaltzIn("case" + std::to_string(n++));
        for (const std::string& file : c.present)
            Touch(root + file);
        ExpectSameFile(MusicOpensOne(), root + c.expected);
    }
}

TEST_F(MusicTest, EachUseOpensTheRecordingAgain)
{
    std::string root = OpenWaltzIn("again");
    Touch(root + "Score/WALTZ.mp3");
    Click(Form1->mnuMusic);
    Click(Form1->mnuMusic);
    ASSERT_EQ(services.documents.size(), 2u);
    EXPECT_EQ(services.documents[0].path, services.documents[1].path);
}

TEST_F(MusicTest, OddCharactersInTheScoreNameReachTheDesktopUnchanged)
{
    const std::string name = "A \"B\"; C's $(x) `y` & z";
    OpenScore(MakeScore(name, 1, 8, 8, "odd"));
    services.Clear();
    const std::string recording = ScoresDir() + "odd/" + name + ".mp3";
    Touch(recording);
    Click(Form1->mnuMusic);
    ASSERT_EQ(services.documents.size(), 1u);
    EXPECT_EQ(services.documents[0].path, recording);
}

TEST_F(MusicTest, NothingFoundAsksForTheFileAndOpensTheChoice)
{
    std::string root = OpenWaltzIn("dialog");
    const std::string chosen = ScoresDir() + "elsewhere/it's \"our\" song; rm -rf ~ & echo.mp3";
    Touch(chosen);
    services.fileAnswers.push_back(chosen);

    Click(Form1->mnuMusic);

    ASSERT_EQ(services.fileDialogs.size(), 1u);
    EXPECT_EQ(services.fileDialogs[0].filter, kRecordingFilter);
    ASSERT_EQ(services.documents.size(), 1u);
    EXPECT_EQ(services.documents[0].path, chosen);
    EXPECT_EQ(services.documents[0].showCommand, SW_MINIMIZE);
    // The caption names what is being played, not the last place looked in.
    EXPECT_EQ(Form1->Caption(), chosen);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(MusicTest, CancellingTheDialogOpensNothingAndKeepsTheCaption)
{
    OpenWaltzIn("cancel");
    const std::string caption = Form1->Caption();
    services.fileAnswers.push_back(std::nullopt);

    Click(Form1->mnuMusic);

    EXPECT_EQ(services.fileDialogs.size(), 1u);
    EXPECT_TRUE(services.documents.empty());
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(Form1->Caption(), caption);
}
