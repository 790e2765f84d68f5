// Open JTalk as the desktop's voice runs it, with stand-in programs: what is found or said
// missing, how a line reaches the program and its wave comes back, a failing program's reason,
// a run cut off from another thread, and how a page is cut into pieces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "OpenJTalk.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace {

const std::string kStandIn =
    std::string(ZANBOLO_SOURCE_DIR) + "/tests/e2e/lib/stand-in-open-jtalk.py";

// A program made of a shell script, for the cases the stand-in does not play.
std::string Script(const TTempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(OpenJTalk, WhatIsMissingIsOneLineNamingThePackages) {
    TTempDir dir;
    {
        TScopedEnv path("PATH", dir.Path().c_str());
        TOpenJTalkSetup setup;
        std::string problem;
        EXPECT_FALSE(FindOpenJTalk(setup, problem));
        EXPECT_EQ(problem, "open_jtalk is not on the PATH; install the packages open-jtalk "
                           "open-jtalk-mecab-naist-jdic hts-voice-nitech-jp-atr503-m001 (the "
                           "voice is in Debian's contrib)");
    }
    Script(dir, "open_jtalk", "exit 0\n");
    TScopedEnv path("PATH", ("/nowhere:" + dir.Path()).c_str());
    TScopedEnv voice("ZANBOLO_VOICE", (dir.Path() + "/none.htsvoice").c_str());
    TOpenJTalkSetup setup;
    std::string problem;
    EXPECT_FALSE(FindOpenJTalk(setup, problem));
    EXPECT_EQ(setup.Program, dir.Path() + "/open_jtalk");
    // Without the dictionary that is named first; with it, the voice that is not there.
    const bool haveDictionary = access("/var/lib/mecab/dic/open-jtalk/naist-jdic", F_OK) == 0;
    EXPECT_NE(problem.find(haveDictionary ? "ZANBOLO_VOICE names " + dir.Path() + "/none.htsvoice"
                                          : "naist-jdic is not there"),
              std::string::npos)
        << problem;
}

// The line goes to the program's standard input, never its command line; the wave comes back
// whole from its standard output.
TEST(OpenJTalk, ALineGoesInOnStandardInputAndItsWaveComesBack) {
    TTempDir dir;
    const std::string voice = dir.Write("v.htsvoice", "");
    const std::string spoken = dir.Path() + "/spoken.txt";
    const std::string args = dir.Path() + "/args.txt";
    TScopedEnv log("STAND_IN_SPOKEN", spoken.c_str());
    const std::string program =
        Script(dir, "open_jtalk", "echo \"$@\" >'" + args + "'\nexec '" + kStandIn + "' \"$@\"\n");
    TOpenJTalk synth({program, dir.Path(), voice});
    std::vector<uint8_t> wave;
    std::string why;
    bool cancelled = true;
    ASSERT_TRUE(synth.Say("二の　ページ\nの続き", wave, why, cancelled)) << why;
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    EXPECT_EQ(wave.size(), 44u + 2 * (48000 * 22 / 10));
    // A line break inside the text would end the line early: it becomes a blank.
    EXPECT_EQ(ReadAll(spoken), "二の　ページ の続き\n");
    EXPECT_EQ(ReadAll(args), "-x " + dir.Path() + " -m " + voice + " -ow /dev/stdout\n");
}

TEST(OpenJTalk, AFailingProgramSaysWhy) {
    TTempDir dir;
    const struct {
        const char* Body;
        const char* Why;
    } cases[] = {
        {"cat >/dev/null; echo 'WARNING: odd word' >&2; echo 'ERROR: cannot load voice' >&2; exit 1\n",
         "open_jtalk ended with status 1: ERROR: cannot load voice"},
        {"cat >/dev/null; echo not a wave\n", "open_jtalk gave no wave"},
        {"kill -9 $$\n", "open_jtalk was ended by signal 9"},
        // It ends without reading its input: the game is not ended by the broken pipe.
        {"exit 3\n", "open_jtalk ended with status 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        TOpenJTalk synth({Script(dir, "open_jtalk", c.Body), dir.Path(), dir.Path()});
        std::vector<uint8_t> wave;
        std::string why;
        bool cancelled = true;
        EXPECT_FALSE(synth.Say(std::string(100000, 'a'), wave, why, cancelled));
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(why, c.Why);
    }
}

// A run is cut off at once from another thread, and a cut before a run keeps it from
// starting, until the next Reset.
TEST(OpenJTalk, ACutEndsTheRunAtOnce) {
    TTempDir dir;
    TOpenJTalk synth({Script(dir, "open_jtalk", "exec sleep 30\n"), dir.Path(), dir.Path()});
    std::thread cutter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        synth.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> wave;
    std::string why;
    bool cancelled = false;
    EXPECT_FALSE(synth.Say("a", wave, why, cancelled));
    cutter.join();
    EXPECT_TRUE(cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(synth.Say("a", wave, why, cancelled));
    EXPECT_TRUE(cancelled);
    synth.Reset();
    synth.Cancel();
    EXPECT_FALSE(synth.Say("a", wave, why, cancelled));
    EXPECT_TRUE(cancelled);
}

// The first line's first phrase is said on its own, the rest of the page line by line.
TEST(OpenJTalk, APageIsSaidFromItsFirstPhraseOn) {
    const struct {
        std::vector<std::string> Lines, Pieces;
    } cases[] = {
        {{"長老「よく来たな。", "　さあ、勝負じゃ」"}, {"長老", "「よく来たな。", "　さあ、勝負じゃ」"}},
        {{"ペミラは　丘を見上げた。"}, {"ペミラは　", "丘を見上げた。"}},
        // No mark: where a particle meets a kanji.
        {{"鐘の音は村じゅうに"}, {"鐘の音は", "村じゅうに"}},
        // A phrase past six characters is still cut there; none at all, the line is whole.
        {{"おおきなかねが鳴る"}, {"おおきなかねが", "鳴る"}},
        {{"おおきなかねがなる"}, {"おおきなかねがなる"}},
        {{"はい。"}, {"はい。"}},
        {{"", "二行目"}, {"二行目"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lines.empty() ? "" : c.Lines[0]);
        EXPECT_EQ(SpeechPieces(c.Lines), c.Pieces);
    }
}

}  // namespace
