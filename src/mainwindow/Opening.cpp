// Opening a score: the open command, the command-line opening, and keeping the work folder in
// step with the open score (FileCopy, FileDelete, FileAttrSetFunc).
//
// The work folder is the only place anything is written: copies go there, deletions name it as
// their folder, and the attribute walk follows paths built from WorkDir. The score's own folder
// is only ever read.
//
// A PDF, a TIFF of several images or a set of image pages is imported instead of copied: its
// pages are made as BMP pages in a hidden folder inside the work folder first, and only once all
// of them are there does the opening go on as for a copied score, moving them into place where
// the copy would have put its copies. A cancelled or failed import thus leaves everything as a
// cancelled open dialog does.
#include "mainwindow/MainUnit.h"

#include "dialogs/Coda.h"
#include "core/Files.h"
#include "import/ScoreImport.h"

namespace {

void ShowFailure(const char* text) { Application->MessageBox(text, Application->Title, MB_OK); }

const char* const kImportingText = "악보 페이지를 만드는 중입니다...";

}   // namespace

void TForm1::EnableScoreItems()
{
    for (MenuItem* item : {mnuDispMethod, mnuCoda, mnuScale, mnuImgResizing, mnuMusic, mnuViewNormal,
                           mnuViewMax, mnuViewMin})
        item->SetEnabled(true);
}

void TForm1::TakeOpenedFile(const std::string& path)
{
    OpenedFile = path;
    CopyPattern = CutLastFour(OpenedFile);
    SourceDir = ExtractFilePath(OpenedFile);
    // The request's own terminator ends the pattern; nothing else is needed after it here.
    CopyPattern += "*.bmp";
}

std::unique_ptr<StagedScore> TForm1::ImportPages(const std::string& file, bool cancellable)
{
    std::unique_ptr<ProgressWindow> window = Application->services().progressWindow(kImportingText, cancellable);
    ImportOptions options;
    options.screen = PrimaryScreenSize();
    ImportResult result = ImportScore(file, WorkDir, ImportedScoreName(file), options,
                                      [&window](int done, int total) { return window->Step(done, total); });
    window.reset();
    if (result.status == ImportResult::Failed)
        ShowFailure(result.message.c_str());
    return std::move(result.pages);
}

int TForm1::CopyPages(const std::string& pattern)
{
    const std::unique_ptr<ProgressWindow> progress =
        Application->services().progressWindow(kCopyingMessage, false);
    return ShellCopy(pattern, WorkFolder(), progress.get());
}

void TForm1::CopyScoreToWork(StagedScore* imported)
{
    DropPrepared();
    const int failed = imported ? !imported->Commit() : CopyPages(CopyPattern);
    if (failed != 0)
        ShowFailure(kCopyFailedMessage);
}

void TForm1::NameScore()
{
    std::string name = UpperCaseAscii(ExtractFileName(OpenedFile));
    const std::string workPath = WorkDir + name;
    // An imported score's pages are named without its extension, whatever its length (.tiff).
    name = IsImportableScore(OpenedFile) ? ImportedScoreName(OpenedFile) : CutLastFour(name);
    TempName = name;
    WorkBase = IsImportableScore(OpenedFile) ? WorkDir + name : CutLastFour(workPath);
    ScoreName = name;
    SetCaption(Caption() + "..." + name);
}

// ---------------------------------------------------------------------------------------------
// The open command

void TForm1::mnuFileLoadClick(Component*)
{
    // The overlays belong to the score on show; a new opening starts from the plain pages.
    const DisplayModeKind mode = Mode();
    if (ShowsLeftSlot(mode)) {
        Image1->SetEnabled(true);
        DiscardOverlayL();
    }
    if (ShowsRightSlot(mode)) {
        Image2->SetEnabled(true);
        DiscardOverlayR();
    }

    SetCaption(kMainCaption);
    if (Form3) {
        Form3->Edit1->SetText("1");
        Form3->Edit2->SetText("1");
    }

    // WorkChanged stays as it is until the dialog gives a file: a cancelled dialog leaves the
    // resized pages in the work folder, and only a real opening replaces them.
    PageIndex = 0;
    HasSecondPage = 0;
    RotateBmp = std::make_unique<Bitmap>();

    if (ScoreLoaded == 1)
        mnuScale->SetEnabled(true);
    mnuImgResizing->SetEnabled(true);

    std::unique_ptr<StagedScore> imported;
    if (OpenDialog1->Execute() &&
        (!IsImportableScore(OpenDialog1->FileName) || (imported = ImportPages(OpenDialog1->FileName, true)))) {
        ScoreLoaded = 1;
        WorkChanged = 0;
        EnableScoreItems();

        // TempName still names the previous score (empty at the first opening, which empties
        // the work folder).
        if (ShellDelete(WorkDir + TempName + "*.*") != 0)
            ShowFailure(kDeleteFailedMessage);

        TakeOpenedFile(OpenDialog1->FileName);
        CopyScoreToWork(imported.get());
        NameScore();
        PresentOpenedScore();
    }

    // A cancelled dialog lands here too: the probe and the attribute walk use the unchanged
    // FirstPageFile.
    PageBase = CutLastFour(FirstPageFile);
    PageFile = PagePath(PageIndex + 1);
    if (PageExists(PageFile))
        HasSecondPage = 1;
    FileAttrSetFunc();
}

void TForm1::PresentOpenedScore()
{
    const std::string firstPage = FirstPageOfWorkBase();

    // FirstPageFile names the new score only once its page 1 is on show.
    const Presentation present(LabelAt::BeforeOverlay);
    const DisplayModeKind mode = CheckedMode();
    if (mode != DisplayModeKind::None) {
        Presentation first = Presentation(present).Turn(ModeTurns(mode));
        if (mode == DisplayModeKind::TwoPages || mode == DisplayModeKind::TurnedCW)
            first.ShowImage();
        PresentPage(ShowsLeftSlot(mode) ? LeftSlot() : RightSlot(), PageIndex, firstPage, first);
    }

    FirstPageFile = firstPage;
    AttrFile = FirstPageFile;
    PageBase = CutLastFour(FirstPageFile);

    if (mnuDualPage->Checked()) {
        PageFile = PagePath(PageIndex + 1);
        if (FileExists(PageFile)) {
            PresentPage(RightSlot(), PageIndex + 1, PageFile, Presentation(present).ShowImage());
        } else {
            Panel7->SetCaption("");
            Image2->Hide();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The command-line opening (the last step of FormCreate; the dialogs do not exist yet)

void TForm1::CommandLineOpen(const std::string& argument)
{
    std::unique_ptr<StagedScore> imported;
    // A score that cannot be imported opens nothing, as if no file had been named.
    if (IsImportableScore(argument) && !(imported = ImportPages(argument, true)))
        return;
    ScoreLoaded = 1;
    EnableScoreItems();

    TakeOpenedFile(argument);
    // No deletion first: a fresh run owns no copies yet.
    CopyScoreToWork(imported.get());
    NameScore();

    const std::string firstPage = FirstPageOfWorkBase();
    auto takeFirstPage = [this, &firstPage] {
        FirstPageFile = firstPage;
        AttrFile = FirstPageFile;
        PageBase = CutLastFour(FirstPageFile);
        PageFile = PagePath(PageIndex + 1);
    };

    // Auto-scale is off at start-up: no overlay step.
    const Presentation present = Presentation(LabelAt::BeforeLoad).WithOverlay(Presentation::Overlay::None);
    const DisplayModeKind mode = Mode();
    if (ShowsLeftSlot(mode)) {
        PresentPage(LeftSlot(), PageIndex, firstPage, present);
        takeFirstPage();
        FileAttrSetFunc();
        if (FileExists(PageFile))
            PresentPage(RightSlot(), PageIndex + 1, PageFile, present);
        PageBase = CutLastFour(FirstPageFile);
        PageFile = PagePath(PageIndex + 1);
        if (FileExists(PageFile))
            HasSecondPage = 1;
    } else if (ShowsRightSlot(mode)) {
        PresentPage(RightSlot(), PageIndex, firstPage, Presentation(present).Turn(ModeTurns(mode)));
        takeFirstPage();
        FileAttrSetFunc();
    }
    // Any other mode value shows no page; the path variables keep their empty start values.
}

// ---------------------------------------------------------------------------------------------
// The work folder

void TForm1::FileCopy()
{
    DropPrepared();
    if (IsImportableScore(OpenedFile)) {
        // The open score's pages are made again; their old copies are already gone, so there is
        // nothing to go back to and the job cannot be cancelled.
        if (std::unique_ptr<StagedScore> imported = ImportPages(OpenedFile, false))
            CopyScoreToWork(imported.get());
    } else {
        const std::string pattern = CutLastFour(OpenedFile) + "*.bmp";
        if (CopyPages(pattern) != 0)
            ShowFailure(kCopyFailedMessage);
    }
    FileAttrSetFunc();

    // Fresh copies replace whatever the overlays were built from: auto-scale goes off.
    DiscardOverlayL();
    DiscardOverlayR();
    Image1->Show();
    Image2->Show();
    mnuScale->SetChecked(false);
    mnuScale->SetEnabled(true);
    mnuImgResizing->SetEnabled(true);
}

void TForm1::FileDelete()
{
    DropPrepared();
    if (ShellDelete(WorkDir + ScoreName + "*.*") != 0)
        ShowFailure(kDeleteFailedMessage);
}

void TForm1::FileAttrSetFunc()
{
    std::string file = AttrFile;
    const std::string base = CutLastFour(AttrFile);
    // A name too short for its four cut characters builds paths that reach back out of the
    // work folder (Work/A.B gives .../Work.BMP); only the work copies are ours to change.
    if (ExtractFilePath(file) != WorkDir)
        return;
    int i = 0;
    // Page by page up to the first gap; other copies (NAMEX.BMP) keep what the copy gave them.
    while (FileExists(file)) {
        const int attributes = FileGetAttr(file);
        FileSetAttr(file, attributes & faArchive);
        ++i;
        file = NumberedPagePath(base, i);
    }
}
