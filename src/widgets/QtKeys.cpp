#include "widgets/QtKeys.h"

#include "widgets/Menus.h"

namespace {

struct KeyPair {
    uint16_t vk;
    int qt;
};

// Keys whose codes differ between the two worlds. Letters and digits are equal and not listed.
constexpr KeyPair kKeys[] = {
    {8, Qt::Key_Backspace},  {9, Qt::Key_Tab},        {13, Qt::Key_Return},    {16, Qt::Key_Shift},     {17, Qt::Key_Control},
    {18, Qt::Key_Alt},       {27, Qt::Key_Escape},
    {32, Qt::Key_Space},     {VK_PRIOR, Qt::Key_PageUp}, {VK_NEXT, Qt::Key_PageDown},
    {VK_END, Qt::Key_End},   {VK_HOME, Qt::Key_Home}, {VK_LEFT, Qt::Key_Left}, {VK_UP, Qt::Key_Up},
    {VK_RIGHT, Qt::Key_Right}, {VK_DOWN, Qt::Key_Down}, {VK_INSERT, Qt::Key_Insert},
    {46, Qt::Key_Delete},
};

}   // namespace

uint16_t VirtualKeyFromQt(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<uint16_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    if (qtKey == Qt::Key_Enter)   // the keypad's Enter is the same key to the program
        return 13;
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

int QtKeyFromVirtualKey(uint16_t vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return 0;
}

QKeySequence QtKeySequence(uint32_t shortcut)
{
    int key = QtKeyFromVirtualKey(static_cast<uint16_t>(shortcut & 0xFF));
    if (key == 0)
        return QKeySequence();
    Qt::KeyboardModifiers mods;
    if (shortcut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortcut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortcut & scAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}
