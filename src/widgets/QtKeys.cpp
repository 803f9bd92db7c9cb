// Every key the program knows, one row each: its virtual-key code, its Qt key and the name the
// menus show; the modifiers likewise. The conversions between the two worlds and the shortcut
// texts all read these rows.
#include "widgets/QtKeys.h"

#include "widgets/Keys.h"
#include "widgets/QtWidgets.h"

#include <array>
#include <iterator>

namespace {

struct KeyRow {
    uint16_t vk;     // 0: a key the program has no code for
    int qt;
    char name[10];   // as the menus show it (the same word Qt uses); empty: not shown in menus
    bool modifier;   // a key that only modifies others: never a key of its own
};

// The keys whose codes differ between the two worlds. A code listed twice maps from both Qt keys
// and back to the first.
constexpr KeyRow kNamedKeys[] = {
    {8, Qt::Key_Backspace, "Backspace", false},
    {9, Qt::Key_Tab, "Tab", false},
    {13, Qt::Key_Return, "Return", false},
    {13, Qt::Key_Enter, "", false},   // the keypad's Enter is the same key to the program
    {27, Qt::Key_Escape, "Esc", false},
    {32, Qt::Key_Space, "Space", false},
    {VK_PRIOR, Qt::Key_PageUp, "PgUp", false},
    {VK_NEXT, Qt::Key_PageDown, "PgDown", false},
    {VK_END, Qt::Key_End, "End", false},
    {VK_HOME, Qt::Key_Home, "Home", false},
    {VK_LEFT, Qt::Key_Left, "Left", false},
    {VK_UP, Qt::Key_Up, "Up", false},
    {VK_RIGHT, Qt::Key_Right, "Right", false},
    {VK_DOWN, Qt::Key_Down, "Down", false},
    {VK_INSERT, Qt::Key_Insert, "Ins", false},
    {46, Qt::Key_Delete, "Del", false},
    {16, Qt::Key_Shift, "", true},
    {17, Qt::Key_Control, "", true},
    {18, Qt::Key_Alt, "", true},
    {0, Qt::Key_AltGr, "", true},
    {0, Qt::Key_Meta, "", true},
    {0, Qt::Key_Super_L, "", true},
    {0, Qt::Key_Super_R, "", true},
    {0, Qt::Key_CapsLock, "", true},
    {0, Qt::Key_NumLock, "", true},
};

constexpr size_t kFunctionKeys = 24;
constexpr size_t kKeyCount = std::size(kNamedKeys) + 26 + 10 + kFunctionKeys;

// The named keys, then the letters and digits (the same codes in both worlds, named by their
// character), then F1 to F24.
constexpr std::array<KeyRow, kKeyCount> MakeKeyTable()
{
    std::array<KeyRow, kKeyCount> rows{};
    size_t n = 0;
    for (const KeyRow& row : kNamedKeys)
        rows[n++] = row;
    for (char c = 'A'; c <= 'Z'; ++c)
        rows[n++] = {static_cast<uint16_t>(c), Qt::Key_A + (c - 'A'), {c}, false};
    for (char c = '0'; c <= '9'; ++c)
        rows[n++] = {static_cast<uint16_t>(c), Qt::Key_0 + (c - '0'), {c}, false};
    for (size_t i = 0; i < kFunctionKeys; ++i) {
        const int number = static_cast<int>(i) + 1;
        KeyRow& row = rows[n++];
        row = {static_cast<uint16_t>(VK_F1 + i), Qt::Key_F1 + static_cast<int>(i), {'F'}, false};
        if (number >= 10) {
            row.name[1] = static_cast<char>('0' + number / 10);
            row.name[2] = static_cast<char>('0' + number % 10);
        } else {
            row.name[1] = static_cast<char>('0' + number);
        }
    }
    return rows;
}

constexpr std::array<KeyRow, kKeyCount> kKeys = MakeKeyTable();

struct ModifierRow {
    TShortCut bit;
    Qt::KeyboardModifier qt;
    bool TShiftState::*state;
    const char* prefix;   // in the order the menus write them
};

constexpr ModifierRow kModifiers[] = {
    {scCtrl, Qt::ControlModifier, &TShiftState::Ctrl, "Ctrl+"},
    {scAlt, Qt::AltModifier, &TShiftState::Alt, "Alt+"},
    {scShift, Qt::ShiftModifier, &TShiftState::Shift, "Shift+"},
};

const KeyRow* RowOfVirtualKey(uint16_t vk)
{
    if (vk == 0)
        return nullptr;
    for (const KeyRow& row : kKeys)
        if (row.vk == vk)
            return &row;
    return nullptr;
}

const KeyRow* RowOfQtKey(int qtKey)
{
    for (const KeyRow& row : kKeys)
        if (row.qt == qtKey)
            return &row;
    return nullptr;
}

}   // namespace

uint16_t VirtualKeyFromQt(int qtKey)
{
    const KeyRow* row = RowOfQtKey(qtKey);
    return row ? row->vk : 0;
}

int QtKeyFromVirtualKey(uint16_t vk)
{
    const KeyRow* row = RowOfVirtualKey(vk);
    return row ? row->qt : 0;
}

bool IsModifierKey(int qtKey)
{
    const KeyRow* row = RowOfQtKey(qtKey);
    return row && row->modifier;
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift;
    for (const ModifierRow& m : kModifiers)
        shift.*m.state = modifiers.testFlag(m.qt);
    return shift;
}

QKeySequence QtKeySequence(uint32_t shortcut)
{
    const int key = QtKeyFromVirtualKey(static_cast<uint16_t>(shortcut & 0xFF));
    if (key == 0)
        return QKeySequence();
    Qt::KeyboardModifiers mods;
    for (const ModifierRow& m : kModifiers)
        if (shortcut & m.bit)
            mods |= m.qt;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

std::string ShortCutToText(TShortCut shortcut)
{
    const KeyRow* row = RowOfVirtualKey(static_cast<uint16_t>(shortcut & 0xFF));
    if (!row || row->name[0] == '\0')
        return "";
    std::string text;
    for (const ModifierRow& m : kModifiers)
        if (shortcut & m.bit)
            text += m.prefix;
    return text + row->name;
}

std::string ShortCutToPortableText(TShortCut shortcut)
{
    return StdString(QtKeySequence(shortcut).toString(QKeySequence::PortableText));
}

TShortCut PortableTextToShortCut(const std::string& text)
{
    const QKeySequence sequence = QKeySequence::fromString(QtString(text).trimmed(), QKeySequence::PortableText);
    if (sequence.count() != 1)
        return 0;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // Meta has no place in a shortcut; the keypad bit names no key of its own.
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier))
        return 0;
    const KeyRow* row = RowOfQtKey(combination.key());
    if (!row || row->vk == 0 || row->modifier)
        return 0;
    TShortCut shortcut = row->vk;
    for (const ModifierRow& m : kModifiers)
        if (mods & m.qt)
            shortcut |= m.bit;
    return shortcut;
}
