// One battle frame as the game composes it every tick (everything of DrawScreen but showing
// it), against a memcpy of the 600,000-byte frame measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Application.h"
#include "FixtureDat.h"
#include "FrameMemcpy.h"
#include "HeadlessSystem.h"
#include "Random.h"
#include "RatioReporter.h"
#include "TempDir.h"
#include "UnitBattle.h"
#include "UnitBmp.h"
#include "UnitForm.h"

namespace {

// A game on generated pictures, in the middle of a battle with both hands shaking.
void BattleFrame(benchmark::State& state) {
    TTempDir dir;
    fixture::WriteDat(
        dir.Path(), "#battle Oskaret\nオスカレ「さあ、勝負だ！」\n←グー　↓チョキ　→パー\n// end\n");
    const auto oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    UseHeadlessBackends();
    SetRandomSeed(1);
    Application.Initialize();
    Application.CreateForm(FormMain);
    for (auto _ : state) {
        PlayerShake = EnemyShake = 50;
        ComposeFrame();
        benchmark::ClobberMemory();
    }
    Application.ResetForTests();
    std::filesystem::current_path(oldDir);
}

BENCHMARK(Memcpy);
BENCHMARK(BattleFrame);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ratio = reporter.Ratio("BattleFrame", "Memcpy")) {
        std::printf("Battle frame (DrawScreen without showing it) / memcpy of the frame: %.2f\n",
                    ratio);
        std::printf("Battle frame share of the 50 ms tick: %.3f %%\n",
                    reporter.Times.at("BattleFrame") / 50e6 * 100);
    }
    benchmark::Shutdown();
    return 0;
}
