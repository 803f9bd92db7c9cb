#include "viewer/ViewerState.h"

#include "core/Files.h"

std::string ViewerState::PagePath(int k) const
{
    return k == 0 ? FirstPageFile : PageBase + std::to_string(k) + ".BMP";
}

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
