#pragma once
// The viewer's own state: the display mode and options, the open score, the page being shown and
// the work copies. The main window holds one; the dialogs read and change it and nothing else of
// the main window.
#include "image/Bitmap.h"
#include "viewer/PedalKeys.h"

#include <memory>
#include <string>

// The six display modes in the order of their one-character codes, which the settings file keeps.
enum class DisplayModeKind {
    TwoPages,    // "0": pages side by side in the left and right slots
    Left,        // "1": one page in the left slot
    Right,       // "2": one page in the right slot
    Centre,      // "3": one page in the right slot, placed in the middle
    TurnedCCW,   // "4": one page in the right slot, turned a quarter turn counter-clockwise
    TurnedCW,    // "5": one page in the right slot, turned a quarter turn clockwise
    None,        // any other text names no mode
};

// The mode a code names: "0".."5", exactly one character; None for anything else.
DisplayModeKind ParseDisplayMode(const std::string& code);
// The code of a mode ("0".."5"); empty for None.
std::string DisplayModeCode(DisplayModeKind mode);
// Quarter turns counter-clockwise the rotation step gives a page: 1 in mode "4", 3 in mode "5",
// none otherwise.
int ModeTurns(DisplayModeKind mode);
// Whether the mode shows a page in the left slot ("0", "1") and in the right slot ("0", "2".."5").
bool ShowsLeftSlot(DisplayModeKind mode);
bool ShowsRightSlot(DisplayModeKind mode);

struct ViewerState {
    std::string DisplayMode;      // "0".."5", or whatever the settings file held
    std::string MoveAlm;          // "0" warning beep on, "1" off
    std::string CaptionDispSet;   // "0" caption bar shown, "1" hidden
    std::string KeepRatio = "0";  // "1": the overlays keep the page's proportions; "0" off
    int ScoreLoaded = 0;
    int PageIndex = 0;
    int JumpTarget = 0;
    std::string FirstPageFile;
    std::string PageBase;
    std::string PageFile;
    std::string OpenedFile;
    std::string CopyPattern;
    std::string WorkDir;
    std::string WorkBase;
    std::string SourceDir;
    std::string ScoreName;
    std::string TempName;
    std::string AttrFile;
    int WorkChanged = 0;
    int HasSecondPage = 0;
    std::unique_ptr<Bitmap> RotateBmp;
    int ScaledL = 0;
    int ScaledR = 0;
    PedalSettings Pedal;          // the [PedalKeys] section, read at start-up

    // The mode DisplayMode names.
    DisplayModeKind Mode() const { return ParseDisplayMode(DisplayMode); }

    // Path of the page with 0-based index k: FirstPageFile for 0, else PageBase + k + ".BMP".
    std::string PagePath(int k) const;
    // The work copy of page 1 of the score being opened, WorkBase + ".BMP": FirstPageFile to be.
    std::string FirstPageOfWorkBase() const;
    // Whether a page file of the open score exists. Pages are only ever looked for in the work
    // folder: with no score open the paths are bare names such as "1.BMP", which would find
    // files in whatever folder the program was started from.
    bool PageExists(const std::string& path) const;
};

// The file of the page with 0-based index k >= 1 of a score whose page 1 is base + ".BMP":
// base + k + ".BMP", so page 2 is NAME1.BMP and page 11 is NAME10.BMP.
std::string NumberedPagePath(const std::string& base, int k);

// "Page #" followed by the page number, the header label of a slot.
std::string PageLabel(int pageNumber);

// Cuts the last four characters (a dot and a three-letter extension) after trimming trailing
// characters of code 32 or less; the length cut from is the length before trimming.
std::string CutLastFour(const std::string& text);
