#include "viewer/Settings.h"

#include "core/IniFile.h"

#include <algorithm>
#include <cstdlib>

const char* const kSettingsSection = "Folivant";
const char* const kSettingsFileName = "Folivant.ini";

namespace {

// A flag stored as "0" for on: any other text (a damaged value, an empty one) reads as off, as it
// always has; only a missing key takes the designed default.
std::optional<std::string> ZeroMeansOn(bool on) { return std::string(on ? "0" : "1"); }

// "1" or "0", written once the file held the key or the musician chose the option.
std::optional<std::string> KeptFlag(bool on, bool kept)
{
    return kept ? std::optional<std::string>(on ? "1" : "0") : std::nullopt;
}

int ClampedMegabytes(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        return kPreparedPagesMBDefault;
    return static_cast<int>(std::clamp<long>(value, kPreparedPagesMBMin, kPreparedPagesMBMax));
}

}  // namespace

const std::vector<SettingEntry>& SettingEntries()
{
    static const std::vector<SettingEntry> entries = {
        {kSettingsSection, "DisplayMode", "0",
         [](ViewerSettings& s, const std::string& text) {
             // A value that names no mode would leave every page unshown: two pages.
             s.displayMode = ParseDisplayMode(text).value_or(DisplayMode::TwoPages);
         },
         [](const ViewerSettings& s) { return std::optional<std::string>(DisplayModeCode(s.displayMode)); }},
        {kSettingsSection, "MoveAlm", "1", [](ViewerSettings& s, const std::string& text) { s.warningBeep = text == "0"; },
         [](const ViewerSettings& s) { return ZeroMeansOn(s.warningBeep); }},
        {kSettingsSection, "CaptionDispSet", "0",
         [](ViewerSettings& s, const std::string& text) { s.captionBar = text == "0"; },
         [](const ViewerSettings& s) { return ZeroMeansOn(s.captionBar); }},
        // Off unless the file says otherwise; a file without the key is written back without it.
        {kSettingsSection, "KeepRatio", "",
         [](ViewerSettings& s, const std::string& text) {
             s.keepProportions = text == "1";
             s.keepProportionsKept = !text.empty();
         },
         [](const ViewerSettings& s) {
             return s.keepProportionsKept ? std::optional<std::string>(s.keepProportions ? "1" : "0")
                                          : std::nullopt;
         }},
        {kSettingsSection, "PreparedPagesMB", "",
         [](ViewerSettings& s, const std::string& text) { s.preparedPagesMB = ClampedMegabytes(text); },
         [](const ViewerSettings&) { return std::optional<std::string>(); }},
        {kSettingsSection, "ResumeScores", "",
         [](ViewerSettings& s, const std::string& text) {
             s.resumeScores = text != "0";
             s.resumeScoresKept = !text.empty();
         },
         [](const ViewerSettings& s) { return KeptFlag(s.resumeScores, s.resumeScoresKept); }},
        {kSettingsSection, "NightMode", "",
         [](ViewerSettings& s, const std::string& text) {
             s.nightMode = text == "1";
             s.nightModeKept = !text.empty();
         },
         [](const ViewerSettings& s) { return KeptFlag(s.nightMode, s.nightModeKept); }},
        {kSettingsSection, "HalfPageTurns", "",
         [](ViewerSettings& s, const std::string& text) {
             s.halfPageTurns = text == "1";
             s.halfPageTurnsKept = !text.empty();
         },
         [](const ViewerSettings& s) { return KeptFlag(s.halfPageTurns, s.halfPageTurnsKept); }},
    };
    return entries;
}

ViewerSettings ReadSettings(const IniFile& file, std::vector<SkippedKey>* skippedPedalKeys)
{
    ViewerSettings settings;
    if (!file.Exists()) {
        if (skippedPedalKeys)
            skippedPedalKeys->clear();
        return settings;
    }
    for (const SettingEntry& entry : SettingEntries())
        entry.read(settings, file.ReadString(entry.section, entry.key, entry.defaultText));
    settings.pedal = ReadPedalSettings(file, skippedPedalKeys);
    return settings;
}

void WriteSettings(IniFile& file, const ViewerSettings& settings)
{
    for (const SettingEntry& entry : SettingEntries())
        if (const std::optional<std::string> text = entry.write(settings))
            file.WriteString(entry.section, entry.key, *text);
}
