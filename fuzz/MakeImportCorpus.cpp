// Writes the import fuzzer's seed corpus: small score files of every kind the import reads. PNG
// and JPEG pages of each depth through Qt's writers, TIFF files of one and several images in
// libtiff's compressions, PDF files from Qt's PDF writer and written by hand (form objects inside
// form objects, an image, a turned page, no page at all), with the tests' own score-file makers.
#include "support/ScoreFiles.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

// Target folder with its trailing slash. main sets it once before any writer runs; Save,
// WriteBytes and WriteTiff put it directly before the file name, so without the slash the files
// would land beside the folder.
std::string folder;

QImage Pattern(QImage::Format format, int width = 24, int height = 16)
{
    // Drawn in 32-bit colour because setPixel takes a palette index, not a colour, in indexed
    // formats; the conversion at the end reduces it to the wanted depth.
    QImage image(width, height, QImage::Format_ARGB32);
    // The products are cut to a byte: at x = 16, y = 15 the blue is 31 * 9 = 279, kept as 23. The
    // four leftmost columns are half transparent, which shows only in formats with alpha.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 11) & 255, (y * 17) & 255, ((x ^ y) * 9) & 255, x < 4 ? 128 : 255));
    return image.convertToFormat(format);
}

bool Save(const QImage& image, const char* name, const char* format, bool progressive = false)
{
    QImageWriter writer(QString::fromStdString(folder + name), format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

bool WriteBytes(const char* name, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(f) == 0 && ok;
}

// A TIFF of `pages` images of the given kind, as libtiff writes them.
bool WriteTiff(const char* name, int pages, uint16_t bits, uint16_t samples, uint16_t compression, bool tiled = false)
{
    TIFF* tiff = TIFFOpen((folder + name).c_str(), "w");
    if (!tiff)
        return false;
    const uint32_t width = 32, height = 16;
    bool ok = true;
    // Each pass sets all its tags again, since TIFFWriteDirectory ends one image and starts the
    // next with an empty directory.
    for (int p = 0; p < pages && ok; ++p) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB
                                                               : (bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The second image is only tagged as turned; its pixels are stored like the others, so a
        // reader has to do the turning.
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, p == 1 ? ORIENTATION_RIGHTTOP : ORIENTATION_TOPLEFT);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Computed from the tags above, so it must follow them: 32 pixels take 4 bytes at 1 bit,
        // 96 as 8-bit RGB.
        const tmsize_t row = TIFFScanlineSize(tiff);
        std::vector<uint8_t> line(size_t(row > 0 ? row : 1));
        if (tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
            std::vector<uint8_t> tile(size_t(TIFFTileSize(tiff)));
            // One row of tiles covers the height of 16, so two tiles, at x = 0 and 16, make the
            // whole image.
            for (uint32_t x = 0; x < width && ok; x += 16) {
                for (size_t i = 0; i < tile.size(); ++i)
                    tile[i] = uint8_t(i * 7 + x + p);
                ok = TIFFWriteTile(tiff, tile.data(), x, 0, 0, 0) >= 0;
            }
        } else {
            // 16 rows at 4 per strip give four strips.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
            for (uint32_t y = 0; y < height && ok; ++y) {
                for (size_t i = 0; i < line.size(); ++i)
                    line[i] = uint8_t((i * 13 + y * 5 + unsigned(p)) & 0xff);
                ok = TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
            }
        }
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

// Wraps data as a PDF stream object. /Length counts the data alone, without the line break before
// endstream: "/G Do" would give 5.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

bool WritePdfs()
{
    // The references count entries from 1: the catalogue is object 1 and the page tree 2, so the
    // order of each list matters.
    const std::string catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
    bool ok = WriteBytes("pdf-no-pages.pdf", HandMadePdf({catalogue, "<< /Type /Pages /Kids [] /Count 0 >>"}));
    // Form objects inside form objects, each drawing the next twice, and an 8 x 8 grey image.
    std::vector<std::string> nested = {
        catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Rotate 90 /Contents 4 0 R "
        "/Resources << /XObject << /F 5 0 R /I 7 0 R >> >> >>",
        Stream("", "q 1 0 0 1 0 0 cm /F Do Q q 36 0 0 36 18 18 cm /I Do Q 0.5 g 10 10 20 20 re f")};
    // Object 5, the page's /F. It draws object 6 at full size, then again at half scale, 36 points
    // wide in the lower left corner.
    nested.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 72 72] /Resources << /XObject << /G 6 0 R >> >>",
                            "/G Do 0.5 0 0 0.5 0 0 cm /G Do"));
    nested.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 72 72]", "0 0 1 rg 0 0 72 72 re f"));
    // Object 7, the page's /I: 8 x 8 samples of one byte, hence exactly 64 bytes of data.
    nested.push_back(Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8",
                            std::string(64, '\x80')));
    ok = WriteBytes("pdf-nested-forms.pdf", HandMadePdf(nested)) && ok;

    WriteColourPdf(folder + "pdf-qt-pages.pdf", {QColor(200, 40, 90), Qt::white, QColor(128, 128, 128)});
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Qt's PDF writer needs fonts, which come with a window system: an offscreen one will do.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Must come after the setenv, because the platform is chosen when the application object is
    // made. A platform already set in the environment is kept.
    QGuiApplication app(argc, argv);
    folder = std::string(argv[1]) + "/";
    bool ok = Save(Pattern(QImage::Format_Mono), "png-mono.png", "png");
    // The call stands before "&& ok" here and below, so one failure does not keep the remaining
    // files from being written.
    ok = Save(Pattern(QImage::Format_Grayscale8), "png-grey.png", "png") && ok;
    ok = Save(Pattern(QImage::Format_Grayscale16), "png-grey16.png", "png") && ok;
    ok = Save(Pattern(QImage::Format_Indexed8), "png-palette.png", "png") && ok;
    ok = Save(Pattern(QImage::Format_ARGB32), "png-alpha.png", "png") && ok;
    ok = Save(Pattern(QImage::Format_RGB32), "jpeg-colour.jpg", "jpeg") && ok;
    ok = Save(Pattern(QImage::Format_Grayscale8), "jpeg-grey.jpg", "jpeg") && ok;
    ok = Save(Pattern(QImage::Format_RGB32), "jpeg-progressive.jpg", "jpeg", true) && ok;
    ok = WriteTiff("tiff-bilevel-g4.tif", 3, 1, 1, COMPRESSION_CCITTFAX4) && ok;
    ok = WriteTiff("tiff-grey-lzw.tif", 2, 8, 1, COMPRESSION_LZW) && ok;
    ok = WriteTiff("tiff-rgb-packbits.tif", 2, 8, 3, COMPRESSION_PACKBITS) && ok;
    ok = WriteTiff("tiff-rgb-tiled.tif", 2, 8, 3, COMPRESSION_ADOBE_DEFLATE, true) && ok;
    ok = WriteTiff("tiff-grey16.tif", 2, 16, 1, COMPRESSION_NONE) && ok;
    ok = WritePdfs() && ok;
    if (!ok)
        std::fprintf(stderr, "%s: could not write every file into %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
