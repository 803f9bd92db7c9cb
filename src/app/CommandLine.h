#pragma once
// The program's command line, read before the window system starts: Qt is handed no arguments,
// so none of the program's (a score named "-style=x.BMP", say) is taken as one of Qt's options.
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::string file;      // the page-1 file to open; empty: none
    bool demo = false;     // --demo: open the demo score
    std::string error;     // why the line is refused (Action::Refuse)
};

// Reads the arguments after the program name. An argument that starts with '-' is an option
// unless it comes after "--"; an empty argument names nothing.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text (English, then Korean).
extern const char* const kUsage;

// Page 1 of the demo score: beside the installed program (../share/folivant/demo), in the data
// folder the program was built for, or in the source tree it was built from. Empty when none.
std::string DemoScorePath();
// The folder of the installed help file (FoliHelp.hlp): beside the installed program or in the
// data folder the program was built for; empty when neither holds it.
std::string InstalledHelpFolder();
