// The mix's executor over a stand-in device, synthesiser and story folder, on an inline
// worker: which waves it converts, at which rate, and what it plays.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "MixExecutor.h"

namespace {

// Converts a "file" (its bytes are its name) into a clip of 100 frames at a level of 0.1,
// and logs each conversion as name@rate.
struct TStandInDevice : TAudioDevice {
    std::shared_ptr<TMix> Mix;
    bool Opened = false;
    int NextRate = 44100;
    int RateNow = 0;
    std::string Log;

    bool Start(const std::shared_ptr<TMix>& mix) override {
        Mix = mix;
        return Open();
    }
    bool Open() override {
        Opened = true;
        RateNow = NextRate;
        Mix->SetRate(RateNow);
        return true;
    }
    void Close() override { Opened = false; }
    bool IsOpen() const override { return Opened; }
    int Rate() const override { return RateNow; }
    TClip LoadClip(const std::vector<uint8_t>& file, std::string&) override {
        Log += std::string(Log.empty() ? "" : " ") + std::string(file.begin(), file.end()) + "@" +
               std::to_string(RateNow);
        return std::make_shared<std::vector<float>>(200, 0.1f);
    }
    void Shutdown() override { Opened = false; }
};

struct TNoSongs : TSongSource {
    bool Ready(int) override { return false; }
    std::shared_ptr<TMusicSource> Start(const std::string&, const std::vector<uint8_t>&,
                                        bool) override {
        return nullptr;
    }
    void Stop() override {}
};

struct TStandInFiles : TSoundFiles {
    std::map<std::string, std::string> Files;
    std::string Told;

    bool ReadSong(const std::string&, std::vector<uint8_t>&) override { return false; }
    bool ReadWave(const std::string& path, std::vector<uint8_t>& bytes) override {
        const auto file = Files.find(path);
        if (file == Files.end()) {
            Report(path, "missing");
            return false;
        }
        bytes.assign(file->second.begin(), file->second.end());
        return true;
    }
    void Report(const std::string& path, const std::string& what) override {
        Told += path + ": " + what + "\n";
    }
    std::vector<uint8_t> BeepWave() override { return {'b', 'e', 'e', 'p'}; }
};

}  // namespace

// A wave is converted once while its file and the device's rate stay the same; a changed
// file, a device opened again at another rate (the beep too) convert again, and a file gone
// is told and silent however often it played before.
TEST(MixExecutor, AWaveIsConvertedAgainOnlyWhenItsFileOrTheRateChanges) {
    auto worker = std::make_shared<TSoundWorker>(TSoundWorker::TThreading::Inline);
    auto device = std::make_unique<TStandInDevice>();
    auto files = std::make_unique<TStandInFiles>();
    TStandInDevice& dev = *device;
    TStandInFiles& folder = *files;
    auto executor = std::make_shared<TMixExecutor>(*worker, std::move(device),
                                                   std::make_unique<TNoSongs>(), std::move(files), 1);
    worker->Run(worker, executor);
    auto wave = [&] { worker->Give({TSoundCommand::kWave, "a.wav"}); };
    auto waveLevel = [&] {
        float frame[2];
        dev.Mix->Render(frame, 1);
        return frame[0];
    };

    folder.Files["a.wav"] = "a1";
    wave();
    wave();
    EXPECT_FLOAT_EQ(waveLevel(), 0.1f + 0.1f);  // the second, and the first fading out
    folder.Files["a.wav"] = "a2";
    wave();
    worker->Give({TSoundCommand::kBeep, {}});
    worker->Give({TSoundCommand::kBeep, {}});
    EXPECT_EQ(dev.Log, "a1@44100 a2@44100 beep@44100");

    dev.Close();
    dev.NextRate = 48000;
    wave();
    worker->Give({TSoundCommand::kBeep, {}});
    EXPECT_EQ(dev.Log, "a1@44100 a2@44100 beep@44100 a2@48000 beep@48000");

    folder.Files.erase("a.wav");
    float quiet[2 * 960];
    dev.Mix->Render(quiet, 960);  // the clips have ended
    worker->Give({TSoundCommand::kBeep, {}});
    wave();
    EXPECT_EQ(folder.Told, "a.wav: missing\n");
    EXPECT_FLOAT_EQ(waveLevel(), 0.1f);  // only the beep, which has a channel of its own
    EXPECT_EQ(dev.Log, "a1@44100 a2@44100 beep@44100 a2@48000 beep@48000");
    worker->Finish();
}
