// The mix on plain buffers: how cuts fade, how the volume moves, what the limiter lets through.
// No SDL and no synthesiser: clips are made here and the music is a stand-in source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "Mix.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFade = kRate / 100;  // 10 ms
constexpr float kGain = 0.7f;

// A clip of a constant level, so that any step in the output is the mix's own doing.
TClip Level(float value, int frames) {
    return std::make_shared<std::vector<float>>(2 * size_t(frames), value);
}

// A music source of a constant level that counts how often it is asked.
struct TSteadyMusic : TMusicSource {
    float Value = 0.5f;
    int Calls = 0;
    void Render(float* stereo, int frames) override {
        ++Calls;
        std::fill(stereo, stereo + 2 * frames, Value);
    }
    bool Sounding() override { return true; }
};

// The left side of the next frames of the mix, in buffers of 256 frames as a device asks.
std::vector<float> Listen(TMix& mix, int frames) {
    std::vector<float> left;
    std::vector<float> buffer(2 * 256);
    for (int done = 0; done < frames; done += 256) {
        mix.Render(buffer.data(), 256);
        for (int i = 0; i < 256; ++i) left.push_back(buffer[2 * i]);
    }
    return left;
}

float LargestStep(const std::vector<float>& samples) {
    float step = 0;
    for (size_t i = 1; i < samples.size(); ++i) step = std::max(step, std::fabs(samples[i] - samples[i - 1]));
    return step;
}

// Every kind of stop, from a steady level: nothing moves by more than 0.02 from one sample to
// the next, and what was stopped is gone within 10 ms (plus the buffer it came in).
TEST(Mix, EveryStopFadesOutWithinTenMilliseconds) {
    const struct {
        const char* Name;
        std::function<void(TMix&, TSteadyMusic&)> Start, Stop;
        float Level;      // before the stop
        float LevelAfter;  // once it has faded
    } cases[] = {
        {"a new clip on the channel", [](TMix& m, TSteadyMusic&) { m.Play(0, Level(1, kRate), true); },
         [](TMix& m, TSteadyMusic&) { m.Play(0, Level(0, kRate), true); }, kGain, 0},
        {"a stopped channel", [](TMix& m, TSteadyMusic&) { m.Play(1, Level(1, kRate), true); },
         [](TMix& m, TSteadyMusic&) { m.Stop(1); }, kGain, 0},
        {"the music stopped",
         [](TMix& m, TSteadyMusic& music) { m.SetMusic(std::shared_ptr<TMusicSource>(&music, [](TMusicSource*) {})); },
         [](TMix& m, TSteadyMusic&) { m.StopMusic(); }, 0.5f, 0},
        {"the volume muted", [](TMix& m, TSteadyMusic&) { m.Play(0, Level(1, kRate), true); },
         [](TMix& m, TSteadyMusic&) { m.SetVolume(0); }, kGain, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMix mix(kRate, kGain);
        TSteadyMusic music;
        c.Start(mix, music);
        const std::vector<float> before = Listen(mix, 1024);
        EXPECT_NEAR(before.back(), c.Level, 1e-4);
        const int callsAtStop = music.Calls;
        c.Stop(mix, music);
        std::vector<float> after = Listen(mix, 2048);
        after.insert(after.begin(), before.back());
        EXPECT_LE(LargestStep(after), 0.02f);
        for (size_t i = kFade + 1; i < after.size(); ++i) {
            ASSERT_NEAR(after[i], c.LevelAfter, 1e-4) << "at frame " << i << " after the stop";
        }
        if (callsAtStop) {
            EXPECT_EQ(music.Calls, callsAtStop + 1) << "the source after its stop";
        }
    }
}

// The player's volume scales music and effects alike, and comes before the limiter: a sum
// too loud for full scale is first turned down, and only what is still too loud is limited.
TEST(Mix, TheVolumeScalesEverythingBeforeTheLimiter) {
    const struct {
        float Volume;
        float Clip, Music;
        float Heard;
    } cases[] = {
        {1, 0.2f, 0.1f, 0.2f * kGain + 0.1f},
        {0.5f, 0.2f, 0.1f, 0.5f * (0.2f * kGain + 0.1f)},
        {0, 0.2f, 0.1f, 0},
        {1, 1, 0.8f, kLimiterCeiling},         // 1.5 limited to the ceiling
        {0.5f, 1, 0.8f, 0.5f * (kGain + 0.8f)},  // 0.75: under the ceiling, not limited
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Volume);
        TMix mix(kRate, kGain);
        auto music = std::make_shared<TSteadyMusic>();
        music->Value = c.Music;
        mix.SetMusic(music);
        mix.Play(0, Level(c.Clip, kRate), true);
        mix.SetVolume(c.Volume);
        // A second: the limiter's gain, taken down while the volume came down, is back.
        const std::vector<float> out = Listen(mix, kRate);
        EXPECT_NEAR(out.back(), c.Heard, 2e-3);
        EXPECT_LE(LargestStep(out), 0.02f);
    }
}

// A volume set before the first buffer (the remembered one, at start) or while nothing sounds
// holds from the first sample of what sounds next: it is not ramped to from the full level.
TEST(Mix, AVolumeSetBeforeAnySoundHoldsFromItsFirstSample) {
    for (const bool silenceFirst : {false, true}) {
        SCOPED_TRACE(silenceFirst ? "set over silence" : "set before the first buffer");
        TMix mix(kRate, kGain);
        if (silenceFirst) Listen(mix, 256);
        mix.SetVolume(0);
        if (silenceFirst) Listen(mix, 256);
        mix.Play(0, Level(0.5f, kRate), true);
        const std::vector<float> muted = Listen(mix, kFade);
        EXPECT_EQ(*std::max_element(muted.begin(), muted.end()), 0.0f);
    }
}

TEST(Mix, TheLimiterKeepsEverySampleUnderTheCeilingAndComesBack) {
    std::vector<float> stereo;
    for (int i = 0; i < kRate; ++i) {
        const float v = i < 100 ? 3.0f * std::sin(i * 0.3f) : 0.5f;
        stereo.push_back(v);
        stereo.push_back(-v);
    }
    stereo[2 * 50] = std::nanf("");
    float gain = 1;
    Limit(stereo.data(), int(stereo.size() / 2), gain);
    float peak = 0;
    for (float v : stereo) {
        ASSERT_TRUE(v == v);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, kLimiterCeiling + 1e-6f);
    EXPECT_EQ(stereo[100], 0);
    EXPECT_NEAR(stereo.back(), -0.5f * gain, 1e-6);
    EXPECT_GT(gain, 0.99f);  // a second later, back to nearly 1
}

// A clip played once ends with its last frame; a looped one starts again; gains move in a
// straight line over the frames asked for.
TEST(Mix, AddClipPlaysOnceOrLoopsWithItsGainRamp) {
    const std::vector<float> clip = {1, 1, 2, 2, 3, 3};
    std::vector<float> out(10, 0);
    size_t at = 1;
    EXPECT_EQ(AddClip(out.data(), 5, clip, at, false, 1, 1), 2);
    EXPECT_EQ(out, (std::vector<float>{2, 2, 3, 3, 0, 0, 0, 0, 0, 0}));
    std::fill(out.begin(), out.end(), 0);
    at = 2;
    EXPECT_EQ(AddClip(out.data(), 5, clip, at, true, 1, 0), 5);
    EXPECT_EQ(at, 1u);
    const float wanted[] = {3, 3, 0.8f, 0.8f, 1.2f, 1.2f, 1.2f, 1.2f, 0.2f, 0.2f};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], wanted[i], 1e-6) << i;
}

// Silence is told, so that the device can be closed; a fade is not yet silence.
TEST(Mix, SoundingUntilTheLastFadeHasEnded) {
    TMix mix(kRate, kGain);
    EXPECT_FALSE(mix.Sounding());
    mix.Play(0, Level(1, 300), false);
    EXPECT_TRUE(mix.Sounding());
    Listen(mix, 256);
    mix.Stop(0);
    EXPECT_TRUE(mix.Sounding());
    Listen(mix, 512);
    EXPECT_FALSE(mix.Sounding());
}

// Queued clips follow one another on their channel, each once; a stop cuts the one sounding
// and drops the rest, and the channel tells whether it still has anything to sound.
TEST(Mix, QueuedClipsPlayInTurnUntilTheChannelIsStopped) {
    TMix mix(kRate, 1);
    EXPECT_FALSE(mix.ChannelSounding(2));
    mix.Queue(2, Level(0.1f, 256));
    mix.Queue(2, Level(0.2f, 256));
    mix.Queue(2, Level(0.3f, 256));
    EXPECT_TRUE(mix.ChannelSounding(2));
    EXPECT_FALSE(mix.ChannelSounding(0));
    std::vector<float> heard = Listen(mix, 3 * 256);
    EXPECT_NEAR(heard[10], 0.1f, 1e-5);
    EXPECT_NEAR(heard[256 + 10], 0.2f, 1e-5);
    EXPECT_NEAR(heard[512 + 10], 0.3f, 1e-5);
    EXPECT_FALSE(mix.ChannelSounding(2));

    mix.Queue(2, Level(0.5f, kRate));
    mix.Queue(2, Level(0.4f, kRate));
    Listen(mix, 256);
    mix.Stop(2);
    EXPECT_FALSE(mix.ChannelSounding(2));
    heard = Listen(mix, 4 * 256);
    EXPECT_LT(LargestStep(heard), 0.02f);
    EXPECT_EQ(heard.back(), 0);  // the second clip never starts
}

// A line's silent start and end are cut down to what is kept around the sound; a clip that
// is all silence is nothing.
TEST(Mix, TrimSilenceKeepsTheSoundAndWhatIsAskedAroundIt) {
    std::vector<float> clip = {0, 0, 0.01f, 0, 0, 0, 0.5f, 0.5f, 0, -0.3f, 0, 0, 0, 0, 0, 0};
    TrimSilence(clip, 0.05f, 1, 2);
    EXPECT_EQ(clip, (std::vector<float>{0, 0, 0.5f, 0.5f, 0, -0.3f, 0, 0, 0, 0}));
    std::vector<float> edge = {0.9f, 0.9f, 0, 0};
    TrimSilence(edge, 0.05f, 5, 5);
    EXPECT_EQ(edge, (std::vector<float>{0.9f, 0.9f, 0, 0}));
    std::vector<float> quiet = {0.01f, 0, 0, 0.02f};
    TrimSilence(quiet, 0.05f, 1, 1);
    EXPECT_TRUE(quiet.empty());
}

}  // namespace
