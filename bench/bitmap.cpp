// The frame's drawing costs, each against a memcpy of the 600,000-byte frame measured in the
// same run: a full-frame copy, a masked picture, the battle darkening through the row table,
// and cached text of a name and a number.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FrameMemcpy.h"
#include "MivoBmp.h"
#include "RatioReporter.h"
#include "ShiftJis.h"

namespace {

void BlitFrame(benchmark::State& state) {
    TMivoBitmap frame, screen;
    frame.MakeBlank(500, 400);
    screen.MakeBlank(500, 400);
    for (auto _ : state) {
        BitBlt(screen.Canvas().Handle(), 0, 0, 500, 400, frame.Canvas().Handle(), 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
}

void MaskedDraw(benchmark::State& state) {
    TMivoBitmap frame, hand;
    frame.MakeBlank(500, 400);
    hand.MakeBlank(200, 200);
    hand.Canvas().Brush.SetColor(RGB(200, 50, 50));
    hand.Canvas().Pen.Color = RGB(200, 50, 50);
    hand.Canvas().Rectangle(40, 40, 160, 160);
    hand.MakeMask(0, 0);
    for (auto _ : state) {
        hand.DrawTo(frame, 135, 100);
        benchmark::ClobberMemory();
    }
}

void DarkenPerPixel(benchmark::State& state) {
    TMivoBitmap frame;
    frame.MakeBlank(500, 400);
    for (auto _ : state) {
        for (int y = 0; y < 300; ++y) {
            const TPixelRow row = frame.Pixels[y];
            for (int x = 100; x < 400; ++x) {
                TPixel& p = row[x];
                p.Blue /= 3;
                p.Green /= 3;
                p.Red /= 3;
            }
        }
        benchmark::ClobberMemory();
    }
}

// One checked run per row, as the battle overlay does it.
void Darken(benchmark::State& state) {
    TMivoBitmap frame;
    frame.MakeBlank(500, 400);
    for (auto _ : state) {
        for (int y = 0; y < 300; ++y) {
            TPixel* run = frame.Pixels[y].Run(100, 300);
            for (int i = 0; i < 300; ++i) {
                run[i].Blue /= 3;
                run[i].Green /= 3;
                run[i].Red /= 3;
            }
        }
        benchmark::ClobberMemory();
    }
}

void Text(benchmark::State& state, int height, const std::string& text) {
    TMivoBitmap frame;
    frame.MakeBlank(500, 400);
    frame.SetTextFont(height, {fsBold, fsItalic}, clWhite);
    for (auto _ : state) {
        frame.WriteText(80, 15, text);
        benchmark::ClobberMemory();
    }
}

void TextName(benchmark::State& state) { Text(state, 30, Utf8ToCp932("ライバルの剣士")); }
void TextNumber(benchmark::State& state) { Text(state, 50, "30"); }

// A story line in the 300-pixel text window: one that fits, and one of 10 MB, of which the
// window shows as much.
void StoryLine(benchmark::State& state, const std::string& line) {
    TMivoBitmap text;
    text.MakeBlank(300, 100);
    text.SetTextFont(20, {fsBold}, clWhite);
    for (auto _ : state) {
        text.WriteText(0, 10, line);
        benchmark::ClobberMemory();
    }
}
const std::string kPageLine = Utf8ToCp932("あいうえおかきくけこさしすせ");
void TextLineThatFits(benchmark::State& state) { StoryLine(state, kPageLine); }
void TextLineOf10MB(benchmark::State& state) {
    static const std::string line = [] {
        std::string out;
        while (out.size() < (10u << 20)) out += kPageLine;
        return out;
    }();
    StoryLine(state, line);
}

BENCHMARK(Memcpy);
BENCHMARK(BlitFrame);
BENCHMARK(MaskedDraw);
BENCHMARK(Darken);
BENCHMARK(DarkenPerPixel);
BENCHMARK(TextName);
BENCHMARK(TextNumber);
BENCHMARK(TextLineThatFits);
BENCHMARK(TextLineOf10MB);

// Every time as a ratio to the memcpy, in this order, with its aim where one means something
// (0: none; the figure shows what one way costs against the other).
const struct {
    const char* Name;
    const char* Label;
    double Aim;
} kRatios[] = {
    {"BlitFrame", "500 x 400 SRCCOPY blit", 0},
    {"MaskedDraw", "masked DrawTo of 200 x 200", 2},
    {"Darken", "darkening 300 x 300 through Pixels runs", 3},
    {"DarkenPerPixel", "the same, indexing Pixels[y][x] per pixel", 0},
    {"TextName", "30-pixel name from the cache", 1},
    {"TextNumber", "50-pixel number from the cache", 1},
    {"TextLineThatFits", "a story line that fits the text window, cached", 0},
    {"TextLineOf10MB", "a 10 MB story line, as far as the window shows it", 0},
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& ratio : kRatios) {
        reporter.PrintRatio(std::string(ratio.Label) + " / memcpy of the 600,000-byte frame",
                            ratio.Name, "Memcpy", ratio.Aim);
    }
    benchmark::Shutdown();
    return 0;
}
