// The browser's sound backend: the desktop's mix, worker and executor (platform/mix/) over one
// SDL audio device on the page's audio context.
//
// There are no threads: the worker carries each command out at once on the game's thread,
// and the browser runs the audio callback on that same thread, only while the game waits.
// The song is FluidSynth in the page (page.js, with the desktop's SoundFont) rendered frame
// by frame into the mix as its music, so the mix's fades and its limiter (-1 dBFS) take it as
// they take the desktop's.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MixExecutor.h"
#include "QueuedAudio.h"
#include "SoundFileReader.h"
#include "Tell.h"
#include "WebBackend.h"

namespace {

// The desktop's levels (SdlAudio.cpp): the song 2 dB under FluidSynth at 1.2 (set where the
// page makes its synthesiser), the effects 3 dB under their files.
constexpr float kEffectGain = 91.0f / 128;

EM_JS(int, SongReady, (), { return Module.zanboloMusic ? 1 : 0; });
// Starts the song in the file from its beginning (the page's synthesiser loads it at once).
EM_JS(void, SongStart, (const char* path, int loop), {
    Module.zanboloMusic.start(UTF8ToString(path), !!loop);
});
EM_JS(void, SongStop, (), { Module.zanboloMusic.stop(); });
EM_JS(int, SongSounding, (), { return Module.zanboloMusic.sounding() ? 1 : 0; });
// Writes frames of the song over stereo (interleaved floats).
EM_JS(void, SongRender, (float* stereo, int frames), {
    Module.zanboloMusic.render(stereo, frames);
});

// The page's synthesiser as the mix's music.
class TPageSong final : public TMusicSource {
public:
    void Render(float* stereo, int frames) override { SongRender(stereo, frames); }
    bool Sounding() override { return SongSounding() != 0; }
};

// The songs: the page's synthesiser reads each from its file (the executor has checked it).
class TWebSongs final : public TSongSource {
public:
    bool Ready(int) override { return SongReady() != 0; }
    std::shared_ptr<TMusicSource> Start(const std::string& path, const std::vector<uint8_t>&,
                                        bool loop) override {
        SongStart(path.c_str(), loop);
        return FSong;
    }
    void Stop() override { SongStop(); }

private:
    const std::shared_ptr<TPageSong> FSong = std::make_shared<TPageSong>();
};

// One SDL audio device on the page's audio context.
class TWebDevice final : public TAudioDevice {
public:
    bool Start(const std::shared_ptr<TMix>& mix) override {
        FMix = mix;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Tell(std::string("no sound: ") + SDL_GetError());
            return false;
        }
        FUp = true;
        return Open();
    }

    bool Open() override {
        if (FDevice) return true;
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;  // the page's audio context decides
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 2048;
        want.callback = &TWebDevice::Callback;
        want.userdata = FMix.get();
        FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!FDevice) {
            Tell(std::string("no sound: ") + SDL_GetError());
            return false;
        }
        FRate = have.freq;
        FMix->SetRate(FRate);
        SDL_PauseAudioDevice(FDevice, 0);
        return true;
    }

    void Close() override {
        if (FDevice) SDL_CloseAudioDevice(FDevice);
        FDevice = 0;
    }

    bool IsOpen() const override { return FDevice != 0; }
    int Rate() const override { return FRate; }

    // A RIFF WAVE file as interleaved stereo floats at the device's rate.
    TClip LoadClip(const std::vector<uint8_t>& file, std::string& why) override {
        SDL_AudioSpec wave;
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1, &wave, &data,
                            &length)) {
            why = SDL_GetError();
            return nullptr;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, AUDIO_F32SYS, 2, FRate) < 0) {
            why = SDL_GetError();
            SDL_FreeWAV(data);
            return nullptr;
        }
        std::vector<uint8_t> buffer(size_t(length) * size_t(std::max(1, cvt.len_mult)));
        std::copy(data, data + length, buffer.begin());
        SDL_FreeWAV(data);
        cvt.buf = buffer.data();
        cvt.len = int(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            why = SDL_GetError();
            return nullptr;
        }
        const size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : length;
        auto clip = std::make_shared<std::vector<float>>(bytes / sizeof(float) / 2 * 2);
        std::copy_n(reinterpret_cast<const float*>(buffer.data()), clip->size(), clip->begin());
        if (clip->empty()) {
            why = "no sound in it";
            return nullptr;
        }
        return clip;
    }

    void Shutdown() override {
        Close();
        if (FUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FUp = false;
    }

private:
    static void Callback(void* mix, Uint8* stream, int bytes) {
        static_cast<TMix*>(mix)->Render(reinterpret_cast<float*>(stream), bytes / 8);
    }

    std::shared_ptr<TMix> FMix;
    bool FUp = false;
    SDL_AudioDeviceID FDevice = 0;
    int FRate = 44100;
};

class TWebAudio final : public TQueuedAudio {
public:
    TWebAudio()
        : TQueuedAudio(TSoundWorker::TThreading::Inline),
          FSound(std::make_shared<TMixExecutor>(*FWorker, std::make_unique<TWebDevice>(),
                                                std::make_unique<TWebSongs>(),
                                                std::make_unique<TSoundFileReader>(), kEffectGain)) {
        FWorker->Run(FWorker, FSound);
    }
    ~TWebAudio() override { FWorker->Finish(); }

    void SetVolume(float gain) override { FSound->SetVolume(gain); }

    void Poll() { FWorker->Poll(); }

private:
    const std::shared_ptr<TMixExecutor> FSound;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateWebAudio() { return std::make_unique<TWebAudio>(); }

void PollWebAudio(TAudioBackend& audio) {
    if (auto* web = dynamic_cast<TWebAudio*>(&audio)) web->Poll();
}
