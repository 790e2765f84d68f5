// The sound's worker with a stand-in executor: which commands are carried out, in which
// order, on which thread, and how it ends, also when the executor is stuck.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <sstream>
#include <thread>

#include "ScopedEnv.h"
#include "SoundWorker.h"

namespace {

// Records what it is told; holds its first command until released, as a long load does.
struct TRecorder : TSoundExecutor {
    std::mutex Lock;
    std::condition_variable Changed;
    bool HoldFirst = false;
    bool Released = false;
    bool Holding = false;
    std::string Done;  // the commands carried out, as words
    int Idles = 0;
    bool Finished = false;
    std::thread::id Thread;
    TSoundWorker* Worker = nullptr;
    int StuckMs = 0;  // a timed wait in Finish that takes this long

    void Start() override {}
    void Do(const TSoundCommand& command) override {
        static const char* const kNames[] = {"load", "play", "stop", "free", "wave", "wave-stop", "beep", "quit"};
        std::unique_lock<std::mutex> lock(Lock);
        Thread = std::this_thread::get_id();
        Done += std::string(Done.empty() ? "" : " ") + kNames[command.Kind] + command.Path;
        if (HoldFirst) {
            HoldFirst = false;
            Holding = true;
            Changed.notify_all();
            Changed.wait(lock, [this] { return Released; });
        }
    }
    bool DeviceOpen() override { return true; }
    void Idle() override {
        std::lock_guard<std::mutex> lock(Lock);
        ++Idles;
    }
    void Finish() override {
        if (StuckMs) {
            Worker->Timed([this] { std::this_thread::sleep_for(std::chrono::milliseconds(StuckMs)); });
        }
        std::lock_guard<std::mutex> lock(Lock);
        Finished = true;
    }
    void WaitUntilHolding() {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [this] { return Holding; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(Lock);
        Released = true;
        Changed.notify_all();
    }
};

// A threaded worker whose recorder is holding a first wave.
std::pair<std::shared_ptr<TSoundWorker>, std::shared_ptr<TRecorder>> HeldWorker() {
    auto worker = std::make_shared<TSoundWorker>(TSoundWorker::TThreading::Thread);
    auto recorder = std::make_shared<TRecorder>();
    recorder->HoldFirst = true;
    worker->Run(worker, recorder);
    worker->Give({TSoundCommand::kWave, "1"});
    recorder->WaitUntilHolding();
    return {worker, recorder};
}

TSoundCommand Command(const std::string& word) {
    const size_t digit = word.find_first_of("0123456789");
    const std::string kind = word.substr(0, digit);
    const std::string path = digit == std::string::npos ? "" : word.substr(digit);
    if (kind == "load") return {TSoundCommand::kLoad, path};
    if (kind == "play") return {TSoundCommand::kPlay, {}, true};
    if (kind == "stop") return {TSoundCommand::kStop, {}};
    if (kind == "free") return {TSoundCommand::kFree, {}};
    if (kind == "wave") return {TSoundCommand::kWave, path};
    if (kind == "wave-stop") return {TSoundCommand::kWaveStop, {}};
    return {TSoundCommand::kBeep, {}};
}

// Commands given while the worker is busy with a first one (a long load): those a later one
// makes moot are dropped, the rest carried out in their order.
TEST(SoundWorker, CommandsMadeMootWhileWaitingAreDropped) {
    const struct {
        const char* Given;
        const char* Done;
    } cases[] = {
        {"load2 play stop", "load2 stop"},
        {"load2 play load3 play", "load3 play"},
        {"play stop play", "stop play"},
        {"load2 play free", "free"},
        {"wave2 wave3 beep wave4", "beep wave4"},
        {"wave2 wave-stop", "wave-stop"},
        {"wave2 load2 wave3 play", "load2 wave3 play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        auto [worker, recorder] = HeldWorker();
        std::istringstream words(c.Given);
        for (std::string word; words >> word;) worker->Give(Command(word));
        EXPECT_TRUE(worker->Pending());
        recorder->Release();
        worker->WaitUntilIdle();
        EXPECT_EQ(recorder->Done, std::string("wave1 ") + c.Done);
        worker->Finish();
        EXPECT_TRUE(recorder->Finished);
    }
}

// The end carries out nothing still queued (a row of waves behind a long one is never
// loaded), and comes back also when closing is stuck behind the audio thread, saying so once.
TEST(SoundWorker, TheEndWaitsForNothingQueuedAndGivesUpAStuckClose) {
    {
        const auto held = HeldWorker();
        const auto& worker = held.first;
        const auto& recorder = held.second;
        worker->Give(Command("beep"));
        worker->Give(Command("load2"));
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            recorder->Release();
        });
        worker->Finish();
        release.join();
        EXPECT_EQ(recorder->Done, "wave1");
        EXPECT_TRUE(recorder->Finished);
    }
    auto worker = [] {
        TScopedEnv limit("ZANBOLO_SOUND_WAIT_MS", "100");
        return std::make_shared<TSoundWorker>(TSoundWorker::TThreading::Thread);
    }();
    auto recorder = std::make_shared<TRecorder>();
    recorder->Worker = worker.get();
    recorder->StuckMs = 1500;
    worker->Run(worker, recorder);
    testing::internal::CaptureStderr();
    worker->Finish();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "zanbolo: the sound stopped answering (no reply for 100 ms); the game goes on silently\n");
    EXPECT_FALSE(recorder->Finished);
    EXPECT_TRUE(worker->Abandoned());
    worker->Give(Command("beep"));  // nothing is queued any more
    recorder.reset();
    worker.reset();  // the thread keeps what it uses until it ends
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
}

// Without a thread (the browser's build) every command is carried out at once on the
// caller's thread, and the check for silence comes when the caller polls.
TEST(SoundWorker, InlineCarriesCommandsOutAtOnceOnTheCallersThread) {
    auto worker = std::make_shared<TSoundWorker>(TSoundWorker::TThreading::Inline);
    auto recorder = std::make_shared<TRecorder>();
    worker->Run(worker, recorder);
    EXPECT_FALSE(worker->Pending());
    worker->Give(Command("load2"));
    worker->Give(Command("play"));
    worker->Give(Command("stop"));
    EXPECT_EQ(recorder->Done, "load2 play stop");
    EXPECT_EQ(recorder->Thread, std::this_thread::get_id());
    worker->Poll();
    EXPECT_EQ(recorder->Idles, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    worker->Poll();
    EXPECT_EQ(recorder->Idles, 1);
    worker->Finish();
    EXPECT_TRUE(recorder->Finished);
    worker->Give(Command("beep"));
    EXPECT_EQ(recorder->Done, "load2 play stop");
}

}  // namespace
