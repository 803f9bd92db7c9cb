#include "viewer/PageFiles.h"

#include "core/Files.h"
#include "image/Exception.h"

const char* const kEndPageLabel = "End Page";

std::string NumberedPagePath(const std::string& base, int k) { return base + std::to_string(k) + ".BMP"; }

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

Bitmap LoadPageFile(const std::string& path, FolderNameCache* names)
{
    Bitmap page;
    try {
        page.LoadFromFile(names ? ResolvePath(path, *names) : ResolvePath(path));
    } catch (const EFOpenError&) {
        throw EFOpenError(CannotOpenFileMessage(path));   // the path as the viewer named it
    }
    return page;
}
