#pragma once
// Key bindings as rows of data: which key runs which page action, and which key runs which menu
// command.
//
// A foot pedal is a small keyboard whose keys depend on its make and mode, so the keys of the five
// page actions are a table the musician edits (the pedal dialog) and the settings file keeps
// ([PedalKeys]). The menu commands' keys are fixed rows; no page action may take one of them.
#include "viewer/Keys.h"
#include "viewer/Layout.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class IniFile;

enum class PageAction { NextPage, PreviousPage, FirstPage, SegnoJump, CodaJump };
constexpr int kPageActionCount = 5;
constexpr std::array<PageAction, kPageActionCount> kPageActions = {
    PageAction::NextPage, PageAction::PreviousPage, PageAction::FirstPage, PageAction::SegnoJump,
    PageAction::CodaJump};

// The action's entry in the [PedalKeys] section: "NextPage", "PreviousPage", "FirstPage",
// "SegnoJump", "CodaJump".
const char* PageActionEntry(PageAction action);

// Every command of the pop-up menu, in menu order (the submenus' own entries included), so the
// window can build the menu from this list and ask the viewer for each one's state.
enum class Command {
    OpenScore,         // "파일 열기"
    GoToPage,          // "페이지로 이동": the window asks for a page number (Viewer::GoToPage)
    Programme,         // submenu "연주 순서": the open programme's pieces (Viewer::PickPiece)
    DisplayModes,      // submenu "표시 방법"
    SinglePage,        // submenu "한 페이지 표시"
    TurnedCW,          // "눕혀 보기 (CW)": mode "5"
    TurnedCCW,         // "눕혀 보기 (CCW)": mode "4"
    LeftPage,          // "화면 좌측": mode "1"
    RightPage,         // "화면 우측": mode "2"
    CentrePage,        // "화면 중앙": mode "3"
    TwoPages,          // "두 페이지 표시": mode "0"
    HalfPageTurns,     // "반 페이지씩 넘기기": the single-page modes turn half a page at a time
    Options,           // submenu "옵션"
    CaptionBar,        // "캡션 바 "
    AutoScale,         // "자동 크기 조정"
    KeepProportions,   // "비율 유지"
    SegnoCoda,         // "Coda/Segno 페이지 설정": shows the Segno/Coda dialog
    WarningBeep,       // "경고음"
    PedalKeys,         // "페달과 키 설정": shows the pedal dialog
    ResumeScores,      // "마지막으로 본 페이지에서 열기"
    NightMode,         // "야간 모드": pages inverted, white notes on black
    MarginCrop,        // "여백 자르기": pages cut to the score's content box before they are fitted
    ConcertCheck,      // "연주 전 점검": every page made as the keys would show it, and a report
    ImageResizing,     // "이미지 크기 조정"
    Music,             // "음악 듣기"
    WindowNormal,      // "이전 크기"
    WindowMaximised,   // "최대화"
    WindowMinimised,   // "최소화"
    FullScreen,        // "전체 화면": the window covers the whole screen (remembered)
    Help,              // submenu "도움말"
    Manual,            // "사용법"
    MakerInfo,         // "TALVOR 정보"
    About,             // "About"
    Exit,              // "종료"
};
constexpr int kCommandCount = static_cast<int>(Command::Exit) + 1;

// The command a display mode's menu item runs, and the mode of a mode command.
Command ModeCommand(DisplayMode mode);
std::optional<DisplayMode> CommandMode(Command command);

// A fixed key of a menu command: Ctrl+F open, Ctrl+G go to page, Ins "(CW)", Shift+Ins "(CCW)",
// Ctrl+L, Ctrl+R, Ctrl+C, Ctrl+B, Ctrl+T, Ctrl+A, Ctrl+W, Ctrl+I, Ctrl+E, Ctrl+P, Ctrl+N, Ctrl+M, Ctrl+S, F11,
// F1, F2, F3, Ctrl+X.
struct CommandBinding {
    KeyChord key;
    Command command;
};
const std::vector<CommandBinding>& CommandBindings();
// The command a chord is the key of, if any.
std::optional<Command> CommandForKey(const KeyChord& chord);

// A key of a page action, as one row of the pedal's table.
struct PageBinding {
    KeyChord key;
    PageAction action;
};

// Why a key named in the settings file (or chosen) was not taken.
struct SkippedKey {
    enum class Reason {
        UnknownName,    // the text names no key
        EmptyEntry,     // the entry lists no key at all: the action keeps its standard keys
        TakenByAction,  // another action holds the key
        TakenByCommand, // a menu command's key
    };
    PageAction action;   // the entry it was read from
    std::string text;    // the key as written ("" for an empty entry)
    Reason reason;
    std::optional<PageAction> holder;   // for TakenByAction
    bool operator==(const SkippedKey& o) const
    {
        return action == o.action && text == o.text && reason == o.reason && holder == o.holder;
    }
};

class PedalKeyMap {
public:
    // Page Down next, Page Up previous, Home first, Left and Down Segno, Right and Up Coda.
    static PedalKeyMap Standard();
    // A pedal in arrow-key mode: Right and Down next, Left and Up previous; the jumps move to
    // Ctrl with the arrows. Page Down, Page Up and Home keep their pages.
    static PedalKeyMap ArrowPedal();
    // A pedal that types Space and Backspace: next and previous; everything else as standard.
    static PedalKeyMap SpacePedal();

    // The keys of one action, in the order they were given.
    const std::vector<KeyChord>& Keys(PageAction action) const { return keys_[Index(action)]; }
    // Every binding as rows, action by action.
    std::vector<PageBinding> Rows() const;

    // The action a press runs: the row with exactly the press's modifiers, else the row of the
    // bare key, so Shift+Page Down turns like Page Down unless Shift+Page Down has an action of
    // its own.
    std::optional<PageAction> Lookup(const KeyChord& chord) const;
    // The action that holds exactly this chord, if any.
    std::optional<PageAction> Holder(const KeyChord& chord) const;
    // Gives the key to the action. A key belongs to at most one action: the action that held it
    // before loses it and is returned (nothing when no other action held it).
    std::optional<PageAction> Assign(const KeyChord& chord, PageAction action);
    // Takes the key away from whichever action holds it.
    void Remove(const KeyChord& chord);

    // Every action left without a key gets back those of its standard keys nobody else holds,
    // taking them from other actions where that is the only way (an action that thereby loses
    // its last key gets its own standard keys in turn). Keys taken away are reported.
    std::vector<SkippedKey> GiveEveryActionAKey();

    // "PgDown,Right": the action's keys in portable text (SplitKeyList reads it back).
    std::string EntryText(PageAction action) const;

    bool operator==(const PedalKeyMap& o) const { return keys_ == o.keys_; }
    bool operator!=(const PedalKeyMap& o) const { return !(*this == o); }

private:
    static size_t Index(PageAction action) { return static_cast<size_t>(action); }
    std::array<std::vector<KeyChord>, kPageActionCount> keys_;
};

// The musician's pedal choices: the keys and the two options.
struct PedalSettings {
    PedalKeyMap keys = PedalKeyMap::Standard();
    // Key auto-repeat of a held pedal turns one page, not many. On unless the musician turns it
    // off: a pedal held a moment too long must not race through the score on stage.
    bool ignoreHeldPedal = true;
    // After the music command has started the player, the viewer takes the keyboard back.
    bool keepFocus = true;

    bool operator==(const PedalSettings& o) const
    {
        return keys == o.keys && ignoreHeldPedal == o.ignoreHeldPedal && keepFocus == o.keepFocus;
    }
};

// Reads the [PedalKeys] section. An entry that is missing keeps the action's standard keys. In an
// entry, a name that is no key, a menu command's key, or a key an earlier entry already took is
// skipped and the rest of the entry stands; an entry with nothing valid left (an empty one
// included) keeps the standard keys, and no action is ever left without a key. What was skipped
// is reported, for the pedal dialog to show. Flags other than "0" and "1" keep their defaults.
PedalSettings ReadPedalSettings(const IniFile& settings, std::vector<SkippedKey>* skipped = nullptr);
// Writes the whole section (the keys of every action, IgnoreHeldPedal and KeepFocus).
void WritePedalSettings(IniFile& settings, const PedalSettings& pedal);

extern const char* const kPedalSection;   // "PedalKeys"
