// Program entry: the four windows, each created once in a fixed order, then the message loop.
#include "app/CommandLine.h"
#include "dialogs/Coda.h"
#include "dialogs/Resizing.h"
#include "dialogs/Talvor.h"
#include "desktop/Application.h"
#include "core/Files.h"
#include "desktop/QtTranslations.h"
#include "mainwindow/MainUnit.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The session's close request (SIGTERM, also SIGINT and SIGHUP) ends the program with the usual
// shut-down at any moment: open message boxes are dismissed, the main window closes as its close
// button does (or at once after start-up, when the request comes during it), the score's work
// copies are deleted and the settings written, and no box of the shut-down waits for an answer.
// The handler only writes a byte into a pipe; whichever event loop runs (the main one or a box's)
// reads it.
int closeRequestPipe[2] = {-1, -1};

extern "C" void OnCloseRequestSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    ssize_t ignored = ::write(closeRequestPipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

// Catches the signals from here on; a request that arrives before the windows exist waits in
// the pipe until the message loop runs.
void CatchCloseRequests()
{
    if (::pipe2(closeRequestPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnCloseRequestSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void ListenForCloseRequests(QObject* parent)
{
    if (closeRequestPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(closeRequestPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[64];
        while (::read(closeRequestPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (Application)
            Application->RequestQuit();
    });
}

// The help file that start-up places in the install folder when it is missing there.
std::string BundledHelpText()
{
    QFile file(QStringLiteral(":/folivant/FoliHelp.hlp"));
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

int RunViewer(char* programName, const std::string& scoreFile)
{
    // Qt sees the program's name only: the arguments are the program's own, read already.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Folivant"));
    QApplication::setApplicationVersion(QStringLiteral(FOLIVANT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.talvor.folivant"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/folivant/folivant.png")));
    InstallKoreanQtTranslations();
    CatchCloseRequests();

    TApplication application;
    ListenForCloseRequests(&app);
    PrepareInstallDir(BundledHelpText());

    Form1 = new TForm1(scoreFile);
    Form2 = new TForm2;
    Form3 = new TForm3(*Form1);
    Form4 = new TForm4(*Form1, [](bool cancelled) { Form1->ResizingToolClosed(cancelled); });
    Form1->Show();
    Application->Run();

    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;   // runs FormDestroy: the work copies go, the settings are written
    Form1 = nullptr;
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    // The arguments' bytes as given: a file name need not be valid text.
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case CommandLine::Action::Version:
        std::puts("Folivant " FOLIVANT_VERSION);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "folivant: %s\n\n%s", line.error.c_str(), kUsage);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    std::string scoreFile = line.file;
    if (line.demo) {
        scoreFile = DemoScorePath();
        if (scoreFile.empty()) {
            std::fputs("folivant: the demo score is not installed (share/folivant/demo/SONATA.BMP)\n",
                       stderr);
            return 1;
        }
    }
    // The window says so too, in its own words; a terminal or a log gets it here.
    if (!scoreFile.empty() && !FileExists(scoreFile))
        std::fprintf(stderr, "folivant: %s: no such file\n", scoreFile.c_str());

    try {
        return RunViewer(argv[0], scoreFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folivant: %s\n", e.what());
        return 1;
    }
}
