#pragma once
// The settings file, Folivant.ini in the install folder, as one table of typed entries over the
// profile (INI) format of core/IniFile. The file is read once at start-up; [Folivant] is written at
// shut-down, [PedalKeys] when the musician confirms the pedal dialog.
//
//   [Folivant]
//   DisplayMode=0       "0".."5"; missing or naming no mode: two pages ("0")
//   MoveAlm=1           "0" warning beep on, anything else off; missing: "1"
//   CaptionDispSet=0    "0" caption bar shown, anything else hidden; missing: "0"
//   KeepRatio=1         "1" overlays keep the page's proportions; written only once the file had
//                       it or the musician chose it
//   AutoScale=1         "1" a score opens fitted to the page areas; written only once the file had
//                       it or the musician chose it
//   FullScreen=1        "1" the window covers the whole screen; written only once the file had it
//                       or the musician chose it
//   PreparedPagesMB=256 memory for pages made ahead, clamped to 16..4096; never written
//   ResumeScores=1      "0" every score opens at page 1; anything else reopens a score at the page
//                       last shown; written only once the file had it or the musician chose it
//   NightMode=0         "1" pages are shown inverted; written as ResumeScores is
//   HalfPageTurns=0     "1" half-page turns in the single-page modes; written as ResumeScores is
//   MarginCrop=0        "1" pages are cut to the score's content box; written as ResumeScores is
//   [PedalKeys]         see Bindings.h
//
// Without a settings file every entry has its default and nothing is applied (the designed
// window); the file is made at shut-down.
#include "viewer/Bindings.h"
#include "viewer/Layout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class IniFile;

struct ViewerSettings {
    DisplayMode displayMode = DisplayMode::TwoPages;
    bool warningBeep = false;       // MoveAlm "0"
    bool captionBar = true;         // CaptionDispSet "0"
    bool keepProportions = false;   // KeepRatio "1"
    bool keepProportionsKept = false;   // KeepRatio was in the file or has been chosen since
    bool autoScale = false;         // AutoScale "1"
    bool autoScaleKept = false;
    bool fullScreen = false;        // FullScreen "1"
    bool fullScreenKept = false;
    int preparedPagesMB = 256;
    bool resumeScores = true;        // ResumeScores: a score reopens where it was left
    bool resumeScoresKept = false;   // ResumeScores was in the file or has been chosen since
    bool nightMode = false;          // NightMode: pages inverted, white notes on black
    bool nightModeKept = false;
    bool marginCrop = false;         // MarginCrop: pages cut to the score's content box
    bool marginCropKept = false;
    bool halfPageTurns = false;      // HalfPageTurns: the single-page modes turn half a page at a time
    bool halfPageTurnsKept = false;
    PedalSettings pedal;
};

constexpr int kPreparedPagesMBDefault = 256, kPreparedPagesMBMin = 16, kPreparedPagesMBMax = 4096;

// One entry of the [Folivant] section: where it is, its default text, how its text becomes the
// setting and back.
struct SettingEntry {
    const char* section;
    const char* key;
    const char* defaultText;   // what a missing key reads as
    std::function<void(ViewerSettings&, const std::string& text)> read;
    // The text written at shut-down; nothing: the entry is not written.
    std::function<std::optional<std::string>(const ViewerSettings&)> write;
};
// DisplayMode, MoveAlm, CaptionDispSet, KeepRatio, AutoScale, FullScreen, PreparedPagesMB, then
// ResumeScores, NightMode, HalfPageTurns and MarginCrop, in the order they are written.
const std::vector<SettingEntry>& SettingEntries();

// Reads every entry (the defaults when the file does not exist). skippedPedalKeys, when given,
// receives what [PedalKeys] held that could not be used.
ViewerSettings ReadSettings(const IniFile& file, std::vector<SkippedKey>* skippedPedalKeys = nullptr);
// Writes the [Folivant] entries in table order. A failed write raises EWriteError ("Unable to
// write to <path>") and the entries after it are not written.
void WriteSettings(IniFile& file, const ViewerSettings& settings);

extern const char* const kSettingsSection;   // "Folivant"
extern const char* const kSettingsFileName;  // "Folivant.ini"
