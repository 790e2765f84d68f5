// The SDL sound backend: wave effects on a channel of their own, a synthesised beep on
// another, and MIDI songs, all sounded by the game's own mix on SDL's audio thread.
//
// Offers: CreateSdlAudio (SdlBackend.h) and the sound's test hooks (SdlTestHooks.h).
// Depends on: the worker and the mix (platform/mix/), the device (SdlAudioDevice.h), the song
// player (SongPlayer.h), and the sound file checks
// (SoundFiles.h) and its reading of them (SoundFileReader.h).
// Used by: main.cpp (through UseSdlBackends) and the SDL sound tests.
//
// The game's thread never waits for SDL's audio thread: it only queues commands for the
// worker, which carries them out here (TSdlSound). Should a callback hang, the game goes on
// silently with one message, and at the end the device is left open rather than waited for.
// Silence costs nothing: once nothing has sounded for a while the device is closed, and the
// next sound opens it again before it starts.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Mix.h"
#include "SdlAudioDevice.h"
#include "SdlBackend.h"
#include "SdlTestHooks.h"
#include "SongPlayer.h"
#include "SoundFileReader.h"
#include "SoundFiles.h"
#include "QueuedAudio.h"
#include "SoundWorker.h"

namespace {

using TClock = std::chrono::steady_clock;

// Waves share one channel, so a new one cuts the one before off; the beep has its own.
constexpr int kWaveChannel = 0;
constexpr int kBeepChannel = 1;

// Caps on what is read into memory: a standard MIDI file is a few kilobytes, and a wave
// effect of several minutes fits easily.
constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr size_t kMaxWaveBytes = 256u << 20;

// Levels. FluidSynth at a gain of 1.2 plays as loud as SDL_mixer's own MIDI player did;
// the music is 2 dB under that and the effects 3 dB under their files (91 of SDL_mixer's
// 128), which leaves room for both at once. What still goes over the ceiling the limiter
// takes down.
constexpr double kSynthGain = 1.2 * 0.794;  // -2 dB
constexpr float kEffectGain = 91.0f / 128;

// How long the device stays open with nothing to play.
constexpr auto kSilenceBeforeClosing = std::chrono::seconds(2);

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

// What the worker carries out: everything of the sound but the queue.
class TSdlSound final : public TSoundExecutor {
public:
    explicit TSdlSound(TSoundWorker& worker) : FWorker(worker), FDevice(worker) {}

    void Start() override {
        FSoundOn = FDevice.Start(FMix);
        if (!FSoundOn) return;
        std::string why;
        FBeep = FDevice.LoadClip(MakeBeepWave(), why);
        FSong = std::make_shared<TSongPlayer>(FDevice.Rate(), kSynthGain);
    }

    void Do(const TSoundCommand& command) override {
        if (!FSoundOn) return;
        switch (command.Kind) {
            case TSoundCommand::kLoad:
                StopSong();
                FSongBytes.clear();
                FFiles.Read(command.Path, kMaxMidiBytes, CheckMidiFile, FSongBytes);
                break;
            case TSoundCommand::kPlay: PlaySong(command.Loop); break;
            case TSoundCommand::kStop: StopSong(); break;
            case TSoundCommand::kFree:
                StopSong();
                FSongBytes.clear();
                break;
            case TSoundCommand::kWave: PlayWave(command.Path, command.Loop); break;
            case TSoundCommand::kWaveStop:
                FWorker.Timed([this] { FMix->Stop(kWaveChannel); });
                break;
            case TSoundCommand::kBeep:
                if (FBeep && DeviceReady()) {
                    FWorker.Timed([this] { FMix->Play(kBeepChannel, FBeep, false); });
                }
                break;
            case TSoundCommand::kQuit: break;
        }
    }

    bool DeviceOpen() override { return FDevice.IsOpen(); }

    // Closes the device once nothing has sounded for a while.
    void Idle() override {
        bool sounds = false;
        FWorker.Timed([&] { sounds = FMix->Sounding(); });
        if (sounds) {
            FSilentSince = TClock::time_point();
        } else if (FSilentSince == TClock::time_point()) {
            FSilentSince = TClock::now();
        } else if (TClock::now() - FSilentSince >= kSilenceBeforeClosing) {
            FDevice.Close();
        }
    }

    void Finish() override { FDevice.Shutdown(); }
    void LeftBehind() override { FDevice.LeftBehind(); }

    void SetVolume(float gain) { FMix->SetVolume(gain); }

    // For tests.
    std::vector<std::string> SoundFontsLoaded() {
        std::lock_guard<std::mutex> lock(FTestLock);
        return FFontsLoaded;
    }
    void Stall(int milliseconds) {
        if (FSong) FSong->Stall(milliseconds);
    }

private:
    // Before a sound starts; false when the device cannot be opened again.
    bool DeviceReady() {
        if (!FDevice.IsOpen()) {
            FSilentSince = TClock::time_point();
            if (!FDevice.Open()) FSoundOn = false;
        }
        return FSoundOn;
    }

    // Each play is a new player from the start of the song.
    void PlaySong(bool loop) {
        if (FSongBytes.empty() || !DeviceReady() || !FSong->Ready(SoundFontList())) return;
        {
            std::lock_guard<std::mutex> lock(FTestLock);
            FFontsLoaded = FSong->SoundFontsLoaded();
        }
        StopSong();
        // FluidSynth reads the song's events as it starts, here: a very large song takes
        // long, and counts as a wait, so that the end does not wait for it without a bound.
        bool started = false;
        FWorker.Timed([&] { started = FSong->Start(FSongBytes, loop); });
        if (started) FWorker.Timed([this] { FMix->SetMusic(FSong); });
    }

    // The mix takes the song's last moment as a fade; then the player is the worker's again.
    void StopSong() {
        if (!FSong || !FSong->HasSong()) return;
        FWorker.Timed([this] { FMix->StopMusic(); });
        FSong->Reset();
    }

    // A file that cannot be played still cuts the sound before it off.
    void PlayWave(const std::string& nativePath, bool loop) {
        std::vector<uint8_t> bytes;
        if (!FFiles.Read(nativePath, kMaxWaveBytes, CheckWaveFile, bytes) || !DeviceReady()) {
            FWorker.Timed([this] { FMix->Stop(kWaveChannel); });
            return;
        }
        FitWaveSizes(bytes);
        std::string why;
        TClip clip = FDevice.LoadClip(bytes, why);
        if (!clip) {
            FFiles.Report(nativePath, "not played, " + why);
            FWorker.Timed([this] { FMix->Stop(kWaveChannel); });
            return;
        }
        FWorker.Timed([&] { FMix->Play(kWaveChannel, std::move(clip), loop); });
    }

    TSoundWorker& FWorker;
    const std::shared_ptr<TMix> FMix = std::make_shared<TMix>(44100, kEffectGain);
    TSdlAudioDevice FDevice;
    std::shared_ptr<TSongPlayer> FSong;
    bool FSoundOn = false;  // commands are carried out: a device could be opened
    TClock::time_point FSilentSince;
    TClip FBeep;
    std::vector<uint8_t> FSongBytes;
    TSoundFileReader FFiles;

    std::mutex FTestLock;
    std::vector<std::string> FFontsLoaded;
};

class TSdlAudio final : public TQueuedAudio {
public:
    TSdlAudio()
        : TQueuedAudio(TSoundWorker::TThreading::Thread),
          FSound(std::make_shared<TSdlSound>(*FWorker)) {
        FWorker->Run(FWorker, FSound);
    }
    // A worker stuck behind the audio thread is left to it, with the device it holds.
    ~TSdlAudio() override { FWorker->Finish(); }

    // Takes no lock: the mix reads it at its next buffer.
    void SetVolume(float gain) override { FSound->SetVolume(gain); }

    TSoundWorker& Worker() { return *FWorker; }
    TSdlSound& Sound() { return *FSound; }

private:
    const std::shared_ptr<TSdlSound> FSound;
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
    return SdlAudioOf(audio).Sound().SoundFontsLoaded();
}
void HangSdlAudioCallback(TAudioBackend& audio) { SdlAudioOf(audio).Sound().Stall(-1); }
void StallSdlAudioCallback(TAudioBackend& audio, int milliseconds) {
    SdlAudioOf(audio).Sound().Stall(milliseconds);
}
bool SdlSoundDeviceOpen(TAudioBackend& audio) {
    return SdlAudioOf(audio).Sound().DeviceOpen();
}
