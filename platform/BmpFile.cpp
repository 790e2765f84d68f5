// Reading Windows bitmap files. The header and, for run-length data, the whole pixel stream
// are checked here before the media decoder sees the file: the decoder puts no cap on the
// picture size and lets a run wrap into the next row.
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Exceptions.h"
#include "Graphics.h"
#include "MediaCodecs.h"

namespace {

// Both readers build little-endian values byte by byte, so alignment and the machine's byte order
// do not matter; the bytes 28 01 (hex) give 0x0128. The caller must have checked that the bytes
// exist.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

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
            // A run may fill the row exactly (x equal to width), but any further pixel needs an
            // end-of-row code first, because x returns to 0 only there.
            x += count;
            if (x > width || y >= height) throw std::runtime_error("a run goes past its row");
            continue;
        }
        if (code == 0) {  // end of row
            x = 0;
            // y may reach height, since the last row can have its own end code before the end of
            // the picture; only pixels placed there are refused.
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
            // Two 4-bit pixels share a byte, and the data is then padded to an even length: 5
            // pixels take 3 bytes at 4 bits and are stored in 4. If this moves past the end of the
            // data, the test at the top of the loop stops the walk.
            const size_t bytes = fourBit ? (code + 1) / 2 : code;
            at += (bytes + 1) & ~size_t(1);
        }
    }
}

void CheckHeader(const uint8_t* data, size_t size) {
    // 26 bytes are the 14-byte file header plus the smallest accepted header of 12, so the fixed
    // reads up to the depth field of that header stay inside the data. The size is tested first,
    // so an empty file is refused before a byte is read.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        throw std::runtime_error("not a Windows bitmap file");
    const uint32_t offset = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    const bool core = headerSize == 12;
    if (!core && !(headerSize >= 16 && headerSize <= 64) && headerSize != 108 && headerSize != 124)
        throw std::runtime_error("unknown header size " + std::to_string(headerSize));
    // headerSize is at most 124 by now, so the sum cannot overflow. From here each field inside
    // the stated header can be read.
    if (14 + size_t(headerSize) > size) throw std::runtime_error("the header is cut off");
    const uint8_t* h = data + 14;
    int64_t width, height;
    uint16_t planes, bits;
    uint32_t compression = BI_RGB, colorsUsed = 0;
    // The 12-byte header has unsigned 16-bit sides and neither a compression nor a colour count
    // field, so those two keep their defaults.
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        bits = U16(h + 10);
    } else {
        // The sides are signed here: a negative height marks rows stored from the top down.
        width = int32_t(U32(h + 4));
        height = int32_t(U32(h + 8));
        planes = U16(h + 12);
        bits = U16(h + 14);
        // Shorter headers are accepted, so a field is read only if the header reaches its end:
        // compression occupies bytes 16 to 19 and the colour count bytes 32 to 35.
        if (headerSize >= 20) compression = U32(h + 16);
        if (headerSize >= 36) colorsUsed = U32(h + 32);
    }
    const bool topDown = height < 0;
    // In 64 bits even the lowest 32-bit height, -2147483648, can be negated.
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
    // Each compression is tied to its depths: RLE8 to 8 bits, RLE4 to 4, bit fields to 16 or 32;
    // uncompressed data may have any depth accepted above.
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
        // A count of 0 means a full palette. At 8 bits with a 40-byte header that is 256 entries
        // of 4 bytes, ending at 14 + 40 + 1024 = 1078; the 12-byte header has 3-byte entries.
        const uint64_t entries = colorsUsed ? colorsUsed : (1u << bits);
        const uint64_t paletteEnd = 14 + uint64_t(headerSize) +
                                    (compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0) +
                                    entries * (core ? 3 : 4);
        if (paletteEnd > size)
            throw std::runtime_error("the palette runs past the end of the file");
    } else if (colorsUsed > 65536) {
        throw std::runtime_error("a palette of " + std::to_string(colorsUsed) + " colours");
    }
    // This test must come before the pixel checks: both use size - offset, which would wrap round
    // if offset were larger.
    if (offset >= size) throw std::runtime_error("the pixel data starts past the end of the file");
    if (offset < 14 + headerSize) throw std::runtime_error("the pixel data overlaps the header");
    if (rle) {
        CheckRunLengths(data + offset, size - offset, int(width), int(height),
                        compression == BI_RLE4);
    } else {
        // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4
        // gives 16 bytes. Unlike run-length data, which may end early, uncompressed data must hold
        // all its rows.
        const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
        if (rowBytes * uint64_t(height) > size - offset)
            throw std::runtime_error("the pixel data is cut off");
    }
}

std::string Utf8Name(const std::string& name) { return name; }

}  // namespace

// The header check runs before the decoder, and a runtime_error from either becomes an
// EInvalidGraphic that names the picture. SetPixels comes last, so after such a failure the bitmap
// still has its earlier contents.
void TBitmap::LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForErrors) {
    media::TDecodedImage image;
    try {
        CheckHeader(data, size);
        image = media::DecodeBmp(data, size);
    } catch (const std::runtime_error& error) {
        throw EInvalidGraphic("Cannot read the picture \"" + Utf8Name(nameForErrors) +
                              "\": " + error.what());
    }
    // The decoded pixels are handed over as three bytes each with no row padding, whatever the
    // file's depth; the format only passes on that depth, with 24 bits for any value not listed.
    TPixelFormat format = pf24bit;
    switch (image.BitsPerPixel) {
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
    SetPixels(image.Width, image.Height, image.Bgr.data(), image.Width * 3, format);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFOpenError("Cannot open the picture file \"" + Utf8Name(fileName) + "\"");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    LoadFromMemory(bytes.data(), bytes.size(), fileName);
}
