#pragma once
// Keys as the program speaks them: virtual-key codes, shortcuts (a code with modifier bits) and
// their texts. The table that ties each key to its Qt key and its names is in QtKeys.cpp.
#include <cstdint>
#include <string>

// Virtual-key codes the program reacts to. Letters and digits are their own upper-case
// characters; F1 to F24 follow each other from VK_F1.
constexpr uint16_t VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
                   VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_F1 = 112, VK_F2 = 113, VK_F3 = 114;

// A shortcut: virtual-key code with modifier bits.
using TShortCut = uint32_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
constexpr TShortCut ShortCut(uint16_t key, TShortCut modifiers = 0) { return key | modifiers; }
// "Ctrl+F", "Shift+Ins", "Ins", "F1"; empty for 0.
std::string ShortCutToText(TShortCut shortcut);
// The key as Qt's portable key-sequence text writes it ("PgDown", "Ctrl+Left", "Space"), the form
// a person can read and edit in a settings file; empty for a key without a name.
std::string ShortCutToPortableText(TShortCut shortcut);
// The reverse: the key of one portable key name with its modifiers; 0 when the text names no single
// key the program knows, or only a modifier key.
TShortCut PortableTextToShortCut(const std::string& text);
