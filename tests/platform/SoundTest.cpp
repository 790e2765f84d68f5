/*
 * Drives PlaySoundA, the GGS music calls and MessageBeep, and compares the JSON lines that a
 * recorder collects, so nothing has to be heard. Each test gets a fresh recorder and temporary
 * folder from the fixture. Recorder.Take() also empties the list, so each check sees what was
 * recorded since the one before.
 */
#include <gtest/gtest.h>

#include "AudioRecorder.h"
#include "HeadlessAudio.h"
#include "MessageBeep.h"
#include "Sound.h"
#include "TempDir.h"

using Lines = std::vector<std::string>;

namespace {

class Sound : public ::testing::Test {
protected:
    TAudioRecorder Recorder;
    TTempDir Dir;
};

TEST_F(Sound, PlaySoundStartsFilesAndStopsOnPurgeOrNoSound) {
    // Four bytes are no playable wave, yet the calls below succeed: these checks need an existing
    // file, not a valid one.
    const std::string tone = Dir.Write("tone.wav", "RIFF");
    EXPECT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC));
    EXPECT_TRUE(
        PlaySoundA(tone.c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_NODEFAULT | SND_ASYNC));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_PURGE | SND_NODEFAULT | SND_ASYNC));
    // A null name stops the sound even without SND_PURGE, and a stop is recorded although the line
    // above already stopped it.
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    EXPECT_EQ(Recorder.Take(),
              (Lines{
                  R"({"ev":"wave","op":"play","file":")" + tone + R"(","loop":false})",
                  R"({"ev":"wave","op":"play","file":")" + tone + R"(","loop":true})",
                  R"({"ev":"wave","op":"stop"})",
                  R"({"ev":"wave","op":"stop"})",
              }));
}

// A missing file is silence with SND_NODEFAULT and the beep without it; a sound that is not
// a file name is not played at all.
TEST_F(Sound, PlaySoundFallsBackOnlyWhenAskedTo) {
    const std::string missing = Dir.Path() + "/missing.wav";
    EXPECT_FALSE(PlaySoundA(missing.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC));
    EXPECT_EQ(Recorder.Take().size(), 1u);
    // Only the last event is compared, so whatever is recorded before the beep is left open.
    EXPECT_FALSE(PlaySoundA(missing.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(Recorder.Take().back(), R"({"ev":"beep"})");
    EXPECT_FALSE(PlaySoundA("SystemAsterisk", nullptr, SND_ASYNC));
    EXPECT_EQ(Recorder.Take(), Lines{});
}

TEST_F(Sound, TheMidiLibraryLoopsOnBitZeroOfThePlayOption) {
    GGSSetDevice(-1, 0);
    GGSLoadFile("dat\\hill.mid", 1);
    // Bit 0 decides: 7 (binary 111) and 1 loop, 6 (110) does not.
    GGSPlay(7, 0, 0);
    GGSPlay(6, 0, 0);
    GGSPlay(1, 0, 0);
    GGSStop();
    GGSFree();
    // After GGSFree no file is loaded; playing still records an event, with an empty name.
    GGSPlay(6, 0, 0);
    EXPECT_EQ(Recorder.Take(),
              (Lines{
                  R"({"ev":"midi","op":"load","file":"dat/hill.mid"})",
                  R"({"ev":"midi","op":"play","file":"dat/hill.mid","loop":true})",
                  R"({"ev":"midi","op":"play","file":"dat/hill.mid","loop":false})",
                  R"({"ev":"midi","op":"play","file":"dat/hill.mid","loop":true})",
                  R"({"ev":"midi","op":"stop"})",
                  R"({"ev":"midi","op":"free"})",
                  R"({"ev":"midi","op":"play","file":"","loop":false})",
              }));
}

TEST_F(Sound, RecordedEventsReachTheHookAsJson) {
    std::vector<std::string> seen;
    Recorder.Audio().OnEvent = [&](const THeadlessAudioEvent& e) { seen.push_back(ToJson(e)); };
    // The name holds a backslash, two quotes and the byte 1: the first becomes a slash, the others
    // are escaped for JSON.
    GGSLoadFile("dat\\\"odd\"\x01.mid", 1);
    EXPECT_EQ(seen, Lines{R"({"ev":"midi","op":"load","file":"dat/\"odd\"\u0001.mid"})"});
}

TEST_F(Sound, TheMessageBeepSaysWhy) {
    testing::internal::CaptureStderr();
    MessageBeep(0, "dat/story.txt is missing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zanbolo: dat/story.txt is missing\n");
    EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"beep"})"});
}

}  // namespace
