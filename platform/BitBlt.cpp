// BitBlt and the masked blit: a block of one canvas combined into another (copied, ANDed,
// ORed or ANDed with the inverse), clipped to both canvases, a block within one bitmap read
// out first. The picture's other drawing is in Graphics.cpp.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Graphics.h"
#include "WideLoops.h"

namespace {

// Combines one row of the block. The rows of distinct blocks never overlap (a block within
// one bitmap is read out first), so the loop works on many bytes at a time unchecked. Rows are
// short (900 bytes across the picture area), so unrolling keeps the loop's own counting small.
template <typename Op>
void CombineRow(uint8_t* __restrict d, const uint8_t* __restrict s, size_t bytes, Op op) {
#pragma GCC unroll 4
    for (size_t i = 0; i < bytes; ++i) d[i] = op(d[i], s[i]);
}

template <typename Op>
void CombineRows(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, size_t bytes,
                 int rows, Op op) {
    for (int row = 0; row < rows; ++row, dst += dstStride, src += srcStride)
        CombineRow(dst, src, bytes, op);
}

// Every operation but the copy, which memcpy does best.
WIDE_LOOPS void CombineBlock(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride,
                             size_t bytes, int rows, uint32_t rop) {
    switch (rop) {
        case SRCAND:
            CombineRows(dst, dstStride, src, srcStride, bytes, rows,
                        [](uint8_t d, uint8_t s) { return uint8_t(d & s); });
            break;
        case SRCPAINT:
            CombineRows(dst, dstStride, src, srcStride, bytes, rows,
                        [](uint8_t d, uint8_t s) { return uint8_t(d | s); });
            break;
        default:
            CombineRows(dst, dstStride, src, srcStride, bytes, rows,
                        [](uint8_t d, uint8_t s) { return uint8_t(d & ~s); });
            break;
    }
}

// The mask and the picture of one block together: (d AND m) OR s.
WIDE_LOOPS void MaskBlock(uint8_t* dst, size_t dstStride, const uint8_t* src, const uint8_t* mask,
                          size_t srcStride, size_t maskStride, size_t bytes, int rows) {
    for (int row = 0; row < rows; ++row, dst += dstStride, src += srcStride, mask += maskStride) {
        uint8_t* __restrict d = dst;
        const uint8_t* __restrict s = src;
        const uint8_t* __restrict m = mask;
#pragma GCC unroll 4
        for (size_t i = 0; i < bytes; ++i) d[i] = uint8_t((d[i] & m[i]) | s[i]);
    }
}

// The part of a block that lands inside both canvases: `width` x `height` pixels from the
// source at (sx, sy) onto the destination at (dx, dy), in target coordinates.
struct TBlock {
    int dx = 0, dy = 0, sx = 0, sy = 0, width = 0, height = 0;
    bool operator==(const TBlock& o) const {
        return dx == o.dx && dy == o.dy && sx == o.sx && sy == o.sy && width == o.width &&
               height == o.height;
    }
};

TBlock ClipBlock(TCanvas& destination, int x, int y, int width, int height, TCanvas& source,
                 int sourceX, int sourceY) {
    const TRect dclip = destination.ClipRect();
    const TRect sclip = source.ClipRect();
    // The block's columns i and rows j (0 <= i < width) that land inside both clips.
    const int64_t dx0 = int64_t(x) + destination.OriginX();
    const int64_t dy0 = int64_t(y) + destination.OriginY();
    const int64_t sx0 = int64_t(sourceX) + source.OriginX();
    const int64_t sy0 = int64_t(sourceY) + source.OriginY();
    const int64_t i0 = std::max({int64_t(0), dclip.Left - dx0, sclip.Left - sx0});
    const int64_t i1 = std::min({int64_t(width), dclip.Right - dx0, sclip.Right - sx0});
    const int64_t j0 = std::max({int64_t(0), dclip.Top - dy0, sclip.Top - sy0});
    const int64_t j1 = std::min({int64_t(height), dclip.Bottom - dy0, sclip.Bottom - sy0});
    if (i1 <= i0 || j1 <= j0) return TBlock{};
    return TBlock{int(dx0 + i0), int(dy0 + j0), int(sx0 + i0),
                  int(sy0 + j0), int(i1 - i0),  int(j1 - j0)};
}

}  // namespace

bool BitBlt(TCanvas* destination, int x, int y, int width, int height, TCanvas* source, int sourceX,
            int sourceY, uint32_t rop) {
    if (!destination || !source || !destination->Target() || !source->Target()) return false;
    if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != DSna) return false;
    if (width <= 0 || height <= 0) return true;
    TBitmap& dst = *destination->Target();
    TBitmap& srcBitmap = *source->Target();
    const TBlock block = ClipBlock(*destination, x, y, width, height, *source, sourceX, sourceY);
    if (block.width == 0) return true;
    const int w = block.width, h = block.height;

    // A block within one bitmap is read out first, so overlapping parts come out right.
    const size_t bytes = size_t(w) * 3;
    std::vector<uint8_t> copy;
    const uint8_t* src = srcBitmap.ScanLine(block.sy) + size_t(block.sx) * 3;
    size_t srcStride = size_t(srcBitmap.Stride());
    if (&srcBitmap == &dst) {
        copy.resize(bytes * h);
        for (int row = 0; row < h; ++row)
            std::memcpy(copy.data() + row * bytes, src + row * srcStride, bytes);
        src = copy.data();
        srcStride = bytes;
    }
    // Both clips keep the rows inside their bitmaps, so rows follow by stride from the first.
    uint8_t* const to = dst.ScanLine(block.dy) + size_t(block.dx) * 3;
    const size_t toStride = size_t(dst.Stride());

    if (rop == SRCCOPY) {
        for (int row = 0; row < h; ++row)
            std::memcpy(to + row * toStride, src + row * srcStride, bytes);
    } else {
        CombineBlock(to, toStride, src, srcStride, bytes, h, rop);
    }
    destination->Changed();
    return true;
}

bool BlitThroughMask(TCanvas* destination, int x, int y, int width, int height, TCanvas* source,
                     TCanvas* mask, int sourceX, int sourceY) {
    if (!destination || !source || !mask || !destination->Target() || !source->Target() ||
        !mask->Target())
        return false;
    if (width <= 0 || height <= 0) return true;
    TBitmap& dst = *destination->Target();
    const TBitmap& srcBitmap = *source->Target();
    const TBitmap& maskBitmap = *mask->Target();
    const TBlock block = ClipBlock(*destination, x, y, width, height, *source, sourceX, sourceY);
    // Where the mask reaches less far than the picture, or either is the destination itself,
    // the two passes it stands for are made one after the other.
    if (&srcBitmap == &dst || &maskBitmap == &dst ||
        !(ClipBlock(*destination, x, y, width, height, *mask, sourceX, sourceY) == block)) {
        BitBlt(destination, x, y, width, height, mask, sourceX, sourceY, SRCAND);
        BitBlt(destination, x, y, width, height, source, sourceX, sourceY, SRCPAINT);
        return true;
    }
    if (block.width == 0) return true;
    MaskBlock(dst.ScanLine(block.dy) + size_t(block.dx) * 3, size_t(dst.Stride()),
              srcBitmap.ScanLine(block.sy) + size_t(block.sx) * 3,
              maskBitmap.ScanLine(block.sy) + size_t(block.sx) * 3, size_t(srcBitmap.Stride()),
              size_t(maskBitmap.Stride()), size_t(block.width) * 3, block.height);
    destination->Changed();
    return true;
}
