/*
 * Translates key chords to portable text and back, for single keys and for comma-separated lists.
 * Both directions search the one table from KeyNames, so a key can be written only if it can also
 * be named on reading. SplitKeyList leans on ParseKeyChord to tell a separating comma from the
 * comma key, and JoinKeyList writes the form it splits.
 */
#include "viewer/Keys.h"

#include <algorithm>
#include <cctype>

namespace {

// The keys with names of their own, in the spelling of the portable key-sequence text.
struct NamedKey {
    int key;
    const char* name;
};
const NamedKey kNamedKeys[] = {
    {key::Escape, "Esc"},
    {key::Tab, "Tab"},
    {key::Backtab, "Backtab"},
    {key::Backspace, "Backspace"},
    {key::Return, "Return"},
    {key::Enter, "Enter"},
    {key::Insert, "Ins"},
    {key::Delete, "Del"},
    {0x01000008, "Pause"},
    {0x01000009, "Print"},
    {0x0100000a, "SysReq"},
    {0x0100000b, "Clear"},
    {key::Home, "Home"},
    {key::End, "End"},
    {key::Left, "Left"},
    {key::Up, "Up"},
    {key::Right, "Right"},
    {key::Down, "Down"},
    {key::PageUp, "PgUp"},
    {key::PageDown, "PgDown"},
    {0x01000026, "ScrollLock"},
    {0x01000055, "Menu"},
    {0x01000058, "Help"},
    {key::Space, "Space"},
    // Media and browser keys: remote pedals and page turners often send these.
    {0x01000061, "Back"},
    {0x01000062, "Forward"},
    {0x01000063, "Stop"},
    {0x01000064, "Refresh"},
    {0x01000070, "Volume Down"},
    {0x01000071, "Volume Mute"},
    {0x01000072, "Volume Up"},
    {0x01000080, "Media Play"},
    {0x01000081, "Media Stop"},
    {0x01000082, "Media Previous"},
    {0x01000083, "Media Next"},
    {0x01000084, "Media Record"},
    {0x01000085, "Media Pause"},
    {0x01000086, "Toggle Media Play/Pause"},
    {0x01000090, "Home Page"},
    {0x01000091, "Favorites"},
    {0x01000092, "Search"},
    {0x010000c5, "Media Rewind"},
    {0x01000102, "Media Fast Forward"},
    {0x010000d7, "Go"},
    {0x010000e2, "Paste"},
    {0x010000cf, "Copy"},
    {0x010000d0, "Cut"},
};

// Printable keys are named by their character; letters by the upper-case one.
const char kPunctuation[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

std::vector<KeyName> MakeKeyNames()
{
    std::vector<KeyName> rows;
    for (const NamedKey& k : kNamedKeys)
        rows.push_back({k.key, k.name});
    std::string printable;
    for (char c = 'A'; c <= 'Z'; ++c)
        printable += c;
    for (char c = '0'; c <= '9'; ++c)
        printable += c;
    printable += kPunctuation;
    // A printable key's code is its character value, so 'A' is 65. Lower-case letters get no rows;
    // the parser finds them by ignoring case.
    for (char c : printable)
        rows.push_back({static_cast<unsigned char>(c), std::string(1, c)});
    // Relies on the function key codes being consecutive: F11 is key::F1 + 10.
    for (int n = 1; n <= 35; ++n)
        rows.push_back({key::F1 + n - 1, "F" + std::to_string(n)});
    return rows;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b. The casts matter too: std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // For " Ins " first is 1 and the last kept position is 3, giving a length of 3.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The modifier prefixes in the order the portable text writes them.
struct ModifierName {
    int bit;
    const char* prefix;
};
const ModifierName kModifierNames[] = {
    {key::MetaModifier, "Meta+"},
    {key::ControlModifier, "Ctrl+"},
    {key::AltModifier, "Alt+"},
    {key::ShiftModifier, "Shift+"},
};

}  // namespace

// Folds Enter into Return, so one binding serves both, and drops modifier bits that bindings do
// not use, which would otherwise defeat an exact match.
KeyChord KeyPress::Chord() const
{
    return {key == key::Enter ? key::Return : key, modifiers & key::kBindingModifiers};
}

const std::vector<KeyName>& KeyNames()
{
    static const std::vector<KeyName> names = MakeKeyNames();
    return names;
}

// Prefixes follow the table's order, not the order of typing, so a chord has one spelling, such as
// "Ctrl+Shift+PgDown". A key without a name gives an empty string.
std::string KeyChordText(const KeyChord& chord)
{
    const std::vector<KeyName>& names = KeyNames();
    const auto row = std::find_if(names.begin(), names.end(), [&](const KeyName& k) { return k.key == chord.key; });
    if (row == names.end())
        return std::string();
    std::string text;
    for (const ModifierName& m : kModifierNames)
        if (chord.modifiers & m.bit)
            text += m.prefix;
    return text + row->name;
}

std::optional<KeyChord> ParseKeyChord(const std::string& input)
{
    std::string text = Trimmed(input);
    KeyChord chord;
    // Prefixes come off one at a time in any order; what is left is the key, which may itself be
    // "+" ("Ctrl++").
    for (bool found = true; found && text.size() > 1;) {
        found = false;
        for (const ModifierName& m : kModifierNames) {
            const std::string prefix = m.prefix;
            // The text must be longer than the prefix, so "Ctrl+" alone is never reduced to an
            // empty key name. With "shift+ctrl+a" the first pass strips Shift, the second strips
            // Ctrl, and "a" is left to match the row "A".
            if (text.size() > prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix)) {
                chord.modifiers |= m.bit;
                text = text.substr(prefix.size());
                found = true;
            }
        }
    }
    for (const KeyName& k : KeyNames())
        if (SameTextIgnoringCase(text, k.name)) {
            // The same folding as in KeyPress::Chord; without it a binding read as "Enter" would
            // never equal a press.
            chord.key = k.key == key::Enter ? key::Return : k.key;
            return chord;
        }
    return std::nullopt;
}

// "PgDown,," gives "PgDown" and ",": the first comma ends a complete key, the second stands where
// a key is wanted. "Ctrl+,,Right" gives "Ctrl+," and "Right". Blank text gives no pieces, but a
// trailing comma as in "A," leaves an empty last piece, which ParseKeyChord rejects.
std::vector<std::string> SplitKeyList(const std::string& text)
{
    std::vector<std::string> pieces;
    if (Trimmed(text).empty())
        return pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string sofar = Trimmed(piece);
        // A comma where a key is still wanted (nothing yet, or a modifier's '+') is the comma key
        // itself; "Ctrl++" is complete, the plus key with Ctrl.
        const bool wantsKey = sofar.empty() || (sofar.back() == '+' && !ParseKeyChord(sofar));
        if (c == ',' && !wantsKey) {
            pieces.push_back(sofar);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(Trimmed(piece));
    return pieces;
}

std::string JoinKeyList(const std::vector<KeyChord>& keys)
{
    std::string text;
    for (const KeyChord& k : keys) {
        // No escaping is needed for the comma key: Page Down and comma become "PgDown,,", which
        // SplitKeyList reads back as the same two keys.
        if (!text.empty())
            text += ',';
        text += KeyChordText(k);
    }
    return text;
}
