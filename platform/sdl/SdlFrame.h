// The window's side of the SDL backend that needs no SDL: how large the frame is shown, the
// copy of a frame into 32-bit window pixels at an integer scale, and the gamepad's directions
// turned into key presses with repeats. Kept apart so tests and benchmarks can drive them.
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

// The rows of the frame that were written, first to last; empty when First > Last.
struct TRowSpan {
    int First = 0;
    int Last = -1;
    bool Empty() const { return First > Last; }
};

// Shows a frame of blue, green, red bytes in a 32-bit pixel buffer: every frame pixel becomes
// a Scale x Scale block, the frame's top-left at (Left, Top) of the buffer. A row is written
// only when it differs from what the buffer shows: at scale 1 the buffer is its own record of
// the last frame; above it a record at the frame's size is kept, so that the comparison reads
// no more than the frame. Rows and columns that fall outside the buffer are left out.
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
    // `compare` false writes every row (the buffer's contents are not to be trusted). Above
    // scale 1, so does a buffer, scale or place other than last time's.
    TRowSpan Show(const uint8_t* bgr, int width, int height, int stride, const TTarget& target,
                  bool compare);

private:
    struct TRecordShape {
        const uint8_t* Pixels = nullptr;
        int Pitch = 0, Scale = 0, Left = 0, Top = 0, Columns = 0, Rows = 0;
        bool operator==(const TRecordShape& o) const {
            return Pixels == o.Pixels && Pitch == o.Pitch && Scale == o.Scale && Left == o.Left &&
                   Top == o.Top && Columns == o.Columns && Rows == o.Rows;
        }
    };
    std::vector<uint32_t> FRow;     // one frame row in window pixels
    std::vector<uint32_t> FWide;    // the same row widened to the scale
    std::vector<uint32_t> FRecord;  // above scale 1: the rows shown, in window pixels
    TRecordShape FRecordShape;      // where the record was shown
};

// The gamepad's three directions of the game (left, down, right) as held keys: each press
// gives a key down, a held direction repeats after 500 ms and then 25 times a second, and a
// release gives a key up. Times are the backend's milliseconds.
class TPadDirections {
public:
    enum : uint8_t { Left = 1, Down = 2, Right = 4 };
    struct TKey {
        uint16_t Key;  // VK_LEFT, VK_DOWN, VK_RIGHT
        bool Down;
        bool Repeat;
    };
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kRepeatMs = 40;

    // The directions now held (bits above); presses and releases are added to `keys`.
    void Hold(uint8_t held, uint32_t now, std::vector<TKey>& keys);
    // Adds the repeats that are due by `now`: at most one per held direction, so a late
    // caller gets no burst.
    void Repeat(uint32_t now, std::vector<TKey>& keys);
    // Milliseconds from `now` until the next repeat is due; UINT32_MAX when nothing is held.
    uint32_t UntilNextRepeat(uint32_t now) const;
    uint8_t Held() const { return FHeld; }

private:
    uint8_t FHeld = 0;
    uint32_t FDue[3] = {};
};

// A stick axis as a direction with hysteresis: -1 or +1 once pushed past half its range that
// way, back to 0 once it returns under a quarter. `previous` is the last answer.
int StickDirection(int previous, int16_t value);
