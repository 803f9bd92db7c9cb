// The page-turn keys and the warning beep.
#include "viewer/MainUnit.h"

void TForm1::FormKeyDown(Component*, uint16_t&, TShiftState) {}
void TForm1::mnuWarnClick(Component*) {}
void TForm1::WarningBeep() {}
