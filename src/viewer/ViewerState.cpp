/*
 * Translates display mode codes into modes, slots and quarter turns, and builds the paths of a
 * score's page files. The one-character code passes through ParseDisplayMode first, so the other
 * mode functions work on the enum, and None shows neither slot. Paths are joined as text from the
 * state's fields; the disk is consulted in PageExists alone.
 */
#include "viewer/ViewerState.h"

#include "core/Files.h"

namespace {

// Every path the viewer builds spells the extension in capitals; finding the file ignores case.
const char* const kPageExtension = ".BMP";

}  // namespace

DisplayModeKind ParseDisplayMode(const std::string& code)
{
    if (code.size() != 1 || code[0] < '0' || code[0] > '5')
        return DisplayModeKind::None;
    // The cast relies on the enumerators keeping the order of the codes: '4' - '0' is 4,
    // TurnedCCW.
    return static_cast<DisplayModeKind>(code[0] - '0');
}

std::string DisplayModeCode(DisplayModeKind mode)
{
    if (mode == DisplayModeKind::None)
        return std::string();
    return std::string(1, static_cast<char>('0' + static_cast<int>(mode)));
}

int ModeTurns(DisplayModeKind mode)
{
    return mode == DisplayModeKind::TurnedCCW ? 1 : mode == DisplayModeKind::TurnedCW ? 3 : 0;
}

bool ShowsLeftSlot(DisplayModeKind mode) { return mode == DisplayModeKind::TwoPages || mode == DisplayModeKind::Left; }

bool ShowsRightSlot(DisplayModeKind mode) { return mode != DisplayModeKind::Left && mode != DisplayModeKind::None; }

std::string NumberedPagePath(const std::string& base, int k) { return base + std::to_string(k) + kPageExtension; }

std::string ViewerState::PagePath(int k) const { return k == 0 ? FirstPageFile : NumberedPagePath(PageBase, k); }

std::string ViewerState::FirstPageOfWorkBase() const { return WorkBase + kPageExtension; }

bool ViewerState::PageExists(const std::string& path) const
{
    // The folder is compared as exact text, so WorkDir must be spelled just as ExtractFilePath
    // returns it.
    return ExtractFilePath(path) == WorkDir && FileExists(path);
}

std::string PageLabel(int pageNumber) { return "Page #" + std::to_string(pageNumber); }

std::string CutLastFour(const std::string& text)
{
    const size_t length = text.size();
    std::string trimmed = text;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 32)
        trimmed.pop_back();
    if (length <= 4)
        return std::string();
    // "SONG.BMP" has length 8, so the first 4 characters, "SONG", remain.
    return trimmed.substr(0, length - 4);
}
