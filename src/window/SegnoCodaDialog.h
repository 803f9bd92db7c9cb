#pragma once
// The Segno/Coda dialog: the two page numbers the jumps go to. Not modal: the player goes on
// turning pages while it is open, and a number typed counts at once. The boxes show what the
// viewer holds; every change is handed to the viewer, which checks it.
#include "viewer/Viewer.h"

#include <QDialog>

#include <functional>

class QLineEdit;

class SegnoCodaDialog : public QDialog {
public:
    // carryOut shows what a call of the viewer changed (its messages among them).
    SegnoCodaDialog(Viewer& viewer, std::function<void(const Update&)> carryOut, QWidget* parent = nullptr);

    // The boxes as the viewer holds them.
    void refresh();
    // Shown (or brought forward) with the boxes as the viewer holds them.
    void present();
    QLineEdit* box(JumpMark mark) const { return mark == JumpMark::Segno ? segno_ : coda_; }

private:
    void edited(JumpMark mark, const QString& text);
    Viewer& viewer_;
    std::function<void(const Update&)> carryOut_;
    QLineEdit* segno_;
    QLineEdit* coda_;
    bool placed_ = false;   // put in the middle of the screen the first time it is shown
};
