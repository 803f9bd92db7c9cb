#pragma once
// Everything the program asks of the desktop: message boxes, beeps, the About box, help,
// opening documents and links, the open-file dialog and the error report. The Qt implementation
// talks to the desktop; tests put a recording stand-in in its place (tests/support/).
#include "core/Progress.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Form;
class OpenDialog;
class QTextBrowser;

// Message box buttons and answers.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ICONERROR = 0x10, MB_ICONWARNING = 0x30,
                   MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2;
// Show commands for opened documents.
constexpr int SW_SHOWNORMAL = 1, SW_MINIMIZE = 6;
// Help commands.
constexpr int HELP_CONTENTS = 3;

class Services {
public:
    virtual ~Services() = default;
    // Returns IDOK or IDCANCEL.
    virtual int messageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The system's default sound (type as given to the beep call: MB_OK = 0).
    virtual void beep(unsigned type) = 0;
    virtual void aboutBox(const std::string& title, const std::string& text, const Form* owner) = 0;
    // Shows the help file in the help window.
    virtual void showHelp(const std::string& helpFile, int command, int data) = 0;
    // Opens a document or a link with the desktop's associated program (never via a shell
    // command line). The result is not reported: the program ignores it.
    virtual void openDocument(const std::string& pathOrUrl, int showCommand) = 0;
    // Runs an open-file dialog; true with dialog.FileName set when a file was chosen.
    virtual bool openFileDialog(OpenDialog& dialog) = 0;
    // The application's default error report: an error box with the message.
    virtual void reportError(const std::string& message) = 0;
    // Gives the keyboard back to the form's window once another program's window has taken it,
    // if that happens within waitMs (a document just opened brings up its program's window).
    // A newer request replaces an older one that is still waiting.
    virtual void reclaimFocus(Form& form, int waitMs) = 0;
    // The progress window of a job that starts now: it appears once the job has run for half a
    // second, with a cancel button when the job can be cancelled, and goes with the object.
    virtual std::unique_ptr<ProgressWindow> progressWindow(const std::string& text, bool cancellable) = 0;
};

// The real desktop, on Qt.
class QtServices : public Services {
public:
    QtServices();
    ~QtServices() override;
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void beep(unsigned type) override;
    void aboutBox(const std::string& title, const std::string& text, const Form* owner) override;
    void showHelp(const std::string& helpFile, int command, int data) override;
    void openDocument(const std::string& pathOrUrl, int showCommand) override;
    bool openFileDialog(OpenDialog& dialog) override;
    void reportError(const std::string& message) override;
    void reclaimFocus(Form& form, int waitMs) override;
    std::unique_ptr<ProgressWindow> progressWindow(const std::string& text, bool cancellable) override;

private:
    // One help window for as long as these services live, brought forward by every help command.
    std::unique_ptr<QTextBrowser> helpWindow_;
};
