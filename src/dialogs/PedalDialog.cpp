// The pedal and keys dialog.
//
// The dialog works on a copy of the keys: learning, clearing and the presets change the copy, and
// only the confirm button hands it to the viewer. Learning takes the very next key pressed in the
// dialog, whatever control has the focus, so a pedal's Space or Return is learnt instead of
// pressing a button.
#include "dialogs/PedalDialog.h"

#include "desktop/Application.h"

#include <string>
#include <vector>

namespace {

// Compared with the bare key code in KeyLearnt, before modifiers are added, so Esc cancels
// learning even with Shift or Ctrl held and can never be learnt.
constexpr uint16_t kEscape = 27;

TFont DialogFont()
{
    TFont font;
    font.Name = "굴림";
    font.Height = 12;
    return font;
}

// An empty name is how KeyLearnt recognises a key that has no text form and refuses it.
std::string KeyName(TShortCut key) { return ShortCutToPortableText(key); }

std::string Quoted(PageAction action) { return std::string("'") + PageActionCaption(action) + "'"; }

}   // namespace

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
    // Reached only by a value outside the enumerators above; callers then get an empty caption,
    // not a null pointer.
    return "";
}

TPedalDialog::TPedalDialog(Component* Owner) : Form(Owner)
{
    Name = "PedalDialog";
    SetCaption("페달과 키 설정");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poScreenCenter);
    SetFont(DialogFont());
    SetClientSize(470, 432);

    auto label = [this](const std::string& caption, int left, int top, int width) {
        auto* l = new Label(this);
        l->SetParent(this);
        l->SetBounds(left, top, width, 16);
        l->SetCaption(caption);
        return l;
    };
    auto button = [this](const std::string& caption, int left, int top, int width) {
        auto* b = new Button(this);
        b->SetParent(this);
        b->SetBounds(left, top, width, 25);
        b->SetCaption(caption);
        return b;
    };

    label("동작", 12, 10, 120);
    label("키", 150, 10, 150);
    for (size_t i = 0; i < kPageActions.size(); ++i) {
        const PageAction action = kPageActions[i];
        // Rows are 52 pixels apart and each list is 48 high, which leaves a gap of 4. The fifth
        // row (i = 4) starts at 32 + 4 * 52 = 240 and ends at 288, just above the status line at
        // 296; a sixth would run into it.
        const int top = 32 + static_cast<int>(i) * 52;
        ActionLabels[i] = label(PageActionCaption(action), 12, top + 16, 130);
        KeyLists[i] = new ListBox(this);
        KeyLists[i]->SetParent(this);
        KeyLists[i]->SetBounds(150, top, 150, 48);
        LearnButtons[i] = button("키 배우기", 310, top + 12, 72);
        ClearButtons[i] = button("키 지우기", 388, top + 12, 72);
        // The action is captured by value because the loop variable is gone by the time a button
        // is clicked.
        LearnButtons[i]->OnClick = [this, action](Component*) { LearnClick(action); };
        ClearButtons[i]->OnClick = [this, action](Component*) { ClearClick(action); };
    }

    StatusLabel = label("", 12, 296, 448);
    PresetLabel = label("미리 정한 배치:", 12, 326, 110);
    StandardButton = button("기본", 124, 322, 100);
    ArrowPedalButton = button("화살표 페달", 232, 322, 110);
    SpacePedalButton = button("스페이스 페달", 350, 322, 110);
    StandardButton->OnClick = [this](Component*) { PresetClick(PedalKeyMap::Standard()); };
    ArrowPedalButton->OnClick = [this](Component*) { PresetClick(PedalKeyMap::ArrowPedal()); };
    SpacePedalButton->OnClick = [this](Component*) { PresetClick(PedalKeyMap::SpacePedal()); };

    IgnoreHeldBox = new CheckBox(this);
    IgnoreHeldBox->SetParent(this);
    IgnoreHeldBox->SetBounds(12, 356, 448, 18);
    IgnoreHeldBox->SetCaption("누르고 있는 페달 무시 (누를 때마다 한 페이지)");
    KeepFocusBox = new CheckBox(this);
    KeepFocusBox->SetParent(this);
    KeepFocusBox->SetBounds(12, 376, 448, 18);
    KeepFocusBox->SetCaption("음악을 켠 뒤 키보드를 악보 창으로 되돌림");

    OkButton = button("확인", 300, 400, 75);
    OkButton->SetOkGlyph(true);
    CancelButton = button("취소", 385, 400, 75);
    OkButton->OnClick = [this](Component* sender) { OkClick(sender); };
    CancelButton->OnClick = [this](Component* sender) { CancelClick(sender); };

    catcher_ = std::make_unique<KeyCatcher>(*this);
    // Closing by the window's close button is a cancel, learning included.
    OnClose = [this](Component*, TCloseAction&) { StopLearning(); };
}

void TPedalDialog::Open(const PedalSettings& current)
{
    // Ends any learning still pending, then overwrites the copy, so edits left from an earlier
    // showing that was not confirmed are dropped here.
    StopLearning();
    keys_ = current.keys;
    IgnoreHeldBox->SetChecked(current.ignoreHeldPedal);
    KeepFocusBox->SetChecked(current.keepFocus);
    StatusLabel->SetCaption("키를 더하려면 [키 배우기]를 누른 뒤 페달이나 키를 누르십시오.");
    ShowKeys();
    Show();
}

// Fills each list in the order keys_ gives its keys. ClearClick relies on this: it uses the
// selected row as an index into the same sequence, so every change to keys_ must be followed by
// this call.
void TPedalDialog::ShowKeys()
{
    for (size_t i = 0; i < kPageActions.size(); ++i) {
        std::vector<std::string> names;
        for (TShortCut key : keys_.Keys(kPageActions[i]))
            names.push_back(KeyName(key));
        KeyLists[i]->SetItems(names);
    }
}

void TPedalDialog::StopLearning()
{
    learning_.reset();
    if (catcher_)
        catcher_->Stop();
}

void TPedalDialog::LearnClick(PageAction action)
{
    learning_ = action;
    StatusLabel->SetCaption(Quoted(action) + "에 줄 키를 누르십시오. (Esc: 취소)");
    catcher_->CatchNext([this, action](uint16_t key, TShiftState shift) { KeyLearnt(action, key, shift); });
}

void TPedalDialog::KeyLearnt(PageAction action, uint16_t key, TShiftState shift)
{
    // Learning ends before the key is judged, so each return below leaves the dialog idle; after a
    // refused key the musician has to press the learn button again.
    StopLearning();
    if (key == kEscape) {
        StatusLabel->SetCaption("키 배우기를 취소했습니다.");
        return;
    }
    const TShortCut learnt = KeyWithModifiers(key, shift);
    const std::string name = KeyName(learnt);
    if (key == 0 || name.empty()) {
        StatusLabel->SetCaption("이 키는 쓸 수 없습니다. 다른 키를 고르십시오.");
        return;
    }
    // The hook is optional: with none set, no key counts as a command key, and calling an empty
    // std::function would throw.
    if (IsCommandKey && IsCommandKey(learnt)) {
        StatusLabel->SetCaption(name + " 키는 메뉴 명령이 씁니다. 다른 키를 고르십시오.");
        return;
    }
    // Tested before Assign so that a key the action already has gets its own message. Past this
    // point a previous holder is a different action: a key of NextPage learnt for PreviousPage
    // makes Assign return NextPage, and the status reports a move.
    if (keys_.Holder(learnt) == action) {
        StatusLabel->SetCaption(name + " 키는 이미 " + Quoted(action) + "의 키입니다.");
        return;
    }
    const std::optional<PageAction> before = keys_.Assign(learnt, action);
    if (before)
        StatusLabel->SetCaption(name + " 키를 " + Quoted(*before) + "에서 " + Quoted(action) + "(으)로 옮겼습니다.");
    else
        StatusLabel->SetCaption(Quoted(action) + "에 " + name + " 키를 더했습니다.");
    ShowKeys();
}

void TPedalDialog::ClearClick(PageAction action)
{
    StopLearning();
    // The enumerator's value serves as the row number, so the enumerators must count from 0 in the
    // order of kPageActions, by which the constructor filled KeyLists.
    const auto i = static_cast<size_t>(action);
    const int selected = KeyLists[i]->ItemIndex();
    const auto& keys = keys_.Keys(action);
    // A negative index means that no row is selected; the upper bound keeps the lookup below
    // inside the action's keys.
    if (selected < 0 || selected >= static_cast<int>(keys.size())) {
        StatusLabel->SetCaption("지울 키를 " + Quoted(action) + "의 목록에서 고르십시오.");
        return;
    }
    // Copied out before Remove, which may change the sequence that keys refers to; the status text
    // still needs the key afterwards.
    const TShortCut key = keys[static_cast<size_t>(selected)];
    keys_.Remove(key);
    StatusLabel->SetCaption(Quoted(action) + "에서 " + KeyName(key) + " 키를 지웠습니다.");
    ShowKeys();
}

// Replaces the whole copy, learnt keys included, but leaves the two check boxes as they are.
void TPedalDialog::PresetClick(const PedalKeyMap& preset)
{
    StopLearning();
    keys_ = preset;
    StatusLabel->SetCaption("미리 정한 배치를 골랐습니다. [확인]을 누르면 쓰입니다.");
    ShowKeys();
}

void TPedalDialog::OkClick(Component*)
{
    StopLearning();
    // Gathered into a local before the dialog closes, so OnConfirm runs with the form already
    // closed and with settings that no longer depend on its controls.
    PedalSettings chosen;
    chosen.keys = keys_;
    chosen.ignoreHeldPedal = IgnoreHeldBox->Checked();
    chosen.keepFocus = KeepFocusBox->Checked();
    Close();
    if (OnConfirm)
        OnConfirm(chosen);
}

void TPedalDialog::CancelClick(Component*)
{
    // The edited copy is simply left behind: OnConfirm is not called, and the next Open overwrites
    // it. The OnClose handler ends any learning.
    Close();
}
