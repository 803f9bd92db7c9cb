// The link label.
#include "dialogs/URLLink.h"

TURLLink::TURLLink(Component* Owner) : Label(Owner) {}
TURLLink::~TURLLink() = default;
void TURLLink::MouseEnter() {}
void TURLLink::MouseLeave() {}
void TURLLink::LinkClick(Component*) {}
