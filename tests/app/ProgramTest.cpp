// The real program: started with a score on its command line, closed by the system's close
// request, it leaves the settings file written and the work folder emptied of the score's copies.
#include "window/WindowFixture.h"

#include "core/Files.h"
#include "import/HostileFiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

class ProgramTest : public WindowTest {
protected:
    // The work folder of the install folder, holding each running program's folder.
    std::string WorkRoot() const { return Home() + "Work/"; }
};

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

// Starts the program headless with its own install folder.
void Launch(QProcess& program, const QStringList& arguments, const std::string& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FOLIVANT_HOME", QString::fromStdString(home));
    program.setProcessEnvironment(env);
    program.start(FOLIVANT_BINARY, arguments);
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
        process.setProcessChannelMode(QProcess::MergedChannels);
        Launch(process, argument.empty() ? QStringList() : QStringList{QString::fromStdString(argument)}, home);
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
        EXPECT_NE(program.Output().find("파일에 쓸 수 없습니다.\n" + Home() + "Folivant.ini"), std::string::npos)
            << program.Output();
        EXPECT_TRUE(WindowFolders(WorkRoot()).empty());
    }
}

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the program to its end (the command-line answers come before any window).
ProgramRun RunProgram(const QStringList& arguments, const std::string& home)
{
    QProcess program;
    Launch(program, arguments, home);
    ProgramRun run;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitCode();
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    return run;
}

}   // namespace

TEST_F(ProgramTest, CommandLineOptionsAreAnsweredOnTheTerminalAndOthersRefused)
{
    const struct {
        QStringList arguments;
        int exitCode;
        const char* out;   // expected in stdout
        const char* err;   // expected in stderr ("" when nothing is written there)
    } cases[] = {
        {{"--help"}, 0, "Usage: folivant [OPTION] [SCORE-FILE | FOLDER]", ""},
        {{"-h", "SONATA.BMP"}, 0, "--demo", ""},
        {{"--version"}, 0, "Folivant 1.", ""},
        {{"-v"}, 0, "Folivant 1.", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        // Options Qt would take for its own never reach it: refused like any other.
        {{"-style=x.BMP"}, 2, "", "unknown option '-style=x.BMP'"},
        {{"-platform", "xcb"}, 2, "", "unknown option '-platform'"},
        {{"A.BMP", "B.BMP"}, 2, "", "one score at a time"},
        {{"--demo", "A.BMP"}, 2, "", "--demo"},
    };
    for (const auto& c : cases) {
        const std::string args = c.arguments.join(' ').toStdString();
        const ProgramRun run = RunProgram(c.arguments, Home());
        EXPECT_EQ(run.exitCode, c.exitCode) << args;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << args << ": " << run.out;
        if (*c.err) {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << args << ": " << run.err;
            // One line, pointing at the usage.
            EXPECT_EQ(run.err.find("Usage: folivant"), std::string::npos) << args;
            EXPECT_NE(run.err.find("folivant --help"), std::string::npos) << args;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
            EXPECT_TRUE(run.out.empty()) << args;
        } else {
            EXPECT_TRUE(run.err.empty()) << args << ": " << run.err;
        }
    }
    // Nothing was started: no settings file written.
    EXPECT_FALSE(FileExists(Home() + "Folivant.ini"));
}

namespace {

// Starts the program and reads what it writes to stderr while it runs, then ends it.
std::string StderrOfRunningProgram(const QStringList& arguments, const std::string& home,
                                   const std::string& awaited)
{
    QProcess program;
    Launch(program, arguments, home);
    std::string err;
    WaitFor(
        [&] {
            program.waitForReadyRead(100);
            err += program.readAllStandardError().toStdString();
            return err.find(awaited) != std::string::npos || program.state() != QProcess::Running;
        },
        20000);
    program.kill();   // an error box may be waiting for an answer
    program.waitForFinished(10000);
    return err;
}

}   // namespace

TEST_F(ProgramTest, MissingScoreIsReportedOnStderrAndTheDemoScoreOpens)
{
    const std::string missing = ScoresDir() + "NOWHERE.BMP";
    EXPECT_NE(StderrOfRunningProgram({QString::fromStdString(missing)}, Home(), "no such file")
                  .find(missing + ": no such file"),
              std::string::npos);

    // A file named like an option is opened after "--".
    MakeScore("-style=x", 1);
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(ScoresDir() + "score"));
    Launch(program, {"--", "-style=x.BMP"}, Home());
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(WaitFor([&] { return !FolderHolding(WorkRoot(), {"-style=x.BMP"}).empty(); }, 60000));
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardError().toStdString().find("folivant:"), std::string::npos);

    // --demo opens the demo score of the source tree (the build's own program finds it there).
    Launch(program, {"--demo"}, Home());
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(WaitFor([&] { return !FolderHolding(WorkRoot(), {"SONATA4.BMP"}).empty(); }, 60000));
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
}

// SIGINT while the command line's score is imported, its page drawn for hours: the import is
// cancelled, the usual shut-down runs and the program ends within a second (the rest of the bound
// is room for a loaded machine and the sanitizers), leaving no work folder behind.
TEST_F(ProgramTest, CloseRequestDuringAnImportEndsTheProgramInTime)
{
    const std::string nested = ScoresDir() + "nested.pdf";
    WriteFileBytes(nested, NestedFormsPdf(9, 10));
    RunningProgram program(Home(), nested);
    ASSERT_TRUE(program.process.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return !WindowFolders(WorkRoot()).empty(); }, 60000));
    QThread::msleep(1500);   // the page is being drawn
    ASSERT_EQ(program.process.state(), QProcess::Running);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(static_cast<pid_t>(program.process.processId()), SIGINT);
    ASSERT_TRUE(program.process.waitForFinished(60000));
    EXPECT_LT(sinceSignal.elapsed(), 2500);
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0) << program.Output();
    EXPECT_EQ(ReadSettings(), "[Folivant]\nDisplayMode=0\nMoveAlm=1\nCaptionDispSet=0\n");
    EXPECT_TRUE(WindowFolders(WorkRoot()).empty());
}

#endif
