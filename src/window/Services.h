#pragma once
// Everything the window asks of the desktop: message boxes, the beep, the About box, the help
// window, documents and links opened with the desktop's programs, the open-file dialog, progress
// windows, and the keyboard taken back from a program the music command started. QtServices talks
// to the desktop; the tests put a recording stand-in in its place (tests/support/).
//
// Nothing here runs an event loop of its own: a box or a dialog is opened and the caller goes on;
// what the person answers arrives later through the callback given.
#include "core/Progress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// What kind of box a text goes in: a notice with one OK button, an error report (the same box with
// an error icon), or a question with OK and Cancel.
enum class BoxKind { Notice, Error, Question };

// How a document is opened: the music command hands recordings over minimised, the maker's link
// opens normally.
enum class DocumentShow { Normal, Minimised };

// An open-file dialog: its filters ("text|pattern;pattern|text|pattern ..."), the one chosen first
// (1-based), and the file chosen the last time, whose folder the dialog opens in.
struct FileRequest {
    std::string filter;
    int filterIndex = 1;
    std::string file;
    std::string title = "열기";   // the dialog's title
};
// What the person chose: the file, and the filter left selected.
struct FileChoice {
    std::string file;
    int filterIndex = 1;
};

class Services {
public:
    virtual ~Services() = default;

    // Shows a box. For a question, answered(true) follows OK and answered(false) anything else;
    // for the other kinds answered(true) follows the dismissal. Boxes wait their turn: one shown
    // while another is open comes up once that one is dismissed.
    virtual void showBox(BoxKind kind, const std::string& text, std::function<void(bool ok)> answered = {}) = 0;
    // The system's default sound.
    virtual void beep() = 0;
    virtual void aboutBox(const std::string& title, const std::string& text) = 0;
    // The help file in the help window (a missing file is reported in that window).
    virtual void showHelp(const std::string& helpFile) = 0;
    // Opens a document or a link with the desktop's associated program, never through a shell
    // command line. The result is not reported: the program ignores it.
    virtual void openDocument(const std::string& pathOrUrl, DocumentShow show) = 0;
    // Runs an open-file dialog; chosen gets the file, or nothing when the dialog was cancelled.
    virtual void chooseFile(const FileRequest& request, std::function<void(std::optional<FileChoice>)> chosen) = 0;
    // Gives the keyboard back to the window once another program's window has taken it, if that
    // happens within waitMs (a document just opened brings up its program's window). A newer
    // request replaces one still waiting.
    virtual void reclaimFocus(QWidget& window, int waitMs) = 0;
    // The progress window of a job that starts now and runs on another thread: Step may be called
    // from that thread. It appears within half a second unless the job has ended by then, with a
    // cancel button when the job can be cancelled, and goes with the object.
    virtual std::unique_ptr<ProgressWindow> progressWindow(const std::string& text, bool cancellable) = 0;
    // The session asks the program to end: open boxes and dialogs are dismissed as if answered
    // with Cancel, and later boxes are written to the error stream instead of shown.
    virtual void endSession() = 0;
};

// The real desktop, on Qt. Boxes belong to the window given (the main window), once it is shown.
class QtServices : public Services {
public:
    QtServices();
    ~QtServices() override;
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    void showBox(BoxKind kind, const std::string& text, std::function<void(bool ok)> answered) override;
    void beep() override;
    void aboutBox(const std::string& title, const std::string& text) override;
    void showHelp(const std::string& helpFile) override;
    void openDocument(const std::string& pathOrUrl, DocumentShow show) override;
    void chooseFile(const FileRequest& request, std::function<void(std::optional<FileChoice>)> chosen) override;
    void reclaimFocus(QWidget& window, int waitMs) override;
    std::unique_ptr<ProgressWindow> progressWindow(const std::string& text, bool cancellable) override;
    void endSession() override;

    // Whether a box or dialog of these services is open now.
    bool busy() const;

private:
    struct Box;
    void showNextBox();
    QWidget* owner() const;
    QWidget* mainWindow_ = nullptr;
    std::vector<Box> waiting_;
    QWidget* openBox_ = nullptr;   // the box or file dialog on screen
    bool ending_ = false;
    std::unique_ptr<QWidget> helpWindow_;
};
