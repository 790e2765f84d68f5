// The browser's sound backend: the desktop's mix, worker and executor (platform/mix/) over the
// desktop's SDL audio device (SdlAudioDevice.h), on the page's audio context.
//
// There are no threads: the worker carries each command out at once on the game's thread,
// and the browser runs the audio callback on that same thread, only while the game waits.
// The song is FluidSynth in the page (page.js, with the desktop's SoundFont) rendered frame
// by frame into the mix as its music, so the mix's fades and its limiter (-1 dBFS) take it as
// they take the desktop's.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "MixExecutor.h"
#include "QueuedAudio.h"
#include "SdlAudioDevice.h"
#include "SoundFileReader.h"
#include "WebBackend.h"
#include "WebReadable.h"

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

class TWebAudio final : public TQueuedAudio {
public:
    TWebAudio()
        : TQueuedAudio(TSoundWorker::TThreading::Inline),
          // Buffers of 2048 frames: the page's audio context runs the callback only while
          // the game waits, on the game's own thread.
          FSound(std::make_shared<TMixExecutor>(*FWorker,
                                                std::make_unique<TSdlAudioDevice>(*FWorker, 2048),
                                                std::make_unique<TWebSongs>(),
                                                std::make_unique<TSoundFileReader>(), kEffectGain)) {
        FWorker->Run(FWorker, FSound);
    }
    ~TWebAudio() override { FWorker->Finish(); }

    // Speech said at one volume keeps it: silence cuts it off.
    void SetVolume(float gain) override {
        FSound->SetVolume(gain);
        FGain = gain;
        if (gain == 0) PageStopSpeaking();
    }

    // The browser's own speech reads the pages (WebReadable.h).
    std::string VoiceProblem() override { return PageVoiceProblem(); }
    void Speak(const std::vector<std::string>& linesUtf8) override {
        if (FGain > 0) PageSpeak(linesUtf8, FGain);
    }
    void StopSpeaking() override { PageStopSpeaking(); }
    bool Speaking() override { return PageSpeaking(); }

    void Poll() { FWorker->Poll(); }

private:
    const std::shared_ptr<TMixExecutor> FSound;
    float FGain = 1;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateWebAudio() { return std::make_unique<TWebAudio>(); }

void PollWebAudio(TAudioBackend& audio) {
    if (auto* web = dynamic_cast<TWebAudio*>(&audio)) web->Poll();
}
