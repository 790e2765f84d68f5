// A small dat/ folder made from generated pictures, for tests and benchmarks of the game.
//
// Every picture has a key colour in its top-left pixel and flat, known colours elsewhere,
// so a frame can be checked pixel by pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Graphics.h"
#include "ShiftJis.h"

namespace fixture {

// Colours of the generated pictures.
constexpr TColor kBack = RGB(120, 180, 240);  // the whole background
constexpr TColor kKey = RGB(255, 0, 255);     // transparent parts of hands and chara
constexpr TColor kPlayerHand[3] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200)};
constexpr TColor kEnemyHand[3] = {RGB(210, 210, 0), RGB(0, 210, 210), RGB(210, 0, 210)};
constexpr TColor kCatHand[3] = {RGB(90, 60, 30), RGB(60, 90, 30), RGB(30, 60, 90)};
constexpr TColor kChara = RGB(20, 120, 20);  // the chara's body
constexpr TColor kGameOver = RGB(100, 0, 0);
constexpr int kHandSize = 100;
// A hand picture is its colour inside, the key colour on a 10-pixel border.
constexpr int kHandBorder = 10;

inline std::string Bmp24(int width, int height, const std::function<TColor(int, int)>& pixel) {
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t dataSize = uint32_t(stride) * height;
    std::string out(54 + dataSize, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    out[26] = 1;
    out[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + size_t(height - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < width; ++x) {
            const TColor c = pixel(x, y);
            out[row + 3 * x] = char(GetBValue(c));
            out[row + 3 * x + 1] = char(GetGValue(c));
            out[row + 3 * x + 2] = char(GetRValue(c));
        }
    }
    return out;
}

inline std::string Flat(int width, int height, TColor color) {
    return Bmp24(width, height, [=](int, int) { return color; });
}

inline std::string Hand(TColor color) {
    return Bmp24(kHandSize, kHandSize, [=](int x, int y) {
        const bool inside = x >= kHandBorder && y >= kHandBorder && x < kHandSize - kHandBorder &&
                            y < kHandSize - kHandBorder;
        return inside ? color : kKey;
    });
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Writes dir/dat with every picture and sound name the game builds, and the story (given
// in UTF-8, stored as Shift-JIS). The wave and MIDI files are only names here: the sound
// backends under test never open them.
inline void WriteDat(const std::filesystem::path& dir, const std::string& storyUtf8) {
    const std::filesystem::path dat = dir / "dat";
    std::filesystem::create_directories(dat);
    WriteFile(dat / "story.txt", Utf8ToCp932(storyUtf8));
    WriteFile(dat / "back.bmp", Flat(300, 300, kBack));
    WriteFile(dat / "gameover.bmp", Flat(500, 400, kGameOver));
    const char* hands[3] = {"グー", "チョキ", "パー"};
    for (int h = 0; h < 3; ++h) {
        WriteFile(dat / (std::string("左") + hands[h] + ".bmp"), Hand(kPlayerHand[h]));
        WriteFile(dat / (std::string("右") + hands[h] + ".bmp"), Hand(kEnemyHand[h]));
        WriteFile(dat / (std::string("猫") + hands[h] + ".bmp"), Hand(kCatHand[h]));
    }
    // A chara: key-white around a body in the middle.
    WriteFile(dat / "girl.bmp", Bmp24(300, 300, [](int x, int y) {
                  return x >= 100 && x < 200 && y >= 50 && y < 300 ? kChara : clWhite;
              }));
    for (const char* name : {"dun.wav", "kin.wav", "zurl.wav", "break.wav", "weak.wav"}) {
        WriteFile(dat / name, "RIFF");
    }
}

}  // namespace fixture
