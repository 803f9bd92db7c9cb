// Program entry: the command line, Qt's process-wide settings, the viewer and its window, the
// event loop. main owns the viewer and the window; nothing else reaches them.
#include "app/CommandLine.h"
#include "core/Files.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "imaging/resample.h"
#include "import/PageCache.h"
#include "import/ScoreImport.h"
#include "viewer/ScoreState.h"
#include "viewer/Settings.h"
#include "viewer/Viewer.h"
#include "window/MainWindow.h"
#include "window/Messages.h"
#include "window/ScoreImports.h"
#include "window/Services.h"
#include "window/Translations.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The session's close request (SIGTERM, also SIGINT and SIGHUP) ends the program with the usual
// shut-down at any moment: open message boxes are dismissed, the main window closes as its close
// button does (or at once after start-up, when the request comes during it), the score's work
// copies are deleted and the settings written, and no box of the shut-down waits for an answer.
// The handler only writes a byte into a pipe, which the event loop reads.
int closeRequestPipe[2] = {-1, -1};

extern "C" void OnCloseRequestSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    ssize_t ignored = ::write(closeRequestPipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

// Catches the signals from here on; a request that arrives before the window exists waits in the
// pipe until the event loop runs.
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

void ListenForCloseRequests(QObject* parent, std::function<void()> close)
{
    if (closeRequestPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(closeRequestPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [close = std::move(close)] {
        char bytes[64];
        while (::read(closeRequestPipe[0], bytes, sizeof bytes) > 0) {
        }
        close();
    });
}

// How long the end of the program waits for import threads still running after a cancel.
constexpr std::chrono::milliseconds kImportThreadsAtExit{300};

// FOLIVANT_PREPARE=0 turns off the pages made ahead.
bool PreparingWanted()
{
    const char* setting = std::getenv("FOLIVANT_PREPARE");
    return !(setting && std::string(setting) == "0");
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

// The program's folders, made when missing; an old install folder is taken over first, and what
// happened to it is told on stderr.
ProgramFolders PrepareProgramFolders(const std::string& helpText)
{
    const ProgramFolders folders = CurrentProgramFolders();
    const FolderMove move = TakeOverOldInstallFolder(folders, helpText);
    if (move.settingsMoved)
        std::fprintf(stderr, "folivant: settings moved from %sFolivant.ini to %sFolivant.ini\n",
                     folders.oldInstall.c_str(), folders.settings.c_str());
    if (move.workEntriesMoved > 0)
        std::fprintf(stderr, "folivant: %d work entries moved from %sWork/ to %s\n", move.workEntriesMoved,
                     folders.oldInstall.c_str(), folders.work.c_str());
    // What stays is told on the start that moved the rest, not on every start after it.
    if (move.settingsMoved || move.workEntriesMoved > 0)
        for (const std::string& left : move.left)
            std::fprintf(stderr, "folivant: left in the old install folder: %s\n", left.c_str());
    std::error_code error;
    std::filesystem::create_directories(folders.settings, error);
    std::filesystem::create_directories(folders.work, error);
    return folders;
}

int RunViewer(char* programName, const std::string& scoreFile, bool demo)
{
    // Qt sees the program's name only: the arguments are the program's own, read already.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Folivant"));
    QApplication::setApplicationVersion(QStringLiteral(FOLIVANT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.talvor.folivant"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/folivant/folivant.png")));
    // Dialogs that are not on screen are no reason to go on; only the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallKoreanQtTranslations();
    CatchCloseRequests();

    const std::string helpText = BundledHelpText();
    const ProgramFolders folders = PrepareProgramFolders(helpText);
    // The installed help file; a program run from its build folder places its own.
    std::string helpFolder = std::getenv("FOLIVANT_HOME") ? std::string() : InstalledHelpFolder();
    if (helpFolder.empty()) {
        helpFolder = folders.cache;
        PlaceHelpFile(helpFolder, helpText);
    }

    QtServices services;
    ImportOptions importOptions;
    importOptions.screen = PrimaryScreenSize();
    // Imported pages are kept between runs, within the size the settings allow.
    importOptions.cacheFolder = folders.cache + "Pages/";
    importOptions.cacheMaxBytes =
        PageCacheLimit(IniFile(folders.settings + kSettingsFileName).ReadString(kSettingsSection, "PageCacheMB", ""));
    ApplyImportProcessSettings(importOptions.memoryBudget);
    int code = 0;
    {
        ScoreImports importer(importOptions);
        ViewerOptions options;
        options.installDir = folders.settings;
        options.workRoot = folders.work;
        options.prepare = PreparingWanted();
        // FOLIVANT_ISA=portable|avx2|avx512 and FOLIVANT_THREADS=n choose how pages are resampled.
        options.resample = ParseResampleOptions(std::getenv("FOLIVANT_ISA"), std::getenv("FOLIVANT_THREADS"));
        options.importer = &importer;
        // A PDF score's pages are drawn by Poppler at the size they are shown fitted.
        options.pageRenderer = [](const std::string& file) { return OpenPdfRenderer(file); };
        options.scoreStateFile = ScoreStatePath();
        // The demo shows its pages fitted to the screen, so a newcomer sees whole pages at once.
        options.fitAtStart = demo;
        options.progress = [&services](ProgressJob job, bool cancellable) {
            return services.progressWindow(ProgressText(job), cancellable);
        };
        Viewer viewer(options);
        MainWindow window(viewer, services, helpFolder, &importer);
        services.setMainWindow(&window);
        // The session's close request: open boxes are dismissed and the window closes as its close
        // button closes it, so the usual shut-down runs (an import running is cancelled first).
        ListenForCloseRequests(&window, [&services, &window] {
            services.endSession();
            window.close();
        });
        window.start();
        window.openFromCommandLine(scoreFile);
        code = QApplication::exec();
        services.setMainWindow(nullptr);
    }
    // The window and the viewer are gone: the work copies deleted, the work folder given up. A
    // decoder that a cancel left running gets a moment to end; then the program ends without it,
    // as it may be anywhere inside its library.
    if (!WaitForImportThreads(kImportThreadsAtExit)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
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
        std::fprintf(stderr, "folivant: %s (folivant --help shows the usage)\n", line.error.c_str());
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
    if (!scoreFile.empty() && !FileExists(scoreFile) && !DirectoryExists(scoreFile))
        std::fprintf(stderr, "folivant: %s: no such file\n", scoreFile.c_str());

    try {
        return RunViewer(argv[0], scoreFile, line.demo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folivant: %s\n", e.what());
        return 1;
    }
}
