// The browser's sound backend: the desktop's mix and worker (platform/mix/) over one SDL
// audio device on the page's audio context.
//
// There are no threads: the worker carries each command out at once on the game's thread,
// and the browser runs the audio callback on that same thread, only while the game waits.
// The song is FluidSynth in the page (page.js, with the desktop's SoundFont) rendered frame
// by frame into the mix as its music, so the mix's fades and its limiter (-1 dBFS) take it as
// they take the desktop's.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Mix.h"
#include "SoundFileReader.h"
#include "SoundFiles.h"
#include "QueuedAudio.h"
#include "SoundWorker.h"
#include "Tell.h"
#include "WebBackend.h"

namespace {

// The desktop's levels (SdlAudio.cpp): the song 2 dB under FluidSynth at 1.2 (set where the
// page makes its synthesiser), the effects 3 dB under their files.
constexpr float kEffectGain = 91.0f / 128;
constexpr int kWaveChannel = 0;
constexpr int kBeepChannel = 1;
constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr size_t kMaxWaveBytes = 256u << 20;
// How long the device stays open with nothing to play: closed, the page's audio costs nothing.
constexpr auto kSilenceBeforeClosing = std::chrono::seconds(2);
// The converted waves kept (a story names a few dozen at most).
constexpr size_t kMaxClipsKept = 64;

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

class TWebSound final : public TSoundExecutor {
public:
    ~TWebSound() override { Finish(); }

    void Start() override {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Tell(std::string("no sound: ") + SDL_GetError());
            return;
        }
        FUp = true;
        FSoundOn = Open();
        if (FSoundOn) FBeep = LoadClip(MakeBeepWave(), FBeepWhy);
    }

    void Do(const TSoundCommand& command) override {
        if (!FSoundOn) return;
        switch (command.Kind) {
            case TSoundCommand::kLoad: {
                StopSong();
                FSong.clear();
                // Only checked here: the page's synthesiser reads the song from its file.
                std::vector<uint8_t> bytes;
                if (FFiles.Read(command.Path, kMaxMidiBytes, CheckMidiFile, bytes)) FSong = command.Path;
                break;
            }
            case TSoundCommand::kPlay: PlaySong(command.Loop); break;
            case TSoundCommand::kStop: StopSong(); break;
            case TSoundCommand::kFree:
                StopSong();
                FSong.clear();
                break;
            case TSoundCommand::kWave: PlayWave(command.Path, command.Loop); break;
            case TSoundCommand::kWaveStop: FMix->Stop(kWaveChannel); break;
            case TSoundCommand::kBeep:
                if (FBeep && DeviceReady()) FMix->Play(kBeepChannel, FBeep, false);
                break;
            case TSoundCommand::kQuit: break;
        }
    }

    bool DeviceOpen() override { return FDevice != 0; }

    void Idle() override {
        if (FMix->Sounding()) {
            FSilentSince = TClock::time_point();
        } else if (FSilentSince == TClock::time_point()) {
            FSilentSince = TClock::now();
        } else if (TClock::now() - FSilentSince >= kSilenceBeforeClosing) {
            Close();
        }
    }

    void Finish() override {
        StopSong();
        Close();
        if (FUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FUp = false;
    }

    void SetVolume(float gain) { FMix->SetVolume(gain); }

private:
    using TClock = std::chrono::steady_clock;

    bool Open() {
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;  // the page's audio context decides
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 2048;
        want.callback = &TWebSound::Callback;
        want.userdata = FMix.get();
        FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!FDevice) {
            Tell(std::string("no sound: ") + SDL_GetError());
            return false;
        }
        if (have.freq != FRate) FClips.clear();  // made at the old rate
        FRate = have.freq;
        FMix->SetRate(FRate);
        FSilentSince = TClock::time_point();
        SDL_PauseAudioDevice(FDevice, 0);
        return true;
    }

    void Close() {
        if (FDevice) SDL_CloseAudioDevice(FDevice);
        FDevice = 0;
    }

    bool DeviceReady() {
        if (!FDevice && !Open()) FSoundOn = false;
        return FSoundOn;
    }

    static void Callback(void* mix, Uint8* stream, int bytes) {
        static_cast<TMix*>(mix)->Render(reinterpret_cast<float*>(stream), bytes / 8);
    }

    // Each play is the song from its start.
    void PlaySong(bool loop) {
        if (FSong.empty() || !DeviceReady() || !SongReady()) return;
        StopSong();
        SongStart(FSong.c_str(), loop);
        FMix->SetMusic(FPageSong);
        FPlaying = true;
    }

    // The mix takes the song's last moment as a fade; then the synthesiser is let go.
    void StopSong() {
        if (!FPlaying) return;
        FMix->StopMusic();
        SongStop();
        FPlaying = false;
    }

    // A file that cannot be played still cuts the sound before it off. The page's files do
    // not change, so each wave is read and converted once: a battle sounds the same few at
    // every hit, and converting one takes a millisecond or more of the game's own thread.
    void PlayWave(const std::string& nativePath, bool loop) {
        const auto cached = FClips.find(nativePath);
        if (cached != FClips.end() && DeviceReady()) {
            FMix->Play(kWaveChannel, cached->second, loop);
            return;
        }
        std::vector<uint8_t> bytes;
        if (!FFiles.Read(nativePath, kMaxWaveBytes, CheckWaveFile, bytes) || !DeviceReady()) {
            FMix->Stop(kWaveChannel);
            return;
        }
        FitWaveSizes(bytes);
        std::string why;
        TClip clip = LoadClip(bytes, why);
        if (!clip) {
            FFiles.Report(nativePath, "not played, " + why);
            FMix->Stop(kWaveChannel);
            return;
        }
        if (FClips.size() < kMaxClipsKept) FClips.emplace(nativePath, clip);
        FMix->Play(kWaveChannel, std::move(clip), loop);
    }

    // A RIFF WAVE file as interleaved stereo floats at the device's rate.
    TClip LoadClip(const std::vector<uint8_t>& file, std::string& why) {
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


    const std::shared_ptr<TMix> FMix = std::make_shared<TMix>(44100, kEffectGain);
    const std::shared_ptr<TPageSong> FPageSong = std::make_shared<TPageSong>();
    bool FUp = false;
    bool FSoundOn = false;
    SDL_AudioDeviceID FDevice = 0;
    int FRate = 44100;
    TClock::time_point FSilentSince;
    TClip FBeep;
    std::string FBeepWhy;
    std::string FSong;  // the song loaded: its file
    bool FPlaying = false;
    TSoundFileReader FFiles;
    std::map<std::string, TClip> FClips;  // the waves converted so far, by file
};

class TWebAudio final : public TQueuedAudio {
public:
    TWebAudio()
        : TQueuedAudio(TSoundWorker::TThreading::Inline), FSound(std::make_shared<TWebSound>()) {
        FWorker->Run(FWorker, FSound);
    }
    ~TWebAudio() override { FWorker->Finish(); }

    void SetVolume(float gain) override { FSound->SetVolume(gain); }

    void Poll() { FWorker->Poll(); }

private:
    const std::shared_ptr<TWebSound> FSound;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateWebAudio() { return std::make_unique<TWebAudio>(); }

void PollWebAudio(TAudioBackend& audio) {
    if (auto* web = dynamic_cast<TWebAudio*>(&audio)) web->Poll();
}
