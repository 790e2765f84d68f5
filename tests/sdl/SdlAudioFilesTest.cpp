// The SDL sound backend and the files a story folder gives it: missing, malformed, shaped
// as real writers shape them, and hostile ones. Each either sounds or is told, and the sound
// goes on.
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
