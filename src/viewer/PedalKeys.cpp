/*
 * Maps shortcuts to page actions through one list of keys per action, built from a preset or from
 * the settings, searched on each press and written back as text. A key stands in at most one list:
 * Assign and Read go through Holder to keep it so, while the presets fill the lists directly and
 * must be disjoint as written. Missing and empty entries mean different things throughout, since
 * the first brings back standard keys and the second leaves an action with none.
 */
#include "viewer/PedalKeys.h"

#include "core/IniFile.h"

#include <algorithm>

const char* const kPedalSection = "PedalKeys";

namespace {

// No line of a settings file can hold a line break, so this default tells a missing entry apart
// from an empty one.
const char* const kMissing = "\n";

// The keys of one entry, or nothing when a name in it is no key. Blanks around names are allowed
// and a key named twice counts once.
std::optional<std::vector<TShortCut>> ParseEntry(const std::string& text)
{
    // A blank text returns this empty list rather than nothing, so Read counts the entry as read
    // and adds no standard keys to it.
    std::vector<TShortCut> keys;
    if (text.find_first_not_of(" \t") == std::string::npos)
        return keys;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const TShortCut key = PortableTextToShortCut(name);
        // One bad name discards the whole entry, keys already parsed included, and Read then falls
        // back to the standard keys for that action.
        if (key == 0)
            return std::nullopt;
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
        if (comma == std::string::npos)
            return keys;
        start = comma + 1;
    }
}

// "1" or "0"; anything else keeps the default.
bool ReadFlag(const IniFile& settings, const char* entry, bool defaultValue)
{
    const std::string value = settings.ReadString(kPedalSection, entry, kMissing);
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return defaultValue;
}

}   // namespace

TShortCut KeyWithModifiers(uint16_t key, TShiftState shift)
{
    TShortCut k = key;
    if (shift.Shift)
        k |= scShift;
    if (shift.Ctrl)
        k |= scCtrl;
    if (shift.Alt)
        k |= scAlt;
    return k;
}

const char* PageActionEntry(PageAction action)
{
    switch (action) {
    case PageAction::NextPage:
        return "NextPage";
    case PageAction::PreviousPage:
        return "PreviousPage";
    case PageAction::FirstPage:
        return "FirstPage";
    case PageAction::SegnoJump:
        return "SegnoJump";
    case PageAction::CodaJump:
        return "CodaJump";
    }
    return "";
}

uint16_t PageActionKey(PageAction action)
{
    switch (action) {
    case PageAction::NextPage:
        return VK_NEXT;
    case PageAction::PreviousPage:
        return VK_PRIOR;
    case PageAction::FirstPage:
        return VK_HOME;
    case PageAction::SegnoJump:
        return VK_LEFT;
    case PageAction::CodaJump:
        return VK_RIGHT;
    }
    return 0;
}

PedalKeyMap PedalKeyMap::Standard()
{
    PedalKeyMap map;
    // The lists stand in the order of PageAction, because Index turns an action straight into a
    // position.
    map.keys_ = {{{VK_NEXT}, {VK_PRIOR}, {VK_HOME}, {VK_LEFT, VK_DOWN}, {VK_RIGHT, VK_UP}}};
    return map;
}

PedalKeyMap PedalKeyMap::ArrowPedal()
{
    PedalKeyMap map;
    // Ctrl with an arrow is a different shortcut from the bare arrow, so both can be held by
    // different actions.
    map.keys_ = {{{VK_NEXT, VK_RIGHT, VK_DOWN},
                  {VK_PRIOR, VK_LEFT, VK_UP},
                  {VK_HOME},
                  {ShortCut(VK_LEFT, scCtrl), ShortCut(VK_DOWN, scCtrl)},
                  {ShortCut(VK_RIGHT, scCtrl), ShortCut(VK_UP, scCtrl)}}};
    return map;
}

PedalKeyMap PedalKeyMap::SpacePedal()
{
    constexpr uint16_t kBackspace = 8, kSpace = 32;
    PedalKeyMap map = Standard();
    map.keys_[Index(PageAction::NextPage)].push_back(kSpace);
    map.keys_[Index(PageAction::PreviousPage)].push_back(kBackspace);
    return map;
}

std::optional<PageAction> PedalKeyMap::Holder(TShortCut key) const
{
    for (PageAction action : kPageActions) {
        const auto& keys = Keys(action);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return action;
    }
    return std::nullopt;
}

std::optional<PageAction> PedalKeyMap::Lookup(uint16_t key, TShiftState shift) const
{
    if (auto action = Holder(KeyWithModifiers(key, shift)))
        return action;
    // In the arrow map, Ctrl+Left finds SegnoJump above, but Ctrl+Shift+Left matches no entry and
    // comes here, where bare Left gives PreviousPage: modifiers are dropped all at once, not one
    // by one.
    return Holder(key);
}

std::optional<PageAction> PedalKeyMap::Assign(TShortCut key, PageAction action)
{
    const std::optional<PageAction> before = Holder(key);
    // Without this return the key would move to the end of its own list and its action would be
    // reported as having lost it.
    if (before == action)
        return std::nullopt;
    Remove(key);
    keys_[Index(action)].push_back(key);
    return before;
}

void PedalKeyMap::Remove(TShortCut key)
{
    for (auto& keys : keys_)
        keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
}

std::string PedalKeyMap::EntryText(PageAction action) const
{
    std::string text;
    for (TShortCut key : Keys(action)) {
        if (!text.empty())
            text += ',';
        text += ShortCutToPortableText(key);
    }
    return text;
}

PedalKeyMap PedalKeyMap::Read(const IniFile& settings)
{
    const PedalKeyMap standard = Standard();
    // An empty optional stands for a missing or unusable entry, an empty vector for an action
    // deliberately left without keys.
    std::array<std::optional<std::vector<TShortCut>>, kPageActionCount> read;
    for (PageAction action : kPageActions) {
        const std::string text = settings.ReadString(kPedalSection, PageActionEntry(action), kMissing);
        if (text != kMissing)
            read[Index(action)] = ParseEntry(text);
    }
    // Entries read from the file come first, in the order of the actions; the standard keys of
    // the others fill in only the keys nobody has taken.
    PedalKeyMap map;
    for (PageAction action : kPageActions)
        if (read[Index(action)])
            for (TShortCut key : *read[Index(action)])
                if (!map.Holder(key))
                    map.keys_[Index(action)].push_back(key);
    // A second pass, so that a standard key can't take one the file gives to a later action. If
    // the file holds only NextPage with Left, SegnoJump gets just Down from its standard Left and
    // Down.
    for (PageAction action : kPageActions)
        if (!read[Index(action)])
            for (TShortCut key : standard.Keys(action))
                if (!map.Holder(key))
                    map.keys_[Index(action)].push_back(key);
    return map;
}

void PedalKeyMap::Write(IniFile& settings) const
{
    // Actions without keys are written too, as empty text; leaving them out would restore their
    // standard keys at the next Read.
    for (PageAction action : kPageActions)
        settings.WriteString(kPedalSection, PageActionEntry(action), EntryText(action));
}

PedalSettings PedalSettings::Read(const IniFile& settings)
{
    PedalSettings s;
    s.keys = PedalKeyMap::Read(settings);
    s.ignoreHeldPedal = ReadFlag(settings, "IgnoreHeldPedal", s.ignoreHeldPedal);
    s.keepFocus = ReadFlag(settings, "KeepFocus", s.keepFocus);
    return s;
}

void PedalSettings::Write(IniFile& settings) const
{
    keys.Write(settings);
    settings.WriteString(kPedalSection, "IgnoreHeldPedal", ignoreHeldPedal ? "1" : "0");
    settings.WriteString(kPedalSection, "KeepFocus", keepFocus ? "1" : "0");
}
