/*
 * Turns a display mode and a client size into slot rectangles, using integers and doubles alone,
 * with no state kept between calls. LayOutSlots picks the frame widths for a mode through the two
 * rounding functions, and HeaderArea and PageArea then cut a frame into its inner parts.
 */
#include "viewer/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

std::optional<DisplayMode> ParseDisplayMode(const std::string& code)
{
    // The range check makes the cast below safe for any text, as the enumerators run from 0 in the
    // order of the codes.
    if (code.size() != 1 || code[0] < '0' || code[0] > '5')
        return std::nullopt;
    return static_cast<DisplayMode>(code[0] - '0');
}

std::string DisplayModeCode(DisplayMode mode) { return std::string(1, static_cast<char>('0' + static_cast<int>(mode))); }

int ModeTurns(DisplayMode mode)
{
    return mode == DisplayMode::TurnedCCW ? 1 : mode == DisplayMode::TurnedCW ? 3 : 0;
}

bool ShowsLeftSlot(DisplayMode mode) { return mode == DisplayMode::TwoPages || mode == DisplayMode::Left; }

bool ShowsRightSlot(DisplayMode mode) { return mode != DisplayMode::Left; }

// Half-way cases go to the even neighbour: 1023 x 50 leaves 511 remainder 50 and gives 512, while
// 1021 x 50 leaves 510 remainder 50 and stays 510.
int ProportionalSize(int clientWidth, int hundredths)
{
    // Exact in integers: 0.5, 0.56 and 0.44 are decimal fractions, so a halfway case is a
    // remainder of exactly 50 hundredths.
    const int64_t product = int64_t(clientWidth) * hundredths;
    int64_t quotient = product / 100;
    int64_t remainder = product % 100;
    // Division truncates towards zero, so a negative product is brought to a floor quotient with a
    // remainder of 0 to 99 before rounding.
    if (remainder < 0) {
        remainder += 100;
        --quotient;
    }
    if (remainder > 50 || (remainder == 50 && (quotient & 1) != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

int CentreModeSize(int clientWidth, int factor)
{
    const double hundredth = static_cast<double>(clientWidth) / 100.0;
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return static_cast<int>(std::nearbyint(hundredth * factor));
}

int DevicePixels(int length, double devicePixelRatio)
{
    const double scaled = length * devicePixelRatio;
    // Halves go away from zero on both sides: 7.5 gives 8 and -7.5 gives -8.
    return static_cast<int>(scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5));
}

SlotLayout LayOutSlots(DisplayMode mode, int clientWidth, int clientHeight)
{
    const int w = std::max(clientWidth, 0), h = std::max(clientHeight, 0);
    const auto leftFrame = [&](int hundredths) { return Rect{0, 0, ProportionalSize(w, hundredths), h}; };
    const auto rightFrame = [&](int hundredths) {
        const int width = ProportionalSize(w, hundredths);
        // Measured from the right edge, so rounding shows up between the frames: at width 1023
        // this one starts at 511, under the left frame's last pixel.
        return Rect{w - width, 0, width, h};
    };
    SlotLayout layout;
    layout.leftShown = ShowsLeftSlot(mode);
    layout.rightShown = ShowsRightSlot(mode);
    switch (mode) {
    case DisplayMode::TwoPages:
        layout.left = leftFrame(50);
        layout.right = rightFrame(50);
        break;
    case DisplayMode::Left:
        layout.left = leftFrame(56);
        layout.right = rightFrame(44);
        break;
    case DisplayMode::Right:
        layout.left = leftFrame(44);
        layout.right = rightFrame(56);
        break;
    case DisplayMode::Centre:
        layout.left = leftFrame(44);
        layout.right = Rect{CentreModeSize(w, 22), 0, CentreModeSize(w, 56), h};
        break;
    case DisplayMode::TurnedCCW:
    case DisplayMode::TurnedCW:
        layout.left = leftFrame(50);
        layout.right = Rect{0, 0, w, h};
        break;
    }
    return layout;
}

Rect HeaderArea(const Rect& frame)
{
    // A frame too small for the whole strip gets a lower one, down to 0: height 10 leaves 4.
    return Rect{kFrameInset, kFrameInset, std::max(0, frame.width - 2 * kFrameInset),
                std::min(kHeaderHeight, std::max(0, frame.height - 2 * kFrameInset))};
}

Rect PageArea(const Rect& frame)
{
    return Rect{kFrameInset + kMargin, kFrameInset + kHeaderHeight,
                std::max(0, frame.width - 2 * kFrameInset - 2 * kMargin),
                std::max(0, frame.height - 2 * kFrameInset - kHeaderHeight - kMargin)};
}
