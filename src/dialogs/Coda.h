#pragma once
// The Segno/Coda dialog: two page numbers the arrow keys jump to.
#include "platform/Controls.h"

class TForm3 : public Form {
public:
    TForm3();
    Label* Label1 = nullptr;
    Label* Label2 = nullptr;
    Edit* Edit1 = nullptr;   // Segno page
    Edit* Edit2 = nullptr;   // Coda page
    Button* BitBtn1 = nullptr;

    void Edit1Change(Component* Sender);
    void Edit2Change(Component* Sender);
    void BitBtn1Click(Component* Sender);
};

extern TForm3* Form3;
