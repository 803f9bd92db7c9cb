// The pedal and keys: the lookup in front of the page keys, the dialog, the [PedalKeys] settings,
// and the keyboard taken back from the music player.
#include "mainwindow/MainUnit.h"

#include "dialogs/PedalDialog.h"
#include "core/IniFile.h"

#include <functional>

namespace {

// How long the viewer waits for the player's window to appear and take the keyboard. A player
// that starts later keeps it; the musician then clicks the score once.
constexpr int kPlayerWaitMs = 5000;

}   // namespace

uint16_t TForm1::PedalActionKey(uint16_t key, TShiftState shift) const
{
    if (shift.Repeat && Pedal.ignoreHeldPedal)
        return 0;
    const std::optional<PageAction> action = Pedal.keys.Lookup(key, shift);
    return action ? PageActionKey(*action) : 0;
}

void TForm1::ReadPedalSettings()
{
    // Missing or unreadable entries keep their defaults without a word: the pedal must turn
    // pages even when a hand edit went wrong.
    Pedal = PedalSettings::Read(IniFile(SettingsFile()));
}

bool TForm1::IsMenuShortCut(TShortCut key) const
{
    std::function<bool(const MenuItem*)> holds = [&](const MenuItem* item) {
        if (item->ShortCut() == key)
            return true;
        for (int i = 0; i < item->Count(); ++i)
            if (holds(item->Items(i)))
                return true;
        return false;
    };
    return holds(PopupMenu1->Items());
}

void TForm1::mnuPedalKeysClick(Component*)
{
    if (!PedalDialog) {
        PedalDialog = new TPedalDialog(this);
        PedalDialog->IsCommandKey = [this](TShortCut key) { return IsMenuShortCut(key); };
        // The settings file changes only here, when the musician confirms.
        PedalDialog->OnConfirm = [this](const PedalSettings& chosen) {
            Pedal = chosen;
            IniFile settings(SettingsFile());
            Pedal.Write(settings);
        };
    }
    PedalDialog->Open(Pedal);
}

void TForm1::KeepPedalFocus()
{
    if (Pedal.keepFocus)
        Application->services().reclaimFocus(*this, kPlayerWaitMs);
}
