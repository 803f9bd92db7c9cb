#include "desktop/Dialogs.h"

#include "desktop/Application.h"

OpenDialog::OpenDialog(Component* Owner) : Component(Owner) {}

bool OpenDialog::Execute()
{
    if (!Application) {
        QtServices desktop;
        return desktop.openFileDialog(*this);
    }
    // The dialog takes the keyboard: presses waiting for the main window go to it instead.
    Application->ConsumePendingInput();
    return Application->services().openFileDialog(*this);
}
