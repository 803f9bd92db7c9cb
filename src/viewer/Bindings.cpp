/*
 * Decides which key runs which menu command or page action, and moves the page-action keys between
 * memory and the settings file. Menu keys are a constant table searched by exact chord. Page keys
 * live in a PedalKeyMap, one list per action, with each chord under at most one action.
 * ReadPedalSettings fills an empty map in three steps: entries from the file, then standard keys
 * nobody holds, then GiveEveryActionAKey for actions still empty. WritePedalSettings stores the
 * same section as text that the reader parses back.
 */
#include "viewer/Bindings.h"

#include "core/IniFile.h"

#include <algorithm>

const char* const kPedalSection = "PedalKeys";

namespace {

// No line of a settings file can hold a line break, so this default tells a missing entry apart
// from an empty one.
const char* const kMissing = "\n";

KeyChord Bare(int k) { return {k, 0}; }
KeyChord Ctrl(int k) { return {k, key::ControlModifier}; }

// "1" or "0"; anything else keeps the default.
bool ReadFlag(const IniFile& settings, const char* entry, bool defaultValue)
{
    // A missing entry comes back as kMissing, which matches neither digit, so absent and malformed
    // values both end at the default.
    const std::string value = settings.ReadString(kPedalSection, entry, kMissing);
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return defaultValue;
}

}  // namespace

// The settings file stores entries under these strings, so changing one makes the entries already
// saved under it read as missing. The final return covers a value outside the enum.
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

Command ModeCommand(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::TwoPages:
        return Command::TwoPages;
    case DisplayMode::Left:
        return Command::LeftPage;
    case DisplayMode::Right:
        return Command::RightPage;
    case DisplayMode::Centre:
        return Command::CentrePage;
    case DisplayMode::TurnedCCW:
        return Command::TurnedCCW;
    case DisplayMode::TurnedCW:
        return Command::TurnedCW;
    }
    return Command::TwoPages;
}

// Inverts ModeCommand by trying each mode in turn, so a changed pairing needs editing in one place
// only. It relies on the DisplayMode values running from 0 without gaps. A command that is no
// mode, such as Command::DisplayModes, gives nothing.
std::optional<DisplayMode> CommandMode(Command command)
{
    for (int m = 0; m < kDisplayModeCount; ++m)
        if (ModeCommand(static_cast<DisplayMode>(m)) == command)
            return static_cast<DisplayMode>(m);
    return std::nullopt;
}

const std::vector<CommandBinding>& CommandBindings()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Insert has two rows that differ only in Shift, which is why a search must compare
    // the whole chord.
    static const std::vector<CommandBinding> rows = {
        {Ctrl('F'), Command::OpenScore},
        {Ctrl('G'), Command::GoToPage},
        {Bare(key::Insert), Command::TurnedCW},
        {{key::Insert, key::ShiftModifier}, Command::TurnedCCW},
        {Ctrl('L'), Command::LeftPage},
        {Ctrl('R'), Command::RightPage},
        {Ctrl('C'), Command::CentrePage},
        {Ctrl('B'), Command::TwoPages},
        {Ctrl('T'), Command::CaptionBar},
        {Ctrl('A'), Command::AutoScale},
        {Ctrl('W'), Command::WarningBeep},
        {Ctrl('I'), Command::NightMode},
        {Ctrl('E'), Command::MarginCrop},
        {Ctrl('P'), Command::Music},
        {Ctrl('N'), Command::WindowNormal},
        {Ctrl('M'), Command::WindowMaximised},
        {Ctrl('S'), Command::WindowMinimised},
        {Bare(key::F11), Command::FullScreen},
        {Bare(key::F1), Command::Manual},
        {Bare(key::F2), Command::MakerInfo},
        {Bare(key::F3), Command::About},
        {Ctrl('X'), Command::Exit},
    };
    return rows;
}

// Unlike PedalKeyMap::Lookup, this has no fallback to the bare key: F1 finds a command, Shift+F1
// finds none.
std::optional<Command> CommandForKey(const KeyChord& chord)
{
    for (const CommandBinding& b : CommandBindings())
        if (b.key == chord)
            return b.command;
    return std::nullopt;
}

PedalKeyMap PedalKeyMap::Standard()
{
    PedalKeyMap map;
    // Lists match actions by position, so their order must follow PageAction: next, previous,
    // first, Segno, Coda.
    map.keys_ = {{{Bare(key::PageDown)},
                  {Bare(key::PageUp)},
                  {Bare(key::Home)},
                  {Bare(key::Left), Bare(key::Down)},
                  {Bare(key::Right), Bare(key::Up)}}};
    return map;
}

PedalKeyMap PedalKeyMap::ArrowPedal()
{
    PedalKeyMap map;
    // Ctrl+Left has a row of its own here, so Lookup gives SegnoJump for it, while Shift+Left has
    // none and falls back to bare Left, the previous page.
    map.keys_ = {{{Bare(key::PageDown), Bare(key::Right), Bare(key::Down)},
                  {Bare(key::PageUp), Bare(key::Left), Bare(key::Up)},
                  {Bare(key::Home)},
                  {Ctrl(key::Left), Ctrl(key::Down)},
                  {Ctrl(key::Right), Ctrl(key::Up)}}};
    return map;
}

PedalKeyMap PedalKeyMap::SpacePedal()
{
    PedalKeyMap map = Standard();
    // Appended after the standard key, so Page Down and Page Up go on working and stay first in
    // their lists.
    map.keys_[Index(PageAction::NextPage)].push_back(Bare(key::Space));
    map.keys_[Index(PageAction::PreviousPage)].push_back(Bare(key::Backspace));
    return map;
}

std::vector<PageBinding> PedalKeyMap::Rows() const
{
    std::vector<PageBinding> rows;
    for (PageAction action : kPageActions)
        for (const KeyChord& k : Keys(action))
            rows.push_back({k, action});
    return rows;
}

std::optional<PageAction> PedalKeyMap::Holder(const KeyChord& chord) const
{
    for (PageAction action : kPageActions) {
        const auto& keys = Keys(action);
        // No chord sits under two actions, so the order of this search does not affect the answer.
        if (std::find(keys.begin(), keys.end(), chord) != keys.end())
            return action;
    }
    return std::nullopt;
}

std::optional<PageAction> PedalKeyMap::Lookup(const KeyChord& chord) const
{
    if (auto action = Holder(chord))
        return action;
    return Holder(Bare(chord.key));
}

// Does not consult CommandForKey, so a caller has to rule out menu keys first, as
// ReadPedalSettings does.
std::optional<PageAction> PedalKeyMap::Assign(const KeyChord& chord, PageAction action)
{
    const std::optional<PageAction> before = Holder(chord);
    // The action already has this key. Leaving here keeps the key's place in the list, which
    // removing and appending would move to the end.
    if (before == action)
        return std::nullopt;
    Remove(chord);
    keys_[Index(action)].push_back(chord);
    return before;
}

void PedalKeyMap::Remove(const KeyChord& chord)
{
    for (auto& keys : keys_)
        keys.erase(std::remove(keys.begin(), keys.end(), chord), keys.end());
}

// Example: the file gives FirstPage only PgDown and has no NextPage entry. NextPage is then empty
// and its one standard key is held, so PgDown is taken from FirstPage and reported. The next round
// finds FirstPage empty and gives it Home, which is free; the third finds no empty action and
// stops.
std::vector<SkippedKey> PedalKeyMap::GiveEveryActionAKey()
{
    const PedalKeyMap standard = Standard();
    std::vector<SkippedKey> taken;
    // Standard keys of different actions never coincide, so an action that receives its own
    // standard keys keeps them; each round settles at least one action, and five rounds settle all.
    std::array<bool, kPageActionCount> settled{};
    for (int round = 0; round < kPageActionCount; ++round) {
        const auto empty = std::find_if(kPageActions.begin(), kPageActions.end(),
                                        [&](PageAction a) { return Keys(a).empty(); });
        if (empty == kPageActions.end())
            break;
        const PageAction action = *empty;
        settled[Index(action)] = true;
        // Keys nobody holds go to it first; if none is free, it takes all of them back.
        for (const KeyChord& k : standard.Keys(action))
            if (!Holder(k))
                keys_[Index(action)].push_back(k);
        if (!Keys(action).empty())
            continue;
        for (const KeyChord& k : standard.Keys(action)) {
            const std::optional<PageAction> holder = Holder(k);
            // A settled action is never robbed, otherwise two actions could take a key from each
            // other in turn. In the report, the action that loses the key comes first and the one
            // that receives it is the holder.
            if (holder && !settled[Index(*holder)]) {
                taken.push_back({*holder, KeyChordText(k), SkippedKey::Reason::TakenByAction, action});
                Remove(k);
            }
            if (!Holder(k))
                keys_[Index(action)].push_back(k);
        }
    }
    return taken;
}

std::string PedalKeyMap::EntryText(PageAction action) const { return JoinKeyList(Keys(action)); }

PedalSettings ReadPedalSettings(const IniFile& settings, std::vector<SkippedKey>* skipped)
{
    std::vector<SkippedKey> report;
    const PedalKeyMap standard = PedalKeyMap::Standard();
    PedalSettings result;
    PedalKeyMap map;   // every action starts without keys

    // Entries read from the file come first, in the order of the actions; a key an earlier entry
    // (or a menu command) holds is skipped.
    std::array<bool, kPageActionCount> fromFile{};
    for (PageAction action : kPageActions) {
        const std::string text = settings.ReadString(kPedalSection, PageActionEntry(action), kMissing);
        if (text == kMissing)
            continue;
        const std::vector<std::string> names = SplitKeyList(text);
        if (names.empty())
            report.push_back({action, "", SkippedKey::Reason::EmptyEntry, std::nullopt});
        for (const std::string& name : names) {
            const std::optional<KeyChord> chord = ParseKeyChord(name);
            if (!chord) {
                report.push_back({action, name, SkippedKey::Reason::UnknownName, std::nullopt});
                continue;
            }
            // Menu keys are tested before the map, so a page action never gets one from the file
            // and the report names the command as the reason.
            if (CommandForKey(*chord)) {
                report.push_back({action, name, SkippedKey::Reason::TakenByCommand, std::nullopt});
                continue;
            }
            const std::optional<PageAction> holder = map.Holder(*chord);
            // Different spellings can also meet here: ParseKeyChord turns Enter into Return, so
            // "Return,Enter" yields one key and no report.
            if (holder == action)
                continue;   // named twice in one entry
            if (holder) {
                report.push_back({action, name, SkippedKey::Reason::TakenByAction, holder});
                continue;
            }
            map.Assign(*chord, action);
            // Set only once a key is accepted, so an entry made up of unknown or taken names still
            // gets the standard keys below.
            fromFile[static_cast<size_t>(action)] = true;
        }
    }
    // Actions without an entry have their standard keys, those nobody took; an entry with
    // nothing valid left counts as missing.
    for (PageAction action : kPageActions)
        if (!fromFile[static_cast<size_t>(action)])
            for (const KeyChord& k : standard.Keys(action))
                if (!map.Holder(k))
                    map.Assign(k, action);
    for (SkippedKey& s : map.GiveEveryActionAKey())
        report.push_back(std::move(s));

    result.keys = map;
    result.ignoreHeldPedal = ReadFlag(settings, "IgnoreHeldPedal", result.ignoreHeldPedal);
    result.keepFocus = ReadFlag(settings, "KeepFocus", result.keepFocus);
    // The caller's list is replaced, not added to; a null pointer means the report is dropped.
    if (skipped)
        *skipped = std::move(report);
    return result;
}

void WritePedalSettings(IniFile& settings, const PedalSettings& pedal)
{
    // Every action is written, even one that still has its standard keys, so a later read finds an
    // entry for each.
    for (PageAction action : kPageActions)
        settings.WriteString(kPedalSection, PageActionEntry(action), pedal.keys.EntryText(action));
    settings.WriteString(kPedalSection, "IgnoreHeldPedal", pedal.ignoreHeldPedal ? "1" : "0");
    settings.WriteString(kPedalSection, "KeepFocus", pedal.keepFocus ? "1" : "0");
}
