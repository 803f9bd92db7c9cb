#pragma once
// The display modes and where the two slots go for a mode and a client size: plain arithmetic,
// the numbers the window lays its widgets out by.
#include <optional>
#include <string>

// The six display modes, in the order of their one-character codes ("0".."5"), which the settings
// file keeps.
enum class DisplayMode {
    TwoPages,    // "0": pages side by side in the left and right slots
    Left,        // "1": one page in the left slot
    Right,       // "2": one page in the right slot
    Centre,      // "3": one page in the right slot, placed in the middle
    TurnedCCW,   // "4": one page in the right slot, turned a quarter turn counter-clockwise
    TurnedCW,    // "5": one page in the right slot, turned a quarter turn clockwise
};
constexpr int kDisplayModeCount = 6;

// The mode a code names: "0".."5", exactly one character; nothing for any other text.
std::optional<DisplayMode> ParseDisplayMode(const std::string& code);
// "0".."5".
std::string DisplayModeCode(DisplayMode mode);
// Quarter turns counter-clockwise a page shown in the mode gets: 1 in "4", 3 in "5", else 0.
int ModeTurns(DisplayMode mode);
// Whether the mode shows a page in the left slot ("0", "1") and in the right slot ("0", "2".."5").
bool ShowsLeftSlot(DisplayMode mode);
bool ShowsRightSlot(DisplayMode mode);

enum class Slot { Left, Right };

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// Where the two slot frames go in a client area of clientWidth x clientHeight (logical pixels),
// and which are shown:
//   "0"  left frame at x 0, right frame against the right edge, each W x 0.5 wide (so an odd W
//        overlaps them by one pixel or leaves one free: 1023 gives 512 and 512);
//   "1"  left frame only, W x 0.56 wide;
//   "2"  right frame only, against the right edge, W x 0.56 wide;
//   "3"  right frame only, at (W / 100) x 22 from the left, (W / 100) x 56 wide;
//   "4", "5"  right frame only, filling the client area.
// Every frame is as high as the client area and starts at y 0. A hidden frame's rectangle has no
// meaning; it is given with the start-up widths (W x 0.44 beside a 0.56 frame, 0.5 otherwise).
struct SlotLayout {
    bool leftShown = false, rightShown = false;
    Rect left, right;
};
SlotLayout LayOutSlots(DisplayMode mode, int clientWidth, int clientHeight);

// Inside a slot frame, from its edge: a single black line, a raised bevel of 1 pixel and a white
// border of 1 (3 pixels each side), then the 15-pixel header strip across the top and 15-pixel
// white margins at the bottom, left and right. Both rectangles are relative to the frame's top-left
// corner.
constexpr int kFrameInset = 3, kHeaderHeight = 15, kMargin = 15;
Rect HeaderArea(const Rect& frame);
// Where the page (and the auto-scale overlay) is drawn: the frame less 36 pixels each way.
Rect PageArea(const Rect& frame);

// Client width W times hundredths / 100, exact, rounded half to even (0.5, 0.56, 0.44).
int ProportionalSize(int clientWidth, int hundredths);
// (W / 100 as a double) x factor, rounded half to even (the centred mode's 22 and 56).
int CentreModeSize(int clientWidth, int factor);
// A logical length in device pixels, as the window's painter counts them (rounded to nearest,
// halves up): one bitmap pixel is drawn on one device pixel.
int DevicePixels(int length, double devicePixelRatio);
