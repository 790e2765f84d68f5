// The sound device over SDL and SDL_mixer, with the mix as the one thing it plays.
//
// Offers: TSdlAudioDevice, the mix executor's TAudioDevice: SDL's sound started once (Start),
// the device opened and closed (Open, Close; a device closed while nothing sounds is opened
// again by the next sound), wave files turned into clips in the device's format (LoadClip),
// and SDL's sound shut down at the end (Shutdown).
// Depends on: SDL2, SDL_mixer (its device and its wave loader, none of its channels), the mix
// and the worker's timing (platform/mix/).
// Used by: the SDL sound backend (SdlAudio.cpp), on the worker's thread only.
//
// Every call that waits for the audio thread (SDL_mixer takes SDL's audio lock, and the mix
// its own while the callback runs) is timed by the worker (the executor times LoadClip): a
// wait longer than the limit is a hang.
//
// The audio callback reaches the mix through a reference it owns, from the moment the hook is
// set until the device has been closed: should a close never come back (a callback that does
// not return), the mix it renders, and the music in it, stay alive for it whoever gives up.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Mix.h"
#include "MixExecutor.h"
#include "SoundWorker.h"

class TSdlAudioDevice final : public TAudioDevice {
public:
    explicit TSdlAudioDevice(TSoundWorker& worker) : FWorker(worker) {}

    bool Start(const std::shared_ptr<TMix>& mix) override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    int Rate() const override { return FRate; }
    // With SDL_mixer's reason in `why` when the file cannot be read.
    TClip LoadClip(const std::vector<uint8_t>& file, std::string& why) override;
    // The device is left to a hung callback when the worker was given up.
    void Shutdown() override;
    // What the worker's thread holds of SDL.
    void LeftBehind() override;

private:
    TSoundWorker& FWorker;
    std::shared_ptr<TMix> FMix;
    bool FUp = false;    // SDL's sound and the mixer are up, to be shut down at the end
    std::atomic<bool> FOpen{false};  // and a device is open (tests ask from their thread)
    int FRate = 44100;
    // What the audio callback holds: set with the hook, freed once the device is closed, and
    // so never freed while a callback may still run.
    std::shared_ptr<TMix>* FHooked = nullptr;
};
