// Program entry: the four windows, each created once in a fixed order, then the message loop.
#include "dialogs/Coda.h"
#include "dialogs/Resizing.h"
#include "dialogs/Talvor.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "viewer/MainUnit.h"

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

#ifndef FOLIVANT_VERSION
#define FOLIVANT_VERSION "1.0.1"
#endif

namespace {

const char* const kUsage =
    "Usage: folivant [PAGE-1 FILE]\n"
    "Shows a score whose pages are bitmap files in one folder: NAME.BMP is page 1,\n"
    "NAME1.BMP page 2, NAME2.BMP page 3 and so on. FILE names page 1; without it, open a\n"
    "score from the menu (right mouse button, Ctrl+F).\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "사용법: folivant [1쪽 파일]\n"
    "한 폴더 안의 비트맵 파일로 된 악보를 보여 줍니다: NAME.BMP가 1쪽, NAME1.BMP가 2쪽,\n"
    "NAME2.BMP가 3쪽입니다. 1쪽 파일을 주면 바로 엽니다. 주지 않으면 메뉴(마우스 오른쪽 단추,\n"
    "Ctrl+F)에서 악보를 여십시오.\n"
    "  --help     이 도움말을 보입니다\n"
    "  --version  버전을 보입니다\n";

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

int RunViewer(int& argc, char** argv)
{
    QApplication app(argc, argv);   // takes Qt's own options (-platform ...) out of argv
    QApplication::setApplicationName(QStringLiteral("Folivant"));
    QApplication::setApplicationVersion(QStringLiteral(FOLIVANT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("folivant"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/folivant/folivant.png")));
    CatchCloseRequests();

    TApplication application;
    ListenForCloseRequests(&app);
    PrepareInstallDir(BundledHelpText());

    // The argument's bytes as given: a file name need not be valid text.
    const std::string firstArgument = argc > 1 ? argv[1] : "";
    Form1 = new TForm1(firstArgument);
    Form2 = new TForm2;
    Form3 = new TForm3;
    Form4 = new TForm4;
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
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("Folivant " FOLIVANT_VERSION);
        return 0;
    }
    // The resources live in a static library; this registers them (global scope required).
    Q_INIT_RESOURCE(folivant);
    try {
        return RunViewer(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folivant: %s\n", e.what());
        return 1;
    }
}
