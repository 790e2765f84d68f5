// The real sound backend through SDL's disk audio driver, which writes every mixed sample
// to a file: what a player would hear, checked sample by sample. The output is 16-bit
// stereo at 44100 frames a second, written in real time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "SdlBackend.h"
#include "SdlTestHooks.h"
#include "SoundFileMaker.h"
#include "TempDir.h"

using namespace sound_maker;

namespace {

constexpr double kRate = 44100;

void Wait(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The samples written, as one stream of frames (the mean of left and right).
struct TRecording {
    std::vector<double> Frames;

    double Seconds() const { return Frames.size() / kRate; }
    // The first and last audible frame, in seconds; -1 when all is silent.
    double Onset() const { return Find(true); }
    double End() const { return Find(false); }
    double Rms(double from, double to) const {
        double sum = 0;
        size_t count = 0;
        for (size_t i = Index(from); i < Index(to); ++i, ++count) sum += Frames[i] * Frames[i];
        return count ? std::sqrt(sum / count) : 0;
    }
    double Peak(double from, double to) const {
        double peak = 0;
        for (size_t i = Index(from); i < Index(to); ++i)
            peak = std::max(peak, std::fabs(Frames[i]));
        return peak;
    }

private:
    size_t Index(double seconds) const {
        return std::min(Frames.size(), size_t(std::max(0.0, seconds) * kRate));
    }
    double Find(bool first) const {
        for (size_t n = 0; n < Frames.size(); ++n) {
            const size_t i = first ? n : Frames.size() - 1 - n;
            if (std::fabs(Frames[i]) > 64) return i / kRate;
        }
        return -1;
    }
};

class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    // Later tests in this program get SDL's own choice of driver again.
    void TearDown() override {
        Audio.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    void Open() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Output().c_str(), 1);
        Audio = CreateSdlAudio();
    }

    // Closes the device and reads back what it wrote.
    TRecording Finish() {
        Audio.reset();
        std::ifstream in(Output(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        TRecording recording;
        const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
        for (size_t i = 0; i + 1 < bytes.size() / 2; i += 2) {
            recording.Frames.push_back((samples[i] + samples[i + 1]) / 2.0);
        }
        return recording;
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        return Dir.Write(name, bytes);
    }
    std::string Output() const { return Dir.Path() + "/out.raw"; }

    TTempDir Dir;
    std::unique_ptr<TAudioBackend> Audio;
};

// Four notes for half a second, then half a second of rest: at the default 120 beats a
// minute and 480 ticks a beat, 480 ticks are half a second.
TEST_F(SdlAudio, ASongSoundsOnceOrGoesOnLooped) {
    const std::string song = Write("song.mid", Song(4, 120, 480));
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped" : "once");
        if (!Audio) Open();
        Audio->MidiLoad(song);
        Audio->MidiPlay(loop);
        WaitForSdlSongs(*Audio);
        Wait(1700);
        const TRecording out = Finish();
        const double start = out.Onset();
        ASSERT_GE(start, 0) << "no sound at all";
        EXPECT_GT(out.Rms(start, start + 0.4), 500);
        EXPECT_LT(out.Rms(start + 0.8, start + 0.95), 100);  // the rest
        if (loop) {
            EXPECT_GT(out.Rms(start + 1.0, start + 1.4), 500);
        } else {
            EXPECT_LT(out.Rms(start + 1.0, start + 1.4), 10);
        }
        std::printf("song %s: rms %.0f in its first 0.4 s, %.0f from 1.0 to 1.4 s\n",
                    loop ? "looped" : "once", out.Rms(start, start + 0.4),
                    out.Rms(start + 1.0, start + 1.4));
    }
}

// Loading a song takes tens of milliseconds; the game's thread never waits for it.
TEST_F(SdlAudio, LoadAndPlayReturnBeforeTheSongHasLoaded) {
    Audio->MidiLoad(Write("song.mid", Song(4, 120, 480)));
    Audio->MidiPlay(false);
    EXPECT_TRUE(SdlSongsPending(*Audio));
    WaitForSdlSongs(*Audio);
    EXPECT_FALSE(SdlSongsPending(*Audio));
    Wait(300);
    EXPECT_GT(Finish().Rms(0, 0.3), 500);
}

// What the player hears is what the calls asked for in their order, however far the song
// had got in loading: a stop or a newer load wins over a play still waiting.
TEST_F(SdlAudio, SongCallsSoundInTheirOrder) {
    const std::string song = Write("song.mid", Song(4, 120, 480));
    const struct {
        const char* Calls;
        bool Sounds;
    } cases[] = {
        {"load play", true},
        {"load play stop", false},
        {"load play stop load", false},
        {"load play stop play", true},
        {"load play load-missing play", false},
        {"load play free play", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Calls);
        if (!Audio) Open();
        std::istringstream calls(test.Calls);
        for (std::string call; calls >> call;) {
            if (call == "load") Audio->MidiLoad(song);
            if (call == "load-missing") Audio->MidiLoad(Dir.Path() + "/missing.mid");
            if (call == "play") Audio->MidiPlay(true);
            if (call == "stop") Audio->MidiStop();
            if (call == "free") Audio->MidiFree();
        }
        WaitForSdlSongs(*Audio);
        Wait(300);
        const TRecording out = Finish();
        if (test.Sounds) {
            EXPECT_GT(out.Rms(0, 0.3), 500);
        } else {
            EXPECT_EQ(out.Onset(), -1) << "sound at " << out.Onset() << " s";
        }
    }
}

TEST_F(SdlAudio, ANewWaveCutsTheOneBeforeOff) {
    Audio->WavePlay(Write("long.wav", Tone(1.0, 440, 0.5)), false);
    Wait(300);
    Audio->WavePlay(Write("short.wav", Tone(0.3, 660, 0.2)), false);
    Wait(1000);
    const TRecording out = Finish();
    const double start = out.Onset(), end = out.End();
    ASSERT_GE(start, 0);
    EXPECT_GT(out.Peak(start, start + 0.2), 0.45 * 32767);
    // Had the long sound gone on, it would sound for a second, and louder with the other.
    EXPECT_LT(end - start, 0.8);
    EXPECT_LT(out.Peak(end - 0.2, end), 0.25 * 32767);
}

TEST_F(SdlAudio, ALoopedWaveGoesOnUntilStopped) {
    Audio->WavePlay(Write("short.wav", Tone(0.2, 660, 0.2)), true);
    Wait(700);
    Audio->WaveStop();
    Wait(400);
    const TRecording out = Finish();
    const double start = out.Onset(), end = out.End();
    ASSERT_GE(start, 0);
    EXPECT_GT(end - start, 0.5);
    EXPECT_GT(out.Rms(start + 0.3, start + 0.5), 0.1 * 32767);
    EXPECT_LT(end, out.Seconds() - 0.2);
}

TEST_F(SdlAudio, TheBeepIsAShortTone) {
    Audio->Beep();
    Wait(500);
    const TRecording out = Finish();
    const double start = out.Onset(), end = out.End();
    ASSERT_GE(start, 0);
    EXPECT_NEAR(end - start, 0.15, 0.03);
    EXPECT_GT(out.Rms(start, end), 1000);
}

// Each is told on standard error once, and the game goes on: a good sound after them plays.
TEST_F(SdlAudio, MissingAndMalformedFilesAreSilence) {
    const std::string badSong = Write("bad.mid", Header(1, 0));
    const std::string badWave =
        Write("bad.wav", "RIFF" + Le(0xFFFFFFF0, 4) + Tone(0.1, 440, 0.5).substr(8));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        Audio->MidiLoad(Dir.Path() + "/missing.mid");
        Audio->MidiPlay(true);
        WaitForSdlSongs(*Audio);
        Audio->MidiLoad(badSong);
        Audio->MidiPlay(true);
        WaitForSdlSongs(*Audio);
        Audio->WavePlay(badWave, false);
        Audio->WavePlay(Dir.Path() + "/missing.wav", false);
    }
    Wait(300);
    Audio->WavePlay(Write("good.wav", Tone(0.2, 440, 0.3)), false);
    Wait(400);
    const std::string errors = testing::internal::GetCapturedStderr();
    const TRecording out = Finish();
    EXPECT_GT(out.Onset(), 0.25);
    EXPECT_NEAR(out.Peak(out.Onset(), out.End()), 0.3 * 32767, 0.02 * 32767);
    for (const char* name : {"missing.mid", "bad.mid: not played, it has no tracks",
                             "bad.wav: not played, its RIFF size", "missing.wav"}) {
        const size_t at = errors.find(name);
        EXPECT_NE(at, std::string::npos) << name << " in:\n" << errors;
        EXPECT_EQ(errors.find(name, at + 1), std::string::npos) << name << " told twice";
    }
}

TEST_F(SdlAudio, WithoutASoundDeviceTheGamePlaysSilently) {
    Audio.reset();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    Audio = CreateSdlAudio();
    Audio->MidiLoad(Write("song.mid", Song(4, 120)));
    Audio->MidiPlay(true);
    Audio->WavePlay(Write("tone.wav", Tone(0.1, 440, 0.5)), true);
    Audio->Beep();
    Audio->MidiStop();
    Audio->WaveStop();
    Audio->MidiFree();
    Audio.reset();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("plays silently"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

}  // namespace
