/*
 * Makes score files for import tests, as bytes to be written or directly at a path. PNG headers
 * are assembled by hand from chunks that carry correct lengths and checksums, so only the claimed
 * size is out of proportion; whole PNG and JPEG images go through Qt's encoders, and the JPEG bomb
 * is a real small image with its header patched. TIFF files come from libtiff, and PDF files are
 * lists of object strings passed to HandMadePdf, where references such as "5 0 R" count the list
 * from 1. FolderListing is the other half of a test: taken before and after an import, two
 * listings can be compared for equality.
 */
#include "HostileFiles.h"

#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <tiffio.h>

namespace {

// The CRC-32 that PNG uses, one bit at a time with the reflected polynomial. Subtracting the low
// bit from 0 gives a mask of all ones or all zeros, so the polynomial is applied only when the bit
// shifted out was 1.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first: 30000 (0x7530) becomes 00 00 75 30.
void PutBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone, while the checksum covers the four type letters and the data.
// type must have at least four characters, since exactly four are read.
void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBig32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, Crc32(body.data(), body.size()));
}

std::vector<uint8_t> Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error("cannot encode a fixture image");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// /Length counts data alone, not the line break put before endstream: "/F Do" gives 5.
std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}   // namespace

std::vector<uint8_t> PngHeaderBomb(uint32_t width, uint32_t height, int bitDepth, int colourType)
{
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    // With the two sizes these five bytes make the 13 that IHDR must have: 4 + 4 + 5. The three
    // zeros are compression, filter and interlace method.
    header.insert(header.end(), {uint8_t(bitDepth), uint8_t(colourType), 0, 0, 0});
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    PngChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> BlackGrey16Png(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale16);
    image.fill(0);
    return Encoded(image, "png");
}

std::vector<uint8_t> JpegHeaderBomb(uint16_t width, uint16_t height)
{
    QImage small(16, 16, QImage::Format_Grayscale8);
    small.fill(128);
    std::vector<uint8_t> bytes = Encoded(small, "jpeg");
    // The frame header (FF C0): length, precision, then height and width.
    for (size_t i = 2; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
            // JPEG puts height before width, high byte first. For 30000 the bytes are 0x75 and
            // 0x30; the compressed data still describes 16 x 16 pixels.
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
            return bytes;
        }
    throw std::runtime_error("no frame header in the fixture JPEG");
}

std::vector<uint8_t> ColourJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return Encoded(image, "jpeg");
}

void WriteTiff(const std::string& path, int pages, int width, int height, int bits)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("cannot write " + path);
    // Rows are rounded up to whole bytes: 30000 pixels at 1 bit take 3750 bytes. Only this one
    // uncompressed row is held here, even for a huge page.
    std::vector<uint8_t> row(size_t((width * bits + 7) / 8));
    for (int p = 0; p < pages; ++p) {
        // Tags belong to one TIFF directory, so they are set again for each page after
        // TIFFWriteDirectory has started a new one.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        for (int y = 0; y < height; ++y) {
            // Every third byte is 0xff, and the pattern moves by one byte with each row and page,
            // so neighbouring rows and neighbouring pages differ.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t((i + size_t(y) + size_t(p)) % 3 == 0 ? 0xff : 0);
            TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

// The work grows as a power while the file grows by one object a level. With depth 9 and fanout 10
// there are 13 objects, but the last form is drawn 10^8 times: once for level 0, then ten times
// more for each of the eight levels below.
std::vector<uint8_t> NestedFormsPdf(int depth, int fanout)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 144] /Contents 4 0 R "
                                     "/Resources << /XObject << /F 5 0 R >> >> >>",
                                     Stream("", "/F Do")};
    std::string draws;
    for (int i = 0; i < fanout; ++i)
        draws += "q 0.9 0 0 0.9 1 1 cm /F Do Q ";
    for (int level = 0; level < depth; ++level) {
        // Objects 1 to 4 are catalog, page tree, page and page content, so the form of level 0 is
        // object 5, the one the page names /F. Adding an object before the forms would shift these
        // numbers.
        const int self = 5 + level;
        objects.push_back(level + 1 < depth
                              ? Stream("/Type /XObject /Subtype /Form /BBox [0 0 144 144] /Resources << /XObject << /F " +
                                           std::to_string(self + 1) + " 0 R >> >>",
                                       draws)
                              : Stream("/Type /XObject /Subtype /Form /BBox [0 0 144 144]", "0.5 g 0 0 144 144 re f"));
    }
    return HandMadePdf(objects);
}

std::vector<uint8_t> ManyPagesPdf(int pages, double width, double height, bool colour)
{
    std::string kids;
    // Object 2 is held open with an empty string, because the page tree needs the list of kids,
    // which is known only after the loop.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    const char* fills[] = {"1 0 0 rg", "0 1 0 rg", "0 0 1 rg"};
    for (int i = 0; i < 3; ++i)
        objects.push_back(Stream("", std::string(colour ? fills[i] : "1 g") + " 0 0 " + std::to_string(width) + " " +
                                         std::to_string(height) + " re f"));
    const std::string box = "[0 0 " + std::to_string(width) + " " + std::to_string(height) + "]";
    for (int p = 0; p < pages; ++p) {
        // Read before the push, size() + 1 is the number the next object will get. The first page
        // is object 6, after the three content streams 3 to 5, which the pages share in turn.
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents " + std::to_string(3 + p % 3) +
                          " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return HandMadePdf(objects);
}

void WriteCutTiff(const std::string& path)
{
    const std::string whole = path + ".whole";
    WriteTiff(whole, 2, 300, 200, 8);
    std::vector<uint8_t> bytes = ReadFileBytes(whole);
    std::remove(whole.c_str());
    // The end of the file belongs to the second image, which libtiff wrote last, so the first
    // image stays whole.
    bytes.resize(bytes.size() - 40);
    WriteFileBytes(path, bytes);
}

void MakeFifo(const std::string& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("cannot make " + path);
}

std::map<std::string, std::string> FolderListing(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be opened gives an empty map, and an
    // error on the way ends the listing early.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // lstat describes a symbolic link itself, so a link to a device is listed without touching
        // the device. The time is kept to the nanosecond to show a rewrite that leaves the size
        // unchanged.
        struct stat st;
        if (::lstat(it->path().c_str(), &st) == 0)
            entries[it->path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
}
