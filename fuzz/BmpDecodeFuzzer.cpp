// Feeds arbitrary bytes to the BMP decoder. Every input must either decode or be refused as not
// valid; whatever decodes must be a consistent bitmap that survives conversion and a save/load
// round trip unchanged.
#include "image/Bitmap.h"
#include "image/BmpCodec.h"
#include "image/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

// Small pages keep the fuzzer fast; the size check itself is the same code at any limit.
constexpr uint64_t kFuzzMaxBytes = uint64_t(1) << 20;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bitmap bitmap;
    try {
        bitmap = BmpCodec::Decode(data, size, kFuzzMaxBytes);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    Check(bitmap.Width() >= 0 && bitmap.Height() >= 0, "negative size");

    std::vector<uint8_t> saved = bitmap.SaveToMemory();
    Bitmap again;
    again.LoadFromMemory(saved.data(), saved.size());
    Check(again.SaveToMemory() == saved, "saving a loaded copy gives other bytes");
    Check(again.Width() == bitmap.Width() && again.Height() == bitmap.Height(), "round trip size");
    Check(again.GetPixelFormat() == bitmap.GetPixelFormat(), "round trip format");
    Check(again.Palette() == bitmap.Palette(), "round trip palette");
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            Check(again.PixelColor(x, y) == bitmap.PixelColor(x, y), "round trip pixel");

    if (!bitmap.Empty()) {
        RGBQuad corner = bitmap.PixelColor(bitmap.Width() - 1, bitmap.Height() - 1);
        bitmap.SetPixelFormat(PixelFormat::pf24bit);
        RGBQuad converted = bitmap.PixelColor(bitmap.Width() - 1, bitmap.Height() - 1);
        Check(corner == converted, "conversion to 24 bits changed a colour");
    }
    return 0;
}
