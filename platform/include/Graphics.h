// Pictures in memory and drawing on them: colours, fonts, brushes, pens, the canvas, the
// 24-bit bitmap and the block transfer between canvases.
//
// Every picture is held as rows of blue, green, red bytes, top row first, each row padded to
// a multiple of four bytes. A canvas draws onto a bitmap: either its own bitmap, or a part of
// a bitmap it does not own (a window's client area), through an origin and a clip rectangle.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// A colour value: red in the low byte, then green, then blue (0x00BBGGRR).
using TColor = uint32_t;

constexpr TColor RGB(uint8_t red, uint8_t green, uint8_t blue) {
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr uint8_t GetRValue(TColor color) { return uint8_t(color); }
constexpr uint8_t GetGValue(TColor color) { return uint8_t(color >> 8); }
constexpr uint8_t GetBValue(TColor color) { return uint8_t(color >> 16); }

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
// What a pixel read outside the canvas gives.
constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// A rectangle, right and bottom exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// The area two rectangles share; an empty TRect{} when they share none.
TRect Intersect(const TRect& a, const TRect& b);

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles: TFontStyles{fsBold, fsItalic}.
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle style : styles) Include(style);
    }
    bool Contains(TFontStyle style) const { return FBits & (1u << style); }
    void Include(TFontStyle style) { FBits |= uint8_t(1u << style); }
    uint8_t Bits() const { return FBits; }
    bool operator==(const TFontStyles& other) const { return FBits == other.FBits; }
    bool operator!=(const TFontStyles& other) const { return FBits != other.FBits; }

private:
    uint8_t FBits = 0;
};

// The face is the platform's Japanese font; only its size, style and colour are chosen.
struct TFont {
    int Height = 20;  // character cell height in pixels, internal leading included
    TFontStyles Style;
    TColor Color = clBlack;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear };

class TBrush {
public:
    TColor Color() const { return FColor; }
    // Assigning a colour makes the brush solid again.
    void SetColor(TColor color) {
        FColor = color;
        FStyle = bsSolid;
    }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style) { FStyle = style; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
};

class TBitmap;

class TCanvas {
public:
    // A canvas that draws nowhere until it gets a target.
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Draws onto a bitmap owned elsewhere: canvas point (0, 0) lands on target pixel
    // (originX, originY), and nothing outside clip (target coordinates) is touched. The
    // target's own bounds always clip as well.
    void SetTarget(TBitmap* target, int originX, int originY, TRect clip);
    TBitmap* Target() const { return FTarget; }

    // Called after every drawing operation that may have changed the target.
    std::function<void()> OnChange;

    TFont Font;
    TBrush Brush;
    TPen Pen;

    // The canvas itself, as the first argument of BitBlt.
    TCanvas* Handle() { return this; }

    // The colour of one pixel; CLR_INVALID outside the canvas.
    TColor Pixels(int x, int y) const;
    // Fills with the brush (unless clear) and outlines with a one-pixel pen; right and
    // bottom exclusive.
    void Rectangle(int left, int top, int right, int bottom);
    // Draws Shift-JIS text with the top-left of its first character cell at (x, y); the
    // background box is filled with the brush unless the brush is clear.
    void TextOut(int x, int y, const std::string& text);
    // The size the text would take.
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);

    // The drawable area in target coordinates (target bounds within clip); empty without
    // a target.
    TRect ClipRect() const;
    int OriginX() const { return FOriginX; }
    int OriginY() const { return FOriginY; }

    void Changed() {
        if (OnChange) OnChange();
    }

private:
    friend class TBitmap;
    TBitmap* FTarget = nullptr;
    int FOriginX = 0;
    int FOriginY = 0;
    TRect FClip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
};

enum TPixelFormat : uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit
};

class TJPEGImage;

// A 24-bit picture in memory; a new one is 0 x 0. Row addresses stay put while the image is
// neither replaced nor resized.
class TBitmap {
public:
    TBitmap();
    virtual ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Resizing keeps the overlapping pixels; new pixels are black. Sizes are capped.
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    void SetSize(int width, int height);

    // The format the picture came in. Pixels are always held as 24 bits; setting pf24bit
    // records the conversion, other formats are refused.
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat format);

    // The first byte of row y (0 is the top row); ERangeError outside 0..Height-1.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    // Bytes from one row to the next.
    int Stride() const { return FStride; }

    // Reads a Windows bitmap file (the name is Shift-JIS, relative to the current folder).
    // On failure it raises EFOpenError or EInvalidGraphic and keeps the previous picture.
    void LoadFromFile(const std::string& fileName);
    // Reads a Windows bitmap file already in memory; the name is only for messages.
    void LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForErrors);

    // Becomes a copy of another picture (a decoded JPEG image too).
    void Assign(const TBitmap& source);
    void Assign(const TJPEGImage& source);
    // Exchanges the pixels with another picture of the same size, without copying them; the
    // row addresses of both change. False, with nothing done, for pictures of other sizes.
    bool ExchangePixels(TBitmap& other);
    // Turns the picture into a mask: pixels of exactly this colour become white, all
    // others black. CLR_INVALID (a read outside a canvas) matches no pixel.
    void Mask(TColor transparentColor);

    TCanvas& Canvas() { return FCanvas; }

    // Becomes a copy of decoded pixels (rows of BGR, `stride` bytes apart); sizes are capped.
    void SetPixels(int width, int height, const uint8_t* bgr, int stride, TPixelFormat format);

    static constexpr int MaxSide = 16384;
    static constexpr int64_t MaxPixels = int64_t(1) << 24;  // 48 MiB at 24 bits

    // The pictures read from files (LoadFromFile, LoadFromMemory, Assign of a JPEG image) that
    // all bitmaps together hold at once take at most this many bytes of pixels. A load that
    // would go past it is refused with EInvalidGraphic before anything is decoded, and the
    // bitmap keeps what it had. A picture counts until its bitmap takes other pixels (a copy,
    // a blank) or is freed. A copy of it, such as its transparency mask, does not count: with
    // one mask to each picture, the pixels held are at most twice this.
    static constexpr int64_t PictureBudget = int64_t(128) << 20;
    // The bytes the pictures read from files take now.
    static int64_t PicturesHeld();

private:
    // loaded: the pixels are a picture read from a file, which counts against the budget.
    void Adopt(int width, int height, std::vector<uint8_t>&& data, TPixelFormat format,
               bool loaded);
    // Raises EInvalidGraphic when a picture of this size, read from the file named, would
    // not fit the budget beside the other bitmaps' pictures.
    void CheckPictureRoom(int width, int height, const std::string& fileName) const;
    void CountAsPicture(bool loaded);
    // Becomes a copy of a picture decoded from the file named, as SetPixels, within the budget.
    void LoadPixels(int width, int height, const uint8_t* bgr, int stride,
                    const std::string& fileName);

    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    TPixelFormat FPixelFormat = pf24bit;
    std::vector<uint8_t> FData;
    int64_t FCounted = 0;  // the bytes this bitmap's picture counts against the budget
    TCanvas FCanvas;
};

// Fills the part of area that lies inside the bitmap with one colour.
void FillRect(TBitmap& bitmap, const TRect& area, TColor color);

// Starts looking for the font text is drawn in, on a thread of its own, so that the first
// text need not wait for it (a program calls it before it opens its display).
void StartFontSearch();

// Raster operations of BitBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020;   // destination := source
constexpr uint32_t SRCAND = 0x008800C6;    // destination := destination AND source
constexpr uint32_t SRCPAINT = 0x00EE0086;  // destination := destination OR source
constexpr uint32_t DSna = 0x00220326;      // destination := destination AND NOT source

// Copies a width x height block from the source canvas at (sourceX, sourceY) onto the
// destination canvas at (x, y), combining per bit as rop says. Whatever falls outside either
// canvas is left out; positions may be negative. False for an unknown operation or a canvas
// without a target.
bool BitBlt(TCanvas* destination, int x, int y, int width, int height, TCanvas* source, int sourceX,
            int sourceY, uint32_t rop);

// Draws a keyed picture through its mask: what BitBlt with the mask and SRCAND and then with
// the source and SRCPAINT, both at the same place, give, in one pass over the block where
// the two line up (the mask as large as the picture). The mask is read at the source's
// coordinates. False as BitBlt for a canvas without a target.
bool BlitThroughMask(TCanvas* destination, int x, int y, int width, int height, TCanvas* source,
                     TCanvas* mask, int sourceX, int sourceY);
