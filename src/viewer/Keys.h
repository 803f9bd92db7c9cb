#pragma once
// Keys as plain values. Key codes and modifier bits use Qt's numbering (Qt::Key and
// Qt::KeyboardModifier), held as plain ints so that the viewer needs no Qt header while the window
// hands a key event over as it comes: key() and modifiers() go in unchanged.
//
// Key names are those of Qt's portable key-sequence text ("PgDown", "Ctrl+Left", "Media Play"):
// what the settings file's [PedalKeys] entries hold and what a person reads and edits there.
#include <optional>
#include <string>
#include <vector>

namespace key {
// Qt::Key values of the keys the viewer names itself. Printable keys are their upper-case ASCII
// code (Space 0x20, 'A' 0x41, ',' 0x2c ...).
constexpr int Escape = 0x01000000, Tab = 0x01000001, Backtab = 0x01000002, Backspace = 0x01000003,
              Return = 0x01000004, Enter = 0x01000005, Insert = 0x01000006, Delete = 0x01000007,
              Home = 0x01000010, End = 0x01000011, Left = 0x01000012, Up = 0x01000013,
              Right = 0x01000014, Down = 0x01000015, PageUp = 0x01000016, PageDown = 0x01000017,
              Shift = 0x01000020, Control = 0x01000021, Meta = 0x01000022, Alt = 0x01000023,
              AltGr = 0x01001103, F1 = 0x01000030, F35 = 0x01000052, Space = 0x20;
constexpr int F2 = F1 + 1, F3 = F1 + 2, F11 = F1 + 10;

// Qt::KeyboardModifier bits.
constexpr int ShiftModifier = 0x02000000, ControlModifier = 0x04000000, AltModifier = 0x08000000,
              MetaModifier = 0x10000000, KeypadModifier = 0x20000000;
// The modifiers a binding tells apart; others (the keypad bit) are not part of a key.
constexpr int kBindingModifiers = ShiftModifier | ControlModifier | AltModifier | MetaModifier;
}  // namespace key

// A key with the modifiers held with it, as a binding names it.
struct KeyChord {
    int key = 0;         // Qt::Key value
    int modifiers = 0;   // key::ShiftModifier ... (only kBindingModifiers bits)

    bool operator==(const KeyChord& o) const { return key == o.key && modifiers == o.modifiers; }
    bool operator!=(const KeyChord& o) const { return !(*this == o); }
    bool operator<(const KeyChord& o) const { return key != o.key ? key < o.key : modifiers < o.modifiers; }
};

// One key press as the window receives it.
struct KeyPress {
    int key = 0;               // QKeyEvent::key()
    int modifiers = 0;         // QKeyEvent::modifiers(), every bit as it comes
    bool autoRepeat = false;   // QKeyEvent::isAutoRepeat(): a held key repeating

    // The chord a binding is looked up by: the keypad's Enter counts as Return (one key to the
    // musician, as it always was), and only the binding modifiers are kept.
    KeyChord Chord() const;
};

// One row of the key-name table: a key and its name in portable key-sequence text.
struct KeyName {
    int key;
    std::string name;
};

// Every key a keyboard or a pedal plausibly sends, with its portable name: letters, digits,
// punctuation, F1-F35, navigation and editing keys, Space, Backspace, Return, Enter, Tab, Esc and
// the media keys. Modifier keys (Shift, Ctrl, Alt, AltGr, Meta, Caps Lock, Num Lock) are not keys
// of their own and are not in it.
const std::vector<KeyName>& KeyNames();

// "PgDown", "Ctrl+Left", "Meta+Ctrl+Alt+Shift+F5" (modifiers in the order the portable text writes
// them), "Ctrl+," ; empty for a key the table does not hold.
std::string KeyChordText(const KeyChord& chord);
// The reverse, for one key with optional modifier prefixes; names and prefixes match without
// regard to letter case and blanks around the whole are ignored. Nothing for a text that names no
// key of the table, or names a modifier alone. "Enter" reads as Return (see KeyPress::Chord).
std::optional<KeyChord> ParseKeyChord(const std::string& text);

// A comma-separated list of key names as a [PedalKeys] entry holds it ("PgDown,Right"). The comma
// key itself is written as its name ",", and a piece that would be empty, or that ends in a
// modifier's '+', takes the following comma as its key: "Space,,,Ctrl+," lists Space, "," and
// Ctrl+",", while "Ctrl++,Up" lists Ctrl+"+" and Up. Each piece is returned as written (blanks
// trimmed), for the caller to parse and to report.
std::vector<std::string> SplitKeyList(const std::string& text);
std::string JoinKeyList(const std::vector<KeyChord>& keys);
