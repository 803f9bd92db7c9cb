// The maker-information dialog.
#include "dialogs/Talvor.h"

TForm2* Form2 = nullptr;

TForm2::TForm2() : Form(nullptr) {}

void TForm2::OKBitBtnClick(Component*) {}
