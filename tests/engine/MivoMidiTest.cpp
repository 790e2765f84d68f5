#include <gtest/gtest.h>

#include "AudioRecorder.h"
#include "MivoMidi.h"
#include "ResetForTests.h"

using Lines = std::vector<std::string>;

namespace {

class MivoMidi : public ::testing::Test {
protected:
    void SetUp() override { ResetForTests(); }
    TAudioRecorder Recorder;
};

TEST_F(MivoMidi, EveryPlayStopsBeforeItLoadsAndTheEndStopsAndFrees) {
    {
        TMivoMidi midi;
        EXPECT_TRUE(MidiCreated);
        EXPECT_EQ(Recorder.Take(), Lines{});

        midi.Play("dat\\hill.mid", true);
        midi.Play("dat\\bell.mid", false);
        midi.Stop();
        EXPECT_EQ(Recorder.Take(),
                  (Lines{
                      R"({"ev":"midi","op":"stop"})",
                      R"({"ev":"midi","op":"load","file":"dat/hill.mid"})",
                      R"({"ev":"midi","op":"play","file":"dat/hill.mid","loop":true})",
                      R"({"ev":"midi","op":"stop"})",
                      R"({"ev":"midi","op":"load","file":"dat/bell.mid"})",
                      R"({"ev":"midi","op":"play","file":"dat/bell.mid","loop":false})",
                      R"({"ev":"midi","op":"stop"})",
                  }));
    }
    EXPECT_EQ(Recorder.Take(),
              (Lines{R"({"ev":"midi","op":"stop"})", R"({"ev":"midi","op":"free"})"}));
    EXPECT_FALSE(MidiCreated);
}

TEST_F(MivoMidi, StopWithNothingPlayingIsStillRequested) {
    TMivoMidi midi;
    midi.Stop();
    midi.Stop();
    EXPECT_EQ(Recorder.Take(),
              (Lines{R"({"ev":"midi","op":"stop"})", R"({"ev":"midi","op":"stop"})"}));
}

// The name goes on as the game built it: "\" becomes "/" only where it is a character of
// its own, not the second byte of "表" (0x95 0x5C), and the name is converted to UTF-8.
TEST_F(MivoMidi, FileNamesAreMappedToNativePaths) {
    TMivoMidi midi;
    midi.Play("dat\\\x95\x5C.mid", true);
    EXPECT_EQ(Recorder.Audio().Events.at(1).File, "dat/表.mid");
}

// A second player only beeps. Destroying it still stops the music, frees the library and
// clears the flag, as the destructor always does.
TEST_F(MivoMidi, ASecondPlayerOnlyBeeps) {
    TMivoMidi first;
    {
        TMivoMidi second;
        EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"beep"})"});
        EXPECT_TRUE(MidiCreated);
    }
    EXPECT_EQ(Recorder.Take(),
              (Lines{R"({"ev":"midi","op":"stop"})", R"({"ev":"midi","op":"free"})"}));
    EXPECT_FALSE(MidiCreated);
}

}  // namespace
