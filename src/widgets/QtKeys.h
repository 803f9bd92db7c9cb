#pragma once
// Virtual-key codes and Qt keys: the keyboard and the menu shortcuts speak Qt, the program speaks
// virtual keys (Keys.h). One table in QtKeys.cpp holds every key with both codes and its names.
#include "widgets/Control.h"

#include <QKeySequence>
#include <Qt>
#include <cstdint>

// The virtual-key code of a Qt key; 0 for a key the program has no code for.
uint16_t VirtualKeyFromQt(int qtKey);
// The Qt key of a virtual-key code; 0 (no key) when there is none.
int QtKeyFromVirtualKey(uint16_t vk);
// Whether the Qt key only modifies others (Shift, Ctrl, Alt, AltGr, Meta, the lock keys).
bool IsModifierKey(int qtKey);
// The key sequence of a shortcut (virtual key with scShift/scCtrl/scAlt bits); empty for 0.
QKeySequence QtKeySequence(uint32_t shortcut);
// Shift, Ctrl and Alt of a key or mouse event.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers);
