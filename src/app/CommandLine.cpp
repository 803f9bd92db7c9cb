#include "app/CommandLine.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const char* const kUsage =
    "Usage: folivant [OPTION] [PAGE-1 FILE]\n"
    "Shows a score whose pages are bitmap files in one folder: NAME.BMP is page 1,\n"
    "NAME1.BMP page 2, NAME2.BMP page 3 and so on. FILE names page 1; without it, open a\n"
    "score from the menu (right mouse button, Ctrl+F). Ctrl+A fits the pages to the screen.\n"
    "  --demo         open the demo score\n"
    "  -h, --help     show this text\n"
    "  -v, --version  show the version\n"
    "  --             what follows is a file name, even if it starts with '-'\n"
    "Qt's own options are not read here; its environment variables are (QT_QPA_PLATFORM,\n"
    "QT_SCALE_FACTOR ...).\n"
    "\n"
    "사용법: folivant [옵션] [1쪽 파일]\n"
    "한 폴더 안의 비트맵 파일로 된 악보를 보여 줍니다: NAME.BMP가 1쪽, NAME1.BMP가 2쪽,\n"
    "NAME2.BMP가 3쪽입니다. 1쪽 파일을 주면 바로 엽니다. 주지 않으면 메뉴(마우스 오른쪽 단추,\n"
    "Ctrl+F)에서 악보를 여십시오. Ctrl+A는 페이지를 화면에 맞춥니다.\n"
    "  --demo         보기 악보를 엽니다\n"
    "  -h, --help     이 도움말을 보입니다\n"
    "  -v, --version  버전을 보입니다\n"
    "  --             뒤의 인자는 '-'로 시작해도 파일 이름입니다\n";

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    auto refuse = [&line](const std::string& why) {
        line.action = CommandLine::Action::Refuse;
        line.error = why;
        return line;
    };
    bool optionsEnd = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnd = true;
            } else if (argument == "-h" || argument == "--help") {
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
    if (line.demo && !line.file.empty())
        return refuse("--demo opens the demo score; name no other file with it");
    return line;
}

std::string DemoScorePath()
{
    std::vector<fs::path> folders;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        folders.push_back(self.parent_path().parent_path() / "share/folivant/demo");
#ifdef FOLIVANT_DATADIR
    folders.push_back(fs::path(FOLIVANT_DATADIR) / "demo");
#endif
#ifdef FOLIVANT_SOURCE_DATADIR
    folders.push_back(fs::path(FOLIVANT_SOURCE_DATADIR) / "demo");
#endif
    for (const fs::path& folder : folders) {
        const fs::path page1 = folder / "SONATA.BMP";
        if (fs::is_regular_file(page1, ec))
            return page1.lexically_normal().string();
    }
    return std::string();
}
