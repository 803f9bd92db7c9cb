// Opening a score: the open command, the command-line opening, keeping the work folder in step
// with the open score (FileCopy, FileDelete, FileAttrSetFunc), and the accompaniment.
//
// The work folder is the only place anything is written: copies go there, deletions name it as
// their folder, and the attribute walk follows paths built from it. The score's own folder is only
// ever read.
//
// A score the importer takes (PDF, TIFF, image pages) is imported instead of copied: its pages are
// made in a staging place inside the work folder first, and only once all of them are there does
// the opening go on as for a copied score, committing them where the copy would have put its
// copies. A cancelled or failed import leaves the score on show as it was before the open command:
// its pages, overlays, page index, title and jump boxes.
#include "viewer/ViewerCore.h"

#include "core/Files.h"
#include "viewer/PageFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool Imports(const ViewerOptions& options, const std::string& file)
{
    return options.importer && options.importer->Imports(file);
}

// The pages of a score file, made in the work folder's staging place; nothing when the import fails
// (reported) or is cancelled. incoming, when given, takes the pages still being made once these are
// committed; without it the import's pages are all there.
std::unique_ptr<StagedPages> ImportPages(ViewerCore& v, const std::string& file, bool cancellable,
                                         std::unique_ptr<IncomingPages>* incoming = nullptr)
{
    // The document is told the file as it is before a byte is read for the pages.
    v.nextRenderer_ = v.options_.pageRenderer ? v.options_.pageRenderer(file) : nullptr;
    std::unique_ptr<ProgressWindow> progress =
        v.options_.progress ? v.options_.progress(ProgressJob::ImportingScore, cancellable) : nullptr;
    ImportOutcome outcome = v.options_.importer->Import(file, v.workDir_, v.options_.importer->PageName(file),
                                                        progress.get(), cancellable, incoming != nullptr);
    progress.reset();
    if (outcome.status == ImportOutcome::Status::Failed) {
        v.ReportImportFailure(outcome.failure, outcome.file.empty() ? file : outcome.file, outcome.page);
        return nullptr;
    }
    if (outcome.status == ImportOutcome::Status::Cancelled) {
        v.importCancelled_ = true;
        return nullptr;
    }
    if (incoming)
        *incoming = std::move(outcome.incoming);
    return std::move(outcome.pages);
}

// Copies the pages matching pattern into the work folder, with the copy's progress window.
int CopyPages(ViewerCore& v, const std::string& pattern)
{
    const std::unique_ptr<ProgressWindow> progress =
        v.options_.progress ? v.options_.progress(ProgressJob::CopyingScore, false) : nullptr;
    std::string folder = v.workDir_;
    folder.pop_back();   // the request names the folder without its trailing '/'
    return ShellCopy(pattern, folder, progress.get());
}

// Imported pages committed into place, else the copy request; a message on failure. The pages still
// coming, if any, belong to the score from now on.
void CopyScoreToWork(ViewerCore& v, StagedPages* imported, std::unique_ptr<IncomingPages> incoming = nullptr)
{
    v.DropPrepared();
    const bool failed = imported ? !imported->Commit() : CopyPages(v, v.copyPattern_) != 0;
    // The pages shown from now on are this import's: its document draws them, if any.
    v.renderer_ = imported && !failed ? std::move(v.nextRenderer_) : nullptr;
    v.nextRenderer_.reset();
    if (failed)
        v.Message(MessageKind::CopyFailed);
    else
        v.incoming_ = std::move(incoming);
}

// The opening's names: OpenedFile, CopyPattern, SourceDir; then TempName, WorkBase, ScoreName and
// the title.
void TakeOpenedFile(ViewerCore& v, const std::string& path)
{
    v.openedFile_ = path;
    v.copyPattern_ = CutLastFour(path) + "*.bmp";
    v.sourceDir_ = ExtractFilePath(path);
}

void NameScore(ViewerCore& v)
{
    const bool imported = Imports(v.options_, v.openedFile_);
    std::string name = UpperCaseAscii(ExtractFileName(v.openedFile_));
    const std::string workPath = v.workDir_ + name;
    // An imported score's pages are named without its extension, whatever its length (.tiff).
    name = imported ? v.options_.importer->PageName(v.openedFile_) : CutLastFour(name);
    v.tempName_ = name;
    v.workBase_ = imported ? v.workDir_ + name : CutLastFour(workPath);
    v.scoreName_ = name;
    v.title_ = std::string(kMainCaption) + "..." + name;
    v.pageCount_ = v.incoming_ ? v.incoming_->Total() : CountPages(v.workBase_, &v.names_);
    // The crop box is found again for the pages of this score.
    v.cropFor_.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The open command

void ViewerCore::OpenScore()
{
    BeginOpening();
    Ask(Effect::Kind::AskForScoreFile);
}

void ViewerCore::BeginOpening()
{
    // The score on show is left where it stands now.
    RememberScore();
    beforeOpening_ = {title_,   jumpText_, pageIndex_, hasSecondPage_, autoScaleEnabled_, resizingEnabled_,
                      jumpSet_, jumpUnsetTold_, halfShown_};
    // The title keeps the open score's name until another score is open: a cancelled dialog or a
    // failed import leaves it as it was.
    jumpText_ = {{"1", "1"}};
    jumpSet_ = {};
    jumpUnsetTold_ = {};
    halfShown_ = false;
    // workChanged_ stays as it is until a file is chosen: a cancelled dialog leaves the resized
    // pages in the work folder, and only a real opening replaces them.
    pageIndex_ = 0;
    hasSecondPage_ = false;
    if (scoreLoaded_)
        autoScaleEnabled_ = true;
    resizingEnabled_ = true;
    awaitingScoreFile_ = true;
}

void ViewerCore::ScoreFileChosen(const std::optional<std::string>& file)
{
    if (!awaitingScoreFile_)
        return;
    awaitingScoreFile_ = false;
    std::unique_ptr<StagedPages> imported;
    std::unique_ptr<IncomingPages> incoming;
    const bool failed =
        file && Imports(options_, *file) && !(imported = ImportPages(*this, *file, true, &incoming));
    if (!file || failed) {
        // Nothing was opened: the score on show stays as it was before the open command, the page
        // the keys go on from, its overlays and the Segno and Coda numbers too.
        pageIndex_ = beforeOpening_.pageIndex;
        hasSecondPage_ = beforeOpening_.hasSecondPage;
        jumpText_ = beforeOpening_.jumpText;
        jumpSet_ = beforeOpening_.jumpSet;
        jumpUnsetTold_ = beforeOpening_.jumpUnsetTold;
        halfShown_ = beforeOpening_.halfShown;
        if (failed) {
            title_ = beforeOpening_.title;
            autoScaleEnabled_ = beforeOpening_.autoScaleEnabled;
            resizingEnabled_ = beforeOpening_.resizingEnabled;
            return;
        }
    } else {
        // The overlays belong to the score on show; a new opening starts from the plain pages.
        if (ShowsLeftSlot(mode_))
            DiscardOverlay(Slot::Left);
        if (ShowsRightSlot(mode_))
            DiscardOverlay(Slot::Right);
    }
    if (file) {
        // A score opened on its own ends the programme; its pieces open through here too.
        if (!openingPiece_)
            ForgetProgramme();
        scoreLoaded_ = true;
        workChanged_ = false;
        autoScaleEnabled_ = true;
        resizingEnabled_ = true;
        // tempName_ still names the previous score (empty at the first opening, which empties the
        // work folder). Its pages still being made are given up first.
        DropIncoming();
        if (ShellDelete(workDir_ + tempName_ + "*.*") != 0)
            Message(MessageKind::DeleteFailed);
        TakeOpenedFile(*this, *file);
        CopyScoreToWork(*this, imported.get(), std::move(incoming));
        NameScore(*this);

        // Page 1 in the mode's slot; firstPageFile_ names the new score only once it is on show.
        const std::string firstPage = workBase_ + ".BMP";
        Presentation first;
        first.label = LabelAt::BeforeOverlay;
        first.turns = ModeTurns(mode_);
        first.showImage = mode_ == DisplayMode::TwoPages || mode_ == DisplayMode::TurnedCW;
        PresentPage(ShowsLeftSlot(mode_) ? Slot::Left : Slot::Right, pageIndex_, firstPage, first);
        firstPageFile_ = firstPage;
        attrFile_ = firstPageFile_;
        pageBase_ = CutLastFour(firstPageFile_);
        settings_.displayMode = mode_;
        if (mode_ == DisplayMode::TwoPages) {
            pageFile_ = PagePath(pageIndex_ + 1);
            if (FileExists(pageFile_, names_)) {
                Presentation second;
                second.label = LabelAt::BeforeOverlay;
                second.showImage = true;
                PresentPage(Slot::Right, pageIndex_ + 1, pageFile_, second);
            } else {
                SetHeader(Slot::Right, "");
                SetImageShown(Slot::Right, false);
            }
        }
    }
    // A cancelled dialog lands here too: the probe and the attribute walk use the unchanged first
    // page.
    pageBase_ = CutLastFour(firstPageFile_);
    pageFile_ = PagePath(pageIndex_ + 1);
    if (PageExists(pageFile_))
        hasSecondPage_ = true;
    FileAttrSetFunc();
    if (file)
        ResumeScore();
}

// ---------------------------------------------------------------------------------------------
// The command-line opening (start-up, before the window is shown; auto-scale is off)

void ViewerCore::OpenFromCommandLine(const std::string& file)
{
    if (file.empty())
        return;
    std::unique_ptr<StagedPages> imported;
    std::unique_ptr<IncomingPages> incoming;
    // A score that cannot be imported opens nothing, as if no file had been named.
    if (Imports(options_, file) && !(imported = ImportPages(*this, file, true, &incoming)))
        return;
    scoreLoaded_ = true;
    autoScaleEnabled_ = true;
    resizingEnabled_ = true;
    TakeOpenedFile(*this, file);
    // No deletion first: a fresh run owns no copies yet.
    CopyScoreToWork(*this, imported.get(), std::move(incoming));
    NameScore(*this);

    const std::string firstPage = workBase_ + ".BMP";
    const auto takeFirstPage = [&] {
        firstPageFile_ = firstPage;
        attrFile_ = firstPageFile_;
        pageBase_ = CutLastFour(firstPageFile_);
        pageFile_ = PagePath(pageIndex_ + 1);
    };
    Presentation present;
    present.label = LabelAt::BeforeLoad;
    present.overlay = OverlayStep::None;
    if (ShowsLeftSlot(mode_)) {
        PresentPage(Slot::Left, pageIndex_, firstPage, present);
        takeFirstPage();
        FileAttrSetFunc();
        // Page 2 goes to the right slot also in the left mode, where that slot is not shown.
        if (FileExists(pageFile_, names_))
            PresentPage(Slot::Right, pageIndex_ + 1, pageFile_, present);
        pageBase_ = CutLastFour(firstPageFile_);
        pageFile_ = PagePath(pageIndex_ + 1);
        if (FileExists(pageFile_, names_))
            hasSecondPage_ = true;
    } else {
        present.turns = ModeTurns(mode_);
        PresentPage(Slot::Right, pageIndex_, firstPage, present);
        takeFirstPage();
        FileAttrSetFunc();
    }
    ResumeScore();
}

// ---------------------------------------------------------------------------------------------
// What is kept of each score

void ViewerCore::RememberScore()
{
    if (!scoreState_ || !scoreIdentity_ || checkingProgramme_)
        return;
    ScoreMarks marks;
    marks.pageIndex = pageIndex_;
    marks.segno = jumpSet_[0] ? JumpPage(jumpText_[0]) : 0;
    marks.coda = jumpSet_[1] ? JumpPage(jumpText_[1]) : 0;
    // Nothing to report: a place that cannot be kept only means the next opening starts at page 1.
    scoreState_->Remember(*scoreIdentity_, marks);
}

void ViewerCore::ResumeScore()
{
    scoreIdentity_.reset();
    ScoreIdentity identity;
    if (!scoreState_ || !IdentifyScore(openedFile_, identity))
        return;
    scoreIdentity_ = identity;
    ScoreMarks marks;
    if (!settings_.resumeScores || !scoreState_->Find(identity, marks))
        return;
    // Marks whose pages the score no longer has are left unset.
    for (size_t m = 0; m < 2; ++m) {
        const int n = m == 0 ? marks.segno : marks.coda;
        if (n >= 1 && PageExists(PagePath(n - 1))) {
            jumpText_[m] = std::to_string(n);
            jumpSet_[m] = true;
        }
    }
    if (marks.pageIndex > 0 && resumePage_)
        ShowPageAt(marks.pageIndex);
}

// ---------------------------------------------------------------------------------------------
// The work folder

void ViewerCore::FileCopy()
{
    DropPrepared();
    DropIncoming();
    if (Imports(options_, openedFile_)) {
        // The open score's pages are made again; their old copies are already gone, so there is
        // nothing to go back to and the job cannot be cancelled.
        if (std::unique_ptr<StagedPages> imported = ImportPages(*this, openedFile_, false))
            CopyScoreToWork(*this, imported.get());
    } else if (CopyPages(*this, CutLastFour(openedFile_) + "*.bmp") != 0) {
        Message(MessageKind::CopyFailed);
    }
    FileAttrSetFunc();
    cropFor_.clear();

    // Fresh copies replace whatever the overlays were built from: auto-scale goes off.
    DiscardOverlay(Slot::Left);
    DiscardOverlay(Slot::Right);
    SetImageShown(Slot::Left, true);
    SetImageShown(Slot::Right, true);
    autoScaleOn_ = false;
    autoScaleEnabled_ = true;
    resizingEnabled_ = true;
}

void ViewerCore::FileDelete()
{
    DropPrepared();
    DropIncoming();
    if (ShellDelete(workDir_ + scoreName_ + "*.*") != 0)
        Message(MessageKind::DeleteFailed);
}

void ViewerCore::FileAttrSetFunc()
{
    std::string file = attrFile_;
    const std::string base = CutLastFour(attrFile_);
    // A name too short for its four cut characters builds paths that reach back out of the work
    // folder (window-ab12cd/X.B gives window-ab12c.BMP); only the work copies are ours to change.
    if (!InWorkFolder(file))
        return;
    // Page by page up to the first gap; other copies (NAMEX.BMP) keep what the copy gave them.
    for (int i = 0; FileExists(file, names_);) {
        FileSetAttr(file, FileGetAttr(file) & faArchive);
        file = NumberedPagePath(base, ++i);
    }
}

// ---------------------------------------------------------------------------------------------
// The accompaniment

void ViewerCore::Music()
{
    // Beside the score, then in a sibling folder named after the format; the ".." stays in the
    // path, so SourceDir/../MP3/ is the MP3 folder beside the score's folder.
    for (const char* format : {"mp3", "wav", "ram", "mid"}) {
        const std::string file = scoreName_ + "." + format;
        const std::string folder = UpperCaseAscii(format);
        for (const std::string& path : {sourceDir_ + file, sourceDir_ + "../" + folder + "/" + file})
            if (FileExists(path, names_)) {
                OpenDocument(path);
                return;
            }
    }
    awaitingRecording_ = true;
    Ask(Effect::Kind::AskForRecording);
}

void ViewerCore::RecordingChosen(const std::optional<std::string>& file)
{
    if (!awaitingRecording_)
        return;
    awaitingRecording_ = false;
    if (!file)
        return;
    // The title names the recording the player is about to hear.
    title_ = *file;
    OpenDocument(*file);
}

// ---------------------------------------------------------------------------------------------
// Paths the musician gives and the files the messages name

std::optional<std::string> ViewerCore::ScoreIn(const std::string& path)
{
    if (!DirectoryExists(path))
        return path;
    // Page 1 of a set is the name without a page number (NAME.BMP beside NAME1.BMP ...); a folder
    // of several scores opens the first by name.
    std::vector<std::string> scores;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        const std::string file = entry.path().string();
        if (LowerCaseAscii(name.size() > 4 ? name.substr(name.size() - 4) : std::string()) == ".bmp" ||
            Imports(options_, file))
            scores.push_back(file);
    }
    std::sort(scores.begin(), scores.end());
    const auto pageOne = std::find_if(scores.begin(), scores.end(), [](const std::string& file) {
        const std::string stem = std::filesystem::path(file).stem().string();
        return !stem.empty() && !std::isdigit(static_cast<unsigned char>(stem.back()));
    });
    if (pageOne != scores.end())
        return *pageOne;
    if (!scores.empty())
        return scores.front();
    Message(MessageKind::NoScoreInFolder, path);
    return std::nullopt;
}

std::string ViewerCore::UserFile(const std::string& path) const
{
    if (workDir_.empty() || path.rfind(workDir_, 0) != 0 || openedFile_.empty())
        return path;
    if (Imports(options_, openedFile_))
        return openedFile_;
    // The copy keeps its page's name, though not always its letter case.
    const std::string name = path.substr(workDir_.size());
    if (UpperCaseAscii(name) == UpperCaseAscii(ExtractFileName(openedFile_)))
        return openedFile_;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sourceDir_.empty() ? "." : sourceDir_, error))
        if (UpperCaseAscii(entry.path().filename().string()) == UpperCaseAscii(name))
            return entry.path().string();
    return sourceDir_ + name;
}
