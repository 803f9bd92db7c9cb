// The real program: started with a score on its command line, closed by the system's close
// request, it leaves the settings file written and the work folder emptied of the score's copies.
#include "ui/ViewerFixture.h"

#include "platform/Files.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

using ProgramTest = ViewerTest;

#ifndef FOLIVANT_BINARY

TEST_F(ProgramTest, CommandLineScoreIsCopiedAndCleanedUpWhenTheProgramIsClosed)
{
    GTEST_SKIP() << "the program is not part of this build";
}

#else

namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The folders the running windows keep their copies in.
std::vector<std::string> WindowFolders(const std::string& workRoot)
{
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(workRoot))
        if (entry.is_directory() && entry.path().filename().string().rfind("window-", 0) == 0)
            folders.push_back(entry.path().string() + "/");
    return folders;
}

// The window folder that holds all of the named copies, or empty.
std::string FolderHolding(const std::string& workRoot, const std::vector<std::string>& names)
{
    for (const std::string& folder : WindowFolders(workRoot)) {
        bool all = true;
        for (const std::string& name : names)
            all = all && FileExists(folder + name);
        if (all)
            return folder;
    }
    return std::string();
}

}   // namespace

class RunningProgram {
public:
    RunningProgram(const std::string& home, const std::string& argument)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FOLIVANT_HOME", QString::fromStdString(home));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(FOLIVANT_BINARY, argument.empty() ? QStringList() : QStringList{QString::fromStdString(argument)});
    }
    // SIGTERM, as the session's close request; true when the program ended normally with 0.
    bool Terminate()
    {
        process.terminate();
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0;
    }
    std::string Output() { return process.readAll().toStdString(); }
    QProcess process;
};

TEST_F(ProgramTest, CommandLineScoreIsCopiedAndCleanedUpWhenTheProgramIsClosed)
{
    const std::string page1 = MakeScore("Concerto", 3);
    const auto scoreBefore = ReadFileBytes(page1);

    RunningProgram program(Home(), page1);
    ASSERT_TRUE(program.process.waitForStarted(10000));
    // A copy appears under its name only once it is complete.
    EXPECT_TRUE(WaitFor([&] { return !FolderHolding(WorkRoot(), {"Concerto.BMP", "Concerto1.BMP", "Concerto2.BMP"}).empty(); },
                        60000));
    EXPECT_EQ(program.process.state(), QProcess::Running);

    EXPECT_TRUE(program.Terminate()) << program.Output();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
    EXPECT_TRUE(WindowFolders(WorkRoot()).empty());
    EXPECT_EQ(ReadFileBytes(page1), scoreBefore);
}

// Two windows on one install folder: closing one (its delete pattern SONG* would also match
// SongBook) leaves the other's copies whole.
TEST_F(ProgramTest, TwoWindowsOnOneInstallFolderKeepTheirOwnCopies)
{
    const std::string song = MakeScore("Song", 3);
    const std::string book = MakeScore("SongBook", 2, 40, 30, "book");
    RunningProgram first(Home(), song);
    RunningProgram second(Home(), book);
    ASSERT_TRUE(first.process.waitForStarted(10000) && second.process.waitForStarted(10000));
    const std::vector<std::string> bookPages = {"SongBook.BMP", "SongBook1.BMP"};
    ASSERT_TRUE(WaitFor([&] { return !FolderHolding(WorkRoot(), {"Song.BMP", "Song1.BMP", "Song2.BMP"}).empty() &&
                                  !FolderHolding(WorkRoot(), bookPages).empty(); },
                        60000));
    const std::string bookFolder = FolderHolding(WorkRoot(), bookPages);

    EXPECT_TRUE(first.Terminate()) << first.Output();
    EXPECT_EQ(ReadFileBytes(bookFolder + "SongBook.BMP"), ReadFileBytes(book));
    EXPECT_EQ(ReadFileBytes(bookFolder + "SongBook1.BMP"), ReadFileBytes(ScoresDir() + "book/SongBook1.BMP"));
    EXPECT_TRUE(second.Terminate()) << second.Output();
    EXPECT_TRUE(WindowFolders(WorkRoot()).empty());
}

// SIGTERM ends the program while a start-up box waits for OK (a score that cannot be copied), and
// while the settings file is a FIFO that the exit would otherwise wait on; the usual shut-down
// runs either way.
TEST_F(ProgramTest, CloseRequestEndsTheProgramWithABoxOpenOrAFifoAsSettings)
{
    {
        RunningProgram program(Home(), ScoresDir() + "nowhere/Lost.BMP");
        ASSERT_TRUE(program.process.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([&] { return !WindowFolders(WorkRoot()).empty(); }, 60000));
        QThread::msleep(1500);   // the copy has failed and its box waits
        EXPECT_TRUE(program.Terminate()) << program.Output();
        EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
    }
    {
        fs::remove(Home() + "Folivant.ini");
        ASSERT_EQ(::mkfifo((Home() + "Folivant.ini").c_str(), 0644), 0);
        const std::string page1 = MakeScore("Etude", 2);
        RunningProgram program(Home(), page1);
        ASSERT_TRUE(program.process.waitForStarted(10000));
        EXPECT_TRUE(WaitFor([&] { return !FolderHolding(WorkRoot(), {"Etude.BMP", "Etude1.BMP"}).empty(); }, 60000));
        EXPECT_TRUE(program.Terminate());
        EXPECT_NE(program.Output().find("Unable to write to " + Home() + "Folivant.ini"), std::string::npos);
        EXPECT_TRUE(WindowFolders(WorkRoot()).empty());
    }
}

#endif
