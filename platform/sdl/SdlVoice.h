// The desktop's voice: reads a page aloud with Open JTalk, piece by piece, on a thread of its
// own, and hands each piece's wave to the sound's worker, which sounds it on the mix's voice
// channel after the piece before.
//
// Offers: TSdlVoice (Problem, Speak, Stop, Busy).
// Depends on: OpenJTalk.h, and the sound's commands (SoundWorker.h), nothing of SDL itself.
// Used by: the SDL sound backend (SdlAudio.cpp).
//
// A new page, or a stop, cuts the run in progress and drops what is left of the page before,
// and gives the worker a voice stop. Both that and every piece's wave are given under the
// voice's lock, so the worker gets them in the order of the pages: no piece of a page comes
// after the stop that the next page gave.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OpenJTalk.h"
#include "SoundWorker.h"

class TSdlVoice {
public:
    // give: queues a command for the sound's worker (kVoice, kVoiceStop).
    explicit TSdlVoice(std::function<void(TSoundCommand)> give) : FGive(std::move(give)) {}
    // Cuts what is being said and ends the thread.
    ~TSdlVoice();

    // Empty when Open JTalk, its dictionary and its voice are there (then Speak says pages);
    // else the one line that says what to install.
    std::string Problem();
    void Speak(const std::vector<std::string>& linesUtf8);
    void Stop();
    // Whether pieces of the page are still to be made (or being made).
    bool Busy();

private:
    void Work();
    // With FLock held.
    void CutLocked();

    const std::function<void(TSoundCommand)> FGive;
    std::mutex FLock;
    std::condition_variable FWake;
    std::unique_ptr<TOpenJTalk> FSynth;
    std::deque<std::string> FPieces;  // of the page being said
    uint64_t FPage = 0;               // counts the pages and stops
    bool FMaking = false;             // a piece is being made
    bool FQuit = false;
    bool FToldFailure = false;
    std::thread FThread;
};
