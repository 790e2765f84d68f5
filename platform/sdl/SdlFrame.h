// The window's side of the SDL backend that needs no SDL: how large the frame is shown, and
// the copy of a frame into 32-bit window pixels at an integer scale.
//
// Offers: DefaultScale, FitScale, TScaledFrame (and ParseSdlScale, declared in SdlBackend.h).
// Depends on: nothing but the standard library.
// Used by: the window (SdlWindow.cpp), main.cpp through ParseSdlScale, tests and the
//   presenting benchmark, which drive them without a window.
#pragma once

#include <cstdint>
#include <vector>

// The scale of a window on a screen with this usable area (the desktop less panels and
// docks): the client area takes at most half the usable height and fits the width.
int DefaultScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight);
// The largest integer scale at which the frame fits the area; at least 1.
int FitScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight);

// Where 32-bit window pixels keep their colours: the bit shifts of red, green and blue, and
// the bits set in every pixel (an opaque alpha channel).
struct TPixelLayout {
    int RedShift = 16;
    int GreenShift = 8;
    int BlueShift = 0;
    uint32_t Fixed = 0;
};

// The part of the frame that was written, in frame pixels: columns X to X + Width - 1 of rows
// Y to Y + Height - 1 (each frame pixel a Scale x Scale block of the buffer). Inside it only the
// pixels that changed were written; the rest still shows the same frame. Empty when nothing was.
struct TFrameArea {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Shows a frame of blue, green, red bytes in a 32-bit pixel buffer: every frame pixel becomes
// a Scale x Scale block, the frame's top-left at (Left, Top) of the buffer. Only what differs
// from the frame shown last is written: a record of the frame's rows as given is kept, so that
// an unchanged row costs a comparison of the frame's own bytes, and a changed row converts,
// scales and copies only its pixels from the first to the last that differ. Rows and columns
// that fall outside the buffer are left out.
class TScaledFrame {
public:
    struct TTarget {
        uint8_t* Pixels = nullptr;
        int Pitch = 0;  // bytes from one row to the next
        int Width = 0;
        int Height = 0;
        TPixelLayout Layout;
        int Scale = 1;
        int Left = 0;
        int Top = 0;
    };
    // `compare` false writes the whole frame (the buffer's contents are not to be trusted); so
    // does a buffer, scale, place or pixel layout other than last time's. Gives the area
    // written, to be sent on.
    TFrameArea Show(const uint8_t* bgr, int width, int height, int stride, const TTarget& target,
                  bool compare);

private:
    struct TRecordShape {
        const uint8_t* Pixels = nullptr;
        int Pitch = 0, Scale = 0, Left = 0, Top = 0, Columns = 0, Rows = 0;
        TPixelLayout Layout;
        bool operator==(const TRecordShape& o) const {
            return Pixels == o.Pixels && Pitch == o.Pitch && Scale == o.Scale && Left == o.Left &&
                   Top == o.Top && Columns == o.Columns && Rows == o.Rows &&
                   Layout.RedShift == o.Layout.RedShift && Layout.GreenShift == o.Layout.GreenShift &&
                   Layout.BlueShift == o.Layout.BlueShift && Layout.Fixed == o.Layout.Fixed;
        }
    };
    std::vector<uint32_t> FRow;    // above scale 1: one frame row in window pixels
    std::vector<uint8_t> FRecord;  // the frame's rows shown, as given
    TRecordShape FRecordShape;     // where and how the record was shown
};
