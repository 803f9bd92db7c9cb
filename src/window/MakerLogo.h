#pragma once
// The maker's logo, drawn in code so no image file has to travel with the program.
#include "image/Bitmap.h"

// 371 x 371 pixels, 8 bits a pixel with a 256-colour palette running from white (index 0) to the
// maker's ink (index 255); edges are smoothed through the in-between shades.
Bitmap MakeMakerLogo();
