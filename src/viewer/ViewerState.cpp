#include "viewer/ViewerState.h"

#include "core/Files.h"

namespace {

// Every path the viewer builds spells the extension in capitals; finding the file ignores case.
const char* const kPageExtension = ".BMP";

}  // namespace

std::string NumberedPagePath(const std::string& base, int k) { return base + std::to_string(k) + kPageExtension; }

std::string ViewerState::PagePath(int k) const { return k == 0 ? FirstPageFile : NumberedPagePath(PageBase, k); }

std::string ViewerState::FirstPageOfWorkBase() const { return WorkBase + kPageExtension; }

bool ViewerState::PageExists(const std::string& path) const
{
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
    return trimmed.substr(0, length - 4);
}
