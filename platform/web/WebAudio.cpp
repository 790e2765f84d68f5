// The browser's sound: one SDL audio device on the page's audio context, whose callback the
// browser runs on the page's own thread (there are no threads here). The callback adds up
// the song, rendered by the page's FluidSynth (page.js) with the desktop's SoundFont, the wave
// effect and the beep, at the desktop's levels, and limits the sum below -1 dBFS. Every call
// of the game only changes what the next callback reads: the callback never runs while the
// game's code does, only while it waits.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "SoundFiles.h"
#include "WebBackend.h"

namespace {

// The desktop's levels: the synthesiser's gain is set where the page makes it; the effects
// play 3 dB under their files; the limiter holds the sum under -1 dBFS and lets go with a
// time constant of about 100 ms.
constexpr float kEffectGain = 91.0f / 128;
constexpr float kCeiling = 0.891f;
constexpr float kReleaseSeconds = 0.1f;
// A sound cut off, or a song stopped, fades out over this long rather than clicking.
constexpr float kFadeSeconds = 0.008f;

constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr size_t kMaxWaveBytes = 256u << 20;

EM_JS(int, MusicReady, (), { return Module.zanboloMusic ? 1 : 0; });
EM_JS(void, MusicLoad, (const char* path), { Module.zanboloMusic.load(UTF8ToString(path)); });
EM_JS(void, MusicPlay, (int loop), { Module.zanboloMusic.play(!!loop); });
EM_JS(void, MusicStop, (), { Module.zanboloMusic.stop(); });
// Renders frames of the song into left and right (floats); 0 when nothing sounds.
EM_JS(int, MusicRender, (float* left, float* right, int frames), {
    return Module.zanboloMusic.render(left, right, frames);
});

// A short 880 Hz tone with soft edges, as the desktop's beep.
std::vector<float> BeepSamples(int rate) {
    const int length = rate * 15 / 100;
    const int edge = rate / 200;
    std::vector<float> samples(size_t(length) * 2);
    for (int i = 0; i < length; ++i) {
        const double soft = std::min(1.0, std::min(i, length - 1 - i) / double(edge));
        const float value = float(8000.0 / 32768 * soft * std::sin(2 * M_PI * 880 * i / rate));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// A sound held as stereo floats at the device's rate, and where it has got to.
struct TVoice {
    std::vector<float> Samples;
    size_t Frame = 0;
    bool Loop = false;
    float Gain = 1;       // now
    float Fade = 0;       // per frame; below 0 while it fades out
    bool Done() const { return Samples.empty() || (Gain <= 0 && Fade < 0); }
};

class TWebAudio final : public TAudioBackend {
public:
    ~TWebAudio() override {
        if (FDevice) SDL_CloseAudioDevice(FDevice);
        if (FAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void MidiLoad(const std::string& nativePath) override {
        std::vector<uint8_t> bytes;
        FSong.clear();
        if (!Read(nativePath, kMaxMidiBytes, CheckMidiFile, bytes)) return;
        FSong = nativePath;
    }

    void MidiPlay(bool loop) override {
        if (FSong.empty() || !Open() || !MusicReady()) return;
        MusicLoad(FSong.c_str());
        MusicPlay(loop);
        FMusicGain = 1;
    }

    void MidiStop() override {
        if (FDevice && MusicReady()) MusicStop();
    }
    void MidiFree() override {
        MidiStop();
        FSong.clear();
    }

    // A file that cannot be played still cuts the sound before it off.
    void WavePlay(const std::string& nativePath, bool loop) override {
        WaveStop();
        std::vector<uint8_t> bytes;
        if (!Read(nativePath, kMaxWaveBytes, CheckWaveFile, bytes) || !Open()) return;
        FitWaveSizes(bytes);
        TVoice voice;
        if (!Decode(nativePath, bytes, voice.Samples)) return;
        voice.Loop = loop;
        FWave = std::move(voice);
    }

    void WaveStop() override {
        if (FWave.Done()) return;
        FWave.Fade = -1.0f / (kFadeSeconds * FRate);
    }

    void Beep() override {
        if (!Open()) return;
        FBeep.Samples = BeepSamples(FRate);
        FBeep.Frame = 0;
        FBeep.Gain = 1;
        FBeep.Fade = 0;
    }

    void SetVolume(float gain) override { FVolume = std::clamp(gain, 0.0f, 1.0f); }

private:
    bool Open() {
        if (FDevice) return true;
        if (FFailed) return false;
        if (!FAudio) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(SDL_GetError());
            FAudio = true;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;  // the page's audio context decides
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 2048;
        want.callback = &TWebAudio::Callback;
        want.userdata = this;
        FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!FDevice) return Fail(SDL_GetError());
        FRate = have.freq;
        FRelease = 1.0f / (kReleaseSeconds * FRate);
        FLeft.resize(have.samples);
        FRight.resize(have.samples);
        SDL_PauseAudioDevice(FDevice, 0);
        return true;
    }

    bool Fail(const char* why) {
        FFailed = true;
        std::fprintf(stderr, "zanbolo: no sound: %s\n", why);
        return false;
    }

    // The wave as stereo floats at the device's rate.
    bool Decode(const std::string& path, const std::vector<uint8_t>& bytes, std::vector<float>& out) {
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, &spec, &data,
                            &length)) {
            Report(path, std::string("not played, ") + SDL_GetError());
            return false;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, FRate) < 0) {
            SDL_FreeWAV(data);
            Report(path, std::string("not played, ") + SDL_GetError());
            return false;
        }
        std::vector<uint8_t> buffer(size_t(length) * std::max(1, cvt.len_mult));
        std::copy(data, data + length, buffer.begin());
        SDL_FreeWAV(data);
        cvt.buf = buffer.data();
        cvt.len = int(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            Report(path, std::string("not played, ") + SDL_GetError());
            return false;
        }
        const size_t bytesOut = cvt.needed ? size_t(cvt.len_cvt) : length;
        out.resize(bytesOut / sizeof(float) / 2 * 2);
        std::copy_n(reinterpret_cast<const float*>(buffer.data()), out.size(), out.begin());
        return !out.empty();
    }

    bool Read(const std::string& path, size_t maxBytes,
              std::string (*check)(const uint8_t*, size_t), std::vector<uint8_t>& bytes) {
        try {
            bytes = ReadFileBytes(path, maxBytes);
        } catch (const Exception& error) {
            Report(path, error.what());
            return false;
        }
        const std::string why = check(bytes.data(), bytes.size());
        if (why.empty()) return true;
        Report(path, "not played, " + why);
        return false;
    }

    // Each file's trouble is told once, not at every battle hit.
    void Report(const std::string& path, const std::string& what) {
        if (!FReported.insert(path + '\n' + what).second) return;
        const std::string shown = VisibleNuls(path);
        const std::string line = what.compare(0, shown.size(), shown) == 0 ? what : shown + ": " + what;
        std::fprintf(stderr, "zanbolo: %s; playing silence\n", VisibleNuls(line).c_str());
    }

    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<TWebAudio*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / 8);
    }

    static void Add(TVoice& voice, float* stereo, int frames, float gain) {
        for (int i = 0; i < frames && !voice.Done(); ++i) {
            if (voice.Frame * 2 >= voice.Samples.size()) {
                if (!voice.Loop) {
                    voice.Samples.clear();
                    break;
                }
                voice.Frame = 0;
            }
            voice.Gain = std::min(1.0f, voice.Gain + voice.Fade);
            const float g = std::max(0.0f, voice.Gain) * gain;
            stereo[2 * i] += voice.Samples[voice.Frame * 2] * g;
            stereo[2 * i + 1] += voice.Samples[voice.Frame * 2 + 1] * g;
            ++voice.Frame;
        }
        if (voice.Done()) voice = TVoice{};
    }

    void Mix(float* stereo, int frames) {
        std::fill(stereo, stereo + 2 * frames, 0.0f);
        if (frames > int(FLeft.size())) {
            FLeft.resize(frames);
            FRight.resize(frames);
        }
        if (MusicReady() && MusicRender(FLeft.data(), FRight.data(), frames)) {
            for (int i = 0; i < frames; ++i) {
                stereo[2 * i] = FLeft[i];
                stereo[2 * i + 1] = FRight[i];
            }
        }
        Add(FWave, stereo, frames, kEffectGain);
        Add(FBeep, stereo, frames, 1);
        // The player's volume comes in smoothly, before the limiter.
        float volume = FAppliedVolume;
        const float step = 1.0f / (kFadeSeconds * FRate);
        float gain = FLimiterGain;
        for (int i = 0; i < frames; ++i) {
            volume += std::clamp(FVolume - volume, -step, step);
            float& left = stereo[2 * i];
            float& right = stereo[2 * i + 1];
            left *= volume;
            right *= volume;
            const float peak = std::max(std::fabs(left), std::fabs(right));
            if (!(peak == peak)) {  // NaN
                left = right = 0;
                continue;
            }
            gain += (1 - gain) * FRelease;
            if (peak * gain > kCeiling) gain = kCeiling / peak;
            left *= gain;
            right *= gain;
        }
        FAppliedVolume = volume;
        FLimiterGain = gain;
    }

    bool FAudio = false;
    bool FFailed = false;
    SDL_AudioDeviceID FDevice = 0;
    int FRate = 44100;
    float FRelease = 1.0f / 4410;
    std::string FSong;
    float FMusicGain = 1;
    TVoice FWave;
    TVoice FBeep;
    float FVolume = 1;
    float FAppliedVolume = 1;
    float FLimiterGain = 1;
    std::vector<float> FLeft, FRight;
    std::set<std::string> FReported;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateWebAudio() { return std::make_unique<TWebAudio>(); }
