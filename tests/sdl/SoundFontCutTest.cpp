// The song player on a SoundFont cut to the story's songs: each song sounds on it sample for
// sample as on the whole font, and a song that needs more has the whole font loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files.h"
#include "SdlAudioRecording.h"
#include "SongPlayer.h"
#include "SoundFileMaker.h"
#include "SoundFontMaker.h"
#include "TempDir.h"

using namespace sound_maker;

namespace {

const std::string kFont = ZANBOLO_SOUNDFONT;
const std::string kDat = ZANBOLO_SOURCE_DIR "/dat/";

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// seconds of a song, rendered as the game's mix asks for it, in blocks of 64 frames.
std::vector<float> Render(TSongPlayer& player, const std::vector<uint8_t>& song, int rate,
                          double seconds) {
    EXPECT_TRUE(player.Start(song, true));
    std::vector<float> out(size_t(seconds * rate) / 64 * 64 * 2, 0.0f);
    for (size_t at = 0; at < out.size(); at += 128) player.Render(out.data() + at, 64);
    return out;
}

// As the game readies a player for a song: the synthesiser, then the song.
bool Ready(TSongPlayer& player, const std::string& font, const std::vector<uint8_t>& song) {
    if (!player.Ready({font})) return false;
    player.ReadyFor(song);
    return true;
}

double Rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

class SoundFontCut : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kFont.c_str(), R_OK) != 0) GTEST_SKIP() << kFont << " is not installed";
    }
};

// Each song of the bundled story, at 44.1 and 48 kHz, for 45 s, in which each starts again at
// least once (the longest lasts 40 s); the cut is made for all three, as the game makes it.
TEST_F(SoundFontCut, TheStorysSongsSoundTheSameOnTheCut) {
    const std::vector<std::string> songs = {kDat + "hill.mid", kDat + "bell.mid", kDat + "battle.mid"};
    for (const int rate : {44100, 48000}) {
        for (const std::string& path : songs) {
            SCOPED_TRACE(path + " at " + std::to_string(rate) + " Hz");
            const std::vector<uint8_t> song = ReadFileBytes(path, 1 << 20);
            TSongPlayer whole(rate, 1.0), cut(rate, 1.0);
            cut.Prepare(songs);
            ASSERT_TRUE(Ready(whole, kFont, song));
            testing::internal::CaptureStderr();
            ASSERT_TRUE(Ready(cut, kFont, song));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "FluidSynth's words on the cut";
            EXPECT_EQ(whole.SoundFontsLoaded(), std::vector<std::string>{kFont});
            EXPECT_EQ(cut.SoundFontsLoaded(), std::vector<std::string>{"cut of " + kFont});
            const std::vector<float> expected = Render(whole, song, rate, 45);
            const std::vector<float> got = Render(cut, song, rate, 45);
            ASSERT_EQ(got.size(), expected.size());
            const auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
            EXPECT_TRUE(differs.first == got.end())
                << "first difference at frame " << (differs.first - got.begin()) / 2;
            EXPECT_GT(Rms(got), 0.01);
        }
    }
}

// A font of its own for each of FluidSynth's choices: a preset with a global zone over an
// instrument with one and a zone for each half of the velocities, two presets sharing an
// instrument, a modulator, a drum bank of two kits, a bank beside bank 0; and the same font
// without bank 0's program 0. Each song sounds on the font cut to it as on the whole font, and
// FluidSynth has nothing to say of the cut; a song that sounds nothing has no cut.
sf2_maker::TFont TestFont(bool withPiano) {
    using namespace sf2_maker;
    TFont font;
    for (int i = 0; i < 8; ++i) font.Samples.push_back(Sine("s" + std::to_string(i), 3000, 20 + 7 * i));
    const TGen loop = SampleModes(1);
    font.Instruments = {
        {"low", {{{KeyRange(0, 63), loop, SampleId(0)}}}},
        {"high", {{{KeyRange(64, 127), loop, SampleId(1)}}}},
        {"split", {{{CoarseTune(12)}}, {{VelRange(1, 63), loop, SampleId(2)}}, {{VelRange(64, 127), loop, SampleId(3)}}}},
        {"kit", {{{KeyRange(35, 40), SampleId(4)}}, {{KeyRange(41, 50), SampleId(5)}}}},
        {"kit two", {{{SampleId(6)}}}},
        {"organ", {{{loop, SampleId(7)}}}},
    };
    font.Presets = {
        {"Split", 5, 0, {{{Pan(-300)}}, {{Instrument(2)}}}},
        {"Kit", 0, 128, {{{Instrument(3)}}}},
        {"Kit two", 2, 128, {{{Instrument(4)}}}},
        {"Bank three", 7, 3, {{{Instrument(5)}}}},
        {"Organ", 7, 0, {{{CoarseTune(-12), Instrument(5)}}}},
        // velocity to the filter's cutoff, instead of the default's amount
        {"Bright", 9, 0, {{{Instrument(5)}, {{0x0502, 8, uint16_t(-2400), 0, 0}}}}},
    };
    if (withPiano) {
        font.Presets.push_back({"Piano", 0, 0, {{{KeyRange(0, 63), Instrument(0)}}, {{KeyRange(64, 127), Instrument(1)}}}});
    }
    return font;
}

TEST_F(SoundFontCut, EachOfFluidSynthsChoicesSoundsTheSameOnTheCut) {
    const auto note = [](int channel, int key, int velocity) {
        return B("\x00") + char(0x90 | channel) + char(key) + char(velocity) + VarLen(240) +
               char(0x80 | channel) + char(key) + B("\x00");
    };
    const auto program = [](int channel, int number) { return B("\x00") + char(0xC0 | channel) + char(number); };
    const auto bank = [](int channel, int number) { return B("\x00") + char(0xB0 | channel) + B("\x00") + char(number); };
    const struct {
        const char* Name;
        std::string Events;
        bool OnPiano;  // silent without it
    } songs[] = {
        {"a preset, both halves of the velocities", program(0, 5) + note(0, 60, 40) + note(0, 62, 100), false},
        {"a bank without the program: bank 0's", bank(0, 9) + program(0, 7) + note(0, 60, 90), false},
        {"a bank with the program", bank(0, 3) + program(0, 7) + note(0, 60, 90), false},
        {"two kits, one missing: kit 0", program(9, 2) + note(9, 36, 90) + program(9, 4) + note(9, 45, 90) + note(9, 38, 90), false},
        {"a missing program: bank 0's program 0", program(0, 99) + note(0, 30, 90) + note(0, 90, 90), true},
        {"no program change", note(1, 40, 90) + note(1, 70, 90), true},
        {"a modulator", program(0, 9) + note(0, 60, 30) + note(0, 60, 120), false},
    };
    for (const bool withPiano : {true, false}) {
        TTempDir dir;
        const std::string font = dir.Write("font.sf2", sf2_maker::Make(TestFont(withPiano)));
        for (const auto& test : songs) {
            SCOPED_TRACE(std::string(test.Name) + (withPiano ? "" : ", no piano"));
            const std::string path = dir.Write("song.mid", Header(0, 1) + Track(test.Events + EndOfTrack));
            const std::vector<uint8_t> song = ReadFileBytes(path, 1 << 20);
            TSongPlayer whole(44100, 1.0), cut(44100, 1.0);
            cut.Prepare({path});
            testing::internal::CaptureStderr();  // the whole font without a piano warns
            ASSERT_TRUE(Ready(whole, font, song));
            testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            ASSERT_TRUE(Ready(cut, font, song));
            const std::string said = testing::internal::GetCapturedStderr();
            const bool sounds = withPiano || !test.OnPiano;
            if (sounds) {
                EXPECT_EQ(said, "");
            }
            EXPECT_EQ(cut.SoundFontsLoaded(), std::vector<std::string>{(sounds ? "cut of " : "") + font});
            const std::vector<float> expected = Render(whole, song, 44100, 2);
            const std::vector<float> got = Render(cut, song, 44100, 2);
            const auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
            EXPECT_TRUE(differs.first == got.end())
                << "first difference at frame " << (differs.first - got.begin()) / 2;
            if (sounds) {
                EXPECT_GT(Rms(got), 0.001);
            }
        }
    }
}

// A song that plays what the cut does not hold (another program, a note out of the story's
// range) has the whole font loaded for it, before it starts; so has every song after it.
TEST_F(SoundFontCut, ASongBeyondTheCutGetsTheWholeFont) {
    TSongPlayer player(44100, 1.0);
    player.Prepare({kDat + "hill.mid"});
    const std::vector<uint8_t> hill = ReadFileBytes(kDat + "hill.mid", 1 << 20);
    ASSERT_TRUE(Ready(player, kFont, hill));
    EXPECT_EQ(player.SoundFontsLoaded(), std::vector<std::string>{"cut of " + kFont});
    const std::vector<uint8_t> other = Bytes(Song(4, 120));  // piano, which hill.mid never plays
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Ready(player, kFont, other));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<std::string> both = {"cut of " + kFont, kFont};
    EXPECT_EQ(player.SoundFontsLoaded(), both);
    TSongPlayer whole(44100, 1.0);
    ASSERT_TRUE(Ready(whole, kFont, other));
    EXPECT_EQ(Render(player, other, 44100, 3), Render(whole, other, 44100, 3));
    ASSERT_TRUE(Ready(player, kFont, hill));
    EXPECT_EQ(player.SoundFontsLoaded(), both);
}

// Without songs named, or with none that can be read, the whole font is loaded as it is.
TEST_F(SoundFontCut, NoSongsNoCut) {
    for (const std::vector<std::string>& songs :
         {std::vector<std::string>{}, std::vector<std::string>{kDat + "missing.mid", kDat + "bell.wav"}}) {
        TSongPlayer player(44100, 1.0);
        player.Prepare(songs);
        ASSERT_TRUE(Ready(player, kFont, Bytes(Song(4, 120))));
        EXPECT_EQ(player.SoundFontsLoaded(), std::vector<std::string>{kFont});
    }
}

// What a player hears through SDL's disk driver: the same samples with the story's songs
// named (the cut) as without (the whole font), from the song's first sound on.
TEST_F(SdlAudio, TheDiskDriverWritesTheSameWithTheCut) {
    if (access(kFont.c_str(), R_OK) != 0) GTEST_SKIP() << kFont << " is not installed";
    const std::vector<std::string> songs = {kDat + "hill.mid", kDat + "bell.mid", kDat + "battle.mid"};
    std::vector<float> heard[2];
    for (const bool named : {false, true}) {
        if (!Audio) Open();
        if (named) Audio->MidiSongs(songs);
        Audio->MidiLoad(kDat + "bell.mid");
        Audio->MidiPlay(true);
        WaitForSdlSound(*Audio);
        EXPECT_EQ(SdlSoundFontsLoaded(*Audio),
                  std::vector<std::string>{named ? "cut of " + kFont : kFont});
        WaitForRecording(3);
        Audio.reset();
        const std::vector<uint8_t> raw = ReadFileBytes(Output(), 64 << 20);
        std::vector<float>& samples = heard[named];
        samples.resize(raw.size() / sizeof(float));
        std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
        samples.erase(samples.begin(), std::find_if(samples.begin(), samples.end(),
                                                    [](float s) { return s != 0; }));
        ASSERT_GE(samples.size(), size_t(2 * 44100 * 2)) << "less than 2 s of sound";
        samples.resize(2 * 44100 * 2);
    }
    const auto differs = std::mismatch(heard[1].begin(), heard[1].end(), heard[0].begin());
    EXPECT_TRUE(differs.first == heard[1].end())
        << "first difference at sample " << (differs.first - heard[1].begin());
}

}  // namespace
