// The game's icon, drawn here at any size: a white "Z" on the play page's dark grey, inside a
// rim in the colour of the hit-point bars. The window shows it, and the build writes it as the
// PNG icons the desktop shows.
#include <cstdint>
#include <vector>

#include "SdlBackend.h"

namespace {

// Whether a point of the 32 x 32 design (its own units) lies on the letter or on the rim.
bool OnLetter(double x, double y) {
    if (x < 7 || x >= 25) return false;
    if ((y >= 6 && y < 10) || (y >= 22 && y < 26)) return true;  // the two bars
    const double diagonal = 25 - (y - 10) * 1.5;                 // from top right to bottom left
    return y >= 10 && y < 22 && x >= diagonal - 2 && x < diagonal + 2;
}

bool OnRim(double x, double y) { return x < 2 || y < 2 || x >= 30 || y >= 30; }

}  // namespace

std::vector<uint8_t> DrawZanboloIcon(int size) {
    constexpr int kSamples = 4;  // per axis and pixel, for smooth edges at every size
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double u = (x + (sx + 0.5) / kSamples) * 32 / size;
                    const double v = (y + (sy + 0.5) / kSamples) * 32 / size;
                    int r = 68, g = 68, b = 68;
                    if (OnRim(u, v)) r = 192, g = 96, b = 96;
                    if (OnLetter(u, v)) r = g = b = 255;
                    sum[0] += r, sum[1] += g, sum[2] += b;
                }
            }
            uint8_t* pixel = &rgba[(size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(sum[c] / (kSamples * kSamples));
            pixel[3] = 255;
        }
    }
    return rgba;
}
