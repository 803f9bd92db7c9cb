// Accompaniment music, help, maker information and About.
#include "viewer/MainUnit.h"

// All eight handlers have empty bodies: a call returns at once, changes no state and leaves its
// argument unused.
void TForm1::mnuMusicClick(Component*) {}
void TForm1::SearchWaveFile() {}
void TForm1::SearchRAMFile() {}
void TForm1::SearchMIDFile() {}
void TForm1::OpenObject(const std::string&) {}
void TForm1::mnuManualClick(Component*) {}
void TForm1::mnuTALVORClick(Component*) {}
void TForm1::MnuAboutClick(Component*) {}
