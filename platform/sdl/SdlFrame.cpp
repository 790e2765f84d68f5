#include "SdlFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Messages.h"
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

void ToPixels(const uint8_t* bgr, int count, const TPixelLayout& layout, uint32_t* out) {
    const int r = layout.RedShift, g = layout.GreenShift, b = layout.BlueShift;
    const uint32_t fixed = layout.Fixed;
    for (int x = 0; x < count; ++x, bgr += 3)
        out[x] = fixed | uint32_t(bgr[2]) << r | uint32_t(bgr[1]) << g | uint32_t(bgr[0]) << b;
}

bool SameAsShown(const uint32_t* row, int count, const uint32_t* shown, int scale) {
    if (scale == 1) return std::memcmp(row, shown, size_t(count) * 4) == 0;
    for (int x = 0; x < count; ++x)
        if (shown[size_t(x) * scale] != row[x]) return false;
    return true;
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
        case 1: std::memcpy(out, row, size_t(count) * 4); return;
        case 2: Widen<2>(row, count, out); return;
        case 3: Widen<3>(row, count, out); return;
        case 4: Widen<4>(row, count, out); return;
        case 5: Widen<5>(row, count, out); return;
        default:
            for (int x = 0; x < count; ++x, out += scale) std::fill_n(out, scale, row[x]);
    }
}

}  // namespace

TRowSpan TScaledFrame::Show(const uint8_t* bgr, int width, int height, int stride,
                            const TTarget& target, bool compare) {
    TRowSpan span;
    const int scale = std::max(1, target.Scale);
    if (!bgr || width <= 0 || height <= 0 || target.Left < 0 || target.Top < 0) return span;
    // Only whole blocks inside the buffer.
    const int columns = std::min(width, (target.Width - target.Left) / scale);
    const int rows = std::min(height, (target.Height - target.Top) / scale);
    if (columns <= 0 || rows <= 0) return span;
    FRow.resize(size_t(columns));
    const size_t rowBytes = size_t(columns) * scale * 4;
    for (int y = 0; y < rows; ++y) {
        ToPixels(bgr + size_t(y) * stride, columns, target.Layout, FRow.data());
        uint8_t* first = target.Pixels + size_t(target.Top + y * scale) * target.Pitch +
                         size_t(target.Left) * 4;
        auto* shown = reinterpret_cast<uint32_t*>(first);
        if (compare && SameAsShown(FRow.data(), columns, shown, scale)) continue;
        Widen(FRow.data(), columns, scale, shown);
        for (int k = 1; k < scale; ++k) std::memcpy(first + size_t(k) * target.Pitch, first, rowBytes);
        if (span.Empty()) span.First = y;
        span.Last = y;
    }
    return span;
}

// ---- Gamepad directions

namespace {
constexpr uint16_t kDirectionKeys[3] = {VK_LEFT, VK_DOWN, VK_RIGHT};
}

void TPadDirections::Hold(uint8_t held, uint32_t now, std::vector<TKey>& keys) {
    held &= Left | Down | Right;
    for (int i = 0; i < 3; ++i) {
        const uint8_t bit = uint8_t(1 << i);
        if ((held & bit) == (FHeld & bit)) continue;
        const bool down = held & bit;
        keys.push_back({kDirectionKeys[i], down, false});
        if (down) FDue[i] = now + kFirstRepeatMs;
    }
    FHeld = held;
}

void TPadDirections::Repeat(uint32_t now, std::vector<TKey>& keys) {
    for (int i = 0; i < 3; ++i) {
        if (!(FHeld & (1 << i)) || int32_t(now - FDue[i]) < 0) continue;
        keys.push_back({kDirectionKeys[i], true, true});
        // A caller more than a period late starts the period again from now.
        FDue[i] = int32_t(now - FDue[i]) >= int32_t(kRepeatMs) ? now + kRepeatMs : FDue[i] + kRepeatMs;
    }
}

uint32_t TPadDirections::UntilNextRepeat(uint32_t now) const {
    uint32_t next = UINT32_MAX;
    for (int i = 0; i < 3; ++i)
        if (FHeld & (1 << i)) next = std::min(next, uint32_t(std::max<int32_t>(0, int32_t(FDue[i] - now))));
    return next;
}

int StickDirection(int previous, int16_t value) {
    constexpr int kPush = 16384;    // half the range
    constexpr int kRelease = 8192;  // a quarter
    if (value >= kPush) return 1;
    if (value <= -kPush) return -1;
    if (previous != 0 && std::abs(int(value)) >= kRelease && (value > 0) == (previous > 0))
        return previous;
    return 0;
}
