#pragma once
// The maker-information dialog.
#include "dialogs/URLLink.h"
#include "widgets/Controls.h"

class TForm2 : public Form {
public:
    TForm2();
    Image* Image1 = nullptr;   // logo
    Memo* Memo1 = nullptr;     // introduction
    Memo* Memo2 = nullptr;     // contact details
    TURLLink* URLLink1 = nullptr;
    Panel* Panel1 = nullptr;   // blue bar
    Button* OKBitBtn = nullptr;

    void OKBitBtnClick(Component* Sender);
};

extern TForm2* Form2;
