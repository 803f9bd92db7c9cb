#pragma once
// The pedal and keys dialog: the page actions with their keys, keys learnt from the pedal itself,
// the presets for common pedals, and the two pedal options. Nothing changes in the viewer until
// the musician confirms.
#include "widgets/Choices.h"
#include "widgets/Controls.h"
#include "widgets/KeyCatcher.h"
#include "viewer/PedalKeys.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TPedalDialog : public Form {
public:
    explicit TPedalDialog(Component* Owner = nullptr);

    // One row per page action, in the order of kPageActions.
    std::array<Label*, kPageActionCount> ActionLabels{};
    std::array<ListBox*, kPageActionCount> KeyLists{};
    std::array<Button*, kPageActionCount> LearnButtons{};
    std::array<Button*, kPageActionCount> ClearButtons{};
    Label* StatusLabel = nullptr;
    Label* PresetLabel = nullptr;
    Button* StandardButton = nullptr;
    Button* ArrowPedalButton = nullptr;
    Button* SpacePedalButton = nullptr;
    CheckBox* IgnoreHeldBox = nullptr;
    CheckBox* KeepFocusBox = nullptr;
    Button* OkButton = nullptr;
    Button* CancelButton = nullptr;

    // Runs with the new choices when the musician confirms.
    std::function<void(const PedalSettings&)> OnConfirm;
    // Keys the window's own commands use (the menu shortcuts): they cannot be learnt.
    std::function<bool(TShortCut)> IsCommandKey;

    // Shows the dialog with the choices in force.
    void Open(const PedalSettings& current);
    // The keys as they stand in the dialog, not yet confirmed.
    const PedalKeyMap& Keys() const { return keys_; }
    std::optional<PageAction> Learning() const { return learning_; }

    // Handlers.
    void LearnClick(PageAction action);
    // A key pressed while learning for the action (Escape cancels).
    void KeyLearnt(PageAction action, uint16_t key, TShiftState shift);
    // Clears the key selected in the action's list.
    void ClearClick(PageAction action);
    void PresetClick(const PedalKeyMap& preset);
    void OkClick(Component* Sender);
    void CancelClick(Component* Sender);

private:
    void ShowKeys();
    void StopLearning();
    PedalKeyMap keys_;
    std::optional<PageAction> learning_;
    std::unique_ptr<KeyCatcher> catcher_;
};

// The action's name as the dialog shows it.
const char* PageActionCaption(PageAction action);
