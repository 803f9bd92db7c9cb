// Accompaniment music, help, maker information and About.
#include "dialogs/Talvor.h"
#include "core/Files.h"
#include "mainwindow/MainUnit.h"

namespace {
const char* const kAboutTitle = "Folivant Sheet Music Viewer";
const char* const kAboutVersion = " Ver 1.000.001";
// The program is free software under the MIT licence (LICENSE beside the sources, and in the
// package's documentation).
const char* const kRightsNotice = "Copyright (C) 2026 TALVOR. MIT License.";
}   // namespace

// The recording is looked for beside the score, then in a sibling folder named after its format;
// the ".." stays in the path, so SourceDir/../MP3/ is the MP3 folder beside the score's folder.
void TForm1::mnuMusicClick(Component*)
{
    std::string path = SourceDir + ScoreName + ".mp3";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    path = SourceDir + "../MP3/" + ScoreName + ".mp3";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    SearchWaveFile();
}

void TForm1::SearchWaveFile()
{
    std::string path = SourceDir + ScoreName + ".wav";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    path = SourceDir + "../WAV/" + ScoreName + ".wav";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    SearchRAMFile();
}

void TForm1::SearchRAMFile()
{
    std::string path = SourceDir + ScoreName + ".ram";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    path = SourceDir + "../RAM/" + ScoreName + ".ram";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    SearchMIDFile();
}

void TForm1::SearchMIDFile()
{
    std::string path = SourceDir + ScoreName + ".mid";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    path = SourceDir + "../MID/" + ScoreName + ".mid";
    if (FileExists(path)) {
        OpenObject(path);
        return;
    }
    if (!OpenDialog2->Execute())
        return;
    // The caption names the recording the player is about to hear, not the candidate that was
    // just found missing.
    SetCaption(OpenDialog2->FileName);
    OpenObject(OpenDialog2->FileName);
}

// The candidates are found without regard to letter case, but the program that opens the file
// looks it up on a case-sensitive file system: hand it the name as it stands on disk.
void TForm1::OpenObject(const std::string& path)
{
    Application->services().openDocument(ResolvePath(path), SW_MINIMIZE);
    KeepPedalFocus();
}

void TForm1::mnuManualClick(Component*)
{
    Application->HelpFile = InstallDir() + "FoliHelp.hlp";
    Application->HelpCommand(HELP_CONTENTS, 0);
}

// Not modal: the one dialog made at start-up is shown again (and raised) each time.
void TForm1::mnuTALVORClick(Component*)
{
    Form2->Show();
}

void TForm1::MnuAboutClick(Component*)
{
    Application->services().aboutBox(std::string(kAboutTitle) + kAboutVersion, kRightsNotice, this);
}
