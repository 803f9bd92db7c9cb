// What the musician reads in boxes and dialogs: Korean, naming the musician's own files and
// folders, never a work copy.
#include "window/WindowFixture.h"

#include "window/Messages.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool NamesAWorkCopy(const std::vector<std::string>& texts, const std::string& workFolder)
{
    for (const std::string& text : texts)
        if (text.find(workFolder) != std::string::npos)
            return true;
    return false;
}

}   // namespace

// The command line: a missing file, a folder without a score, a folder with one.
TEST_F(WindowTest, CommandLineFileOrFolderIsToldInKorean)
{
    const std::string missing = ScoresDir() + "nowhere/Lost.BMP";
    Start(missing);
    EXPECT_EQ(services.BoxTexts(), std::vector<std::string>{"악보 파일이 없습니다.\n" + missing});
    Close();

    const std::string empty = ScoresDir() + "empty";
    fs::create_directories(empty);
    services.Clear();
    Start(empty);
    EXPECT_EQ(services.BoxTexts(), std::vector<std::string>{"이 폴더에는 악보 파일이 없습니다.\n" + empty});
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)");
    Close();

    MakeScore("Suite", 2, 40, 30, "suite");
    services.Clear();
    Start(ScoresDir() + "suite");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(window->windowTitle().toStdString(), "폴리반(Folivant)...SUITE");
    EXPECT_EQ(PageIn(Painted(Slot::Left)), 1);
    EXPECT_EQ(PageIn(Painted(Slot::Right)), 2);
}

// Error boxes in Korean name the score's own page; the open dialogs have Korean titles and the
// recordings' filter names are Korean.
TEST_F(WindowTest, ErrorBoxesAndDialogsAreKorean)
{
    const std::string page1 = MakeScore("Etude", 3);
    const std::string broken = ScoresDir() + "score/Etude2.BMP";
    WriteFileBytes(broken, {'B', 'M', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 54, 0, 0, 0});
    Start(page1);
    services.Clear();
    Press(Qt::Key_PageDown);
    EXPECT_EQ(services.BoxTexts(), std::vector<std::string>{"올바른 비트맵 그림이 아닙니다.\n" + broken});

    const std::string gone = ScoresDir() + "gone/";
    fs::create_directories(gone);
    services.Clear();
    Open(gone + "Gone.bmp");
    const std::vector<std::string> texts = services.BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "파일을 열 수 없습니다.\n" + gone + "Gone.bmp"), texts.end());
    EXPECT_FALSE(NamesAWorkCopy(texts, viewer->WorkFolder()));

    ASSERT_FALSE(services.fileRequests.empty());
    EXPECT_EQ(services.fileRequests.back().title, "악보 파일 열기");
    Open(page1);
    services.Clear();
    services.fileAnswers.push_back(std::nullopt);
    Choose(Command::Music);
    ASSERT_EQ(services.fileRequests.size(), 1u);
    EXPECT_EQ(services.fileRequests[0].title, "음악 파일 열기");
    EXPECT_EQ(services.fileRequests[0].filter.find(" file("), std::string::npos) << services.fileRequests[0].filter;
}

// Reports the window does not know are shown as they came; the settings file is named as it is.
TEST(MessageTexts, ErrorReportsInKorean)
{
    struct Case {
        const char* detail;
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"Cannot open file /w/ETUDE1.BMP", "/s/Etude1.bmp", "파일을 열 수 없습니다.\n/s/Etude1.bmp"},
        {"Cannot open file /s/x.bmp", "", "파일을 열 수 없습니다.\n/s/x.bmp"},
        {"Unable to write to /h/Folivant.ini", "/h/Folivant.ini", "파일에 쓸 수 없습니다.\n/h/Folivant.ini"},
        {"Bitmap image is not valid", "", "올바른 비트맵 그림이 아닙니다."},
        {"'x' is not a valid integer value", "", "'x' 은(는) 올바른 정수가 아닙니다."},
        {"Unknown error", "", "Unknown error"},
    };
    for (const Case& c : cases) {
        Effect e;
        e.kind = Effect::Kind::Message;
        e.message = MessageKind::Error;
        e.detail = c.detail;
        e.file = c.file;
        EXPECT_EQ(MessageText(e), c.shown) << c.detail;
    }
}

// The pre-concert check's report: the pages opened, those that failed, the slowest turn.
TEST(MessageTexts, PageCheckReport)
{
    struct Case {
        PageCheckReport check;
        const char* shown;
    };
    const Case cases[] = {
        {{12, {}, 7, 41.6}, "악보의 12쪽을 모두 열어 보았습니다.\n열리지 않는 쪽은 없습니다.\n가장 느린 넘김: 7쪽, 42 ms"},
        {{4, {1, 3}, 2, 0.4}, "악보의 4쪽을 모두 열어 보았습니다.\n열리지 않는 쪽: 1쪽, 3쪽\n가장 느린 넘김: 2쪽, 1 ms 미만"},
        {{1, {1}, 0, 0}, "악보의 1쪽을 모두 열어 보았습니다.\n열리지 않는 쪽: 1쪽"},
    };
    for (const Case& c : cases) {
        Effect e;
        e.kind = Effect::Kind::Message;
        e.message = MessageKind::PagesChecked;
        e.check = c.check;
        EXPECT_EQ(MessageText(e), c.shown);
        EXPECT_FALSE(IsErrorReport(e));
    }
    EXPECT_EQ(ProgressText(ProgressJob::CheckingPages), "악보의 모든 페이지를 열어 보는 중입니다...");
}
