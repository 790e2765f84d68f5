/*
 * Checks the wave player through the events it sends to the audio backend, which TAudioRecorder
 * collects as JSON text. Take returns the events gathered since the last call, so each test calls
 * it once to drop its setup events and again after a step to see only what that step added.
 * ResetForTests runs before each test because WaveCreated is shared and outlives a player.
 */
#include <gtest/gtest.h>

#include "AudioRecorder.h"
#include "MivoMidi.h"
#include "MivoWave.h"
#include "ResetForTests.h"

using Lines = std::vector<std::string>;

namespace {

class MivoWave : public ::testing::Test {
protected:
    void SetUp() override { ResetForTests(); }
    TAudioRecorder Recorder;
};

TEST_F(MivoWave, PlaysOneSoundAtATimeAndStopsIt) {
    {
        TMivoWave wave;
        EXPECT_TRUE(WaveCreated);
        EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"wave","op":"stop"})"});  // the purge

        wave.Play("dat\\dun.wav", false);
        wave.Play("dat\\kin.wav", true);
        // A new sound goes straight to the backend, which cuts the old one off.
        EXPECT_EQ(Recorder.Take(),
                  (Lines{
                      R"({"ev":"wave","op":"play","file":"dat/dun.wav","loop":false})",
                      R"({"ev":"wave","op":"play","file":"dat/kin.wav","loop":true})",
                  }));

        wave.Stop();
        wave.Stop();
        EXPECT_EQ(Recorder.Take(),
                  (Lines{R"({"ev":"wave","op":"stop"})", R"({"ev":"wave","op":"stop"})"}));
    }
    // Destroying the player sends one more stop, even though the sound was already stopped.
    EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"wave","op":"stop"})"});
    EXPECT_FALSE(WaveCreated);
}

TEST_F(MivoWave, ASecondPlayerOnlyBeepsAndPurgesNothing) {
    TMivoWave first;
    first.Play("dat\\weak.wav", false);
    Recorder.Take();
    {
        TMivoWave second;
        EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"beep"})"});
    }
    // The second player's destructor sends a stop and clears WaveCreated while the first player
    // still exists, so the flag does not count players.
    EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"wave","op":"stop"})"});
    EXPECT_FALSE(WaveCreated);
}

TEST_F(MivoWave, StoppingOnePlayerLeavesTheOtherAlone) {
    TMivoMidi midi;
    TMivoWave wave;
    midi.Play("dat\\battle.mid", true);
    wave.Play("dat\\zurl.wav", false);
    Recorder.Take();
    wave.Stop();
    EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"wave","op":"stop"})"});
    midi.Stop();
    EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"midi","op":"stop"})"});
}

}  // namespace
