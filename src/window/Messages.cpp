/*
 * Turns what the viewer reports into the sentences the user reads, and holds the window title and
 * file dialog texts. MessageText() is the way in for message effects: it picks a sentence by the
 * kind of message and leaves import failures, page checks, programme problems and error reports to
 * helpers of their own. Which fields of the effect count depends on that kind. The progress texts
 * stand apart and take plain values. Nothing here keeps state, so the functions can be called in
 * any order.
 */
#include "window/Messages.h"

#include "core/Files.h"

#include <cmath>

// A const at namespace scope is private to its file unless declared extern earlier, so the header
// must be included before these definitions for other files to link to them.
const char* const kMainTitle = "폴리반(Folivant)";
const char* const kReCopyQuestion = "Deleting changed image and re-copy the image.";
// Pairs of description and patterns, separated by bars, with semicolons between the patterns of
// one pair. A new score type has to be added to both halves of the first pair, which covers all
// types, as well as to a pair of its own.
const char* const kScoreFilter =
    "모든 악보(*.bmp;*.pdf;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.afn;*.setlist)|"
    "*.bmp;*.pdf;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.afn;*.setlist|"
    "Bitmap 파일(*.bmp)|*.bmp|PDF 파일(*.pdf)|*.pdf|"
    "이미지 파일(*.png;*.jpg;*.jpeg;*.tif;*.tiff)|*.png;*.jpg;*.jpeg;*.tif;*.tiff|"
    "연결자 파일(*.afn)|*.afn|연주 순서 파일(*.setlist)|*.setlist";
const char* const kRecordingFilter =
    "MP3 파일(*.mp3)|*.mp3|Wave 파일(*.wav)|*.wav|Real Audio 파일(*.ram)|*.ram|MIDI 파일(*.mid)|*.mid";
const char* const kScoreDialogTitle = "악보 파일 열기";
const char* const kRecordingDialogTitle = "음악 파일 열기";

namespace {

// What went wrong with an import, in a sentence; about the page named when page > 0.
std::string ImportFailureText(OpenFailure failure, int page)
{
    // Built even when no page is named, but used only when onePage is true. The particles appended
    // below (이, 을, 은) fit a word ending in a consonant, as 쪽 does, so a different ending here
    // would need other particles.
    const std::string p = "악보의 " + std::to_string(page) + "쪽";
    const bool onePage = page > 0;
    switch (failure) {
    case OpenFailure::Unsupported:
        return onePage ? p + "이 이 프로그램이 읽을 수 없는 방식으로 압축되어 있습니다."
                       : "악보 파일이 이 프로그램이 읽을 수 없는 압축 방식을 씁니다.";
    case OpenFailure::Damaged:
        return onePage ? p + "을 읽을 수 없습니다. 파일의 그 부분이 손상되었거나 잘렸습니다."
                       : "악보 파일을 읽을 수 없습니다. 파일이 손상되었거나 잘렸습니다.";
    // A locked file concerns the score as a whole, so the page number is ignored, as it is for
    // NoPages and FileTooLarge.
    case OpenFailure::Locked:
        return "암호로 보호된 PDF 파일은 열 수 없습니다.";
    case OpenFailure::NoPages:
        return "악보 파일에 페이지가 없습니다.";
    case OpenFailure::TooLarge:
        return onePage ? p + "이 너무 커서 열 수 없습니다." : "악보의 페이지가 너무 커서 열 수 없습니다.";
    case OpenFailure::FileTooLarge:
        return "악보 파일이 너무 커서 열 수 없습니다.";
    case OpenFailure::OutOfMemory:
        return onePage ? p + "은 너무 커서 읽는 데 쓸 메모리가 모자랍니다."
                       : "악보를 읽는 데 쓸 메모리가 모자랍니다.";
    case OpenFailure::WriteFailed:
        return onePage ? "작업 폴더에 " + p + "을 쓸 수 없습니다." : "작업 폴더에 악보 페이지를 쓸 수 없습니다.";
    case OpenFailure::NotAFile:
        return onePage ? p + " 파일이 보통 파일이 아니어서 열 수 없습니다."
                       : "악보 파일이 보통 파일이 아니어서 열 수 없습니다.";
    case OpenFailure::NoSpace:
        return onePage ? "작업 폴더가 있는 디스크에 빈 공간이 모자라 " + p + "을 쓸 수 없습니다."
                       : "작업 폴더가 있는 디스크에 빈 공간이 모자라 악보 페이지를 쓸 수 없습니다.";
    case OpenFailure::Unreadable:
        return onePage ? p + " 파일이 없거나 읽을 권한이 없습니다." : "악보 파일이 없거나 읽을 권한이 없습니다.";
    }
    return "악보 파일을 읽을 수 없습니다.";
}

// The pre-concert check's report: how many pages were opened, which failed, the slowest turn.
std::string CheckText(const PageCheckReport& check)
{
    // A non-empty list of pieces means a whole programme was checked; the single score's
    // failedPages is then not looked at.
    if (!check.pieces.empty()) {
        std::string text = "연주 순서의 " + std::to_string(check.pieces.size()) + "곡, " +
            std::to_string(check.pagesChecked) + "쪽을 모두 열어 보았습니다.";
        bool allWell = true;
        for (size_t i = 0; i < check.pieces.size(); ++i) {
            const PageCheckReport::Piece& piece = check.pieces[i];
            if (piece.opened && piece.failedPages.empty())
                continue;
            allWell = false;
            // Pieces are numbered from 1 in programme order, and good ones are skipped without
            // renumbering. If only the second fails, on pages 3 and 7, its line starts with "2. "
            // and ends with "3쪽, 7쪽".
            text += "\n" + std::to_string(i + 1) + ". " + piece.name + ": ";
            if (!piece.opened) {
                // A piece that did not open gets this remark alone; its failed pages are not
                // listed.
                text += "열리지 않습니다.";
                continue;
            }
            text += "열리지 않는 쪽 ";
            for (size_t k = 0; k < piece.failedPages.size(); ++k)
                text += (k ? ", " : "") + std::to_string(piece.failedPages[k]) + "쪽";
        }
        if (allWell)
            text += "\n열리지 않는 곡이나 쪽은 없습니다.";
        // Without a slowest page above 0 there is no turn to report, and the line is left out.
        if (check.slowestPage > 0) {
            // Rounded to whole milliseconds: 12.6 gives "13 ms", while 0.4 rounds to 0 and is
            // worded as under 1 ms.
            const long ms = std::lround(check.slowestMilliseconds);
            text += "\n가장 느린 넘김: " + check.slowestPiece + " " + std::to_string(check.slowestPage) + "쪽, " +
                (ms < 1 ? std::string("1 ms 미만") : std::to_string(ms) + " ms");
        }
        return text;
    }
    std::string text = "악보의 " + std::to_string(check.pagesChecked) + "쪽을 모두 열어 보았습니다.\n";
    if (check.failedPages.empty()) {
        text += "열리지 않는 쪽은 없습니다.";
    } else {
        text += "열리지 않는 쪽: ";
        for (size_t i = 0; i < check.failedPages.size(); ++i)
            text += (i ? ", " : "") + std::to_string(check.failedPages[i]) + "쪽";
    }
    if (check.slowestPage > 0) {
        const long ms = std::lround(check.slowestMilliseconds);
        text += "\n가장 느린 넘김: " + std::to_string(check.slowestPage) + "쪽, " +
            (ms < 1 ? std::string("1 ms 미만") : std::to_string(ms) + " ms");
    }
    return text;
}

// Why a concert programme file was not read.
std::string ProgrammeProblemText(Setlist::Problem problem)
{
    switch (problem) {
    case Setlist::Problem::NotAFile:
        return "연주 순서 파일이 보통 파일이 아니어서 열 수 없습니다.";
    case Setlist::Problem::Unreadable:
        return "연주 순서 파일이 없거나 읽을 권한이 없습니다.";
    case Setlist::Problem::TooLarge:
        // The limit comes from the constant, so the sentence follows when it changes. The division
        // drops any remainder, so a limit that is no multiple of 1024 would show as the next lower
        // KB.
        return "연주 순서 파일이 너무 큽니다. " + std::to_string(kSetlistMaxBytes / 1024) + " KB까지 읽습니다.";
    case Setlist::Problem::NotText:
        return "연주 순서 파일이 UTF-8 글자 파일이 아닙니다.";
    case Setlist::Problem::TooManyPieces:
        return "연주 순서 파일에 곡이 너무 많습니다. " + std::to_string(kSetlistMaxPieces) + "곡까지 읽습니다.";
    case Setlist::Problem::NoPieces:
        return "연주 순서 파일에 악보가 하나도 적혀 있지 않습니다.";
    case Setlist::Problem::None:
        break;
    }
    return "연주 순서 파일을 읽을 수 없습니다.";
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size is compared first because the subtraction is unsigned and would wrap round for a
    // text shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An error report in Korean, naming the musician's own file where the report concerns one. A
// report this table does not know is shown as it came.
std::string ErrorText(const Effect& effect)
{
    const std::string& text = effect.detail;
    // The effect's own file name wins; without one, whatever follows the prefix is shown. "Cannot
    // open file a.bmp" with no file set puts "a.bmp" on the second line. The text must already be
    // known to start with the prefix, since substr() throws when the offset lies past the end.
    const auto naming = [&](const char* what, const std::string& prefix) {
        return std::string(what) + "\n" + (effect.file.empty() ? text.substr(prefix.size()) : effect.file);
    };
    const std::string cannotOpen = "Cannot open file ", cannotWrite = "Unable to write to ";
    if (StartsWith(text, cannotOpen))
        return naming("파일을 열 수 없습니다.", cannotOpen);
    if (StartsWith(text, cannotWrite))
        return naming("파일에 쓸 수 없습니다.", cannotWrite);
    if (text == "Bitmap image is not valid")
        return effect.file.empty() ? "올바른 비트맵 그림이 아닙니다." : "올바른 비트맵 그림이 아닙니다.\n" + effect.file;
    const std::string notInteger = "' is not a valid integer value";
    // The ending begins with the closing quote, and the + 1 keeps that quote. For 'abc' the report
    // has 34 characters and the ending 30, so the first 5 remain: the value with both its quotes.
    if (StartsWith(text, "'") && EndsWith(text, notInteger))
        return text.substr(0, text.size() - notInteger.size() + 1) + " 은(는) 올바른 정수가 아닙니다.";
    return text;
}

}   // namespace

std::string MessageText(const Effect& effect)
{
    switch (effect.message) {
    case MessageKind::DeleteFailed:
        return "임시파일 삭제를 실패했습니다.";
    case MessageKind::CopyFailed:
        return "작업파일 복사를 실패했습니다.";
    case MessageKind::JumpPageMissing:
        return "파일을 찾을 수 없습니다.!";
    case MessageKind::SegnoBelowOne:
        return "Page No. must larger than ZERO!";
    case MessageKind::CodaBelowOne:
        return "Page No. larger than ZERO!";
    case MessageKind::MarkPageMissing:
        return "Cannot found to setting page. Re-input please.";
    case MessageKind::SegnoNotSet:
        return "세뇨 페이지가 정해지지 않았습니다. 옵션 ▸ Coda/Segno 페이지 설정에서 페이지 번호를 적으십시오.";
    case MessageKind::CodaNotSet:
        return "코다 페이지가 정해지지 않았습니다. 옵션 ▸ Coda/Segno 페이지 설정에서 페이지 번호를 적으십시오.";
    case MessageKind::GoToPageMissing:
        // The number is the page asked for, which the score does not have.
        return "악보에 " + std::to_string(effect.page) + "쪽이 없습니다.";
    case MessageKind::PagesChecked:
        return CheckText(effect.check);
    case MessageKind::ImportFailed:
        // The file it is about on a line of its own: the score, or the page's own file in a set
        // of page files.
        return ImportFailureText(effect.importFailure, effect.page) +
            (effect.detail.empty() ? std::string() : "\n" + effect.detail);
    case MessageKind::ScoreMissing:
        return "악보 파일이 없습니다.\n" + effect.detail;
    case MessageKind::NoScoreInFolder:
        return "이 폴더에는 악보 파일이 없습니다.\n" + effect.detail;
    case MessageKind::ProgrammeRefused:
        return ProgrammeProblemText(effect.programmeProblem) + "\n" + effect.detail;
    // Here page holds a line number of the programme file, not a page of a score; file is the
    // programme and detail the score that was skipped.
    case MessageKind::PieceFailed:
        return "연주 순서 파일 " + ExtractFileName(effect.file) + "의 " + std::to_string(effect.page) +
            "번째 줄에 적힌 악보를 열 수 없어 건너뜁니다.\n" + effect.detail;
    case MessageKind::Error:
        return ErrorText(effect);
    }
    // Reached only by a kind the switch does not list; the detail is then shown as it came.
    return effect.detail;
}

// Goes by the kind alone: ImportFailed or CopyFailed does not count, though each tells of a
// failure too.
bool IsErrorReport(const Effect& effect) { return effect.message == MessageKind::Error; }

std::string ProgressText(ProgressJob job)
{
    switch (job) {
    case ProgressJob::CopyingScore:
        return "파일을 복사하는 중입니다...";
    // Leaves the switch for the sentence at the end, which also serves a job not listed.
    case ProgressJob::ImportingScore:
        break;
    case ProgressJob::CheckingPages:
        return "악보의 모든 페이지를 열어 보는 중입니다...";
    }
    return "악보 페이지를 만드는 중입니다...";
}

// Both counts are shown as given, so 3 of 12 reads "3 / 12"; nothing is divided, and a total of 0
// does no harm.
std::string PagesComingText(int done, int total)
{
    return "악보 페이지를 만드는 중 " + std::to_string(done) + " / " + std::to_string(total);
}
