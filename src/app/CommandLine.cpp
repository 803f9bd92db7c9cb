/*
 * Turns the program's arguments into one CommandLine value, and finds the program's data on disk.
 * ParseCommandLine returns at the first help, version or refused argument; otherwise it gathers
 * one file name and the demo flag, and main acts on the result. DemoScorePath and
 * InstalledHelpFolder both walk the list that DataFolders builds and take the first folder that
 * holds their file, so the order of that list decides which copy wins.
 */
#include "app/CommandLine.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const char* const kUsage =
    "Usage: folivant [OPTION] [SCORE-FILE | FOLDER]\n"
    "Shows a score: bitmap pages in one folder (NAME.BMP is page 1, NAME1.BMP page 2 and so\n"
    "on), PNG, JPEG or TIFF pages named the same way, a PDF file or a TIFF file of several\n"
    "pages. FILE names page 1 or the PDF or TIFF file; a folder opens the score in it.\n"
    "Without it, open a score from the menu (right mouse button, Ctrl+F) or drop its file on\n"
    "the window. Ctrl+A fits the pages to the screen, F11 shows the window full screen.\n"
    "  --demo         open the demo score\n"
    "  -h, --help     show this text\n"
    "  -v, --version  show the version\n"
    "  --             what follows is a file name, even if it starts with '-'\n"
    "Qt's own options are not read here; its environment variables are (QT_QPA_PLATFORM,\n"
    "QT_SCALE_FACTOR ...).\n"
    "\n"
    "사용법: folivant [옵션] [악보 파일 | 폴더]\n"
    "악보를 보여 줍니다: 한 폴더 안의 비트맵 페이지(NAME.BMP가 1쪽, NAME1.BMP가 2쪽 …),\n"
    "같은 방식으로 이름 붙인 PNG·JPEG·TIFF 페이지, PDF 파일, 여러 장이 든 TIFF 파일.\n"
    "1쪽 파일(또는 PDF·TIFF 파일)을 주면 바로 엽니다. 폴더를 주면 그 안의 악보를 엽니다.\n"
    "주지 않으면 메뉴(마우스 오른쪽 단추, Ctrl+F)에서 열거나 파일을 창에 끌어다 놓으십시오.\n"
    "Ctrl+A는 페이지를 화면에 맞추고, F11은 전체 화면입니다.\n"
    "  --demo         보기 악보를 엽니다\n"
    "  -h, --help     이 도움말을 보입니다\n"
    "  -v, --version  버전을 보입니다\n"
    "  --             뒤의 인자는 '-'로 시작해도 파일 이름입니다\n";

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Returns a copy of line in which a file or demo flag read earlier may still be set, so
    // callers must look at action first.
    auto refuse = [&line](const std::string& why) {
        line.action = CommandLine::Action::Refuse;
        line.error = why;
        return line;
    };
    bool optionsEnd = false;
    for (const std::string& argument : arguments) {
        // A lone "-" is too short to count as an option here and gets its own refusal below; after
        // "--" it is an ordinary file name.
        if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnd = true;
            } else if (argument == "-h" || argument == "--help") {
                // Arguments after this one are not looked at: "-h --bad" shows the help, while
                // "--bad -h" is refused.
                line.action = CommandLine::Action::Help;
                return line;
            } else if (argument == "-v" || argument == "--version") {
                line.action = CommandLine::Action::Version;
                return line;
            } else if (argument == "--demo") {
                line.demo = true;
            } else {
                return refuse("unknown option '" + argument + "'");
            }
            continue;
        }
        if (!optionsEnd && argument == "-")
            return refuse("unknown option '-' (a score is a file, not standard input)");
        if (argument.empty())
            continue;
        if (!line.file.empty())
            return refuse("one score at a time: '" + line.file + "' and '" + argument + "'");
        line.file = argument;
    }
    // Checked after the loop so that the order does not matter: "--demo A.BMP" and "A.BMP --demo"
    // are both refused.
    if (line.demo && !line.file.empty())
        return refuse("--demo opens the demo score; name no other file with it");
    return line;
}

namespace {

// The installed data folders, in the order they are searched: beside the installed program, the
// one the program was built for, and (sourceToo) the source tree's.
std::vector<fs::path> DataFolders(bool sourceToo)
{
    std::vector<fs::path> folders;
    std::error_code ec;
    // The link names the running program, and two steps up lead to its prefix: /usr/bin/folivant
    // gives /usr/share/folivant. If the link can't be read, this folder is left out.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        folders.push_back(self.parent_path().parent_path() / "share/folivant");
#ifdef FOLIVANT_DATADIR
    folders.push_back(fs::path(FOLIVANT_DATADIR));
#endif
#ifdef FOLIVANT_SOURCE_DATADIR
    if (sourceToo)
        folders.push_back(fs::path(FOLIVANT_SOURCE_DATADIR));
#endif
    (void)sourceToo;
    return folders;
}

}   // namespace

// The source tree's help file still has its version to be filled in: only installed ones count.
std::string InstalledHelpFolder()
{
    std::error_code ec;
    // With an error code passed, a folder that is missing or unreadable counts as not holding the
    // file instead of throwing.
    for (const fs::path& folder : DataFolders(false))
        if (fs::is_regular_file(folder / "FoliHelp.hlp", ec))
            return folder.lexically_normal().string() + "/";
    return std::string();
}

std::string DemoScorePath()
{
    std::error_code ec;
    // The source tree comes last, so an installed demo is preferred to it.
    for (const fs::path& folder : DataFolders(true)) {
        const fs::path page1 = folder / "demo/SONATA.BMP";
        if (fs::is_regular_file(page1, ec))
            return page1.lexically_normal().string();
    }
    return std::string();
}
