// The audio backends' face over a sound worker.
//
// Offers: TQueuedAudio, a TAudioBackend whose calls each become one command given to a
//   TSoundWorker, which carries it out on its own thread (the desktop) or at once on the
//   caller's (the browser, which has no threads). What carries the commands out, and the
//   player's volume, which takes no command (the mix reads it at its next buffer), are the
//   backend's own.
// Depends on: SoundWorker.h, and the platform's Backend.h (header only, so the mix library
//   itself stays free of the platform).
// Used by: the SDL sound backend (platform/sdl/SdlAudio.cpp) and the browser's
//   (platform/web/WebAudio.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Backend.h"
#include "SoundWorker.h"

class TQueuedAudio : public TAudioBackend {
public:
    void MidiLoad(const std::string& nativePath) override {
        FWorker->Give({TSoundCommand::kLoad, nativePath});
    }
    void MidiPlay(bool loop) override { FWorker->Give({TSoundCommand::kPlay, {}, loop}); }
    void MidiStop() override { FWorker->Give({TSoundCommand::kStop, {}}); }
    void MidiFree() override { FWorker->Give({TSoundCommand::kFree, {}}); }
    void WavePlay(const std::string& nativePath, bool loop) override {
        FWorker->Give({TSoundCommand::kWave, nativePath, loop});
    }
    void WaveStop() override { FWorker->Give({TSoundCommand::kWaveStop, {}}); }
    void Beep() override { FWorker->Give({TSoundCommand::kBeep, {}}); }
    void MidiSongs(const std::vector<std::string>& nativePaths) override {
        TSoundCommand command{TSoundCommand::kSongs, {}};
        command.Paths = nativePaths;
        FWorker->Give(std::move(command));
    }

protected:
    // The backend makes what carries the commands out, then calls FWorker->Run with it, and
    // FWorker->Finish in its own destructor, while that is still whole.
    explicit TQueuedAudio(TSoundWorker::TThreading threading)
        : FWorker(std::make_shared<TSoundWorker>(threading)) {}

    const std::shared_ptr<TSoundWorker> FWorker;
};
