#pragma once
// How a score's page files are named and read.
//
// Page 1 of a score named NAME is NAME.BMP, page n >= 2 is NAME + (n - 1) + ".BMP": page 2 is
// NAME1.BMP, page 11 NAME10.BMP. Every path the viewer builds spells the extension in capitals;
// finding the file ignores letter case.
#include "core/Files.h"
#include "image/Bitmap.h"

#include <string>

// The file of the page with 0-based index k >= 1 of a score whose page 1 is base + ".BMP".
std::string NumberedPagePath(const std::string& base, int k);

// "Page #" followed by the page number and, when the score's page count is known (total > 0),
// " / " and the count: a slot's header, "Page #3 / 12".
std::string PageLabel(int pageNumber, int total = 0);
// How many pages a score whose page 1 is base + ".BMP" has up to its first gap.
int CountPages(const std::string& base, FolderNameCache* names = nullptr);
extern const char* const kEndPageLabel;   // "End Page"

// A jump's page number as its box holds it, or 0 when the box holds no page number.
int JumpPage(const std::string& text);

// Cuts the last four characters (a dot and a three-letter extension) after trimming trailing
// characters of code 32 or less; the length cut from is the length before trimming.
std::string CutLastFour(const std::string& text);

// A page file read as a bitmap, found without regard to letter case (through names when given).
// Raises "Cannot open file <path>" (with the path as given) or "Bitmap image is not valid".
Bitmap LoadPageFile(const std::string& path, FolderNameCache* names = nullptr);
