/*
 * Builds page file paths and labels from a score's base path, counts pages by probing for files,
 * and loads a page's bitmap. Nothing is kept between calls except in the caller's folder name
 * cache, when given.
 */
#include "viewer/PageFiles.h"

#include "core/Files.h"
#include "image/Exception.h"

#include <cstdlib>

const char* const kEndPageLabel = "End Page";

std::string NumberedPagePath(const std::string& base, int k) { return base + std::to_string(k) + ".BMP"; }

std::string PageLabel(int pageNumber, int total)
{
    std::string label = "Page #" + std::to_string(pageNumber);
    if (total > 0)
        label += " / " + std::to_string(total);
    return label;
}

int CountPages(const std::string& base, FolderNameCache* names)
{
    int count = 0;
    // count is also the index probed next, so a missing base.BMP gives 0 even if later pages
    // exist.
    while (count < 1000000 &&
           (names ? FileExists(count == 0 ? base + ".BMP" : NumberedPagePath(base, count), *names)
                  : FileExists(count == 0 ? base + ".BMP" : NumberedPagePath(base, count))))
        ++count;
    return count;
}

int JumpPage(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Leading blanks pass but trailing ones do not: " 7" gives 7, "7 " gives 0.
    return (!text.empty() && *end == '\0' && n >= 1 && n <= 1000000) ? static_cast<int>(n) : 0;
}

std::string CutLastFour(const std::string& text)
{
    const size_t length = text.size();
    std::string trimmed = text;
    // Unsigned, so bytes above 127 in UTF-8 names are not negative and trimmed.
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 32)
        trimmed.pop_back();
    // Keeps the unsigned length - 4 from wrapping.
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
