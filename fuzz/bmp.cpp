// Fuzzes the Windows bitmap loading path: header checks, the media decoder, bit fields, and
// what the game does next with a loaded picture (a colour-keyed mask).
#include <cstddef>
#include <cstdint>

#include "Exceptions.h"
#include "Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmap picture;
    try {
        picture.LoadFromMemory(data, size, "fuzz.bmp");
    } catch (const Exception&) {
        return 0;
    }
    if (picture.Width() > 0 && picture.Height() > 0) {
        TBitmap mask;
        mask.Assign(picture);
        mask.Mask(picture.Canvas().Pixels(0, 0));
        BitBlt(picture.Canvas().Handle(), 0, 0, picture.Width(), picture.Height(),
               mask.Canvas().Handle(), 0, 0, 0x00220326);
    }
    return 0;
}
