// Segno and Coda jumps.
#include "viewer/MainUnit.h"

void TForm1::mnuCodaClick(Component*) {}
void TForm1::DalsenJump() {}
void TForm1::CodaJump() {}
