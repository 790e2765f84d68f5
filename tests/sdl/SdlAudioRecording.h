// The SDL sound backend's tests' recording: SDL's disk audio driver writes every mixed sample
// to a file, what a player would hear, read back here sample by sample. The output is 32-bit
// float stereo at 44100 frames a second, written in real time; the tests read it on the scale
// of 16-bit samples (full scale 32767). Used by tests/sdl/SdlAudio*Test.cpp.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SdlBackend.h"
#include "ScopedEnv.h"
#include "SdlTestHooks.h"
#include "TempDir.h"

inline constexpr double kRate = 44100;

inline void Wait(int milliseconds) {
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
    // Later tests in this program get the driver they had before.
    void TearDown() override {
        Audio.reset();
        FDiskFile.reset();
        FDriver.reset();
    }

    void Open() {
        FDriver.emplace("SDL_AUDIODRIVER", "disk");
        FDiskFile.emplace("SDL_DISKAUDIOFILE", Output().c_str());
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
    std::optional<TScopedEnv> FDriver, FDiskFile;
    std::unique_ptr<TAudioBackend> Audio;
};
