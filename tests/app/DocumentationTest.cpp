// The manual page and the help file against the program: every command-line option, every key of
// the menu commands and the page actions, every settings key and every environment variable the
// program reads is described in both (the environment in the manual page).
#include "app/CommandLine.h"
#include "viewer/Bindings.h"
#include "viewer/Keys.h"
#include "viewer/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Documents {
    std::string manual, help;
};

Documents ReadDocuments()
{
    const fs::path data = fs::path(FOLIVANT_SOURCE_DIR) / "data";
    Documents d{Read(data / "man/folivant.1"), Read(data / "FoliHelp.hlp")};
    // Manual pages write a hyphen as "\-".
    for (size_t at = d.manual.find("\\-"); at != std::string::npos; at = d.manual.find("\\-", at))
        d.manual.erase(at, 1);
    return d;
}

// A key as the documents name it: the key-name table's short names written out.
std::string DocumentedKey(const KeyChord& chord)
{
    std::string text = KeyChordText(chord);
    for (const auto& [shortName, longName] : {std::pair<const char*, const char*>{"PgDown", "Page Down"},
                                              {"PgUp", "Page Up"},
                                              {"Ins", "Insert"}}) {
        const std::string s = shortName;
        if (text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0 &&
            (text.size() == s.size() || text[text.size() - s.size() - 1] == '+'))
            text = text.substr(0, text.size() - s.size()) + longName;
    }
    return text;
}

// The environment variables the program's sources read.
std::set<std::string> EnvironmentRead()
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(FOLIVANT_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file())
            continue;
        const std::string text = Read(entry.path());
        for (const std::string call : {"getenv(\"", "Env(\"", "env(\"", "XdgFolder(\""})
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                const size_t start = at + call.size(), end = text.find('"', start);
                const std::string name = text.substr(start, end - start);
                if (!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos)
                    names.insert(name);
            }
    }
    names.erase("HOME");   // the manual names the folders under "~"
    return names;
}

}   // namespace

TEST(Documentation, OptionsKeysSettingsAndEnvironmentAreDescribed)
{
    const Documents docs = ReadDocuments();
    ASSERT_FALSE(docs.manual.empty());
    ASSERT_FALSE(docs.help.empty());

    // The usage's option lines: "  -h, --help     show this text".
    std::set<std::string> options;
    std::istringstream usage(kUsage);
    for (std::string line; std::getline(usage, line);) {
        std::istringstream words(line);
        for (std::string word; words >> word && word[0] == '-';) {
            if (word.back() == ',')
                word.pop_back();
            if (word.size() > 1 && word.find_first_not_of('-') != std::string::npos)
                options.insert(word);
        }
    }
    EXPECT_GE(options.size(), 5u);
    for (const std::string& o : options) {
        EXPECT_NE(docs.manual.find(o), std::string::npos) << "manual page: " << o;
        EXPECT_NE(docs.help.find(o), std::string::npos) << "help file: " << o;
    }

    std::vector<std::string> keys;
    for (const CommandBinding& b : CommandBindings())
        keys.push_back(DocumentedKey(b.key));
    for (const PageBinding& b : PedalKeyMap::Standard().Rows())
        keys.push_back(DocumentedKey(b.key));
    for (const std::string& k : keys) {
        EXPECT_NE(docs.manual.find(k), std::string::npos) << "manual page: key " << k;
        EXPECT_NE(docs.help.find(k), std::string::npos) << "help file: key " << k;
    }

    std::vector<std::string> settings = {"PedalKeys", "IgnoreHeldPedal", "KeepFocus"};
    for (const SettingEntry& e : SettingEntries())
        settings.push_back(e.key);
    for (PageAction a : kPageActions)
        settings.push_back(PageActionEntry(a));
    for (const std::string& s : settings) {
        EXPECT_NE(docs.manual.find(s), std::string::npos) << "manual page: setting " << s;
        EXPECT_NE(docs.help.find(s), std::string::npos) << "help file: setting " << s;
    }

    const std::set<std::string> environment = EnvironmentRead();
    EXPECT_GE(environment.size(), 5u);
    const size_t section = docs.manual.find(".SH ENVIRONMENT");
    ASSERT_NE(section, std::string::npos);
    const std::string described = docs.manual.substr(section, docs.manual.find(".SH ", section + 1) - section);
    for (const std::string& v : environment)
        EXPECT_NE(described.find(v), std::string::npos) << "manual page: environment " << v;

    // The help file also tells of the other score kinds and of the pedal dialog.
    for (const char* words : {"PDF", "TIFF", "페달과 키 설정"})
        EXPECT_NE(docs.help.find(words), std::string::npos) << words;
}
