// The drawing surface of the play page: a 24-bit bitmap with a table of row addresses for
// direct pixel work, loading by file suffix, colour-keyed transparency through a mask, and
// shortcuts for text and for showing the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Forms.h"
#include "Graphics.h"

// One pixel of a 24-bit row, in memory order.
struct TPixel {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
};
static_assert(sizeof(TPixel) == 3, "a pixel is three bytes");

// One row of the table: pixels indexed from 0 to the picture's width - 1.
class TPixelRow {
public:
    TPixelRow(TPixel* first, int width) : FFirst(first), FWidth(width) {}
    TPixel& operator[](int x) const {
        if (x < 0 || x >= FWidth) ThrowColumn(x, FWidth);
        return FFirst[x];
    }
    // The pixels first .. first + count - 1 as one run, checked once: loops over a run
    // need no check per pixel and can work on many bytes at a time.
    TPixel* Run(int first, int count) const {
        if (first < 0 || count < 0 || count > FWidth - first) ThrowRun(first, count, FWidth);
        return FFirst + first;
    }
    int Width() const { return FWidth; }

private:
    // Static, so that the row's own fields need not be reloaded after every byte written.
    [[noreturn]] static void ThrowColumn(int x, int width);
    [[noreturn]] static void ThrowRun(int first, int count, int width);
    TPixel* FFirst;
    int FWidth;
};

// The row table: entry 0 is the top row. It stays valid while the picture is neither
// replaced nor resized.
class TPixelTable {
public:
    TPixelRow operator[](int y) const {
        if (y < 0 || y >= int(FRows.size())) ThrowRow(y, FRows.size());
        return TPixelRow(FRows[y], FWidth);
    }
    int Length() const { return int(FRows.size()); }

private:
    friend class TMivoBitmap;
    [[noreturn]] static void ThrowRow(int y, size_t rows);
    std::vector<TPixel*> FRows;
    int FWidth = 0;
};

class TMivoBitmap : public TBitmap {
public:
    // Empty (0 x 0), no mask, text font 20 bold black over a clear brush.
    TMivoBitmap();
    ~TMivoBitmap() override;

    TPixelTable Pixels;

    // Loads a JPEG file (name ending in ".jpg" or ".jpeg", exactly, case-sensitive) or a
    // Windows bitmap file, then rebuilds the row table. On failure the exception passes
    // on and the picture, table and mask stay as they were.
    void LoadImage(const std::string& fileName);
    // Resizes the picture, rebuilds the table and paints every pixel white; the mask stays.
    void MakeBlank(int width, int height);
    // Makes the mask from the colour of pixel (x, y): every pixel of that exact colour is
    // transparent, and is blackened in the picture itself.
    void MakeMask(int x, int y);
    // Sets the canvas font and makes the brush clear.
    void SetTextFont(int height, TFontStyles style, TColor color);
    // Draws the whole picture onto the destination's canvas with its top-left at (x, y),
    // through the mask if there is one. Through a mask it works only on the box of pixels
    // the last MakeMask found opaque, until the picture changes through LoadImage, MakeBlank
    // or its canvas; pixels written straight into the row table of a keyed picture show
    // where it was transparent only after a new MakeMask.
    void DrawTo(TMivoBitmap& destination, int x, int y);
    // Draws text with the top-left of its first character cell at (x, y).
    void WriteText(int x, int y, const std::string& text);
    // Copies the whole picture onto a paint box at (0, 0); the second form onto any canvas.
    void Present(TPaintBox& paintBox) { Present(paintBox.Canvas()); }
    void Present(TCanvas& canvas);
    // Shows the whole picture on a paint box as Present does, but where the paint box covers
    // its whole window the picture's pixels change places with the window's instead of
    // being copied, and the picture then holds what the window showed before: for a picture
    // drawn anew before every showing.
    void Flip(TPaintBox& paintBox);

    // The mask made by the last MakeMask; none before.
    const TMivoBitmap* MaskBitmap() const { return FMask.get(); }

private:
    void BuildPixelTable();
    void LoadJpeg(const std::string& fileName);
    void FindOpaque();

    std::unique_ptr<TMivoBitmap> FMask;
    TRect FOpaque;              // the opaque pixels' box, as the last MakeMask found it
    bool FOpaqueKnown = false;  // whether the picture is still as it was then
};
