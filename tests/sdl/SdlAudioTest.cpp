// The real sound backend through SDL's disk audio driver, which writes every mixed sample
// to a file: what a player would hear, checked sample by sample. The output is 32-bit float
// stereo at 44100 frames a second, written in real time; the tests read it on the scale of
// 16-bit samples (full scale 32767).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
    double SamplePeak = 0;  // the largest sample of either side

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
        return Read();
    }

    // Waits until the device has written this long from the first audible frame on, or, for
    // a silence, this long in all. The disk driver writes in real time at best and slower on
    // a busy machine, so a wait on the clock would leave the recording short there. The bound
    // is for a sound that never comes; it counts reads, so a busy machine gets longer.
    void WaitForRecording(double seconds, bool sound = true) {
        for (int i = 0; i < 1000; ++i) {  // 20 s at least
            const TRecording out = Read();
            const double onset = out.Onset();
            if (out.Seconds() >= (sound ? onset : 0) + seconds && (!sound || onset >= 0)) return;
            Wait(20);
        }
    }

    // What the device has written so far.
    TRecording Read() const {
        std::ifstream in(Output(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        TRecording recording;
        const float* samples = reinterpret_cast<const float*>(bytes.data());
        for (size_t i = 0; i + 1 < bytes.size() / sizeof(float); i += 2) {
            recording.Frames.push_back((samples[i] + samples[i + 1]) / 2.0 * 32767);
            recording.SamplePeak = std::max(
                {recording.SamplePeak, std::fabs(samples[i]) * 32767.0, std::fabs(samples[i + 1]) * 32767.0});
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
        WaitForSdlSound(*Audio);
        WaitForRecording(1.5);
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
    EXPECT_TRUE(SdlSoundPending(*Audio));
    WaitForSdlSound(*Audio);
    EXPECT_FALSE(SdlSoundPending(*Audio));
    WaitForRecording(0.3);
    const TRecording out = Finish();
    EXPECT_GT(out.Rms(out.Onset(), out.Onset() + 0.3), 500);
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
        WaitForSdlSound(*Audio);
        WaitForRecording(0.3, test.Sounds);
        const TRecording out = Finish();
        if (test.Sounds) {
            // Measured from its onset: on a busy machine the first song's SoundFont load
            // may take a while of the recording.
            EXPECT_GT(out.Rms(out.Onset(), out.Onset() + 0.3), 500);
        } else {
            EXPECT_EQ(out.Onset(), -1) << "sound at " << out.Onset() << " s";
        }
    }
}

// A new song replaces the one before on the synthesiser made for the first, whose SoundFont
// is read once. The second song begins with half a second of rest, so that where the first
// was cut off and where the second begins both show.
TEST_F(SdlAudio, ASongChangeKeepsTheSoundFontAndSounds) {
    const std::string first = Write("first.mid", Song(8, 240));
    const std::string second =
        Write("second.mid", Header(0, 1) + Track(VarLen(480) + B("\xC0\x00") + Notes(4, 240) + EndOfTrack));
    Audio->MidiLoad(first);
    Audio->MidiPlay(true);
    WaitForSdlSound(*Audio);
    // The change comes between 0.4 s, the first song's span below, and 0.6 s, where the
    // second's rest is looked at.
    WaitForRecording(0.45);
    Audio->MidiLoad(second);
    Audio->MidiPlay(true);
    WaitForSdlSound(*Audio);
    WaitForRecording(1.5);
    EXPECT_EQ(SdlSoundFontsLoaded(*Audio).size(), 1u);
    const TRecording out = Finish();
    const double start = out.Onset();
    ASSERT_GE(start, 0) << "no sound at all";
    EXPECT_GT(out.Rms(start, start + 0.4), 500);
    EXPECT_LT(out.Rms(start + 0.6, start + 0.9), 10);
    EXPECT_GT(out.Rms(start + 1.1, start + 1.5), 500);
}

// SDL_SOUNDFONTS names the SoundFonts to try, in its order, before any the system prefers:
// here one that is missing, then another name for the test packages' SoundFont.
TEST_F(SdlAudio, SdlSoundFontsChoosesTheSoundFont) {
    const std::string font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (access(font.c_str(), R_OK) != 0) GTEST_SKIP() << font << " is not installed";
    const std::string other = Dir.Path() + "/other.sf2";
    ASSERT_EQ(symlink(font.c_str(), other.c_str()), 0);
    Audio.reset();
    setenv("SDL_SOUNDFONTS", (Dir.Path() + "/missing.sf2:" + other).c_str(), 1);
    Open();
    Audio->MidiLoad(Write("song.mid", Song(4, 120)));
    Audio->MidiPlay(false);
    WaitForSdlSound(*Audio);
    WaitForRecording(0.3);
    EXPECT_EQ(SdlSoundFontsLoaded(*Audio), std::vector<std::string>{other});
    const TRecording out = Finish();
    unsetenv("SDL_SOUNDFONTS");
    EXPECT_GT(out.Rms(out.Onset(), out.Onset() + 0.3), 500);
}

// SDL_mixer's own MIDI player, which the game used before, gave this song an RMS of 1495
// over its first four seconds with the test packages' SoundFont (TimGM6mb); the music keeps
// that level within 3 dB.
TEST_F(SdlAudio, SongsKeepTheirFormerLevel) {
    Audio->MidiLoad(Write("song.mid", Song(8, 480)));
    Audio->MidiPlay(true);
    WaitForSdlSound(*Audio);
    WaitForRecording(4);
    const TRecording out = Finish();
    ASSERT_GE(out.Onset(), 0) << "no sound at all";
    const double db = 20 * std::log10(out.Rms(out.Onset(), out.Onset() + 4) / 1495);
    EXPECT_GT(db, -3);
    EXPECT_LT(db, 3);
    std::printf("song level: %+.2f dB against the former player\n", db);
}

// The loudest there is at once: the bundled battle music, a full-scale effect, then the
// battle's own sounds at every tick. No sample reaches full scale, and the music goes on
// sounding under the effects.
TEST_F(SdlAudio, MusicAndEffectsTogetherNeverReachFullScale) {
    const std::string dat = ZANBOLO_SOURCE_DIR "/dat/";
    Audio->MidiLoad(dat + "battle.mid");
    Audio->MidiPlay(true);
    WaitForSdlSound(*Audio);
    Audio->WavePlay(Write("full.wav", Tone(1.0, 220, 1.0)), false);
    Wait(1000);
    const char* hits[] = {"dun.wav", "kin.wav", "zurl.wav", "break.wav"};
    for (int tick = 0; tick < 40; ++tick) {
        Audio->WavePlay(dat + hits[tick % 4], false);
        Wait(50);
    }
    Wait(500);
    const TRecording out = Finish();
    ASSERT_GE(out.Onset(), 0) << "no sound at all";
    EXPECT_LT(out.SamplePeak, 32767);
    EXPECT_GT(out.Rms(out.End() - 0.4, out.End()), 500);
    std::printf("peak %.0f of 32767\n", out.SamplePeak);
}

// Silence costs nothing: once nothing has sounded for a while the device is closed, and the
// next sound opens it again and starts from its first sample. The disk driver begins its
// file again at each opening, so the recording holds that sound alone.
TEST_F(SdlAudio, SilenceClosesTheDeviceAndTheNextSoundStartsWhole) {
    Audio->WavePlay(Write("short.wav", Tone(0.2, 660, 0.5)), false);
    WaitForSdlSound(*Audio);
    EXPECT_TRUE(SdlSoundDeviceOpen(*Audio));
    for (int i = 0; i < 200 && SdlSoundDeviceOpen(*Audio); ++i) Wait(50);
    ASSERT_FALSE(SdlSoundDeviceOpen(*Audio));
    Audio->WavePlay(Write("tone.wav", Tone(0.3, 440, 0.5)), false);
    WaitForSdlSound(*Audio);
    EXPECT_TRUE(SdlSoundDeviceOpen(*Audio));
    WaitForRecording(0.4);
    const TRecording out = Finish();
    ASSERT_GE(out.Onset(), 0) << "no sound at all";
    EXPECT_LT(out.Onset(), 0.05);  // the buffer or two played before it
    EXPECT_NEAR(out.End() - out.Onset(), 0.3, 0.02);
    EXPECT_GT(out.Peak(out.Onset(), out.Onset() + 0.01), 0.3 * 32767);
}

TEST_F(SdlAudio, ANewWaveCutsTheOneBeforeOff) {
    Audio->WavePlay(Write("long.wav", Tone(1.0, 440, 0.5)), false);
    WaitForSdlSound(*Audio);
    WaitForRecording(0.3);
    Audio->WavePlay(Write("short.wav", Tone(0.3, 660, 0.2)), false);
    WaitForRecording(1.1);  // long enough to show the long sound, had it gone on
    const TRecording out = Finish();
    const double start = out.Onset(), end = out.End();
    ASSERT_GE(start, 0);
    EXPECT_GT(out.Peak(start, start + 0.2), 0.3 * 32767);
    // Had the long sound gone on, it would sound for a second, and louder with the other.
    EXPECT_LT(end - start, 0.8);
    EXPECT_LT(out.Peak(end - 0.2, end), 0.25 * 32767);
}

TEST_F(SdlAudio, ALoopedWaveGoesOnUntilStopped) {
    Audio->WavePlay(Write("short.wav", Tone(0.2, 660, 0.2)), true);
    WaitForSdlSound(*Audio);
    WaitForRecording(0.7);
    Audio->WaveStop();
    WaitForRecording(1.3);  // and a stretch of silence after the stop
    const TRecording out = Finish();
    const double start = out.Onset(), end = out.End();
    ASSERT_GE(start, 0);
    EXPECT_GT(end - start, 0.5);
    EXPECT_GT(out.Rms(start + 0.3, start + 0.5), 0.1 * 32767);
    EXPECT_LT(end, out.Seconds() - 0.2);
}

// Every way a sound or the music is stopped or cut (a new wave on the channel, a wave
// stopped, "#midi" alone or a lost battle, a song change, the music freed) fades it out
// instead of stopping it on one sample: from a steady sound, no step between two samples
// around its end is larger than 0.02 of full scale, and it ends where it was stopped.
TEST_F(SdlAudio, EveryStopFadesOutWithoutAClick) {
    const std::string low = Write("low.wav", Tone(3.0, 110, 0.9));
    const std::string quiet = Write("quiet.wav", Tone(0.5, 110, 0));
    // A held organ note (soft enough that its own steps stay well under the bound), and a
    // song of a second's rest.
    const std::string organ = Write(
        "organ.mid", Header(0, 1) + Track(B("\x00\xC0\x13\x00\x90\x30\x50") + VarLen(480 * 8) +
                                          B("\x80\x30\x00") + EndOfTrack));
    const std::string rest = Write("rest.mid", Song(0, 240, 960));
    const struct {
        const char* Name;
        bool Music;
        std::function<void(TAudioBackend&)> Stop;
    } cases[] = {
        {"a new wave", false, [&](TAudioBackend& a) { a.WavePlay(quiet, false); }},
        {"a wave stopped", false, [](TAudioBackend& a) { a.WaveStop(); }},
        {"the music stopped", true, [](TAudioBackend& a) { a.MidiStop(); }},
        {"a song change", true, [&](TAudioBackend& a) {
             a.MidiStop();
             a.MidiLoad(rest);
             a.MidiPlay(true);
         }},
        {"the music freed", true, [](TAudioBackend& a) { a.MidiFree(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Audio) Open();
        if (c.Music) {
            Audio->MidiLoad(organ);
            Audio->MidiPlay(true);
        } else {
            Audio->WavePlay(low, true);
        }
        WaitForSdlSound(*Audio);
        WaitForRecording(0.6);
        c.Stop(*Audio);
        WaitForSdlSound(*Audio);
        const TRecording heard = Read();
        WaitForRecording(1.2);
        const TRecording out = Finish();
        const double end = out.End();
        ASSERT_GT(end, out.Onset() + 0.5) << "no steady sound before the stop";
        EXPECT_LT(end, heard.Seconds() + 0.1) << "it went on after the stop";
        // The last 20 ms: the fade and the steady sound just before it.
        const size_t from = size_t((end - 0.02) * kRate), to = size_t(end * kRate) + 2;
        double step = 0;
        for (size_t i = from + 1; i < std::min(to, out.Frames.size()); ++i) {
            step = std::max(step, std::fabs(out.Frames[i] - out.Frames[i - 1]));
        }
        EXPECT_LT(step, 0.02 * 32767);
        std::printf("%s: level %.0f before, largest step %.0f of 32767 at the end\n", c.Name,
                    out.Rms(end - 0.3, end - 0.1), step);
    }
}

// The player's volume turns music and effects down together, on what already plays, and
// without a click: half is 6 dB down, mute is silence, and back to 1 is the former level.
TEST_F(SdlAudio, TheVolumeTurnsEverythingDownAtOnceWithoutAClick) {
    Audio->WavePlay(Write("low.wav", Tone(3.0, 110, 0.5)), true);
    WaitForSdlSound(*Audio);
    const struct {
        float Gain;
        double At;  // seconds after the onset
    } steps[] = {{0.5f, 0.5}, {0, 1.0}, {1, 1.5}};
    for (const auto& step : steps) {
        WaitForRecording(step.At);
        Audio->SetVolume(step.Gain);
    }
    WaitForRecording(2.0);
    const TRecording out = Finish();
    const double start = out.Onset();
    ASSERT_GE(start, 0) << "no sound at all";
    const double full = out.Rms(start + 0.1, start + 0.45);
    EXPECT_NEAR(20 * std::log10(out.Rms(start + 0.7, start + 0.95) / full), -6.02, 0.3);
    EXPECT_LT(out.Rms(start + 1.2, start + 1.45), 1);
    EXPECT_NEAR(out.Rms(start + 1.7, start + 1.95) / full, 1, 0.02);
    double largest = 0;
    for (size_t i = 1; i < out.Frames.size(); ++i) {
        largest = std::max(largest, std::fabs(out.Frames[i] - out.Frames[i - 1]));
    }
    EXPECT_LT(largest, 0.02 * 32767);
    std::printf("volume: rms %.0f at 1, %.0f at 0.5, %.1f muted; largest step %.0f\n", full,
                out.Rms(start + 0.7, start + 0.95), out.Rms(start + 1.2, start + 1.45), largest);
}

TEST_F(SdlAudio, TheBeepIsAShortTone) {
    Audio->Beep();
    WaitForSdlSound(*Audio);
    WaitForRecording(0.3);
    const TRecording out = Finish();
    const double start = out.Onset(), end = out.End();
    ASSERT_GE(start, 0);
    EXPECT_NEAR(end - start, 0.15, 0.03);
    EXPECT_GT(out.Rms(start, end), 1000);
}

// Each is told on standard error once, and the game goes on: a good sound after them plays.
TEST_F(SdlAudio, MissingAndMalformedFilesAreSilence) {
    const std::string badSong = Write("bad.mid", Header(1, 0));
    const std::string badWave = Write("bad.wav", Tone(0.1, 440, 0.5).substr(0, 36));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        Audio->MidiLoad(Dir.Path() + "/missing.mid");
        Audio->MidiPlay(true);
        WaitForSdlSound(*Audio);
        Audio->MidiLoad(badSong);
        Audio->MidiPlay(true);
        WaitForSdlSound(*Audio);
        // One at a time: a wave still queued when the next comes is dropped unread.
        Audio->WavePlay(badWave, false);
        WaitForSdlSound(*Audio);
        Audio->WavePlay(Dir.Path() + "/missing.wav", false);
        WaitForSdlSound(*Audio);
    }
    WaitForSdlSound(*Audio);
    WaitForRecording(0.3, false);
    Audio->WavePlay(Write("good.wav", Tone(0.2, 440, 0.3)), false);
    WaitForSdlSound(*Audio);
    WaitForRecording(0.25);
    const std::string errors = testing::internal::GetCapturedStderr();
    const TRecording out = Finish();
    EXPECT_GT(out.Onset(), 0.25);
    EXPECT_GT(out.Peak(out.Onset(), out.End()), 0.15 * 32767);
    for (const char* name : {"missing.mid", "bad.mid: not played, it has no tracks",
                             "bad.wav: not played, it has no data chunk", "missing.wav"}) {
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

// A wait limit that is not a plain number of milliseconds is told, and the default used.
TEST_F(SdlAudio, ABadWaitLimitIsToldAndTheDefaultTaken) {
    for (const char* bad : {"abc", "0", "-5", "2000ms", "", "99999999999"}) {
        SCOPED_TRACE(bad);
        Audio.reset();
        setenv("ZANBOLO_SOUND_WAIT_MS", bad, 1);
        testing::internal::CaptureStderr();
        Open();
        Audio.reset();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(std::string("ZANBOLO_SOUND_WAIT_MS=") + bad +
                              " is not a number of milliseconds from 1 to 600000; waiting 2000 ms"),
                  std::string::npos)
            << errors;
    }
    unsetenv("ZANBOLO_SOUND_WAIT_MS");
}

// A callback that never returns holds SDL's audio lock for ever, as a synthesiser spinning
// on a bad file does. The game's calls still return at once through two seconds of battle
// ticks, the hang is told once, and closing the sound leaves the device to it. In a child
// process, which ends with the hung device.
TEST(SdlAudioHang, AHungCallbackNeverHoldsTheGameUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTempDir dir;
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", (dir.Path() + "/out.raw").c_str(), 1);
            setenv("ZANBOLO_SOUND_WAIT_MS", "500", 1);
            const std::string wave = dir.Write("tone.wav", Tone(0.1, 440, 0.5));
            const std::string song = dir.Write("song.mid", Song(4, 120));
            testing::internal::CaptureStderr();
            auto audio = CreateSdlAudio();
            audio->MidiLoad(song);
            audio->MidiPlay(true);
            WaitForSdlSound(*audio);
            HangSdlAudioCallback(*audio);
            int ticks = 0;
            for (; ticks < 40; ++ticks) {
                audio->WavePlay(wave, false);
                audio->Beep();
                if (ticks % 10 == 0) {
                    audio->MidiLoad(song);
                    audio->MidiPlay(true);
                }
                Wait(50);
            }
            audio.reset();
            const std::string errors = testing::internal::GetCapturedStderr();
            size_t told = 0;
            for (size_t at = 0; (at = errors.find("stopped answering", at)) != std::string::npos; ++at) ++told;
            std::fprintf(stderr, "%d ticks, told %zu times:\n%s", ticks, told, errors.c_str());
            std::filesystem::remove_all(dir.Path());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "40 ticks, told 1 times:.*the sound stopped answering");
}

// A callback that comes back only after the game has given the sound up (a very large song
// read inside it): the worker then ends, and the callbacks that follow still find the mix
// and the song they render. Under the sanitizers a freed one is an error in the child.
TEST(SdlAudioHang, ACallbackThatReturnsAfterTheGameGaveUpFindsWhatItRenders) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTempDir dir;
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", (dir.Path() + "/out.raw").c_str(), 1);
            setenv("ZANBOLO_SOUND_WAIT_MS", "300", 1);
            auto audio = CreateSdlAudio();
            audio->MidiLoad(dir.Write("song.mid", Song(4, 120)));
            audio->MidiPlay(true);
            WaitForSdlSound(*audio);
            StallSdlAudioCallback(*audio, 1500);
            Wait(100);  // the callback is in its stall
            audio->WavePlay(dir.Write("tone.wav", Tone(0.1, 440, 0.5)), false);
            Wait(100);  // and the worker waits for it to start the wave
            audio.reset();  // given up after 300 ms of that wait, with the device open
            Wait(2000);     // the callback has come back, the worker has ended, and more
                            // callbacks have run
            std::filesystem::remove_all(dir.Path());
            std::fprintf(stderr, "still here\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "stopped answering.*still here");
}

}  // namespace

// Waves shaped as real writers write them, through the real mixer: each either sounds or is
// refused with its reason on standard error. A wave that makes the mixer hang or run out of
// memory fails by the alarm instead of stopping the suite.
TEST_F(SdlAudio, RealShapedWavesPlayOrAreRefusedWithAReason) {
    alarm(120);
    const int kRate = 22050, kCount = kRate / 5;  // a fifth of a second of 440 Hz
    auto wave = [&](int bytesPerSample, auto sample) {
        std::string out;
        for (int i = 0; i < kCount; ++i) out += sample(std::sin(2 * M_PI * 440 * i / kRate));
        return std::make_pair(Fmt(1, kRate, bytesPerSample, 1, bytesPerSample * 8), out);
    };
    const auto [fmt16, pcm16] =
        wave(2, [](double v) { return Le(uint16_t(int16_t(v * 16000)), 2); });
    const auto [fmt8, pcm8] = wave(1, [](double v) { return Le(uint8_t(128 + v * 100), 1); });
    const auto [fmt24, pcm24] = wave(3, [](double v) { return Le(uint32_t(int32_t(v * 4e6)), 3); });
    std::string float32;
    for (size_t i = 0; i < pcm16.size(); i += 2) {
        const float v = int16_t(uint8_t(pcm16[i]) | uint8_t(pcm16[i + 1]) << 8) / 32768.0f;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        float32 += Le(bits, 4);
    }
    const std::string tone = Riff(Chunk("fmt ", fmt16) + Chunk("data", pcm16));
    const std::string stereo = [&] {
        std::string out;
        for (size_t i = 0; i < pcm16.size(); i += 2) out += pcm16.substr(i, 2) + pcm16.substr(i, 2);
        return Riff(Chunk("fmt ", Fmt(2, kRate, 4)) + Chunk("data", out));
    }();
    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
    const std::string guidPcm =
        B("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71");
    const std::string extensible =
        Riff(Chunk("fmt ", Fmt(1, kRate, 2, 0xFFFE) + Le(22, 2) + Le(16, 2) + Le(4, 4) + guidPcm) +
             Chunk("data", pcm16));
    // IMA ADPCM: blocks of 256 bytes, a 4-byte header and 505 samples each; noise will do.
    std::string ima;
    for (int block = 0; block < 20; ++block) {
        ima += B("\x00\x00\x30\x00");
        for (int i = 0; i < 252; ++i) ima += char((i * 37 + block) & 0xFF);
    }
    const std::string imaFmt = Fmt(1, kRate, 256, 0x11, 4) + Le(2, 2) + Le(505, 2);
    // mu-law: alternate loud bytes make a square wave.
    std::string mulaw;
    for (int i = 0; i < kCount; ++i) mulaw += char((i / 25) % 2 ? 0x00 : 0x80);
    const std::string info = Chunk("LIST", "INFOISFT" + Le(4, 4) + B("sox\x00"));
    struct TCase {
        const char* Name;
        std::string File;
        const char* Refused;  // a piece of the reason, or null when it plays
    };
    const TCase cases[] = {
        {"streamed.wav",
         tone.substr(0, 4) + Le(0x7FFFF024, 4) + tone.substr(8, 32) + Le(0x7FFFF000, 4) +
             tone.substr(44),
         nullptr},
        {"cut-off.wav", tone.substr(0, tone.size() * 2 / 3 + 1), nullptr},
        {"off-by-8.wav", tone.substr(0, 4) + Le(tone.size(), 4) + tone.substr(8), nullptr},
        {"riff-0.wav", tone.substr(0, 4) + Le(0, 4) + tone.substr(8), nullptr},
        {"list-first.wav", Riff(info + Chunk("fmt ", fmt16) + Chunk("data", pcm16)), nullptr},
        {"fact.wav",
         Riff(Chunk("fmt ", fmt16) + Chunk("fact", Le(kCount, 4)) + Chunk("data", pcm16)), nullptr},
        {"stereo.wav", stereo, nullptr},
        {"8-bit.wav", Riff(Chunk("fmt ", fmt8) + Chunk("data", pcm8)), nullptr},
        {"24-bit.wav", Riff(Chunk("fmt ", fmt24) + Chunk("data", pcm24)), nullptr},
        {"float.wav", Riff(Chunk("fmt ", Fmt(1, kRate, 4, 3, 32)) + Chunk("data", float32)),
         nullptr},
        {"extensible.wav", extensible, nullptr},
        {"mu-law.wav", Riff(Chunk("fmt ", Fmt(1, 8000, 1, 7, 8)) + Chunk("data", mulaw)), nullptr},
        {"ima-adpcm.wav", Riff(Chunk("fmt ", imaFmt) + Chunk("data", ima)), nullptr},
        {"mp3.wav", Riff(Chunk("fmt ", Fmt(1, kRate, 1, 0x55, 0)) + Chunk("data", pcm8)),
         "MPEG formats not supported"},
        {"12-bit.wav", Riff(Chunk("fmt ", Fmt(1, kRate, 2, 1, 12)) + Chunk("data", pcm16)),
         "12-bit PCM format not supported"},
        {"unknown-tag.wav", Riff(Chunk("fmt ", Fmt(1, kRate, 2, 0x1234)) + Chunk("data", pcm16)),
         "Unknown WAVE format tag"},
        {"fmt-after-data.wav", Riff(Chunk("data", pcm16) + Chunk("fmt ", fmt16)),
         "fmt chunk comes after its data chunk"},
        {"empty-data.wav", Riff(Chunk("fmt ", fmt16) + Chunk("data", "")), "no whole sample"},
        {"hours.wav", Riff(Chunk("fmt ", Fmt(1, 1, 2)) + Chunk("data", pcm16)),
         "more than the 64 MiB (190 s) a sound may take"},
        // 1.8 KB that would be 635 MB in the mixer, and seconds of converting.
        {"1-hz.wav", Riff(Chunk("fmt ", Fmt(1, 1, 1, 1, 8)) + Chunk("data", std::string(1799, '\x80'))),
         "lasts 1799 s, which the mixer holds in 605 MiB"},
    };
    for (const TCase& c : cases) {
        Audio.reset();
        Open();
        WaitForSdlSound(*Audio);  // the device is open, and SDL has said so
        testing::internal::CaptureStderr();
        Audio->WavePlay(Write(c.Name, c.File), false);
        WaitForSdlSound(*Audio);
        WaitForRecording(0.25, !c.Refused);
        const TRecording out = Finish();
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.Refused) {
            EXPECT_NE(errors.find(std::string(c.Name) + ": not played, "), std::string::npos)
                << c.Name << ": " << errors;
            EXPECT_NE(errors.find(c.Refused), std::string::npos) << c.Name << ": " << errors;
            EXPECT_LT(out.Onset(), 0) << c.Name;
        } else {
            EXPECT_EQ(errors, "") << c.Name;
            EXPECT_GT(out.Rms(0, out.Seconds()), 300) << c.Name;
        }
    }
    alarm(0);
}

// The sound files of a hostile story folder: FIFOs, where an open for reading would wait for
// a writer for ever, and songs FluidSynth cannot load, which it would load again without
// end inside the audio callback when looped. Each is told, a wave after them is heard, and
// the backend closes; a hang fails by the alarm.
TEST_F(SdlAudio, HostileSoundFilesAreToldAndTheSoundGoesOn) {
    alarm(120);
    for (const char* name : {"x.wav", "x.mid"}) {
        const std::string path = Dir.Path() + "/" + name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    std::string tracks;
    for (int i = 0; i < 128; ++i) tracks += Track(Notes(2, 240) + EndOfTrack);
    const std::string songs[] = {
        Dir.Path() + "/x.mid",
        Write("tracks.mid", Header(1, 128) + tracks),
        Write("sysex.mid",
              Header(0, 1) +
                  Track(B("\x00\x90\x3C\x40\x00\xF0\x01\xF7\x83\x60\x3C\x00") + EndOfTrack)),
    };
    testing::internal::CaptureStderr();
    for (const std::string& song : songs) {
        Audio->MidiLoad(song);
        Audio->MidiPlay(true);
        WaitForSdlSound(*Audio);
    }
    Audio->WavePlay(Dir.Path() + "/x.wav", false);
    Wait(300);
    Audio->WavePlay(Write("good.wav", Tone(0.2, 440, 0.3)), false);
    WaitForSdlSound(*Audio);
    WaitForRecording(0.25);
    const TRecording out = Finish();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_GT(out.Peak(out.Onset(), out.End()), 0.15 * 32767);
    for (const char* told :
         {"x.mid: not a regular file", "tracks.mid: not played, it has 128 tracks",
          "sysex.mid: not played, track 1 has a data byte right after a sysex",
          "x.wav: not a regular file"}) {
        EXPECT_NE(errors.find(told), std::string::npos) << told << " in:\n" << errors;
    }
    alarm(0);
}
