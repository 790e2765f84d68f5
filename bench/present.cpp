// Showing one battle frame in the window's 32-bit pixels, as the SDL window does, at scale 1,
// at scale 2 and in fullscreen at scale 5 on a 3840 x 2160 screen; each against a memcpy of
// that window's whole pixel buffer in the same run, and a battle tick also against a memcpy
// of the frame itself (500 x 400 x 3 bytes), the drawing benchmarks' baseline.
//   Whole:   every row written (the first frame after the window's surface was made anew)
//   Tick:    a battle tick whose hands moved: the frame alternates between two battle frames
//   Same:    the frame did not change (only the comparison)
//   Quiet:   a battle with no key as the game shows it: the frames of 100 ticks in turn, where
//            the opponent moves now and then and its hand shakes
//   Plain:   for reference, a plain scaled copy that works out every window pixel's source
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "FrameMemcpy.h"
#include "RatioReporter.h"
#include "SdlFrame.h"
#include "UnitBattle.h"
#include "UnitBmp.h"
#include "UnitCommon.h"
#include "UnitForm.h"

namespace {

constexpr int kW = 500, kH = 400;

struct TWindow {
    const char* Name;
    int Width, Height, Scale, Left, Top;
};
const TWindow kWindows[] = {
    {"S1", 500, 400, 1, 0, 0},
    {"S2", 1000, 800, 2, 0, 0},
    {"Full5", 3840, 2160, 5, 670, 80},
};

// Two frames of one battle as the game shows them: hands shaking, and hands at rest; and the
// frames of a battle with no key, tick after tick.
struct TFrames {
    std::vector<uint8_t> Shaking, Resting;
    std::vector<std::vector<uint8_t>> Quiet;
};
constexpr int kQuietTicks = 100;

const TFrames& BattleFrames() {
    static const TFrames frames = [] {
        TFrames f;
        TBenchGame game("#battle Oskaret\nオスカレ「さあ、勝負だ！」\n←グー　↓チョキ　→パー\n// end\n");
        auto grab = [](std::vector<uint8_t>& out) {
            const TBitmap& client = FormMain->ClientPicture();
            out.resize(size_t(kW) * kH * 3);
            for (int y = 0; y < kH; ++y)
                std::memcpy(&out[size_t(y) * kW * 3], client.ScanLine(y), size_t(kW) * 3);
        };
        PlayerShake = EnemyShake = 50;
        DrawScreen();
        grab(f.Shaking);
        PlayerShake = EnemyShake = 0;
        DrawScreen();
        grab(f.Resting);
        for (int tick = 0; tick < kQuietTicks; ++tick) {
            MainTick();
            grab(f.Quiet.emplace_back());
        }
        return f;
    }();
    return frames;
}

struct TBuffer {
    std::vector<uint32_t> Pixels;
    TScaledFrame::TTarget Target;
    explicit TBuffer(const TWindow& w) : Pixels(size_t(w.Width) * w.Height, 0) {
        Target.Pixels = reinterpret_cast<uint8_t*>(Pixels.data());
        Target.Pitch = w.Width * 4;
        Target.Width = w.Width;
        Target.Height = w.Height;
        Target.Scale = w.Scale;
        Target.Left = w.Left;
        Target.Top = w.Top;
    }
};

void WindowMemcpy(benchmark::State& state) {
    const TWindow& w = kWindows[state.range(0)];
    std::vector<uint32_t> from(size_t(w.Width) * w.Height, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

enum TKind { kWhole, kTick, kSame, kQuiet };

void Present(benchmark::State& state) {
    const TWindow& w = kWindows[state.range(0)];
    const auto kind = TKind(state.range(1));
    const TFrames& frames = BattleFrames();
    TBuffer buffer(w);
    TScaledFrame frame;
    frame.Show(frames.Resting.data(), kW, kH, kW * 3, buffer.Target, false);
    bool shaking = false;
    size_t tick = 0;
    for (auto _ : state) {
        if (kind == kTick) shaking = !shaking;
        const auto& bgr = kind == kQuiet ? frames.Quiet[tick++ % frames.Quiet.size()]
                          : shaking      ? frames.Shaking
                                         : frames.Resting;
        benchmark::DoNotOptimize(frame.Show(bgr.data(), kW, kH, kW * 3, buffer.Target, kind != kWhole));
        benchmark::ClobberMemory();
    }
}

// What a straightforward scaler does: for every window pixel, find its frame pixel.
void Plain(benchmark::State& state) {
    const TWindow& w = kWindows[state.range(0)];
    const auto& bgr = BattleFrames().Resting;
    TBuffer buffer(w);
    for (auto _ : state) {
        for (int y = 0; y < kH * w.Scale; ++y) {
            uint32_t* out = &buffer.Pixels[size_t(w.Top + y) * w.Width + w.Left];
            const uint8_t* row = &bgr[size_t(y / w.Scale) * kW * 3];
            for (int x = 0; x < kW * w.Scale; ++x) {
                const uint8_t* p = row + (x / w.Scale) * 3;
                out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
        benchmark::ClobberMemory();
    }
}

void Windows(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 3; ++i) b->Arg(i);
}
void WindowsAndKinds(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 3; ++i)
        for (int k : {kWhole, kTick, kSame, kQuiet}) b->Args({i, k});
}

BENCHMARK(Memcpy);
BENCHMARK(WindowMemcpy)->Apply(Windows);
BENCHMARK(Present)->Apply(WindowsAndKinds);
BENCHMARK(Plain)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    BattleFrames();  // made once, before anything is timed
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* kinds[] = {"whole frame", "battle tick", "same frame", "a battle with no key"};
    for (int i = 0; i < 3; ++i) {
        const std::string memcpy = "WindowMemcpy/" + std::to_string(i);
        for (int k = 0; k < 4; ++k) {
            const std::string name = "Present/" + std::to_string(i) + "/" + std::to_string(k);
            const auto time = reporter.Times.find(name);
            if (time == reporter.Times.end()) continue;
            const double ratio = reporter.Ratio(name, memcpy);
            std::printf("%s %dx%d, %s / memcpy of the window's pixels: %.2fx (%.3f %% of the 50 ms tick)\n",
                        kWindows[i].Name, kWindows[i].Width, kWindows[i].Height, kinds[k], ratio,
                        time->second / 50e6 * 100);
        }
    }
    for (int i = 0; i < 3; ++i) {
        reporter.PrintRatio(std::string(kWindows[i].Name) + ", battle tick / memcpy of the frame",
                            "Present/" + std::to_string(i) + "/1", "Memcpy");
        reporter.PrintRatio(std::string(kWindows[i].Name) +
                                ", a tick of a battle with no key / memcpy of the frame",
                            "Present/" + std::to_string(i) + "/3", "Memcpy");
    }
    reporter.PrintRatio("Full5, a plain scaled copy / memcpy of the window's pixels", "Plain/2",
                        "WindowMemcpy/2");
    reporter.PrintRatio("Full5, a plain scaled copy / the whole frame written here", "Plain/2",
                        "Present/2/0");
    benchmark::Shutdown();
    return 0;
}
