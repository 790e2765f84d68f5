#include "SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "Tell.h"

namespace {

// The callback writes the whole mix into the stream.
void RenderMix(void* held, Uint8* stream, int bytes) {
    (*static_cast<std::shared_ptr<TMix>*>(held))->Render(reinterpret_cast<float*>(stream),
                                                         bytes / int(2 * sizeof(float)));
}

}  // namespace

TClip WaveClip(const std::vector<uint8_t>& file, int rate, std::string& why) {
    SDL_AudioSpec wave;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1, &wave, &data,
                        &length)) {
        why = SDL_GetError();
        return nullptr;
    }
    std::vector<uint8_t> converted;
    if (wave.format == AUDIO_F32SYS && wave.channels == 2 && wave.freq == rate) {
        converted.assign(data, data + length);
    } else {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, AUDIO_F32SYS, 2,
                              rate) < 0) {
            why = SDL_GetError();
            SDL_FreeWAV(data);
            return nullptr;
        }
        // The length is cut as SDL_mixer cut it, to a multiple of a frame's bytes taken as a
        // power of two (it has always been so for 3 or 6 channels): the same samples come out.
        const Uint32 frameBytes = SDL_AUDIO_BITSIZE(wave.format) / 8 * wave.channels;
        cvt.len = int(length & ~(frameBytes - 1));
        converted.assign(size_t(cvt.len) * size_t(std::max(1, cvt.len_mult)), 0);
        std::memcpy(converted.data(), data, size_t(cvt.len));
        cvt.buf = converted.data();
        if (SDL_ConvertAudio(&cvt) != 0) {
            why = SDL_GetError();
            SDL_FreeWAV(data);
            return nullptr;
        }
        converted.resize(size_t(cvt.len_cvt));
    }
    SDL_FreeWAV(data);
    const float* samples = reinterpret_cast<const float*>(converted.data());
    auto clip = std::make_shared<std::vector<float>>(
        samples, samples + converted.size() / sizeof(float) / 2 * 2);
    if (clip->empty()) {
        why = "no sound in it";
        return nullptr;
    }
    return clip;
}

bool TSdlAudioDevice::Start(const std::shared_ptr<TMix>& mix) {
    FMix = mix;
    if (FBeforeStart) FBeforeStart();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Tell(std::string("no sound (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    FUp = true;
    return Open();
}

// Every opening asks for the same format, and SDL converts to it whatever the hardware takes;
// only the rate may differ, and the executor converts its waves again when it does.
bool TSdlAudioDevice::Open() {
    if (FOpen) return true;
    auto* held = new std::shared_ptr<TMix>(FMix);
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(FBufferFrames);
    want.callback = &RenderMix;
    want.userdata = held;
    SDL_AudioDeviceID device = 0;
    FWorker.Timed([&] {
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    });
    if (!device) {
        delete held;
        Tell(std::string("no sound device (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    FDevice = device;
    FHeld = held;
    FRate = have.freq;
    FMix->SetRate(FRate);
    FOpen = true;
    FWorker.Timed([this] { SDL_PauseAudioDevice(FDevice, 0); });
    return true;
}

void TSdlAudioDevice::Close() {
    if (!FOpen) return;
    FWorker.Timed([this] { SDL_CloseAudioDevice(FDevice); });
    // No callback runs from here on.
    delete FHeld;
    FHeld = nullptr;
    FDevice = 0;
    FOpen = false;
}

void TSdlAudioDevice::Shutdown() {
    if (FUp) {
        Close();
        if (!FWorker.Abandoned()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FUp = false;
    }
    // SDL keeps each thread's error text until the thread lets it go.
    SDL_TLSCleanup();
}

void TSdlAudioDevice::LeftBehind() { SDL_TLSCleanup(); }
