// The image resizing tool.
#include "dialogs/Resizing.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : Form(nullptr) {}

void TForm4::FormCreate(Component*) {}
void TForm4::RSImgSelClick(Component*) {}
void TForm4::NextButtonClick(Component*) {}
void TForm4::ImgRSExitClick(Component*) {}
void TForm4::FormClose(Component*, TCloseAction&) {}
void TForm4::ImgFiltering() {}
void TForm4::TurnForDisplayMode() {}
