// Builds Windows bitmap files in memory for the tests, well-formed or not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Graphics.h"

namespace bmptest {

struct TBmpFields {
    int32_t Width = 2;
    int32_t Height = 2;
    uint16_t Planes = 1;
    uint16_t Bits = 24;
    uint32_t Compression = 0;
    uint32_t ColorsUsed = 0;
    uint32_t HeaderSize = 40;  // 12 writes the short core header
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A file header, the info header, the palette (bytes as given) and the pixel data.
inline std::vector<uint8_t> BuildBmp(const TBmpFields& f, const std::vector<uint8_t>& palette,
                                     const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    const uint32_t offset = 14 + f.HeaderSize + uint32_t(palette.size());
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + uint32_t(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, f.HeaderSize);
    if (f.HeaderSize == 12) {
        Put16(out, uint16_t(f.Width));
        Put16(out, uint16_t(f.Height));
        Put16(out, f.Planes);
        Put16(out, f.Bits);
    } else {
        Put32(out, uint32_t(f.Width));
        Put32(out, uint32_t(f.Height));
        Put16(out, f.Planes);
        Put16(out, f.Bits);
        Put32(out, f.Compression);
        Put32(out, uint32_t(pixels.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, f.ColorsUsed);
        Put32(out, 0);
        out.resize(14 + f.HeaderSize, 0);
    }
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A bottom-up 24-bit file of the picture.
inline std::vector<uint8_t> Bmp24(const TBitmap& picture) {
    TBmpFields f;
    f.Width = picture.Width();
    f.Height = picture.Height();
    const size_t row = (size_t(f.Width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> pixels(row * f.Height, 0);
    for (int y = 0; y < f.Height; ++y) {
        const uint8_t* in = picture.ScanLine(f.Height - 1 - y);
        std::copy(in, in + f.Width * 3, pixels.begin() + row * y);
    }
    return BuildBmp(f, {}, pixels);
}

// A run-length (8-bit) file of one grey: a few hundred kilobytes that decode to a picture of
// up to the size caps.
inline std::vector<uint8_t> GreyRle8(int width, int height) {
    TBmpFields f;
    f.Width = width;
    f.Height = height;
    f.Bits = 8;
    f.Compression = 1;
    f.ColorsUsed = 1;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) pixels.insert(pixels.end(), {uint8_t(std::min(left, 255)), 0});
        pixels.insert(pixels.end(), {0, 0});
    }
    pixels.insert(pixels.end(), {0, 1});
    return BuildBmp(f, {0x80, 0x80, 0x80, 0}, pixels);
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace bmptest
