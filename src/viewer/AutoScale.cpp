// Auto-scale overlays and the resizing command.
#include "viewer/MainUnit.h"

// Each of these handlers has an empty body, so a call returns at once and leaves all state
// untouched.
void TForm1::mnuScaleClick(Component*) {}
void TForm1::ImgFilteringL() {}
void TForm1::ImgFilteringR() {}
void TForm1::ImageRMake() {}
void TForm1::DiscardOverlayL() {}
void TForm1::DiscardOverlayR() {}
void TForm1::OverlayStepL() {}
void TForm1::OverlayStepR() {}
void TForm1::mnuImgResizingClick(Component*) {}
