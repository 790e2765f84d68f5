/*
 * Turns pages of text into waves on one worker thread. Problem must have succeeded before Speak
 * queues anything: it makes the synthesiser and starts Work, which takes pieces one at a time and
 * makes each with the lock released. Speak and Stop can so cut in meanwhile, and a changed page
 * number tells Work to drop its result.
 */
#include "SdlVoice.h"

#include "Tell.h"

TSdlVoice::~TSdlVoice() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FQuit = true;
        FPieces.clear();
        if (FSynth) FSynth->Cancel();
    }
    FWake.notify_all();
    // Joined without the lock, since Work must take it again to see FQuit.
    if (FThread.joinable()) FThread.join();
}

std::string TSdlVoice::Problem() {
    TOpenJTalkSetup setup;
    std::string problem;
    if (!FindOpenJTalk(setup, problem)) return problem;
    std::lock_guard<std::mutex> lock(FLock);
    // Made before the thread starts, because Work uses FSynth without a null check.
    if (!FSynth) FSynth = std::make_unique<TOpenJTalk>(std::move(setup));
    if (!FThread.joinable()) FThread = std::thread([this] { Work(); });
    return {};
}

void TSdlVoice::CutLocked() {
    ++FPage;
    FPieces.clear();
    if (FSynth) FSynth->Cancel();
    FGive({TSoundCommand::kVoiceStop, {}});
}

void TSdlVoice::Speak(const std::vector<std::string>& linesUtf8) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        CutLocked();
        // With no thread to take them, queued pieces would keep Busy true.
        if (!FSynth) return;
        for (std::string& piece : SpeechPieces(linesUtf8)) FPieces.push_back(std::move(piece));
    }
    FWake.notify_all();
}

void TSdlVoice::Stop() {
    std::lock_guard<std::mutex> lock(FLock);
    CutLocked();
}

bool TSdlVoice::Busy() {
    std::lock_guard<std::mutex> lock(FLock);
    return FMaking || !FPieces.empty();
}

void TSdlVoice::Work() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || !FPieces.empty(); });
        if (FQuit) return;
        const std::string piece = std::move(FPieces.front());
        FPieces.pop_front();
        const uint64_t page = FPage;
        FMaking = true;
        // A cut from here on ends this run, or keeps it from starting.
        FSynth->Reset();
        lock.unlock();
        std::vector<uint8_t> wave;
        std::string why;
        bool cancelled = false;
        const bool made = FSynth->Say(piece, wave, why, cancelled);
        lock.lock();
        FMaking = false;
        // Tested before a failure is handled, as FPieces may already hold a newer page: for a
        // piece taken at page 4, with Speak since making it 5, the clearing below would lose the
        // new text.
        if (page != FPage || FQuit) continue;
        if (!made) {
            // The rest of the page would fail the same way; the next page tries again.
            FPieces.clear();
            if (!cancelled && !FToldFailure) {
                Tell("reading aloud: " + why);
                FToldFailure = true;
            }
            continue;
        }
        TSoundCommand command{TSoundCommand::kVoice, {}};
        command.Wave = std::move(wave);
        FGive(std::move(command));
    }
}
