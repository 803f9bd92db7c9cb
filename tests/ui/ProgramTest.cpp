// The real program: started with a score on its command line, closed by the system's close
// request, it leaves the settings file written and the work folder emptied of the score's copies.
#include "ui/ViewerFixture.h"

#include "platform/Files.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>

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

int FileCount(const std::string& folder)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.is_regular_file() ? 1 : 0;
    return n;
}

}   // namespace

TEST_F(ProgramTest, CommandLineScoreIsCopiedAndCleanedUpWhenTheProgramIsClosed)
{
    const std::string page1 = MakeScore("Concerto", 3);
    const auto scoreBefore = ReadFileBytes(page1);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FOLIVANT_HOME", QString::fromStdString(Home()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(FOLIVANT_BINARY, {QString::fromStdString(page1)});
    ASSERT_TRUE(program.waitForStarted(10000));

    // A copy appears under its name only once it is complete.
    const bool copied = WaitFor(
        [&] {
            return FileExists(WorkDir() + "Concerto.BMP") && FileExists(WorkDir() + "Concerto1.BMP") &&
                FileExists(WorkDir() + "Concerto2.BMP");
        },
        30000);
    EXPECT_TRUE(copied);
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();   // SIGTERM, as the session's close request
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
    EXPECT_EQ(FileCount(WorkDir()), 0);
    EXPECT_EQ(ReadFileBytes(page1), scoreBefore);
}

#endif
