// Loading the largest stories a script may hold (16 MiB) saved as UTF-8 with the byte-order
// mark, against two baselines on the same file: reading it whole into memory, and reading its
// lines with std::getline. Each load turns every line into Shift-JIS; the hostile stories have
// a problem at every character, or one line of 16 MiB. The ratios are printed at the end: a
// load should take a few times a read of the lines, whatever the text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Files.h"
#include "MivoScript.h"
#include "RatioReporter.h"
#include "ShiftJis.h"
#include "TempDir.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
constexpr size_t kSize = TScriptUnit::MaxFileBytes;

// The mark, then line repeated while the file stays within the cap and the line count, then
// a closing comment line.
std::string Story(const std::string& line) {
    std::string story = kMark;
    const std::string last = "// end\n";
    for (int lines = 1;
         lines < TScriptUnit::Capacity - 1 && story.size() + line.size() + last.size() <= kSize;
         ++lines)
        story += line;
    return story + last;
}

std::string Repeated(const std::string& piece, size_t bytes) {
    std::string text;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
}

struct TStoryFile {
    const char* Name;
    std::string Path = {};
    std::string Bytes = {};
};

TStoryFile gStories[] = {
    {"JapaneseLines"},
    {"EmojiLines"},
    {"NotUtf8Pairs"},
    {"OneEmojiLine"},
};

void WriteStories(TTempDir& dir) {
    const std::string japanese = "　朝の光が窓から差し込み、彼女は静かに目を覚ました。「今日こそ」";
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, which Shift-JIS lacks
    const std::string contents[] = {
        Story(Repeated(japanese, 1600) + "\n"),
        Story(Repeated(emoji, 4000) + "\n"),
        Story(Repeated("\x80\x61", 1600) + "\n"),
        kMark + Repeated(emoji, kSize - kMark.size()),
    };
    for (size_t i = 0; i < std::size(gStories); ++i) {
        gStories[i].Bytes = contents[i];
        gStories[i].Path = dir.Write(std::string(gStories[i].Name) + ".txt", contents[i]);
    }
}

void LoadStory(benchmark::State& state, const TStoryFile* story) {
    for (auto _ : state) {
        TMivoScript script(story->Path, false);
        benchmark::DoNotOptimize(script.Units().back().Count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// The conversion alone, on the whole file in memory as one text.
void Convert(benchmark::State& state, const TStoryFile* story) {
    for (auto _ : state) {
        std::vector<TUtf8Flaw> flaws;
        size_t count = 0;
        const std::string cp932 = Utf8ToCp932Marked(story->Bytes, flaws, 10, count);
        benchmark::DoNotOptimize(cp932.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void ReadBaseline(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = ReadFileBytes(gStories[0].Path, kSize);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void GetlineBaseline(benchmark::State& state, const TStoryFile* story) {
    for (auto _ : state) {
        std::ifstream file(story->Path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TTempDir dir;
    WriteStories(dir);
    benchmark::RegisterBenchmark("ReadBaseline", ReadBaseline)->Unit(benchmark::kMillisecond);
    for (const TStoryFile& story : gStories) {
        benchmark::RegisterBenchmark((std::string("Load/") + story.Name).c_str(), LoadStory, &story)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Convert/") + story.Name).c_str(), Convert,
                                     &story)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Getline/") + story.Name).c_str(),
                                     GetlineBaseline, &story)
            ->Unit(benchmark::kMillisecond);
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const TStoryFile& story : gStories) {
        const std::string load = std::string("Load/") + story.Name;
        reporter.PrintRatio(
            std::string("16 MiB UTF-8 story load (") + story.Name + ") / std::getline of its lines",
            load, std::string("Getline/") + story.Name, 5);
        reporter.PrintRatio(
            std::string("16 MiB UTF-8 story load (") + story.Name + ") / reading the file whole",
            load, "ReadBaseline");
        reporter.PrintRatio(std::string("its conversion alone, in memory (") + story.Name +
                                ") / reading the file whole",
                            std::string("Convert/") + story.Name, "ReadBaseline");
    }
    benchmark::Shutdown();
    return 0;
}
