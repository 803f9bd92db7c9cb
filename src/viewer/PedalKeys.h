#pragma once
// The pedal and keys: which key presses run which page action of the main window.
//
// A foot pedal is a small keyboard whose keys depend on its make and mode, so the keys of the five
// page actions are data, not code: one table from a key (with its modifiers) to an action. The key
// handler looks a press up here and then runs the action's own key through the page-key code.
#include "widgets/Controls.h"
#include "widgets/Menus.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class IniFile;

enum class PageAction { NextPage, PreviousPage, FirstPage, SegnoJump, CodaJump };
constexpr int kPageActionCount = 5;
constexpr std::array<PageAction, kPageActionCount> kPageActions = {
    PageAction::NextPage, PageAction::PreviousPage, PageAction::FirstPage, PageAction::SegnoJump,
    PageAction::CodaJump};

// The action's entry in the settings file: "NextPage", "PreviousPage", "FirstPage", "SegnoJump",
// "CodaJump".
const char* PageActionEntry(PageAction action);
// The key the page-key code knows the action by: Page Down, Page Up, Home, Left (Segno), Right
// (Coda).
uint16_t PageActionKey(PageAction action);
// A pressed key with the modifiers held, as a shortcut.
TShortCut KeyWithModifiers(uint16_t key, TShiftState shift);

class PedalKeyMap {
public:
    // Page Down next, Page Up previous, Home first, Left and Down Segno, Right and Up Coda.
    static PedalKeyMap Standard();
    // A pedal in arrow-key mode: Right and Down next, Left and Up previous; the jumps move to
    // Ctrl with the arrows. Page Down, Page Up and Home keep their pages.
    static PedalKeyMap ArrowPedal();
    // A pedal that types Space and Backspace: next and previous; everything else as standard.
    static PedalKeyMap SpacePedal();

    const std::vector<TShortCut>& Keys(PageAction action) const { return keys_[Index(action)]; }
    // The action a press runs: the entry with exactly the press's modifiers, else the entry of the
    // bare key, so Shift+Page Down turns like Page Down unless Shift+Page Down has an action of
    // its own.
    std::optional<PageAction> Lookup(uint16_t key, TShiftState shift) const;
    // The action that holds exactly this key, if any.
    std::optional<PageAction> Holder(TShortCut key) const;
    // Gives the key to the action. A key belongs to at most one action: the action that held it
    // before loses it and is returned (nothing when no other action held it).
    std::optional<PageAction> Assign(TShortCut key, PageAction action);
    // Takes the key away from whichever action holds it.
    void Remove(TShortCut key);

    // "PgDown,Right": the action's keys in Qt's portable key-sequence text, comma-separated.
    std::string EntryText(PageAction action) const;

    // The [PedalKeys] section. An entry that is missing, or holds a name that is no key, keeps the
    // standard keys; an empty entry leaves the action without keys. A key named by two entries
    // stays with the first one read.
    static PedalKeyMap Read(const IniFile& settings);
    void Write(IniFile& settings) const;

    bool operator==(const PedalKeyMap& o) const { return keys_ == o.keys_; }
    bool operator!=(const PedalKeyMap& o) const { return !(*this == o); }

private:
    static size_t Index(PageAction action) { return static_cast<size_t>(action); }
    std::array<std::vector<TShortCut>, kPageActionCount> keys_;
};

// The musician's pedal choices: the keys and the two options.
struct PedalSettings {
    PedalKeyMap keys = PedalKeyMap::Standard();
    // Key auto-repeat of a held pedal turns one page, not many.
    bool ignoreHeldPedal = false;
    // After the music command has started the player, the viewer takes the keyboard back.
    bool keepFocus = true;

    // Read at start-up; missing or unreadable entries keep their defaults, with no error.
    static PedalSettings Read(const IniFile& settings);
    // Written when the musician confirms the pedal dialog.
    void Write(IniFile& settings) const;
    bool operator==(const PedalSettings& o) const
    {
        return keys == o.keys && ignoreHeldPedal == o.ignoreHeldPedal && keepFocus == o.keepFocus;
    }
};

extern const char* const kPedalSection;   // "PedalKeys"
