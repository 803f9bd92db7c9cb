#pragma once
// The open-file dialog. Execute goes through the application's services, so tests answer it
// from a script.
#include "widgets/Controls.h"

#include <string>

class OpenDialog : public Component {
public:
    explicit OpenDialog(Component* Owner);
    // "text|pattern|text|pattern..." ; patterns match without regard to letter case.
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;
    std::string InitialDir;
    std::string Title;
    // Shows the dialog (modal: pending injected key presses are consumed). True when the user
    // chose a file, which is then in FileName.
    bool Execute();
};
