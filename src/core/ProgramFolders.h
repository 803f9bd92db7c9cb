#pragma once
// Where the program keeps its files, as a Linux user looks for them: the settings under
// $XDG_CONFIG_HOME/talvor/Folivant.ini, the work copies (thrown away at exit) under
// $XDG_CACHE_HOME/talvor/Folivant/Work/. FOLIVANT_HOME puts everything in that one folder
// instead, for tests and portable use.
//
// Earlier versions kept all of it in one install folder, $XDG_DATA_HOME/talvor/Folivant/. The
// first start that finds one takes it over: the settings file is copied to its new place and
// removed from the old one only once the copy reads back the same; whatever the old work folder
// holds is copied to the new one and removed only once copied (a window of an older version still
// running keeps its own); the help file placed there by start-up goes when it is unchanged. Files
// the program does not know stay, and so does the folder then.
#include <string>
#include <vector>

struct ProgramFolders {
    std::string settings;     // the settings file's folder, trailing '/'
    std::string work;         // the shared work folder, trailing '/'
    std::string cache;        // the program's cache folder (holds work), trailing '/'
    std::string oldInstall;   // the old install folder to take over; empty with FOLIVANT_HOME
};

// From the environment: FOLIVANT_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, HOME (XDG
// values that are not absolute are ignored, as the XDG rules say).
ProgramFolders CurrentProgramFolders();

// What taking over the old install folder did.
struct FolderMove {
    bool settingsMoved = false;
    int workEntriesMoved = 0;
    bool oldFolderRemoved = false;
    std::vector<std::string> left;   // what stays in the old folder, and why it could not move
};

// Takes the old install folder over into folders.settings and folders.work (see above); nothing
// when there is none. bundledHelp is the help text start-up placed there.
FolderMove TakeOverOldInstallFolder(const ProgramFolders& folders, const std::string& bundledHelp);
