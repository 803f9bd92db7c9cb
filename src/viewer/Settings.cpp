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

// A flag written only once it was read or chosen: "1" on, anything else off.
SettingEntry KeptFlag(const char* key, bool ViewerSettings::*flag, bool ViewerSettings::*kept)
{
    return {kSettingsSection, key, "",
            [flag, kept](ViewerSettings& s, const std::string& text) {
                s.*flag = text == "1";
                s.*kept = !text.empty();
            },
            [flag, kept](const ViewerSettings& s) {
                return s.*kept ? std::optional<std::string>(s.*flag ? "1" : "0") : std::nullopt;
            }};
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
        KeptFlag("KeepRatio", &ViewerSettings::keepProportions, &ViewerSettings::keepProportionsKept),
        KeptFlag("AutoScale", &ViewerSettings::autoScale, &ViewerSettings::autoScaleKept),
        KeptFlag("FullScreen", &ViewerSettings::fullScreen, &ViewerSettings::fullScreenKept),
        {kSettingsSection, "PreparedPagesMB", "",
         [](ViewerSettings& s, const std::string& text) { s.preparedPagesMB = ClampedMegabytes(text); },
         [](const ViewerSettings&) { return std::optional<std::string>(); }},
        // On unless turned off; written once the file held the key or the musician chose.
        {kSettingsSection, "ResumeScores", "",
         [](ViewerSettings& s, const std::string& text) {
             s.resumeScores = text != "0";
             s.resumeScoresKept = !text.empty();
         },
         [](const ViewerSettings& s) {
             return s.resumeScoresKept ? std::optional<std::string>(s.resumeScores ? "1" : "0") : std::nullopt;
         }},
        KeptFlag("NightMode", &ViewerSettings::nightMode, &ViewerSettings::nightModeKept),
        KeptFlag("HalfPageTurns", &ViewerSettings::halfPageTurns, &ViewerSettings::halfPageTurnsKept),
        KeptFlag("MarginCrop", &ViewerSettings::marginCrop, &ViewerSettings::marginCropKept),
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
