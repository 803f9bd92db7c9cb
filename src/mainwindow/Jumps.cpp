// Segno and Coda jumps.
//
// A jump draws nothing itself: it sets PageIndex to the page number and queues two Page Up
// presses, which come back through FormKeyDown once the jump's caller has returned and show the
// target page in whatever display mode is active, turned and scaled like any page turn.
#include "mainwindow/MainUnit.h"

#include "dialogs/Coda.h"
#include "core/Conversions.h"
#include "image/Exception.h"
#include "core/Files.h"

#include <string>

namespace {

const char* const kJumpPageMissing = "파일을 찾을 수 없습니다.!";

// Both jumps test the file of the target page itself: the dialog accepted that page, and the two
// presses end up showing it. Page 1 is the score's first page file.
std::string TargetPageFile(const TForm1& f, int n)
{
    if (n == 1)
        return f.FirstPageFile;
    if (n < 1)
        return std::string();   // no such page
    return f.PagePath(n - 1);
}

void JumpTo(TForm1& f, Edit* box)
{
    const int remembered = f.PageIndex;
    // A box holding no integer reports the conversion error and the jump changes nothing.
    const int n = StrToInt(box->Text());
    f.JumpTarget = n;
    f.PageIndex = n;
    f.PageFile = TargetPageFile(f, n);
    Application->PostKeyDown(VK_PRIOR);
    if (f.PageExists(f.PageFile)) {
        Application->PostKeyDown(VK_PRIOR);
        return;
    }
    f.WarningBeep();
    f.PageIndex = remembered;
    // The box takes the keyboard and swallows the press queued above, so the view stays.
    Application->MessageBox(kJumpPageMissing, Application->Title, MB_OK);
}

}   // namespace

void TForm1::mnuCodaClick(Component*)
{
    // Not modal: the player keeps turning pages with the dialog open, and an edit there counts
    // at the next jump.
    Form3->Show();
}

void TForm1::DalsenJump() { JumpTo(*this, Form3->Edit1); }

void TForm1::CodaJump() { JumpTo(*this, Form3->Edit2); }
