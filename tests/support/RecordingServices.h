#pragma once
// The services as tests see them: every request recorded, boxes and dialogs answered at once from
// a script.
#include "window/Services.h"

#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class RecordingServices : public Services {
public:
    struct Box {
        BoxKind kind;
        std::string text;
    };
    struct Document {
        std::string path;
        DocumentShow show;
    };
    struct About {
        std::string title, text;
    };
    // A progress window; its job may step it from another thread.
    struct Progress {
        Progress(std::string t, bool c) : text(std::move(t)), cancellable(c) {}
        std::string text;
        bool cancellable;
        std::atomic<bool> cancelled{false};
    };

    // Answers: questions take the front of questionAnswers (OK when empty); file dialogs take the
    // front of fileAnswers (nothing = cancelled; cancelled when empty).
    std::deque<bool> questionAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    // Progress windows answer "cancel" once a step reports at least this many done (never when
    // unset). Set it before the job starts.
    std::optional<long long> cancelProgressAt;

    int beeps = 0;
    std::vector<Box> boxes;
    std::vector<std::string> helps;
    std::vector<Document> documents;
    std::vector<About> abouts;
    std::vector<FileRequest> fileRequests;   // each file dialog as it was asked for
    std::vector<int> focusReclaims;         // the wait of each request
    std::deque<Progress> progressWindows;   // a deque: a window keeps its place as others come
    bool sessionEnded = false;

    void Clear();   // forgets what was recorded; the scripted answers stay
    // The texts of the boxes shown, in order.
    std::vector<std::string> BoxTexts() const;

    void showBox(BoxKind kind, const std::string& text, std::function<void(bool ok)> answered) override;
    void beep() override;
    void aboutBox(const std::string& title, const std::string& text) override;
    void showHelp(const std::string& helpFile) override;
    void openDocument(const std::string& pathOrUrl, DocumentShow show) override;
    void chooseFile(const FileRequest& request, std::function<void(std::optional<FileChoice>)> chosen) override;
    void reclaimFocus(QWidget& window, int waitMs) override;
    std::unique_ptr<ProgressWindow> progressWindow(const std::string& text, bool cancellable) override;
    void endSession() override;
};
