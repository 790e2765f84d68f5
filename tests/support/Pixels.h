// Reading a picture's pixels back in the tests.
#pragma once

#include <cstdint>

#include "Graphics.h"

// One pixel of a 24-bit picture as a colour value.
inline TColor PixelOf(const TBitmap& picture, int x, int y) {
    const uint8_t* p = picture.ScanLine(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}
