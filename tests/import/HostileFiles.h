#pragma once
// Small score files that are hostile or unlucky, made in the test: image files whose headers
// claim pages far larger than their bytes, files cut short, PDF files that take very long to draw
// or have very many pages, and TIFF files of many images.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A PNG file whose header says width x height (bitDepth bits a sample, PNG colour type
// colourType) followed by a few bytes of image data: a header-only bomb.
std::vector<uint8_t> PngHeaderBomb(uint32_t width, uint32_t height, int bitDepth, int colourType);
// A whole PNG of width x height 16-bit grey pixels, all black: small on disk, large decoded.
std::vector<uint8_t> BlackGrey16Png(int width, int height);
// A grey JPEG whose frame header says width x height.
std::vector<uint8_t> JpegHeaderBomb(uint16_t width, uint16_t height);
// A colour JPEG of width x height.
std::vector<uint8_t> ColourJpeg(int width, int height);

// A TIFF of `pages` images written by libtiff: bits 1 (black and white, CCITT G4) or 8 (grey,
// LZW), width x height each.
void WriteTiff(const std::string& path, int pages, int width, int height, int bits);

// A two-image 8-bit grey TIFF of 300 x 200, cut short inside its second image.
void WriteCutTiff(const std::string& path);
// A FIFO (named pipe) at path.
void MakeFifo(const std::string& path);
// What a folder holds, everything under it by path: type and mode, size and time of change of
// each entry, without reading any file (a FIFO would block, a sparse file is huge).
std::map<std::string, std::string> FolderListing(const std::string& folder);

// A PDF whose page draws a form object that draws the next fanout times, depth deep.
std::vector<uint8_t> NestedFormsPdf(int depth, int fanout);
// A PDF of `pages` pages of width x height points, each filled with one colour (red, green,
// blue: colour pages) or left white.
std::vector<uint8_t> ManyPagesPdf(int pages, double width, double height, bool colour);
