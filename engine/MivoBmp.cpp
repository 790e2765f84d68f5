#include "MivoBmp.h"

#include <algorithm>

#include "Jpeg.h"

namespace {

// True when the name ends in the suffix; a name shorter than it is compared whole.
bool EndsWith(const std::string& name, const std::string& suffix) {
    if (name.size() < suffix.size()) return name == suffix;
    return name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void TPixelRow::ThrowColumn(int x, int width) {
    throw ERangeError("Pixel column " + std::to_string(x) + " is outside a row of " +
                      std::to_string(width) + " pixels");
}

void TPixelRow::ThrowRun(int first, int count, int width) {
    throw ERangeError("Pixels " + std::to_string(first) + " to " +
                      std::to_string(int64_t(first) + count - 1) + " are outside a row of " +
                      std::to_string(width) + " pixels");
}

void TPixelTable::ThrowRow(int y, size_t rows) {
    throw ERangeError("Pixel row " + std::to_string(y) + " is outside a picture of " +
                      std::to_string(rows) + " rows");
}

TMivoBitmap::TMivoBitmap() {
    SetTextFont(20, {fsBold}, clBlack);
    // Drawing on the picture may put pixels where the mask made it transparent.
    Canvas().OnChange = [this] { FOpaqueKnown = false; };
}

TMivoBitmap::~TMivoBitmap() = default;

void TMivoBitmap::LoadImage(const std::string& fileName) {
    if (EndsWith(fileName, ".jpg") || EndsWith(fileName, ".jpeg"))
        LoadJpeg(fileName);
    else
        LoadFromFile(fileName);
    FOpaqueKnown = false;
    BuildPixelTable();
}

void TMivoBitmap::LoadJpeg(const std::string& fileName) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(fileName);
    Assign(jpeg);
}

void TMivoBitmap::BuildPixelTable() {
    SetPixelFormat(pf24bit);
    Pixels.FRows.resize(size_t(Height()));
    Pixels.FWidth = Width();
    for (int y = 0; y < Height(); ++y) Pixels.FRows[y] = reinterpret_cast<TPixel*>(ScanLine(y));
}

void TMivoBitmap::MakeBlank(int width, int height) {
    FOpaqueKnown = false;
    SetSize(width, height);
    BuildPixelTable();
    for (int y = 0; y < Height(); ++y) {
        const TPixelRow row = Pixels[y];
        for (int x = 0; x < width; ++x) row[x] = TPixel{255, 255, 255};
    }
}

void TMivoBitmap::MakeMask(int x, int y) {
    auto mask = std::make_unique<TMivoBitmap>();
    mask->Assign(*this);
    const TColor key = mask->Canvas().Pixels(x, y);
    mask->Mask(key);
    mask->BuildPixelTable();
    // Where the mask is white (the key colour), the picture turns black.
    BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), mask->Canvas().Handle(), 0, 0, DSna);
    FMask = std::move(mask);
    FindOpaque();
}

void TMivoBitmap::FindOpaque() {
    // The mask is black where the picture shows; outside the box of those pixels drawing
    // through the mask changes nothing.
    int left = FMask->Width(), top = FMask->Height(), right = 0, bottom = 0;
    for (int y = 0; y < FMask->Height(); ++y) {
        const uint8_t* row = FMask->ScanLine(y);
        int first = 0, last = FMask->Width();
        while (first < last && row[3 * first] != 0) ++first;
        if (first == last) continue;
        while (row[3 * (last - 1)] != 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y + 1;
    }
    FOpaque = right > left ? TRect{left, top, right, bottom} : TRect{};
    FOpaqueKnown = true;
}

void TMivoBitmap::SetTextFont(int height, TFontStyles style, TColor color) {
    TCanvas& canvas = Canvas();
    canvas.Font.Height = height;
    canvas.Font.Style = style;
    canvas.Font.Color = color;
    canvas.Brush.SetStyle(bsClear);
}

void TMivoBitmap::DrawTo(TMivoBitmap& destination, int x, int y) {
    const int width = Width(), height = Height();
    TCanvas* target = destination.Canvas().Handle();
    if (FMask) {
        // The mask blackens the opaque area; the picture, black where keyed, is ORed in.
        // Only the box of opaque pixels can change anything, and a wholly transparent
        // picture (a blank one) draws nothing.
        const TRect box = FOpaqueKnown ? FOpaque : TRect{0, 0, width, height};
        if (box.IsEmpty()) return;
        BlitThroughMask(target, x + box.Left, y + box.Top, box.Right - box.Left,
                        box.Bottom - box.Top, Canvas().Handle(), FMask->Canvas().Handle(), box.Left,
                        box.Top);
    } else {
        BitBlt(target, x, y, width, height, Canvas().Handle(), 0, 0, SRCCOPY);
    }
}

void TMivoBitmap::WriteText(int x, int y, const std::string& text) { Canvas().TextOut(x, y, text); }

void TMivoBitmap::Flip(TPaintBox& paintBox) {
    if (!paintBox.ExchangePixels(*this)) return Present(paintBox);
    FOpaqueKnown = false;
    BuildPixelTable();
}

void TMivoBitmap::Present(TCanvas& canvas) {
    BitBlt(canvas.Handle(), 0, 0, Width(), Height(), Canvas().Handle(), 0, 0, SRCCOPY);
}
