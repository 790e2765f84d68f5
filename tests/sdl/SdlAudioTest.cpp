// The SDL sound backend as a player hears it: songs, effects, their levels, how they stop,
// the volume, and the device closed while nothing sounds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "SdlAudioRecording.h"
#include "SoundFileMaker.h"

using namespace sound_maker;

namespace {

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

// The music is the game's own SoundFont's, whichever one the system prefers; SDL_SOUNDFONTS
// names others to try, in its order: here one that is missing, then another name for the
// game's own. The value the test found is there again after it.
TEST_F(SdlAudio, SdlSoundFontsChoosesTheSoundFont) {
    const std::string font = ZANBOLO_SOUNDFONT;
    if (access(font.c_str(), R_OK) != 0) GTEST_SKIP() << font << " is not installed";
    const std::string other = Dir.Path() + "/other.sf2";
    ASSERT_EQ(symlink(font.c_str(), other.c_str()), 0);
    const std::string named = Dir.Path() + "/missing.sf2:" + other;
    const char* const before = getenv("SDL_SOUNDFONTS");
    const std::string found = before ? before : "(unset)";
    const struct {
        const char* Value;  // nullptr: unset
        std::string Loaded;
    } cases[] = {{nullptr, font}, {"", font}, {named.c_str(), other}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Value ? test.Value : "(unset)");
        {
            TScopedEnv fonts("SDL_SOUNDFONTS", test.Value);
            Audio.reset();
            Open();
            Audio->MidiLoad(Write("song.mid", Song(4, 120)));
            Audio->MidiPlay(false);
            WaitForSdlSound(*Audio);
            WaitForRecording(0.3);
            EXPECT_EQ(SdlSoundFontsLoaded(*Audio), std::vector<std::string>{test.Loaded});
            const TRecording out = Finish();
            EXPECT_GT(out.Rms(out.Onset(), out.Onset() + 0.3), 500);
        }
        const char* const after = getenv("SDL_SOUNDFONTS");
        EXPECT_EQ(after ? after : "(unset)", found);
    }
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

TEST_F(SdlAudio, WithoutASoundDeviceTheGamePlaysSilently) {
    Audio.reset();
    TScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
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
        TScopedEnv limit("ZANBOLO_SOUND_WAIT_MS", bad);
        testing::internal::CaptureStderr();
        Open();
        Audio.reset();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(std::string("ZANBOLO_SOUND_WAIT_MS=") + bad +
                              " is not a number of milliseconds from 1 to 600000; waiting 2000 ms"),
                  std::string::npos)
            << errors;
    }
}

}  // namespace
