#pragma once
// The parts of folivant_import_bench, each printing its table; 0 when it ran (and met its goal).
#include <string>

// Launch to first spread of generated PDF and TIFF scores, with and without the page cache; root:
// an empty folder of the run's own.
int OpenPart(const std::string& root, int runs);
// A fitted PDF page's sharpness against a direct drawing of the same size.
int SharpnessPart(int clientWidth, int clientHeight, bool keepRatio);
