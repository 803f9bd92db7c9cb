/*
 * Decodes a PNG through libpng into one fixed layout, 16-bit RGBA, whatever the file holds.
 * ReadPng opens the file and checks its signature, Decode runs the libpng calls, and the
 * big-endian row bytes are then joined into 16-bit channels. All resources sit in one ReadState,
 * so its destructor frees them on success and on each throw alike.
 */
#include "support/PngReader.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// What the read collects; it lives outside the function that calls setjmp, so nothing it holds
// is left indeterminate when libpng jumps back on an error.
struct ReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[256] = "";
    std::vector<uint8_t> bytes;        // rows of big-endian 16-bit RGBA
    std::vector<png_bytep> rows;
    PngImage image;

    ~ReadState()
    {
        // libpng takes a null pointer for an info struct that was never made, which is the case
        // when only the read struct could be created.
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

// Must not return to libpng, which has no way to go on after an error. The message is copied first
// because the jump ends in Decode, which only reports false.
void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof state->error, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads the whole image as 16-bit RGBA; false with state.error set when libpng gives up.
bool Decode(ReadState& state)
{
    png_structp png = state.png;
    png_infop info = state.info;
    // Returns 0 when first called; an error in a later libpng call comes back here with a nonzero
    // value.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, state.file);
    png_read_info(png, info);
    state.image.width = static_cast<int>(png_get_image_width(png, info));
    state.image.height = static_cast<int>(png_get_image_height(png, info));
    state.image.bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);

    // Palettes, low depths and transparency chunks become 16-bit RGBA.
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    // Files without alpha get an opaque channel. With a tRNS chunk the expansion above already
    // makes one, and a second would break the four-channel layout.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t rowBytes = png_get_rowbytes(png, info);
    const size_t width = static_cast<size_t>(state.image.width);
    // Four channels of two bytes make 8 bytes a pixel, so a row 10 pixels wide must take 80.
    if (rowBytes != width * 8) {
        std::snprintf(state.error, sizeof state.error, "unexpected row size %zu", rowBytes);
        return false;
    }
    state.bytes.resize(rowBytes * static_cast<size_t>(state.image.height));
    state.rows.resize(static_cast<size_t>(state.image.height));
    for (size_t y = 0; y < state.rows.size(); ++y)
        state.rows[y] = &state.bytes[y * rowBytes];
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    return true;
}

}   // namespace

PngImage ReadPng(const std::string& path)
{
    ReadState state;
    auto fail = [&](const std::string& what) { return std::runtime_error("png: " + what + ": " + path); };
    state.file = std::fopen(path.c_str(), "rb");
    if (!state.file)
        throw fail("cannot open");
    uint8_t signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, state.file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        throw fail("not a PNG file");
    // The signature bytes were consumed by the check, and libpng expects to read the file from its
    // start.
    std::rewind(state.file);
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    state.info = state.png ? png_create_info_struct(state.png) : nullptr;
    if (!state.info)
        throw fail("out of memory");
    if (!Decode(state))
        throw fail(state.error);

    PngImage& image = state.image;
    image.rgba.resize(state.bytes.size() / 2);
    // High byte first: 0x12 and 0x34 become 0x1234.
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = static_cast<uint16_t>(state.bytes[2 * i] << 8 | state.bytes[2 * i + 1]);
    // image refers to a member of state, so a plain return would copy the pixels.
    return std::move(image);
}
