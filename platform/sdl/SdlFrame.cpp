#include "SdlFrame.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "SdlBackend.h"

int DefaultScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return 1;
    return std::max(1, std::min(usableHeight / (2 * frameHeight), usableWidth / frameWidth));
}

bool ParseSdlScale(const std::string& text, int& scale) {
    static_assert(kMaxSdlScale < 10, "one digit");
    if (text.empty() || text.size() > 1 || text[0] < '1' || text[0] > '0' + kMaxSdlScale)
        return false;
    scale = text[0] - '0';
    return true;
}

int FitScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return 1;
    return std::max(1, std::min(areaWidth / frameWidth, areaHeight / frameHeight));
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time: sixteen bytes loaded, the three of each pixel spread into a word.
// Returns how many pixels it did; it stops while a load still ends inside the row.
__attribute__((target("ssse3"))) int ToPixelsSsse3(const uint8_t* bgr, int count, uint32_t fixed,
                                                   uint32_t* out) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i fixedBits = _mm_set1_epi32(int(fixed));
    int x = 0;
    for (; x + 6 <= count; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), fixedBits));
    }
    return x;
}
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

void ToPixels(const uint8_t* bgr, int count, const TPixelLayout& layout, uint32_t* out) {
    const uint32_t fixed = layout.Fixed;
    int x = 0;
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (kLittleEndian && layout.RedShift == 16 && layout.GreenShift == 8 && layout.BlueShift == 0) {
#if defined(__x86_64__) || defined(__i386__)
        if (kHaveSsse3) x = ToPixelsSsse3(bgr, count, fixed, out);
#endif
        // The usual window pixel is the frame's three bytes in a little-endian word: one
        // unaligned load each. The last pixel is left to the loop below, so no load reads
        // past the row.
        for (; x + 1 < count; ++x) {
            uint32_t word;
            std::memcpy(&word, bgr + 3 * x, 4);
            out[x] = fixed | (word & 0xFFFFFFu);
        }
    }
    const int r = layout.RedShift, g = layout.GreenShift, b = layout.BlueShift;
    for (const uint8_t* p = bgr + 3 * x; x < count; ++x, p += 3)
        out[x] = fixed | uint32_t(p[2]) << r | uint32_t(p[1]) << g | uint32_t(p[0]) << b;
}

// One window row: every pixel `Scale` times. A fixed scale lets the compiler unroll the
// inner loop into plain stores.
template <int Scale>
void Widen(const uint32_t* row, int count, uint32_t* out) {
    for (int x = 0; x < count; ++x, out += Scale)
        for (int k = 0; k < Scale; ++k) out[k] = row[x];
}

void Widen(const uint32_t* row, int count, int scale, uint32_t* out) {
    switch (scale) {
        case 2: Widen<2>(row, count, out); return;
        case 3: Widen<3>(row, count, out); return;
        case 4: Widen<4>(row, count, out); return;
        case 5: Widen<5>(row, count, out); return;
        default:
            for (int x = 0; x < count; ++x, out += scale) std::fill_n(out, scale, row[x]);
    }
}

// The first and the last byte at which two runs of `count` bytes differ, compared a word at a
// time; for runs known to differ somewhere.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t count) {
    size_t i = 0;
    for (uint64_t x, y; i + 8 <= count; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < count && a[i] == b[i]) ++i;
    return i;
}
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t count) {
    size_t end = count;
    for (uint64_t x, y; end >= 8; end -= 8) {
        std::memcpy(&x, a + end - 8, 8);
        std::memcpy(&y, b + end - 8, 8);
        if (x != y) break;
    }
    while (end > 0 && a[end - 1] == b[end - 1]) --end;
    return end - 1;
}

}  // namespace

TFrameArea TScaledFrame::Show(const uint8_t* bgr, int width, int height, int stride,
                              const TTarget& target, bool compare) {
    const int scale = std::max(1, target.Scale);
    if (!bgr || width <= 0 || height <= 0 || target.Left < 0 || target.Top < 0) return {};
    // Only whole blocks inside the buffer.
    const int columns = std::min(width, (target.Width - target.Left) / scale);
    const int rows = std::min(height, (target.Height - target.Top) / scale);
    if (columns <= 0 || rows <= 0) return {};
    // The comparison is made against a record of the frame's rows as last shown, before any
    // conversion or scaling: an unchanged row costs one comparison of the frame's own bytes.
    const TRecordShape shape{target.Pixels, target.Pitch, scale, target.Left, target.Top,
                             columns, rows, target.Layout};
    if (!(shape == FRecordShape)) compare = false;
    FRecordShape = shape;
    const size_t sourceBytes = size_t(columns) * 3;
    FRecord.resize(sourceBytes * rows);
    if (scale > 1) FRow.resize(size_t(columns));
    int top = rows, bottom = -1, left = columns, right = -1;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* source = bgr + size_t(y) * stride;
        uint8_t* shown = &FRecord[size_t(y) * sourceBytes];
        // The row's pixels from the first to the last that changed.
        int from = 0, to = columns - 1;
        if (compare) {
            if (std::memcmp(source, shown, sourceBytes) == 0) continue;
            from = int(FirstDifference(source, shown, sourceBytes) / 3);
            to = int(LastDifference(source, shown, sourceBytes) / 3);
        }
        const int count = to - from + 1;
        const uint8_t* changed = source + size_t(from) * 3;
        std::memcpy(shown + size_t(from) * 3, changed, size_t(count) * 3);
        uint8_t* first = target.Pixels + size_t(target.Top + y * scale) * target.Pitch +
                         size_t(target.Left + from * scale) * 4;
        // Converted (and widened) straight into the block's first row, which the others copy.
        auto* line = reinterpret_cast<uint32_t*>(first);
        if (scale == 1) {
            ToPixels(changed, count, target.Layout, line);
        } else {
            ToPixels(changed, count, target.Layout, FRow.data());
            Widen(FRow.data(), count, scale, line);
        }
        const size_t spanBytes = size_t(count) * scale * 4;
        for (int k = 1; k < scale; ++k) std::memcpy(first + size_t(k) * target.Pitch, first, spanBytes);
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, from);
        right = std::max(right, to);
    }
    if (bottom < 0) return {};
    return TFrameArea{left, top, right - left + 1, bottom - top + 1};
}
