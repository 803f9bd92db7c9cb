/*
 * Lets the musician edit a copy of the page-turning keys and two options, and gives it to the
 * viewer on confirmation. present() loads the copy; learning, clearing and presets change keys_
 * and refill the lists; confirm() applies the result and passes the returned Update to carryOut_.
 * Learning takes two steps: learn() arms learning_, then the event filter catches the next key and
 * hands it to learnt(). The other actions stop learning first, so a later key press is not caught
 * by surprise.
 */
#include "window/PedalDialog.h"

#include "window/DesktopUrls.h"
#include "window/Fonts.h"
#include "window/WindowSystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <string>

namespace {

std::string Quoted(PageAction action) { return std::string("'") + PageActionCaption(action) + "'"; }

// The lock keys and both Super keys count as modifiers too, so pressing one alone leaves learning
// armed and none of them can be learnt by itself.
bool IsModifierKey(int key)
{
    switch (key) {
    case key::Shift:
    case key::Control:
    case key::Alt:
    case key::AltGr:
    case key::Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

}   // namespace

// Joins the entries with commas into one sentence. The empty result for no entries is what makes
// present() show its usual hint instead.
std::string SkippedKeysText(const std::vector<SkippedKey>& skipped)
{
    if (skipped.empty())
        return std::string();
    std::string text = "설정 파일에서 쓰지 못한 키:";
    for (size_t i = 0; i < skipped.size(); ++i) {
        const SkippedKey& k = skipped[i];
        text += (i == 0 ? " " : ", ") + Quoted(k.action) + "의 ";
        switch (k.reason) {
        case SkippedKey::Reason::UnknownName:
            text += k.text + "(없는 키 이름)";
            break;
        case SkippedKey::Reason::EmptyEntry:
            text += "빈 목록(기본 키를 씀)";
            break;
        case SkippedKey::Reason::TakenByAction:
            // The holder is optional; without one the text speaks only of another action's key.
            text += k.text + "(" + (k.holder ? Quoted(*k.holder) + "의 키" : std::string("다른 동작의 키")) + ")";
            break;
        case SkippedKey::Reason::TakenByCommand:
            text += k.text + "(메뉴 명령의 키)";
            break;
        }
    }
    return text + ".";
}

const char* PageActionCaption(PageAction action)
{
    switch (action) {
    case PageAction::NextPage:
        return "다음 페이지";
    case PageAction::PreviousPage:
        return "이전 페이지";
    case PageAction::FirstPage:
        return "첫 페이지";
    case PageAction::SegnoJump:
        return "세뇨 페이지로 이동";
    case PageAction::CodaJump:
        return "코다 페이지로 이동";
    }
    // Reached only by a value outside the cases above. It is an empty string, not null, because
    // Quoted() appends it to a std::string.
    return "";
}

PedalDialog::PedalDialog(Viewer& viewer, std::function<void(const Update&)> carryOut, QWidget* parent)
    : QDialog(parent), viewer_(viewer), carryOut_(std::move(carryOut))
{
    setWindowTitle(QStringLiteral("페달과 키 설정"));
    setFixedSize(470, 432);
    setFont(KoreanFont(12));

    auto label = [this](const std::string& caption, int left, int top, int width) {
        auto* l = new QLabel(FromUtf8(caption), this);
        l->setGeometry(left, top, width, 16);
        return l;
    };
    auto button = [this](const std::string& caption, int left, int top, int width) {
        auto* b = new QPushButton(FromUtf8(caption), this);
        b->setGeometry(left, top, width, 25);
        // Buttons in a QDialog are auto-default, so Return would press whichever has the focus.
        // With that off, Return goes to the confirm button, the one made default below.
        b->setAutoDefault(false);
        return b;
    };

    label("동작", 12, 10, 120);
    label("키", 150, 10, 150);
    for (PageAction action : kPageActions) {
        // The action's number is both its slot in the arrays and its row. Number 4 starts at 32 +
        // 4 * 52 = 240, and its list ends at 288, where the status text begins; a further row
        // would overlap it.
        const size_t i = Index(action);
        const int top = 32 + static_cast<int>(i) * 52;
        label(PageActionCaption(action), 12, top + 16, 130);
        lists_[i] = new QListWidget(this);
        lists_[i]->setGeometry(150, top, 150, 48);
        learn_[i] = button("키 배우기", 310, top + 12, 72);
        clear_[i] = button("키 지우기", 388, top + 12, 72);
        connect(learn_[i], &QPushButton::clicked, this, [this, action] { learn(action); });
        connect(clear_[i], &QPushButton::clicked, this, [this, action] { clearSelected(action); });
    }

    // Two lines: what was skipped from the settings file may take both.
    status_ = label("", 12, 288, 448);
    status_->resize(448, 30);
    status_->setWordWrap(true);
    label("미리 정한 배치:", 12, 326, 110);
    presets_[0] = button("기본", 124, 322, 100);
    presets_[1] = button("화살표 페달", 232, 322, 110);
    presets_[2] = button("스페이스 페달", 350, 322, 110);
    connect(presets_[0], &QPushButton::clicked, this, [this] { choosePreset(PedalKeyMap::Standard()); });
    connect(presets_[1], &QPushButton::clicked, this, [this] { choosePreset(PedalKeyMap::ArrowPedal()); });
    connect(presets_[2], &QPushButton::clicked, this, [this] { choosePreset(PedalKeyMap::SpacePedal()); });

    ignoreHeld_ = new QCheckBox(QStringLiteral("누르고 있는 페달 무시 (누를 때마다 한 페이지)"), this);
    ignoreHeld_->setGeometry(12, 356, 448, 18);
    keepFocus_ = new QCheckBox(QStringLiteral("음악을 켠 뒤 키보드를 악보 창으로 되돌림"), this);
    keepFocus_->setGeometry(12, 376, 448, 18);

    ok_ = button("확인", 300, 400, 75);
    ok_->setIcon(ok_->style()->standardIcon(QStyle::SP_DialogOkButton));
    ok_->setDefault(true);
    QPushButton* cancel = button("취소", 385, 400, 75);
    connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // Installed on the application because a filter on the dialog alone would not see keys on
    // their way to the focused child control.
    QApplication::instance()->installEventFilter(this);
}

PedalDialog::~PedalDialog() = default;

void PedalDialog::present()
{
    // Cancelling leaves the edited copy in place, so each showing drops it here by rereading the
    // keys and both boxes from the viewer.
    stopLearning();
    const PedalSettings& current = viewer_.Pedal();
    keys_ = current.keys;
    ignoreHeld_->setChecked(current.ignoreHeldPedal);
    keepFocus_->setChecked(current.keepFocus);
    // What the settings file named but could not be used comes first, until the next step.
    const std::string skipped = SkippedKeysText(viewer_.SkippedPedalKeys());
    if (skipped.empty())
        status_->setText(QStringLiteral("키를 더하려면 [키 배우기]를 누른 뒤 페달이나 키를 누르십시오."));
    else
        status_->setText(FromUtf8(skipped));
    // The tooltip carries the whole report, should it outgrow the two lines, and keeps it after
    // the status text changes. An empty text removes the tooltip.
    status_->setToolTip(FromUtf8(skipped));
    showKeys();
    ShowDialogForward(this, placed_);
}

// Rows follow the order of keys_.Keys(action), and clearSelected() uses the row number as an index
// into it. Call this after each change to keys_, or a stale row could remove the wrong key.
void PedalDialog::showKeys()
{
    for (PageAction action : kPageActions) {
        QListWidget* list = lists_[Index(action)];
        list->clear();
        for (const KeyChord& key : keys_.Keys(action))
            list->addItem(FromUtf8(KeyChordText(key)));
    }
}

void PedalDialog::stopLearning() { learning_.reset(); }

void PedalDialog::learn(PageAction action)
{
    learning_ = action;
    status_->setText(FromUtf8(Quoted(action) + "에 줄 키를 누르십시오. (Esc: 취소)"));
}

// While learning, the next key pressed in this dialog is caught before any control sees it: Space
// does not click the focused button, Tab does not move the focus, Escape does not close the dialog,
// and no shortcut fires. A modifier key alone waits for the key it modifies.
bool PedalDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the whole application come through here, so other types are let go before anything
    // else is looked at.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Non-widget objects and other windows keep their keys. For a child control window() is this
    // dialog, so it doesn't matter which one has the focus.
    if (!widget || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Tested before learning_, which is already reset when the learnt key repeats or is let go.
    // Some systems send a release with each repeat, so only a release that is not a repeat ends
    // the swallowing.
    if (swallowing_ != 0 && key->key() == swallowing_) {
        if (type == QEvent::KeyRelease && !key->isAutoRepeat())
            swallowing_ = 0;
        return true;
    }
    if (!learning_)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override tells Qt to deliver the key as an ordinary press instead of
        // firing a shortcut; that press is then caught below.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyRelease || IsModifierKey(key->key()))
        return true;
    const PageAction action = *learning_;
    learning_.reset();
    // Set before the key is judged, so even a refused key's repeats and release reach no control.
    swallowing_ = key->key();
    learnt(action, KeyPress{key->key(), static_cast<int>(key->modifiers().toInt()), key->isAutoRepeat()});
    return true;
}

// Each refusal leaves keys_ as it was, and learning is already over, so the learn button must be
// pressed again for another try. Escape is tested first and without regard to modifiers, so it
// cannot be learnt here.
void PedalDialog::learnt(PageAction action, const KeyPress& press)
{
    if (press.key == key::Escape) {
        status_->setText(QStringLiteral("키 배우기를 취소했습니다."));
        return;
    }
    const KeyChord chord = press.Chord();
    const std::string name = KeyChordText(chord);
    if (name.empty()) {
        status_->setText(QStringLiteral("이 키는 쓸 수 없습니다. 다른 키를 고르십시오."));
        return;
    }
    if (CommandForKey(chord)) {
        status_->setText(FromUtf8(name + " 키는 메뉴 명령이 씁니다. 다른 키를 고르십시오."));
        return;
    }
    // Answered before Assign() so that the message does not speak of moving a key to the action it
    // already serves.
    if (keys_.Holder(chord) == action) {
        status_->setText(FromUtf8(name + " 키는 이미 " + Quoted(action) + "의 키입니다."));
        return;
    }
    // Assign() reports the action that held the key before, if there was one; that decides between
    // the "moved" and "added" messages.
    const std::optional<PageAction> before = keys_.Assign(chord, action);
    if (before)
        status_->setText(FromUtf8(name + " 키를 " + Quoted(*before) + "에서 " + Quoted(action) + "(으)로 옮겼습니다."));
    else
        status_->setText(FromUtf8(Quoted(action) + "에 " + name + " 키를 더했습니다."));
    showKeys();
}

void PedalDialog::clearSelected(PageAction action)
{
    stopLearning();
    const int selected = lists_[Index(action)]->currentRow();
    const std::vector<KeyChord>& keys = keys_.Keys(action);
    // currentRow() is -1 when nothing is selected.
    if (selected < 0 || selected >= static_cast<int>(keys.size())) {
        status_->setText(FromUtf8("지울 키를 " + Quoted(action) + "의 목록에서 고르십시오."));
        return;
    }
    // Copied out first: Remove() changes the map that `keys` was taken from, and the message still
    // needs the key's name.
    const KeyChord key = keys[static_cast<size_t>(selected)];
    keys_.Remove(key);
    status_->setText(FromUtf8(Quoted(action) + "에서 " + KeyChordText(key) + " 키를 지웠습니다."));
    showKeys();
}

// Replaces the whole key map in the dialog's copy but leaves the two option boxes alone.
void PedalDialog::choosePreset(const PedalKeyMap& preset)
{
    stopLearning();
    keys_ = preset;
    status_->setText(QStringLiteral("미리 정한 배치를 골랐습니다. [확인]을 누르면 쓰입니다."));
    showKeys();
}

void PedalDialog::confirm()
{
    stopLearning();
    PedalSettings chosen;
    chosen.keys = keys_;
    chosen.ignoreHeldPedal = ignoreHeld_->isChecked();
    chosen.keepFocus = keepFocus_->isChecked();
    // Hidden before the settings are applied, so whatever the update brings up does not appear
    // behind this dialog.
    hide();
    carryOut_(viewer_.ApplyPedalSettings(chosen));
}

// Closing by the window's close button or Escape is a cancel, learning included.
void PedalDialog::reject()
{
    stopLearning();
    QDialog::reject();
}
