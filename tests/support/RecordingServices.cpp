#include "support/RecordingServices.h"

#include "desktop/Dialogs.h"

namespace {

class RecordedProgressWindow : public ProgressWindow {
public:
    RecordedProgressWindow(RecordingServices& services, size_t index) : services_(services), index_(index) {}
    bool Step(long long done, long long) override
    {
        RecordingServices::Progress& record = services_.progressWindows[index_];
        if (record.cancellable && services_.cancelProgressAt && done >= *services_.cancelProgressAt)
            record.cancelled = true;
        return !record.cancelled;
    }

private:
    RecordingServices& services_;
    size_t index_;
};

}   // namespace

std::unique_ptr<ProgressWindow> RecordingServices::progressWindow(const std::string& text, bool cancellable)
{
    progressWindows.push_back({text, cancellable});
    return std::make_unique<RecordedProgressWindow>(*this, progressWindows.size() - 1);
}

void RecordingServices::Clear()
{
    beeps.clear();
    messages.clear();
    errors.clear();
    documents.clear();
    helps.clear();
    abouts.clear();
    fileDialogs.clear();
    focusReclaims.clear();
    progressWindows.clear();
}

int RecordingServices::messageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    messages.push_back({text, caption, flags});
    if (messageAnswers.empty())
        return IDOK;
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

void RecordingServices::beep(unsigned type) { beeps.push_back(type); }

void RecordingServices::aboutBox(const std::string& title, const std::string& text, const Form*)
{
    abouts.push_back({title, text});
}

void RecordingServices::showHelp(const std::string& helpFile, int command, int data)
{
    helps.push_back({helpFile, command, data});
}

void RecordingServices::openDocument(const std::string& pathOrUrl, int showCommand)
{
    documents.push_back({pathOrUrl, showCommand});
}

bool RecordingServices::openFileDialog(OpenDialog& dialog)
{
    fileDialogs.push_back({dialog.Filter, dialog.InitialDir});
    if (fileAnswers.empty())
        return false;
    const std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer)
        return false;
    dialog.FileName = *answer;
    return true;
}

void RecordingServices::reportError(const std::string& message) { errors.push_back(message); }

void RecordingServices::reclaimFocus(Form& form, int waitMs) { focusReclaims.push_back({&form, waitMs}); }
