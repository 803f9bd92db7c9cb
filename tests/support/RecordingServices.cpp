/*
 * Stands in for the user interface: each request is noted in a list or counter, and its callback
 * is called with a scripted answer before the request returns. Answers are taken from the front of
 * their queues, so a test queues them in the order the questions will come. Progress windows write
 * their outcome back into the record kept here.
 */
#include "support/RecordingServices.h"

namespace {

class RecordedProgressWindow : public ProgressWindow {
public:
    RecordedProgressWindow(RecordingServices::Progress& record, std::optional<long long> cancelAt)
        : record_(record), cancelAt_(cancelAt)
    {
    }
    bool Step(long long done, long long) override
    {
        // Once set, cancelled stays set. With cancelAt_ 50, a step at 49 returns true, one at 50
        // returns false, and so does each later one, even at a lower count.
        if (record_.cancellable && cancelAt_ && done >= *cancelAt_)
            record_.cancelled = true;
        return !record_.cancelled;
    }

private:
    RecordingServices::Progress& record_;
    const std::optional<long long> cancelAt_;
};

}   // namespace

std::unique_ptr<ProgressWindow> RecordingServices::progressWindow(const std::string& text, bool cancellable)
{
    // The window keeps a reference to this record, so the RecordingServices must outlive it, and
    // Clear must wait until the window is no longer stepped.
    progressWindows.emplace_back(text, cancellable);
    return std::make_unique<RecordedProgressWindow>(progressWindows.back(), cancelProgressAt);
}

void RecordingServices::Clear()
{
    beeps = 0;
    boxes.clear();
    helps.clear();
    documents.clear();
    abouts.clear();
    fileRequests.clear();
    focusReclaims.clear();
    progressWindows.clear();
}

std::vector<std::string> RecordingServices::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const Box& box : boxes)
        texts.push_back(box.text);
    return texts;
}

void RecordingServices::showBox(BoxKind kind, const std::string& text, std::function<void(bool)> answered)
{
    boxes.push_back({kind, text});
    bool ok = true;
    // Only questions use up an answer; other boxes report true and leave the queue as it is.
    if (kind == BoxKind::Question && !questionAnswers.empty()) {
        ok = questionAnswers.front();
        questionAnswers.pop_front();
    }
    if (answered)
        answered(ok);
}

void RecordingServices::beep() { ++beeps; }

void RecordingServices::aboutBox(const std::string& title, const std::string& text) { abouts.push_back({title, text}); }

void RecordingServices::showHelp(const std::string& helpFile) { helps.push_back(helpFile); }

void RecordingServices::openDocument(const std::string& pathOrUrl, DocumentShow show)
{
    documents.push_back({pathOrUrl, show});
}

void RecordingServices::chooseFile(const FileRequest& request, std::function<void(std::optional<FileChoice>)> chosen)
{
    fileRequests.push_back(request);
    std::optional<FileChoice> answer;
    if (!fileAnswers.empty()) {
        // An empty entry is a scripted cancel: it is removed from the queue but leaves answer
        // empty. A path comes back with the filter index the request carried.
        if (fileAnswers.front())
            answer = FileChoice{*fileAnswers.front(), request.filterIndex};
        fileAnswers.pop_front();
    }
    chosen(answer);
}

void RecordingServices::reclaimFocus(QWidget&, int waitMs) { focusReclaims.push_back(waitMs); }

void RecordingServices::endSession() { sessionEnded = true; }
