#include "support/PngReader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("png: " + what); }

class BitReader {
public:
    BitReader(const std::vector<uint8_t>& in, size_t pos) : in_(in), pos_(pos) {}

    int Bits(int need)
    {
        uint32_t value = buffer_;
        while (count_ < need) {
            if (pos_ >= in_.size())
                Fail("deflate data ends early");
            value |= uint32_t(in_[pos_++]) << count_;
            count_ += 8;
        }
        buffer_ = value >> need;
        count_ -= need;
        return static_cast<int>(value & ((1u << need) - 1));
    }

    // Stored blocks start on a byte boundary.
    void Align()
    {
        buffer_ = 0;
        count_ = 0;
    }
    uint8_t Byte()
    {
        if (pos_ >= in_.size())
            Fail("stored block ends early");
        return in_[pos_++];
    }

private:
    const std::vector<uint8_t>& in_;
    size_t pos_;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

// Canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    int count[16] = {};
    std::vector<int> symbol;

    explicit Huffman(const std::vector<int>& lengths)
    {
        for (int len : lengths)
            ++count[len];
        count[0] = 0;
        int offset[16] = {};
        for (int len = 1; len < 16; ++len)
            offset[len] = offset[len - 1] + count[len - 1];
        symbol.assign(lengths.size(), 0);
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0)
                symbol[static_cast<size_t>(offset[lengths[s]]++)] = static_cast<int>(s);
    }

    int Decode(BitReader& in) const
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= in.Bits(1);
            if (code - count[len] < first)
                return symbol[static_cast<size_t>(index + (code - first))];
            index += count[len];
            first = (first + count[len]) << 1;
            code <<= 1;
        }
        Fail("bad Huffman code");
    }
};

const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                           193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void InflateBlock(BitReader& in, const Huffman& lit, const Huffman& dist, std::vector<uint8_t>& out)
{
    for (;;) {
        int sym = lit.Decode(in);
        if (sym < 256) {
            out.push_back(static_cast<uint8_t>(sym));
        } else if (sym == 256) {
            return;
        } else {
            sym -= 257;
            if (sym >= 29)
                Fail("bad length code");
            size_t length = static_cast<size_t>(kLengthBase[sym] + in.Bits(kLengthExtra[sym]));
            int d = dist.Decode(in);
            if (d >= 30)
                Fail("bad distance code");
            size_t distance = static_cast<size_t>(kDistBase[d] + in.Bits(kDistExtra[d]));
            if (distance > out.size())
                Fail("distance too far back");
            size_t from = out.size() - distance;
            for (size_t i = 0; i < length; ++i)
                out.push_back(out[from + i]);
        }
    }
}

void DynamicBlock(BitReader& in, std::vector<uint8_t>& out)
{
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int nlen = in.Bits(5) + 257, ndist = in.Bits(5) + 1, ncode = in.Bits(4) + 4;
    std::vector<int> codeLengths(19, 0);
    for (int i = 0; i < ncode; ++i)
        codeLengths[static_cast<size_t>(order[i])] = in.Bits(3);
    Huffman lengthCode(codeLengths);
    std::vector<int> lengths;
    while (static_cast<int>(lengths.size()) < nlen + ndist) {
        int sym = lengthCode.Decode(in);
        if (sym < 16) {
            lengths.push_back(sym);
            continue;
        }
        int value = 0, repeat = 0;
        if (sym == 16) {
            if (lengths.empty())
                Fail("repeat with no length");
            value = lengths.back();
            repeat = 3 + in.Bits(2);
        } else if (sym == 17) {
            repeat = 3 + in.Bits(3);
        } else {
            repeat = 11 + in.Bits(7);
        }
        lengths.insert(lengths.end(), static_cast<size_t>(repeat), value);
    }
    if (static_cast<int>(lengths.size()) != nlen + ndist)
        Fail("code lengths overrun");
    Huffman lit(std::vector<int>(lengths.begin(), lengths.begin() + nlen));
    Huffman dist(std::vector<int>(lengths.begin() + nlen, lengths.end()));
    InflateBlock(in, lit, dist, out);
}

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

int Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

}  // namespace

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z)
{
    if (z.size() < 2 || (z[0] & 0x0F) != 8 || ((z[0] << 8) | z[1]) % 31 != 0)
        Fail("not a zlib stream");
    BitReader in(z, 2);
    std::vector<uint8_t> out;
    int last = 0;
    while (!last) {
        last = in.Bits(1);
        int type = in.Bits(2);
        if (type == 0) {
            in.Align();
            unsigned len = in.Byte();
            len |= unsigned(in.Byte()) << 8;
            unsigned nlen = in.Byte();
            nlen |= unsigned(in.Byte()) << 8;
            if ((len ^ 0xFFFFu) != nlen)
                Fail("stored block length");
            for (unsigned i = 0; i < len; ++i)
                out.push_back(in.Byte());
        } else if (type == 1) {
            std::vector<int> lit(288), dist(30, 5);
            for (int i = 0; i < 288; ++i)
                lit[static_cast<size_t>(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            InflateBlock(in, Huffman(lit), Huffman(dist), out);
        } else if (type == 2) {
            DynamicBlock(in, out);
        } else {
            Fail("bad block type");
        }
    }
    return out;
}

PngImage ReadPng(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() < 8 || !std::equal(signature, signature + 8, d.begin()))
        Fail("not a PNG file: " + path);

    PngImage img;
    int colourType = -1, interlace = 0;
    std::vector<uint8_t> idat, plte, trns;
    for (size_t p = 8; p + 12 <= d.size();) {
        uint32_t n = Be32(&d[p]);
        std::string type(d.begin() + static_cast<long>(p) + 4, d.begin() + static_cast<long>(p) + 8);
        if (n > d.size() - p - 12)
            Fail("chunk past end");
        const uint8_t* c = &d[p + 8];
        if (type == "IHDR") {
            img.width = static_cast<int>(Be32(c));
            img.height = static_cast<int>(Be32(c + 4));
            img.bitDepth = c[8];
            colourType = c[9];
            interlace = c[12];
        } else if (type == "IDAT") {
            idat.insert(idat.end(), c, c + n);
        } else if (type == "PLTE") {
            plte.assign(c, c + n);
        } else if (type == "tRNS") {
            trns.assign(c, c + n);
        } else if (type == "IEND") {
            break;
        }
        p += 12 + n;
    }
    if (colourType < 0 || interlace != 0)
        Fail("unsupported PNG: " + path);

    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
    const int depth = img.bitDepth;
    const size_t stride = (static_cast<size_t>(img.width) * channels * depth + 7) / 8;
    const size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels * depth / 8));
    std::vector<uint8_t> raw = Inflate(idat);
    if (raw.size() < (stride + 1) * static_cast<size_t>(img.height))
        Fail("image data too short");

    std::vector<uint8_t> prev(stride, 0), line(stride);
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    const int maxSample = (1 << depth) - 1;
    auto scale = [&](int v) { return static_cast<uint16_t>(int64_t(v) * 65535 / maxSample); };
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = &raw[static_cast<size_t>(y) * (stride + 1)];
        int filter = src[0];
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
            int pred = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
            line[i] = static_cast<uint8_t>(src[1 + i] + pred);
        }
        auto sample = [&](size_t index) -> int {   // index-th sample of the row
            if (depth == 16)
                return (line[2 * index] << 8) | line[2 * index + 1];
            if (depth == 8)
                return line[index];
            size_t bit = index * static_cast<size_t>(depth);
            return (line[bit / 8] >> (8 - depth - bit % 8)) & maxSample;
        };
        for (int x = 0; x < img.width; ++x) {
            uint16_t* out = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            size_t s = static_cast<size_t>(x) * channels;
            if (colourType == 3) {
                size_t index = static_cast<size_t>(sample(s));
                if (3 * index + 2 >= plte.size())
                    Fail("palette index out of range");
                for (int k = 0; k < 3; ++k)
                    out[k] = static_cast<uint16_t>(plte[3 * index + k] * 257);
                out[3] = index < trns.size() ? static_cast<uint16_t>(trns[index] * 257) : 65535;
                continue;
            }
            int grey = colourType == 0 || colourType == 4;
            int r = sample(s), g = grey ? r : sample(s + 1), b = grey ? r : sample(s + 2);
            out[0] = scale(r);
            out[1] = scale(g);
            out[2] = scale(b);
            out[3] = colourType == 4 ? scale(sample(s + 1)) : colourType == 6 ? scale(sample(s + 3)) : 65535;
            if (!trns.empty() && (colourType == 0 || colourType == 2)) {
                int tr = (trns[0] << 8) | trns[1];
                bool match = grey ? r == tr
                                  : trns.size() >= 6 && r == tr && g == ((trns[2] << 8) | trns[3]) &&
                        b == ((trns[4] << 8) | trns[5]);
                if (match)
                    out[3] = 0;
            }
        }
        prev = line;
    }
    return img;
}
