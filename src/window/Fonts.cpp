/*
 * Builds each font through one helper, sized in pixels so text height does not follow the screen's
 * DPI.
 */
#include "window/Fonts.h"

#include <algorithm>

namespace {

QFont PixelFont(const char* family, int pixelHeight)
{
    QFont font(QString::fromUtf8(family));
    // Qt ignores pixel sizes of zero or less.
    font.setPixelSize(std::max(1, pixelHeight));
    return font;
}

}   // namespace

QFont SerifFont(int pixelHeight) { return PixelFont("Liberation Serif", pixelHeight); }
QFont SansFont(int pixelHeight) { return PixelFont("Liberation Sans", pixelHeight); }
QFont KoreanFont(int pixelHeight, bool monospaced)
{
    return PixelFont(monospaced ? "NanumGothicCoding" : "NanumGothic", pixelHeight);
}
