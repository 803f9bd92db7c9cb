// The concert programme: several scores played in a row. Each piece opens exactly as a score chosen
// in the open dialog does (its work copies, its marks and place kept per score); the page keys go
// on from a piece's last page to the next piece and back from its first page to the one before.
//
// A piece that cannot be opened (missing, no score, a FIFO, a programme itself, a failed import) is
// reported once, naming its file and its line, and skipped; what its attempt reported besides is
// not shown. When no piece in the direction opens, the piece that was on show opens again.
#include "viewer/ViewerCore.h"

#include "core/FileDescriptor.h"
#include "core/Files.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// Whether a piece's file may be handed to the opening: a programme is no piece, and a BMP score's
// page 1 must be a regular file (the import checks its own files).
bool MayOpen(const ViewerCore& v, const std::string& score)
{
    if (IsSetlistFile(score))
        return false;
    if (v.options_.importer && v.options_.importer->Imports(score))
        return true;
    struct stat st {};
    const FileDescriptor fd(OpenRegularFile(score, st));
    return fd.get() >= 0;
}

}  // namespace

void ViewerCore::ForgetProgramme()
{
    programme_.clear();
    programmeFile_.clear();
    pieceReported_.clear();
    piece_ = -1;
    endShown_ = false;
}

void ViewerCore::OpenProgramme(const std::string& file)
{
    Setlist list = ReadSetlist(file);
    if (list.problem != Setlist::Problem::None) {
        Effect e;
        e.kind = Effect::Kind::Message;
        e.message = MessageKind::ProgrammeRefused;
        e.detail = file;
        e.programmeProblem = list.problem;
        update_.effects.push_back(std::move(e));
        return;
    }
    // The programme on show, if any, stays when no piece of the new one opens.
    std::vector<SetlistPiece> oldProgramme = std::move(programme_);
    std::vector<bool> oldReported = std::move(pieceReported_);
    const std::string oldFile = programmeFile_;
    const int oldPiece = piece_;
    programme_ = std::move(list.pieces);
    programmeFile_ = file;
    pieceReported_.assign(programme_.size(), false);
    piece_ = -1;
    if (OpenPieceFrom(0, +1, Landing::Resume))
        return;
    programme_ = std::move(oldProgramme);
    pieceReported_ = std::move(oldReported);
    programmeFile_ = oldFile;
    piece_ = oldPiece;
}

bool ViewerCore::OpenPieceFrom(int i, int direction, Landing landing)
{
    const int from = piece_;
    const bool wasLoaded = scoreLoaded_;
    const int count = static_cast<int>(programme_.size());
    // The piece leaving keeps its place; a failed attempt must not overwrite it.
    RememberScore();
    const std::optional<ScoreIdentity> identity = scoreIdentity_;
    scoreIdentity_.reset();
    const bool endShown = endShown_;
    endShown_ = false;
    // An attempt that failed half-way (a page 1 that is no bitmap) left the score on show changed.
    bool disturbed = false;
    for (int j = i; j >= 0 && j < count; j += direction) {
        const SetlistPiece& piece = programme_[static_cast<size_t>(j)];
        const size_t said = update_.effects.size();
        const std::string openedBefore = openedFile_;
        bool opened = false;
        importCancelled_ = false;
        std::optional<std::string> score;
        try {
            score = ScoreIn(piece.path);
            if (score && MayOpen(*this, *score)) {
                BeginOpening();
                openingPiece_ = true;
                resumePage_ = landing == Landing::Resume;
                openedFile_.clear();
                // Page Down into the next piece: its first spread may have been made ahead.
                if (landing == Landing::First && direction > 0)
                    TakeNextPiece(j);
                ScoreFileChosen(score);
                opened = scoreLoaded_ && openedFile_ == *score && firstPageFile_ == workBase_ + ".BMP";
            }
        } catch (...) {
            disturbed = true;
        }
        openingPiece_ = false;
        resumePage_ = true;
        DropNextPiece();
        if (opened) {
            piece_ = j;
            title_ = std::string(kMainCaption) + "..." + piece.name + " — " + std::to_string(j + 1) + "/" +
                std::to_string(count);
            if (landing == Landing::Last)
                ShowPageAt(std::max(0, pageCount_ - (mode_ == DisplayMode::TwoPages ? 2 : 1)));
            FitIfRemembered(settings_.autoScale);
            return true;
        }
        if (openedFile_.empty())
            openedFile_ = openedBefore;
        // A cancelled import is the musician's choice: nothing to report, and no further piece is
        // tried; the piece on show stays.
        if (importCancelled_ && !disturbed) {
            scoreIdentity_ = identity;
            endShown_ = endShown;
            return false;
        }
        // One report of its own, once per programme, in place of whatever the attempt said.
        update_.effects.resize(said);
        if (!pieceReported_[static_cast<size_t>(j)]) {
            pieceReported_[static_cast<size_t>(j)] = true;
            Effect e;
            e.kind = Effect::Kind::Message;
            e.message = MessageKind::PieceFailed;
            e.detail = piece.path;
            e.file = programmeFile_;
            e.page = piece.line;
            update_.effects.push_back(std::move(e));
        }
        if (direction == 0)
            break;
    }

    // Nothing opened. A failed import put the score on show back as it was; after a failure half-way
    // the piece that was on show opens again, where the keys left it.
    if (!disturbed) {
        scoreIdentity_ = identity;
        endShown_ = endShown;
    } else if (from >= 0) {
        OpenPieceFrom(from, 0, direction > 0 ? Landing::Last : direction < 0 ? Landing::First : Landing::Resume);
    } else if (!wasLoaded) {
        // No score was on show before: none is now, whatever a failed piece left behind.
        scoreLoaded_ = false;
        title_ = kMainCaption;
    }
    return false;
}

bool ViewerCore::ProgrammeTurn(PageAction action)
{
    if (piece_ < 0)
        return false;
    const int count = static_cast<int>(programme_.size());
    if (action == PageAction::NextPage && endShown_ && piece_ + 1 < count) {
        OpenPieceFrom(piece_ + 1, +1, Landing::First);
        return true;
    }
    if (action == PageAction::PreviousPage && pageIndex_ == 0 && !halfShown_ && piece_ > 0) {
        OpenPieceFrom(piece_ - 1, -1, Landing::Last);
        return true;
    }
    return false;
}
