#include "SoundWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Tell.h"

int SoundWaitLimitMs() {
    constexpr int kDefaultWaitMs = 2000;
    constexpr long kMaxWaitMs = 600000;
    const char* text = std::getenv("ZANBOLO_SOUND_WAIT_MS");
    if (!text) return kDefaultWaitMs;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0 && value > 0 && value <= kMaxWaitMs) {
        return int(value);
    }
    Tell(std::string("ZANBOLO_SOUND_WAIT_MS=") + text +
         " is not a number of milliseconds from 1 to " + std::to_string(kMaxWaitMs) + "; waiting " +
         std::to_string(kDefaultWaitMs) + " ms");
    return kDefaultWaitMs;
}

TSoundWorker::TSoundWorker(TThreading threading)
    : FThreaded(threading == TThreading::Thread), FWaitLimitMs(FThreaded ? SoundWaitLimitMs() : 0) {}

TSoundWorker::~TSoundWorker() {
    // A worker whose thread still runs is destroyed by that thread, which was detached.
    if (FThread.joinable()) FThread.detach();
}

void TSoundWorker::Run(std::shared_ptr<TSoundWorker> self, std::shared_ptr<TSoundExecutor> executor) {
    FExecutor = std::move(executor);
    if (!FThreaded) {
        FExecutor->Start();
        FBusy = false;
        FLastPoll = TClock::now();
        return;
    }
    FThread = std::thread([self = std::move(self)] { self->Work(); });
}

void TSoundWorker::Give(TSoundCommand command) {
    // Inline, everything happens on the caller's one thread: no lock is needed or held.
    if (!FThreaded) {
        if (!FFinished && FExecutor) FExecutor->Do(command);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (HungLocked() || FFinished) return;
        auto moot = [&](const TSoundCommand& c) {
            switch (command.Kind) {
                case TSoundCommand::kLoad:
                case TSoundCommand::kFree:
                    return c.Kind == TSoundCommand::kLoad || c.Kind == TSoundCommand::kPlay ||
                           c.Kind == TSoundCommand::kStop || c.Kind == TSoundCommand::kFree;
                case TSoundCommand::kStop: return c.Kind == TSoundCommand::kPlay;
                case TSoundCommand::kWave:
                case TSoundCommand::kWaveStop:
                    return c.Kind == TSoundCommand::kWave || c.Kind == TSoundCommand::kWaveStop;
                case TSoundCommand::kVoiceStop:
                    return c.Kind == TSoundCommand::kVoice || c.Kind == TSoundCommand::kVoiceStop;
                default: return false;
            }
        };
        FCommands.erase(std::remove_if(FCommands.begin(), FCommands.end(), moot), FCommands.end());
        FCommands.push_back(std::move(command));
    }
    FChanged.notify_all();
}

void TSoundWorker::Finish() {
    if (!FThreaded) {
        if (FFinished || !FExecutor) return;
        FExecutor->Finish();
        FFinished = true;
        return;
    }
    if (!FThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Nothing queued is heard any more: the game is ending.
        FCommands.clear();
        FCommands.push_back({TSoundCommand::kQuit, {}});
    }
    FChanged.notify_all();
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        if (FFinished) {
            lock.unlock();
            FThread.join();
            return;
        }
        if (HungLocked()) {
            FAbandoned = true;
            lock.unlock();
            FThread.detach();
            return;
        }
        FChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void TSoundWorker::Poll() {
    if (FThreaded || FFinished || !FExecutor) return;
    const auto now = TClock::now();
    if (now - FLastPoll < std::chrono::milliseconds(500)) return;
    FLastPoll = now;
    if (FExecutor->DeviceOpen()) FExecutor->Idle();
}

bool TSoundWorker::Abandoned() {
    std::lock_guard<std::mutex> lock(FLock);
    return FAbandoned;
}

bool TSoundWorker::Hung() {
    std::lock_guard<std::mutex> lock(FLock);
    return HungLocked();
}

bool TSoundWorker::Pending() {
    std::lock_guard<std::mutex> lock(FLock);
    return !FCommands.empty() || FBusy;
}

void TSoundWorker::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return (FCommands.empty() && !FBusy) || FFinished; });
}

void TSoundWorker::Work() {
    if (!Serve()) FExecutor->LeftBehind();
}

// Opens the device, carries out the commands in their order, and closes everything at the
// quit command; true then. A worker the game has given up ends as soon as it can, without
// closing (what it waited for may still be in use): false.
bool TSoundWorker::Serve() {
    FExecutor->Start();
    std::unique_lock<std::mutex> lock(FLock);
    FBusy = false;
    FChanged.notify_all();
    for (;;) {
        // While the device is open, it is looked at every half second for silence.
        while (FCommands.empty()) {
            if (!FExecutor->DeviceOpen()) {
                FChanged.wait(lock);
            } else if (!FChanged.wait_for(lock, std::chrono::milliseconds(500),
                                          [this] { return !FCommands.empty(); })) {
                lock.unlock();
                FExecutor->Idle();
                lock.lock();
                if (FAbandoned) return false;
            }
        }
        const TSoundCommand command = std::move(FCommands.front());
        FCommands.pop_front();
        FBusy = true;
        lock.unlock();
        if (command.Kind == TSoundCommand::kQuit) {
            FExecutor->Finish();
            lock.lock();
            FFinished = true;
            FChanged.notify_all();
            return true;
        }
        FExecutor->Do(command);
        lock.lock();
        FBusy = false;
        if (FAbandoned) return false;
        FChanged.notify_all();
    }
}

// True once a wait for the audio thread has gone on longer than the limit; the first time,
// says so.
bool TSoundWorker::HungLocked() {
    if (!FHung && FWaitingSince != TClock::time_point() &&
        TClock::now() - FWaitingSince > std::chrono::milliseconds(FWaitLimitMs)) {
        FHung = true;
        Tell("the sound stopped answering (no reply for " + std::to_string(FWaitLimitMs) +
             " ms); the game goes on silently");
    }
    return FHung;
}

void TSoundWorker::SetWaiting(bool waiting) {
    if (!FThreaded) return;
    std::lock_guard<std::mutex> lock(FLock);
    FWaitingSince = waiting ? TClock::now() : TClock::time_point();
}
