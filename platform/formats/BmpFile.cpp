// Reading Windows bitmap files. The header and, for run-length data, the whole pixel stream
// are checked here before the media decoder sees the file: the decoder puts no cap on the
// picture size and lets a run wrap into the next row.
#include <cstring>
#include <stdexcept>
#include <string>

#include "Application.h"
#include "Exceptions.h"
#include "Files.h"
#include "Graphics.h"
#include "MediaCodecs.h"
#include "ShiftJis.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The largest picture at 32 bits, with room for headers and palette.
constexpr size_t MaxFileBytes = size_t(TBitmap::MaxPixels) * 4 + (1 << 20);

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// Walks a run-length stream and fails at a run that leaves its row or the picture.
void CheckRunLengths(const uint8_t* data, size_t size, int width, int height, bool fourBit) {
    size_t at = 0;
    int64_t x = 0, y = 0;
    while (true) {
        if (at + 2 > size) return;  // data ends early: the rest stays black
        const uint8_t count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) {
            x += count;
            if (x > width || y >= height) throw std::runtime_error("a run goes past its row");
            continue;
        }
        if (code == 0) {  // end of row
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            return;
        } else if (code == 2) {  // move right and down
            if (at + 2 > size) return;
            x += data[at];
            y += data[at + 1];
            at += 2;
            if (x > width || y > height) throw std::runtime_error("a move goes past the picture");
        } else {  // literal pixels, padded to a word
            x += code;
            if (x > width || y >= height) throw std::runtime_error("a run goes past its row");
            const size_t bytes = fourBit ? (code + 1) / 2 : code;
            at += (bytes + 1) & ~size_t(1);
        }
    }
}

// What the header says, once it has been checked.
struct TBmpInfo {
    int Width = 0;
    int Height = 0;
    bool TopDown = false;
    int Bits = 0;
    uint32_t Compression = BI_RGB;
    uint32_t Offset = 0;
    uint32_t Masks[3] = {0, 0, 0};  // red, green, blue, for bit fields
};

TBmpInfo CheckHeader(const uint8_t* data, size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        throw std::runtime_error("not a Windows bitmap file");
    const uint32_t offset = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    const bool core = headerSize == 12;
    if (!core && !(headerSize >= 16 && headerSize <= 64) && headerSize != 108 && headerSize != 124)
        throw std::runtime_error("unknown header size " + std::to_string(headerSize));
    if (14 + size_t(headerSize) > size) throw std::runtime_error("the header is cut off");
    const uint8_t* h = data + 14;
    int64_t width, height;
    uint16_t planes, bits;
    uint32_t compression = BI_RGB, colorsUsed = 0;
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        bits = U16(h + 10);
    } else {
        width = int32_t(U32(h + 4));
        height = int32_t(U32(h + 8));
        planes = U16(h + 12);
        bits = U16(h + 14);
        if (headerSize >= 20) compression = U32(h + 16);
        if (headerSize >= 36) colorsUsed = U32(h + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0)
        throw std::runtime_error("bad size " + std::to_string(width) + " x " +
                                 std::to_string(height));
    if (width > TBitmap::MaxSide || height > TBitmap::MaxSide ||
        width * height > TBitmap::MaxPixels)
        throw std::runtime_error("a picture of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels is over the size limit");
    if (planes != 1) throw std::runtime_error("bad plane count " + std::to_string(planes));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw std::runtime_error("unsupported bit depth " + std::to_string(bits));
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (!(compression == BI_RGB || (compression == BI_RLE8 && bits == 8) ||
          (compression == BI_RLE4 && bits == 4) ||
          (compression == BI_BITFIELDS && (bits == 16 || bits == 32))))
        throw std::runtime_error("unsupported compression " + std::to_string(compression) + " at " +
                                 std::to_string(bits) + " bits");
    if (rle && topDown) throw std::runtime_error("a run-length picture cannot be top-down");
    if (bits <= 8) {
        if (colorsUsed > (1u << bits))
            throw std::runtime_error("a palette of " + std::to_string(colorsUsed) + " colours at " +
                                     std::to_string(bits) + " bits");
        const uint64_t entries = colorsUsed ? colorsUsed : (1u << bits);
        const uint64_t paletteEnd = 14 + uint64_t(headerSize) + entries * (core ? 3 : 4);
        if (paletteEnd > size)
            throw std::runtime_error("the palette runs past the end of the file");
    } else if (colorsUsed > 65536) {
        throw std::runtime_error("a palette of " + std::to_string(colorsUsed) + " colours");
    }
    if (offset >= size) throw std::runtime_error("the pixel data starts past the end of the file");
    if (offset < 14 + headerSize) throw std::runtime_error("the pixel data overlaps the header");
    if (rle) {
        CheckRunLengths(data + offset, size - offset, int(width), int(height),
                        compression == BI_RLE4);
    } else {
        const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
        if (rowBytes * uint64_t(height) > size - offset)
            throw std::runtime_error("the pixel data is cut off");
    }
    TBmpInfo info;
    info.Width = int(width);
    info.Height = int(height);
    info.TopDown = topDown;
    info.Bits = bits;
    info.Compression = compression;
    info.Offset = offset;
    if (compression == BI_BITFIELDS) {
        // Version 2 and later headers hold the masks; the plain 40-byte one is followed by them.
        const size_t at = headerSize >= 52 ? 14 + 40 : 14 + size_t(headerSize);
        if (headerSize < 52 && (headerSize != 40 || at + 12 > offset))
            throw std::runtime_error("the bit field masks are missing");
        for (int i = 0; i < 3; ++i) info.Masks[i] = U32(data + at + 4 * i);
    }
    return info;
}

// One colour channel of a bit field pixel, scaled to 0..255.
struct TChannel {
    explicit TChannel(uint32_t mask) : Mask(mask) {
        if (!mask) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++Shift;
        }
        if (mask & (mask + 1)) throw std::runtime_error("a bit field mask has gaps");
        Max = mask;
    }
    uint8_t operator()(uint32_t pixel) const {
        if (!Max) return 0;
        return uint8_t((uint64_t((pixel & Mask) >> Shift) * 255 + Max / 2) / Max);
    }
    uint32_t Mask;
    int Shift = 0;
    uint32_t Max = 0;
};

// Rows decoded between two looks at whether the game is quitting.
constexpr int kRowsBetweenQuitChecks = 64;

// Pictures of bit fields and plain 24-bit ones are decoded here, row by row straight into the
// bitmap's layout: the media decoder knows only a few mask layouts, and it would hold a large
// picture twice more on the way.
media::TDecodedImage DecodeRows(const uint8_t* data, const TBmpInfo& info) {
    const TChannel red(info.Masks[0]), green(info.Masks[1]), blue(info.Masks[2]);
    media::TDecodedImage image;
    image.Width = info.Width;
    image.Height = info.Height;
    const size_t stride = (size_t(info.Width) * 3 + 3) & ~size_t(3);
    image.Bgr.resize(stride * info.Height);
    const size_t rowBytes = ((size_t(info.Width) * info.Bits + 31) / 32) * 4;
    for (int y = 0; y < info.Height; ++y) {
        if (y % kRowsBetweenQuitChecks == 0) AbortWhenQuitRequested();
        const uint8_t* in =
            data + info.Offset + rowBytes * (info.TopDown ? y : info.Height - 1 - y);
        uint8_t* out = image.Bgr.data() + size_t(y) * stride;
        if (info.Bits == 24) {
            std::memcpy(out, in, size_t(info.Width) * 3);
            continue;
        }
        for (int x = 0; x < info.Width; ++x, out += 3) {
            const uint32_t pixel = info.Bits == 16 ? U16(in + 2 * x) : U32(in + 4 * x);
            out[0] = blue(pixel);
            out[1] = green(pixel);
            out[2] = red(pixel);
        }
    }
    return image;
}

}  // namespace

void TBitmap::LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForErrors) {
    const auto unreadable = [&](const std::runtime_error& error) {
        return EInvalidGraphic("Cannot read the picture \"" + ShownName(nameForErrors) +
                               "\": " + error.what());
    };
    TBmpInfo info;
    try {
        info = CheckHeader(data, size);
    } catch (const std::runtime_error& error) {
        throw unreadable(error);
    }
    CheckPictureRoom(info.Width, info.Height, nameForErrors);
    media::TDecodedImage image;
    try {
        const bool rows = info.Compression == BI_BITFIELDS ||
                          (info.Compression == BI_RGB && info.Bits == 24);
        image = rows ? DecodeRows(data, info) : media::DecodeBmp(data, size);
    } catch (const Exception&) {
        throw;  // the game is quitting
    } catch (const std::runtime_error& error) {
        throw unreadable(error);
    }
    TPixelFormat format = pf24bit;
    switch (info.Bits) {
        case 1:
            format = pf1bit;
            break;
        case 4:
            format = pf4bit;
            break;
        case 8:
            format = pf8bit;
            break;
        case 16:
            format = pf16bit;
            break;
        case 32:
            format = pf32bit;
            break;
        default:
            break;
    }
    Adopt(image.Width, image.Height, std::move(image.Bgr), format, true);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    AbortWhenQuitRequested();
    const std::vector<uint8_t> bytes = ReadPictureFile(fileName, MaxFileBytes);
    LoadFromMemory(bytes.data(), bytes.size(), fileName);
}
