#pragma once
// The pedal and keys dialog: the page actions with their keys, keys learnt from the pedal itself
// (the next key pressed in the dialog, whatever control has the focus, so a pedal's Space or
// Return is learnt instead of pressing a button), the presets for common pedals, and the two pedal
// options. The dialog works on a copy; only the confirm button hands it to the viewer.
#include "viewer/Viewer.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class PedalDialog : public QDialog {
public:
    PedalDialog(Viewer& viewer, std::function<void(const Update&)> carryOut, QWidget* parent = nullptr);
    ~PedalDialog() override;

    // Shown with the choices in force.
    void present();

    // The keys as they stand in the dialog, not yet confirmed.
    const PedalKeyMap& keys() const { return keys_; }
    std::optional<PageAction> learning() const { return learning_; }

    QListWidget* keyList(PageAction action) const { return lists_[Index(action)]; }
    QPushButton* learnButton(PageAction action) const { return learn_[Index(action)]; }
    QPushButton* clearButton(PageAction action) const { return clear_[Index(action)]; }
    QLabel* status() const { return status_; }
    QPushButton* presetButton(int index) const { return presets_[static_cast<size_t>(index)]; }
    QCheckBox* ignoreHeldBox() const { return ignoreHeld_; }
    QCheckBox* keepFocusBox() const { return keepFocus_; }
    QPushButton* okButton() const { return ok_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    static size_t Index(PageAction action) { return static_cast<size_t>(action); }
    void learn(PageAction action);
    void learnt(PageAction action, const KeyPress& press);
    void clearSelected(PageAction action);
    void choosePreset(const PedalKeyMap& preset);
    void confirm();
    void stopLearning();
    void showKeys();

    Viewer& viewer_;
    std::function<void(const Update&)> carryOut_;
    PedalKeyMap keys_;
    std::optional<PageAction> learning_;
    int swallowing_ = 0;   // the learnt key, whose repeats and release go nowhere
    std::array<QListWidget*, kPageActionCount> lists_{};
    std::array<QPushButton*, kPageActionCount> learn_{};
    std::array<QPushButton*, kPageActionCount> clear_{};
    std::array<QPushButton*, 3> presets_{};
    QLabel* status_ = nullptr;
    QCheckBox* ignoreHeld_ = nullptr;
    QCheckBox* keepFocus_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool placed_ = false;   // put in the middle of the screen the first time it is shown
};

// The action's name as the dialog shows it.
const char* PageActionCaption(PageAction action);
// What the settings file's [PedalKeys] named but could not be used, in a sentence; empty for none.
std::string SkippedKeysText(const std::vector<SkippedKey>& skipped);
