#pragma once
// Every colour of a bitmap turned into its opposite (white paper black, black notes white), for
// reading pages on a dark stage. Palette bitmaps change only their palettes; 24- and 32-bit pixels
// are inverted in place (a 32-bit pixel's fourth byte kept); 15/16-bit and custom layouts become
// 24-bit first.
#include "image/Bitmap.h"

void InvertColours(Bitmap& bitmap);
