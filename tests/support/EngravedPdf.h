#pragma once
// A PDF that looks engraved: staves of thin lines, stems, note heads, bar lines and text, the kind
// of page whose sharpness shows at screen size. Qt only, for the tests and the benchmarks.
#include <QSizeF>

#include <string>

// pages pages of `points` size (A4 by default); page n carries its number in its title.
void WriteEngravedPdf(const std::string& path, int pages, QSizeF points = {595, 842});
