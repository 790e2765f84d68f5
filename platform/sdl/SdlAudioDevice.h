// The sound device over SDL, with the mix as the one thing it plays.
//
// Offers: TSdlAudioDevice, the mix executor's TAudioDevice: SDL's sound started once (Start),
// the device opened and closed (Open, Close; a device closed while nothing sounds is opened
// again by the next sound), wave files turned into clips in the mix's format (LoadClip, by
// WaveClip), and SDL's sound shut down at the end (Shutdown).
// Depends on: SDL2 (its device, its wave loader and its converter), the mix and the worker's
// timing (platform/mix/).
// Used by: the SDL sound backend (SdlAudio.cpp) and the browser's (platform/web/WebAudio.cpp),
// on the worker's thread only.
//
// Every call that waits for the audio thread (SDL's device calls take its audio lock, and the
// mix its own while the callback runs) is timed by the worker (the executor times LoadClip):
// a wait longer than the limit is a hang.
//
// The audio callback reaches the mix through a reference it owns, from the moment the device
// opens until it has been closed: should a close never come back (a callback that does not
// return), the mix it renders, and the music in it, stay alive for it whoever gives up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Mix.h"
#include "MixExecutor.h"
#include "SoundWorker.h"

// A RIFF WAVE file as interleaved stereo floats at `rate`: SDL's wave loader, then its
// converter; null, with SDL's reason in `why`, when it cannot be read or holds no frame.
TClip WaveClip(const std::vector<uint8_t>& file, int rate, std::string& why);

class TSdlAudioDevice final : public TAudioDevice {
public:
    // bufferFrames: the frames of one callback; beforeStart (may be null): called once, just
    // before SDL's sound starts.
    TSdlAudioDevice(TSoundWorker& worker, int bufferFrames, void (*beforeStart)() = nullptr)
        : FWorker(worker), FBufferFrames(bufferFrames), FBeforeStart(beforeStart) {}

    bool Start(const std::shared_ptr<TMix>& mix) override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    int Rate() const override { return FRate; }
    TClip LoadClip(const std::vector<uint8_t>& file, std::string& why) override {
        return WaveClip(file, FRate, why);
    }
    // The device is left to a hung callback when the worker was given up.
    void Shutdown() override;
    // What the worker's thread holds of SDL.
    void LeftBehind() override;

private:
    TSoundWorker& FWorker;
    const int FBufferFrames;
    void (*const FBeforeStart)();
    std::shared_ptr<TMix> FMix;
    bool FUp = false;  // SDL's sound is up, to be shut down at the end
    uint32_t FDevice = 0;  // SDL's SDL_AudioDeviceID
    std::atomic<bool> FOpen{false};  // a device is open (tests ask from their thread)
    int FRate = 44100;
    // What the audio callback holds: made as the device opens, freed once it is closed, and
    // so never freed while a callback may still run.
    std::shared_ptr<TMix>* FHeld = nullptr;
};
