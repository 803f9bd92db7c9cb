// The Segno/Coda dialog.
#include "dialogs/Coda.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() : Form(nullptr)
{
    Edit1 = new Edit(this);
    Edit1->SetParent(this);
    Edit1->SetText("1");
    Edit2 = new Edit(this);
    Edit2->SetParent(this);
    Edit2->SetText("1");
}

void TForm3::Edit1Change(Component*) {}
void TForm3::Edit2Change(Component*) {}
void TForm3::BitBtn1Click(Component*) {}
