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

TEST_F(MivoWave, PlaysOneSoundAtATimeAndForgetsItOnStop) {
    {
        TMivoWave wave;
        EXPECT_TRUE(WaveCreated);
        EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"wave","op":"stop"})"});  // the purge

        wave.Play("dat\\dun.wav", false);
        EXPECT_EQ(wave.FileName(), "dat\\dun.wav");
        EXPECT_FALSE(wave.Loop());
        wave.Play("dat\\kin.wav", true);
        EXPECT_EQ(wave.FileName(), "dat\\kin.wav");
        EXPECT_TRUE(wave.Loop());
        // A new sound goes straight to the backend, which cuts the old one off.
        EXPECT_EQ(Recorder.Take(),
                  (Lines{
                      R"({"ev":"wave","op":"play","file":"dat/dun.wav","loop":false})",
                      R"({"ev":"wave","op":"play","file":"dat/kin.wav","loop":true})",
                  }));

        wave.Stop();
        EXPECT_EQ(wave.FileName(), "");
        EXPECT_FALSE(wave.Loop());
        wave.Stop();
        EXPECT_EQ(Recorder.Take(),
                  (Lines{R"({"ev":"wave","op":"stop"})", R"({"ev":"wave","op":"stop"})"}));
    }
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
        EXPECT_EQ(second.FileName(), "");
        EXPECT_FALSE(second.Loop());
    }
    EXPECT_EQ(Recorder.Take(), Lines{R"({"ev":"wave","op":"stop"})"});
    EXPECT_FALSE(WaveCreated);
    EXPECT_EQ(first.FileName(), "dat\\weak.wav");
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
