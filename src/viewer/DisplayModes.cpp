// Display modes, the window's resize rule and the rotation step.
#include "viewer/MainUnit.h"

void TForm1::mnuDualPageClick(Component*) {}
void TForm1::mnuDispLeftClick(Component*) {}
void TForm1::mnuDispRightClick(Component*) {}
void TForm1::mnuDispCenterClick(Component*) {}
void TForm1::mnuDispCWClick(Component*) {}
void TForm1::mnuDispCCWClick(Component*) {}
void TForm1::FormResize(Component*) {}
void TForm1::RotationStep(int) {}
