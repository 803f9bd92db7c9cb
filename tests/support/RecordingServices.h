#pragma once
// The services as tests see them: every request recorded, dialogs answered from a script.
#include "desktop/Services.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Records every request and answers dialogs from scripted queues.
class RecordingServices : public Services {
public:
    struct Message {
        std::string text, caption;
        unsigned flags;
    };
    struct Document {
        std::string path;
        int showCommand;
    };
    struct Help {
        std::string file;
        int command, data;
    };
    struct About {
        std::string title, text;
    };
    struct FileDialog {
        std::string filter, initialDir;
    };
    struct FocusReclaim {
        const Form* form;
        int waitMs;
    };

    // Answers: message boxes take the front of messageAnswers (IDOK when empty); file dialogs
    // take the front of fileAnswers (std::nullopt = cancelled; cancelled when empty).
    std::deque<int> messageAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    // Progress windows answer "cancel" once a step reports at least this many done (never when
    // unset).
    std::optional<long long> cancelProgressAt;

    std::vector<unsigned> beeps;
    std::vector<Message> messages;
    std::vector<std::string> errors;
    std::vector<Document> documents;
    std::vector<Help> helps;
    std::vector<About> abouts;
    std::vector<FileDialog> fileDialogs;
    std::vector<FocusReclaim> focusReclaims;
    struct Progress {
        std::string text;
        bool cancellable;
        bool cancelled = false;
    };
    std::vector<Progress> progressWindows;

    void Clear();   // forgets what was recorded; the scripted answers stay

    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void beep(unsigned type) override;
    void aboutBox(const std::string& title, const std::string& text, const Form* owner) override;
    void showHelp(const std::string& helpFile, int command, int data) override;
    void openDocument(const std::string& pathOrUrl, int showCommand) override;
    bool openFileDialog(OpenDialog& dialog) override;
    void reportError(const std::string& message) override;
    void reclaimFocus(Form& form, int waitMs) override;
    std::unique_ptr<ProgressWindow> progressWindow(const std::string& text, bool cancellable) override;
};
