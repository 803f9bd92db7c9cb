#pragma once
// Score files of other kinds than BMP pages, made in code: PDF files, TIFF files with several
// images, image pages.
#include <QColor>
#include <QSizeF>

#include <cstdint>
#include <string>
#include <vector>

// A PDF whose pages are each filled with one colour; pages are `points` large.
void WriteColourPdf(const std::string& path, const std::vector<QColor>& pages, QSizeF points = {144, 108});

// A PDF put together from the bodies of objects 1, 2, ... (object 1 is the catalogue), with a
// correct cross-reference table; trailerExtra goes into the trailer dictionary.
std::vector<uint8_t> HandMadePdf(const std::vector<std::string>& objects, const std::string& trailerExtra = "");

// A little-endian TIFF file of uncompressed 24-bit images, each width x height in one colour.
// compression is written as the images' compression tag (1 is none).
std::vector<uint8_t> SolidTiff(const std::vector<QColor>& images, int width, int height, uint16_t compression = 1);

// Writes an image file (format by the name's extension) of one colour.
void WriteSolidImage(const std::string& path, QColor colour, int width = 40, int height = 30);
