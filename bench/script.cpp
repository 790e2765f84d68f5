// Loading the longest story a script may hold (9999 Shift-JIS lines), against the baseline
// of reading the same file with plain std::getline into a vector of lines. The last line
// printed is the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MivoScript.h"
#include "RatioReporter.h"
#include "ShiftJis.h"
#include "TempDir.h"

namespace {

std::string ScriptPath;

// A story of 9999 lines: mostly Japanese text, with labels, commands, comments and breaks
// in the proportions of a real story.
std::string MakeStory() {
    const std::string sentences[] = {
        Utf8ToCp932("　朝の光が窓から差し込み、彼女は静かに目を覚ました。"),
        Utf8ToCp932("「今日こそ、あの山の向こうへ行ってみよう」"),
        Utf8ToCp932("表の通りにはまだ誰もいない。ソファの上で猫が眠っている。"),
        Utf8ToCp932("彼は小さく頷いた。"),
    };
    std::string story;
    for (int i = 0; i < 9999; ++i) {
        switch (i % 12) {
            case 0:
                story += "@scene" + std::to_string(i) + "\r\n";
                break;
            case 1:
                story += "#midi town.mid // " + Utf8ToCp932("町の曲") + "\r\n";
                break;
            case 6:
                story += "#chara " + Utf8ToCp932("主人公.bmp") + "\r\n";
                break;
            case 11:
                story += "\r\n";
                break;
            default:
                story += sentences[i % 4] + "\r\n";
                break;
        }
    }
    return story;
}

void LoadScript(benchmark::State& state) {
    for (auto _ : state) {
        TMivoScript script(ScriptPath, false);
        benchmark::DoNotOptimize(script.Units().back().Count);
    }
}
BENCHMARK(LoadScript)->Unit(benchmark::kMicrosecond);

void GetlineBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream file(ScriptPath, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(GetlineBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TTempDir dir;
    ScriptPath = dir.Write("story.txt", MakeStory());
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("9999-line script load / std::getline of the same file", "LoadScript",
                        "GetlineBaseline");
    benchmark::Shutdown();
    return 0;
}
