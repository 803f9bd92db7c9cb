// Presenting a page in a display slot, the one step every command that shows a page goes through.
//
// The effects come in a fixed order: the load (or a page made ready beforehand swapped in), the
// rotation step, the image made visible, the overlay step. Only the label moves, because what the
// player sees after a failure depends on it: a page that fails to load or to turn ends the
// command, and a label set before that point stays on show; the overlay step lets queued keys run,
// and a label set after it overwrites whatever they showed.
#include "mainwindow/MainUnit.h"

#include "viewer/PagePreparer.h"

void TForm1::PresentPage(const PageSlot& slot, int k, const std::string& path, const Presentation& how)
{
    const auto labelAt = [&](LabelAt at) {
        if (how.label == at)
            slot.label->SetCaption(PageLabel(k + 1));
    };
    labelAt(LabelAt::BeforeLoad);
    PreparedPage ready;
    const bool prepared = how.takePrepared && TakePrepared(slot, path, how.turns, ready);
    if (!prepared)
        LoadPage(slot.image, path);
    labelAt(LabelAt::BeforeTurn);
    // A prepared page is turned already.
    if (!prepared && how.turns != 0)
        RotationStep(how.turns);
    if (how.showImage)
        slot.image->Show();
    labelAt(LabelAt::BeforeOverlay);
    if (how.overlay != Presentation::Overlay::None) {
        if (how.overlay == Presentation::Overlay::SlotAlone && mnuScale->Checked()) {
            if (slot.left)
                DiscardOverlayR();
            else
                DiscardOverlayL();
        }
        const Bitmap* overlay = prepared && ready.recipe.scaled ? &ready.overlay : nullptr;
        if (slot.left)
            OverlayStepL(overlay);
        else
            OverlayStepR(overlay);
    }
    labelAt(LabelAt::AfterOverlay);
}
