#pragma once
// The Segno/Coda dialog: two page numbers the arrow keys jump to.
#include "viewer/ViewerState.h"
#include "widgets/Controls.h"

class TForm3 : public Form {
public:
    // The page numbers are checked against the open score of viewer.
    explicit TForm3(const ViewerState& viewer);
    Label* Label1 = nullptr;
    Label* Label2 = nullptr;
    Edit* Edit1 = nullptr;   // Segno page
    Edit* Edit2 = nullptr;   // Coda page
    Button* BitBtn1 = nullptr;

    void Edit1Change(Component* Sender);
    void Edit2Change(Component* Sender);
    void BitBtn1Click(Component* Sender);

private:
    const ViewerState& viewer_;
};

extern TForm3* Form3;
