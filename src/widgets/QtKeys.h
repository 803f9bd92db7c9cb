#pragma once
// Virtual-key codes and Qt keys: the keyboard and the menu shortcuts speak Qt, the program speaks
// virtual keys. Letters and digits share their codes in both; everything else goes by a table.
#include <QKeySequence>
#include <Qt>
#include <cstdint>

// The virtual-key code of a Qt key; 0 for a key the program has no code for.
uint16_t VirtualKeyFromQt(int qtKey);
// The Qt key of a virtual-key code; 0 (no key) when there is none.
int QtKeyFromVirtualKey(uint16_t vk);
// The key sequence of a shortcut (virtual key with scShift/scCtrl/scAlt bits); empty for 0.
QKeySequence QtKeySequence(uint32_t shortcut);
