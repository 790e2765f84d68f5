// What the game's main thread pays for its frames, on generated pictures:
//   BattleFrame         one battle frame composed (DrawScreen without showing it), back to back
//                       with everything in the caches, against Memcpy of the 600,000-byte frame;
//   ...AtGameRate       one tick as the game runs it (MainTick, then the frame shown to the
//                       headless window), then a pause of one tick so that the caches are as
//                       cold as in the game, for a fixed 100 ticks: a battle with both hands
//                       shaking, a battle with no key (the opponent moves now and then, and
//                       a frame that looks like the last is not composed again), and a story
//                       page where nothing changes; against a memcpy of the frame at the same
//                       rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "BenchGame.h"
#include "FrameMemcpy.h"
#include "RatioReporter.h"
#include "UnitBattle.h"
#include "UnitBmp.h"
#include "UnitCommon.h"
#include "UnitForm.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kTicks = 100;
constexpr auto kTick = std::chrono::milliseconds(51);  // the 50 ms task runs once 50 have passed

const char* const kBattle =
    "#battle Oskaret\nオスカレ「さあ、勝負だ！」\n←グー　↓チョキ　→パー\n\n勝った\n// end\n";
const char* const kStory = "ザンボロの丘には\n古い　大きな鐘がある。\n\n次の頁\n// end\n";

void BattleFrame(benchmark::State& state) {
    TBenchGame game(kBattle);
    for (auto _ : state) {
        PlayerShake = EnemyShake = 50;
        ComposeFrame();
        benchmark::ClobberMemory();
    }
}

// Times `work` once per tick, with a tick's pause after each run.
template <typename Work>
void AtGameRate(benchmark::State& state, Work work) {
    for (auto _ : state) {
        const auto start = TClock::now();
        work();
        const auto end = TClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::this_thread::sleep_for(kTick);
    }
}

void MemcpyAtGameRate(benchmark::State& state) {
    constexpr size_t frameBytes = 500 * 400 * 3;
    std::vector<uint8_t> from(frameBytes, 1), to(frameBytes);
    AtGameRate(state, [&] {
        std::memcpy(to.data(), from.data(), frameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
}

// A tick as the frame loop runs it: the task, then the window shown what changed.
void GameTick() {
    MainTick();
    FormMain->PresentClient();
}

void BattleTickAtGameRate(benchmark::State& state) {
    TBenchGame game(kBattle);
    AtGameRate(state, [] {
        PlayerShake = EnemyShake = 50;
        GameTick();
    });
    if (!BattleActive) state.SkipWithError("the battle ended while it was measured");
}

void QuietBattleTickAtGameRate(benchmark::State& state) {
    TBenchGame game(kBattle);
    AtGameRate(state, GameTick);
    if (!BattleActive) state.SkipWithError("the battle ended while it was measured");
}

void StoryTickAtGameRate(benchmark::State& state) {
    TBenchGame game(kStory);
    GameTick();  // the page's first frame
    AtGameRate(state, GameTick);
}

BENCHMARK(Memcpy);
BENCHMARK(BattleFrame);
BENCHMARK(MemcpyAtGameRate)->Iterations(kTicks)->UseManualTime();
BENCHMARK(BattleTickAtGameRate)->Iterations(kTicks)->UseManualTime();
BENCHMARK(QuietBattleTickAtGameRate)->Iterations(kTicks)->UseManualTime();
BENCHMARK(StoryTickAtGameRate)->Iterations(kTicks)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Battle frame (DrawScreen without showing it) / memcpy of the frame",
                        "BattleFrame", "Memcpy");
    const char* const paced = "MemcpyAtGameRate/iterations:100/manual_time";
    reporter.PrintRatio("Battle tick shown, at the game's rate / memcpy at that rate",
                        "BattleTickAtGameRate/iterations:100/manual_time", paced);
    reporter.PrintRatio("Battle tick with no key, at the game's rate / memcpy at that rate",
                        "QuietBattleTickAtGameRate/iterations:100/manual_time", paced);
    reporter.PrintRatio("Story page tick, at the game's rate / memcpy at that rate",
                        "StoryTickAtGameRate/iterations:100/manual_time", paced);
    const auto battle = reporter.Times.find("BattleTickAtGameRate/iterations:100/manual_time");
    if (battle != reporter.Times.end())
        std::printf("Battle tick at the game's rate: %.0f us, %.2f %% of the 50 ms tick\n",
                    battle->second / 1e3, battle->second / 50e6 * 100);
    benchmark::Shutdown();
    return 0;
}
