// The SDL sound backend: wave effects on a channel of their own, a synthesised beep on
// another, and MIDI songs, all sounded by the game's own mix on SDL's audio thread.
//
// Offers: CreateSdlAudio (SdlBackend.h) and the sound's test hooks (SdlTestHooks.h).
// Depends on: the worker, the mix and its executor (platform/mix/), the device
// (SdlAudioDevice.h), the song player (SongPlayer.h), and the reading of the sound files
// (SoundFileReader.h).
// Used by: main.cpp (through UseSdlBackends) and the SDL sound tests.
//
// The game's thread never waits for SDL's audio thread: it only queues commands for the
// worker, whose thread carries them out with the mix's executor. Should a callback hang, the
// game goes on silently with one message, and at the end the device is left open rather than
// waited for.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "MixExecutor.h"
#include "SdlAudioDevice.h"
#include "SdlBackend.h"
#include "SdlTestHooks.h"
#include "SongPlayer.h"
#include "SoundFileReader.h"
#include "QueuedAudio.h"
#include "SdlVoice.h"
#include "SoundWorker.h"

namespace {

// Levels. FluidSynth at a gain of 1.2 plays as loud as SDL_mixer's own MIDI player did;
// the music is 2 dB under that and the effects 3 dB under their files (91 of SDL_mixer's
// 128), which leaves room for both at once. What still goes over the ceiling the limiter
// takes down. The browser's page sets the same levels.
constexpr double kSynthGain = 1.2 * 0.794;  // -2 dB
constexpr float kEffectGain = 91.0f / 128;

// The SoundFonts to try, in order: those SDL_SOUNDFONTS names, else the one the game is
// packaged with, so that the music sounds the same on every machine (the system's own
// default, which SDL_mixer would prefer, is any font that happens to be installed, of any
// size and level). The song player adds FluidSynth's default when none of them loads.
std::vector<std::string> SoundFontList() {
    std::vector<std::string> paths;
    const char* named = std::getenv("SDL_SOUNDFONTS");
    const std::string text = named && *named ? named : ZANBOLO_SOUNDFONT;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find_first_of(":;", at), text.size());
        if (end > at) paths.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return paths;
}

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound device ALSA prints its own lines on standard error (eight of them on a
// machine with no sound card) before SDL reports the failure, which the game then says in one
// line. SDL loads ALSA when its sound starts; loaded here first, and kept loaded, the library
// is told to keep its messages to itself.
void SilenceAlsaMessages() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using TSetHandler = int (*)(THandler);
    if (auto setHandler = reinterpret_cast<TSetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(IgnoreAlsaMessage);
}

// The songs: one FluidSynth player, made at the first song and kept. Each play is a new
// player from the start of the song.
class TSdlSongs final : public TSongSource {
public:
    bool Ready(int rate) override {
        if (!FPlayer) {
            FPlayer = std::make_shared<TSongPlayer>(rate, kSynthGain);
            FPlayer->Prepare(FNamed);
        }
        const bool ready = FPlayer->Ready(SoundFontList());
        TellFonts();
        return ready;
    }
    // The SoundFont is cut to the songs the story names.
    void Prepare(const std::vector<std::string>& paths) override { FNamed = paths; }
    void ReadyFor(const std::vector<uint8_t>& bytes) override {
        FPlayer->ReadyFor(bytes);
        TellFonts();
    }
    std::shared_ptr<TMusicSource> Start(const std::string&, const std::vector<uint8_t>& bytes,
                                        bool loop) override {
        if (FPlayer->Start(bytes, loop)) return FPlayer;
        return nullptr;
    }
    void Stop() override { FPlayer->Reset(); }

    // For tests.
    std::vector<std::string> SoundFontsLoaded() {
        std::lock_guard<std::mutex> lock(FTestLock);
        return FFontsLoaded;
    }
    // The next buffer of the song stalls (set before a song starts, so not under the mix).
    void Stall(int milliseconds) {
        if (FPlayer) FPlayer->Stall(milliseconds);
    }

private:
    void TellFonts() {
        std::lock_guard<std::mutex> lock(FTestLock);
        FFontsLoaded = FPlayer->SoundFontsLoaded();
    }

    std::shared_ptr<TSongPlayer> FPlayer;
    std::vector<std::string> FNamed;
    std::mutex FTestLock;
    std::vector<std::string> FFontsLoaded;
};

class TSdlAudio final : public TQueuedAudio {
public:
    TSdlAudio() : TQueuedAudio(TSoundWorker::TThreading::Thread) {
        auto songs = std::make_unique<TSdlSongs>();
        FSongs = songs.get();
        // Buffers of 1024 frames (23 ms at 44.1 kHz).
        auto device = std::make_unique<TSdlAudioDevice>(*FWorker, 1024, &SilenceAlsaMessages);
        FSound = std::make_shared<TMixExecutor>(*FWorker, std::move(device), std::move(songs),
                                                std::make_unique<TSoundFileReader>(), kEffectGain);
        FWorker->Run(FWorker, FSound);
        FVoice.emplace([worker = FWorker](TSoundCommand command) { worker->Give(std::move(command)); });
    }
    // A worker stuck behind the audio thread is left to it, with the device it holds. The
    // voice ends first: it gives the worker commands.
    ~TSdlAudio() override {
        FVoice.reset();
        FWorker->Finish();
    }

    // Takes no lock: the mix reads it at its next buffer.
    void SetVolume(float gain) override { FSound->SetVolume(gain); }

    std::string VoiceProblem() override { return FVoice->Problem(); }
    void Speak(const std::vector<std::string>& linesUtf8) override { FVoice->Speak(linesUtf8); }
    void StopSpeaking() override { FVoice->Stop(); }
    // A piece still to be made, given to the worker and not yet in the mix, or sounding; a
    // sound that has stopped answering says nothing more.
    bool Speaking() override {
        if (FWorker->Hung()) return false;
        return FVoice->Busy() || FWorker->Pending() || FSound->VoiceSounding();
    }

    TSoundWorker& Worker() { return *FWorker; }
    TMixExecutor& Sound() { return *FSound; }
    TSdlSongs& Songs() { return *FSongs; }

private:
    std::shared_ptr<TMixExecutor> FSound;
    TSdlSongs* FSongs;  // the executor's
    std::optional<TSdlVoice> FVoice;
};

// The test hooks take the backend CreateSdlAudio made; any other is a mistake in the test.
TSdlAudio& SdlAudioOf(TAudioBackend& audio) {
    auto* sdl = dynamic_cast<TSdlAudio*>(&audio);
    if (!sdl) throw std::logic_error("an SDL sound test hook was given another audio backend");
    return *sdl;
}

}  // namespace

std::unique_ptr<TAudioBackend> CreateSdlAudio() { return std::make_unique<TSdlAudio>(); }

bool SdlSoundPending(TAudioBackend& audio) { return SdlAudioOf(audio).Worker().Pending(); }
void WaitForSdlSound(TAudioBackend& audio) { SdlAudioOf(audio).Worker().WaitUntilIdle(); }
std::vector<std::string> SdlSoundFontsLoaded(TAudioBackend& audio) {
    return SdlAudioOf(audio).Songs().SoundFontsLoaded();
}
void HangSdlAudioCallback(TAudioBackend& audio) { SdlAudioOf(audio).Songs().Stall(-1); }
void StallSdlAudioCallback(TAudioBackend& audio, int milliseconds) {
    SdlAudioOf(audio).Songs().Stall(milliseconds);
}
bool SdlSoundDeviceOpen(TAudioBackend& audio) {
    return SdlAudioOf(audio).Sound().DeviceOpen();
}
