// Fuzzes the JPEG loading path: decoding under the size, memory and scan caps, then the
// assignment to a bitmap.
#include "Jpeg.h"

#include <cstddef>
#include <cstdint>

#include "Exceptions.h"
#include "Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromMemory(data, size, "fuzz.jpg");
    } catch (const Exception&) {
        return 0;
    }
    TBitmap picture;
    picture.Assign(jpeg);
    return 0;
}
