/*
 * Builds small PDF, TIFF and image files from colours and object texts. Colour PDFs and single
 * images go through Qt, while HandMadePdf and SolidTiff lay out the bytes themselves and return
 * them without touching the disk. Both formats locate their parts by byte offset, so these two
 * note positions as the output grows and write them into the tables that refer to them.
 */
#include "support/ScoreFiles.h"

#include "support/TestFiles.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

void WriteColourPdf(const std::string& path, const std::vector<QColor>& pages, QSizeF points)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one device unit is one point, so the sizes in points can be used
    // directly for painting.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (size_t i = 0; i < pages.size(); ++i) {
        // The painter starts on a first page already, so a new one is needed only from the second
        // colour on.
        if (i > 0)
            writer.newPage();
        // Reaches 10 points past each edge, so rounding leaves no unpainted rim.
        painter.fillRect(QRectF(-10, -10, points.width() + 20, points.height() + 20), pages[i]);
    }
    painter.end();
}

std::vector<uint8_t> HandMadePdf(const std::vector<std::string>& objects, const std::string& trailerExtra)
{
    std::string text = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the position of its "N 0 obj" line.
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = text.size();
    // The table counts one more than the objects, as entry 0 is the head of the free list.
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // Cross-reference entries must be exactly 20 bytes long, hence the space before the line
        // feed; 24 leaves room for the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        text += line;
    }
    text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

// Stores the low byte first whatever the host's byte order; the bytes must exist already, as
// nothing is appended.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}   // namespace

std::vector<uint8_t> SolidTiff(const std::vector<QColor>& images, int width, int height, uint16_t compression)
{
    std::vector<uint8_t> out(8, 0);
    out[0] = out[1] = 'I';
    out[2] = 42;
    // Starts at the header's own link. With no images it stays 0 and the file has no directory.
    size_t previousLink = 4;   // where the offset of the next image's directory goes
    for (const QColor& colour : images) {
        const size_t pixels = out.size();
        for (int i = 0; i < width * height; ++i) {
            out.push_back(uint8_t(colour.red()));
            out.push_back(uint8_t(colour.green()));
            out.push_back(uint8_t(colour.blue()));
        }
        const size_t bits = out.size();
        // Three 16-bit values do not fit an entry's 4-byte value field, so they are stored here
        // and the entry holds their offset.
        out.insert(out.end(), {8, 0, 8, 0, 8, 0});
        // Directories must begin at an even offset. A 1 x 1 first image has its pixel at 8, these
        // values at 11 and the end at 17, so one byte of padding puts the directory at 18.
        if (out.size() % 2)
            out.push_back(0);

        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;
        };
        const uint16_t kShort = 3, kLong = 4;
        const uint32_t bytes = uint32_t(width * height * 3);
        // TIFF wants the entries in ascending tag order; keep it when adding one.
        const Entry entries[] = {
            {256, kLong, 1, uint32_t(width)}, {257, kLong, 1, uint32_t(height)},
            {258, kShort, 3, uint32_t(bits)}, {259, kShort, 1, compression},
            {262, kShort, 1, 2},              {273, kLong, 1, uint32_t(pixels)},
            {277, kShort, 1, 3},              {278, kLong, 1, uint32_t(height)},
            {279, kLong, 1, bytes},           {284, kShort, 1, 1},
        };
        const size_t directory = out.size();
        Put32(out, previousLink, uint32_t(directory));
        const size_t count = sizeof entries / sizeof entries[0];
        // A 2-byte count, 12 bytes an entry and a 4-byte link to the next directory: 126 bytes for
        // ten entries. The zero fill leaves the link at 0, which ends the chain unless another
        // image follows.
        out.resize(directory + 2 + count * 12 + 4, 0);
        Put16(out, directory, uint16_t(count));
        for (size_t i = 0; i < count; ++i) {
            const size_t at = directory + 2 + i * 12;
            Put16(out, at, entries[i].tag);
            Put16(out, at + 2, entries[i].type);
            Put32(out, at + 4, entries[i].count);
            // A single short fills the first two bytes of the field, and the other two stay zero
            // from the resize.
            if (entries[i].type == kShort && entries[i].count == 1)
                Put16(out, at + 8, uint16_t(entries[i].value));
            else
                Put32(out, at + 8, entries[i].value);
        }
        previousLink = directory + 2 + count * 12;
    }
    return out;
}

void WriteSolidImage(const std::string& path, QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // Qt reports an unknown extension and a failed write the same way, by returning false.
    if (!image.save(QString::fromStdString(path)))
        throw std::runtime_error("cannot write " + path);
}
