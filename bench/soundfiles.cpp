// Checking a sound file's structure before it reaches the synthesiser or the mixer, against
// the baseline of copying the same bytes once. A song of 2000 notes (16 KB, longer than any
// tune in dat/), the same song cut short so that its only track lacks an end (refused after
// reading every event: the slowest refusal), and a one-second wave. The last lines printed
// are the ratios.
#include "SoundFiles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SoundFileMaker.h"

namespace {

using namespace sound_maker;

struct TFiles {
    std::string Song = sound_maker::Song(2000, 60);
    std::string Cut = Header(0, 1) + Track(Notes(2000, 60));
    std::string Wave = Tone(1.0, 440, 0.5);
};
const TFiles& Files() {
    static const TFiles files;
    return files;
}

const uint8_t* Bytes(const std::string& file) {
    return reinterpret_cast<const uint8_t*>(file.data());
}

void Check(benchmark::State& state, std::string (*check)(const uint8_t*, size_t),
           const std::string& file) {
    for (auto _ : state) benchmark::DoNotOptimize(check(Bytes(file), file.size()));
}

void Copy(benchmark::State& state, const std::string& file) {
    std::vector<char> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
}

void CheckSong(benchmark::State& state) { Check(state, CheckMidiFile, Files().Song); }
void RefuseCutSong(benchmark::State& state) { Check(state, CheckMidiFile, Files().Cut); }
void CopySong(benchmark::State& state) { Copy(state, Files().Song); }
void CheckWave(benchmark::State& state) { Check(state, CheckWaveFile, Files().Wave); }
void CopyWave(benchmark::State& state) { Copy(state, Files().Wave); }
BENCHMARK(CheckSong);
BENCHMARK(RefuseCutSong);
BENCHMARK(CopySong);
BENCHMARK(CheckWave);
BENCHMARK(CopyWave);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("MIDI check / copy of the same 16 KB", "CheckSong", "CopySong");
    reporter.PrintRatio("refusal of the cut song / copy of the same bytes", "RefuseCutSong",
                        "CopySong");
    reporter.PrintRatio("wave check / copy of the same 44 KB", "CheckWave", "CopyWave");
    benchmark::Shutdown();
    return 0;
}
