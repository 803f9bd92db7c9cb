// The link label.
#include "dialogs/URLLink.h"

#include "desktop/Application.h"

namespace {
// The address is handed over in a 256-byte zero-terminated buffer: 255 bytes of text at most.
constexpr size_t kLinkBufferSize = 256;
}   // namespace

TURLLink::TURLLink(Component* Owner) : Label(Owner)
{
    normalFont_ = Font();
    // A handler assigned to OnClick later (say by the form) replaces this one on purpose.
    OnClick = [this](Component* Sender) { LinkClick(Sender); };
}

TURLLink::~TURLLink() = default;

// The store is refreshed on every entry, so a font set while the mouse was away is the one
// restored on leaving.
void TURLLink::MouseEnter()
{
    normalFont_ = Font();
    SetFont(focusFont_);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TURLLink::MouseLeave()
{
    SetFont(normalFont_);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// A link that does not fit the buffer is not opened at all: its first 255 bytes would be another
// address, and sending the user somewhere else is worse than doing nothing.
void TURLLink::LinkClick(Component*)
{
    if (link_.empty() || link_.size() >= kLinkBufferSize)
        return;
    Application->services().openDocument(link_, SW_SHOWNORMAL);
}
