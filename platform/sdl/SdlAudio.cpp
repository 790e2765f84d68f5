// Sound through SDL_mixer: wave effects on a channel of their own, a synthesised beep, and
// MIDI songs rendered by one FluidSynth synthesiser straight into SDL_mixer's music hook.
// The synthesiser and its General MIDI SoundFont are made once, at the first song, and kept;
// each song is a new FluidSynth player on that synthesiser, so a song change costs a file
// read and no SoundFont load.
//
// The game's thread never waits for SDL's audio thread. Every SDL_mixer call that takes the
// audio lock (and so waits while the audio callback runs) is made by a worker thread of this
// backend; the game's thread only queues commands for it. Should a callback hang (a
// synthesiser stuck on a hostile file), the worker waits for the lock for ever: once it has
// waited longer than the limit, the sound has stopped answering. The game then goes on
// silently with one message, and at the end the device is left open rather than waited for.
//
// Silence costs nothing: once nothing has sounded for a while the device is closed, and the
// next sound opens it again before it starts.
//
// The mix is 32-bit float, so nothing is clamped while channels are added up; music and
// effects have fixed gains with headroom, and a limiter on the final mix keeps every sample
// below full scale.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "SdlBackend.h"
#include "SdlTestHooks.h"
#include "SoundFiles.h"

namespace {

using TClock = std::chrono::steady_clock;

// Waves share one channel, so a new one cuts the one before off; the beep has its own.
constexpr int kWaveChannel = 0;
constexpr int kBeepChannel = 1;

// Caps on what is read into memory: a standard MIDI file is a few kilobytes, and a wave
// effect of several minutes fits easily.
constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr size_t kMaxWaveBytes = 256u << 20;

// How long a wait for the audio thread may take before the sound counts as hung;
// ZANBOLO_SOUND_WAIT_MS overrides it (tests on a loaded machine raise it).
constexpr int kDefaultWaitMs = 2000;

// Levels. FluidSynth at a gain of 1.2 plays as loud as SDL_mixer's own MIDI player did;
// the music is 2 dB under that and the effects 3 dB under their files, which leaves room
// for both at once. What still goes over the ceiling (-1 dBFS) the limiter takes down.
constexpr double kSynthGain = 1.2 * 0.794;  // -2 dB
constexpr int kEffectVolume = 91;           // of MIX_MAX_VOLUME (128): -3 dB
constexpr float kCeiling = 0.891f;
// The limiter's gain comes back up with a time constant of about 100 ms.
constexpr float kRelease = 1.0f / 4410;

// How long the device stays open with nothing to play.
constexpr auto kSilenceBeforeClosing = std::chrono::seconds(2);

// After a song's last voice has ended the synthesiser is still rendered this long, for its
// reverb to die away; after that a silent synthesiser costs nothing.
constexpr int kTailSeconds = 2;

// A short 880 Hz tone with soft edges.
std::vector<uint8_t> BeepWave() {
    constexpr uint32_t kRate = 22050;
    constexpr int kLength = kRate * 15 / 100;
    constexpr int kEdge = kRate / 200;
    std::vector<int16_t> samples(kLength);
    for (int i = 0; i < kLength; ++i) {
        const double edge = std::min(1.0, std::min(i, kLength - 1 - i) / double(kEdge));
        samples[i] = int16_t(8000 * edge * std::sin(2 * M_PI * 880 * i / kRate));
    }
    return MakeWaveFile(samples, kRate);
}

int WaitLimitMs() {
    constexpr long kMaxWaitMs = 600000;
    const char* text = std::getenv("ZANBOLO_SOUND_WAIT_MS");
    if (!text) return kDefaultWaitMs;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0 && value > 0 && value <= kMaxWaitMs) {
        return int(value);
    }
    std::fprintf(stderr,
                 "zanbolo: ZANBOLO_SOUND_WAIT_MS=%s is not a number of milliseconds from 1 to %ld; "
                 "waiting %d ms\n",
                 text, kMaxWaitMs, kDefaultWaitMs);
    return kDefaultWaitMs;
}

// libfluidsynth loads a SoundFont's samples in an OpenMP loop, whose team is as large as the
// machine unless the loading thread asks for less; the threads then wait spinning. libgomp is
// in the process whenever libfluidsynth was built with it.
void UseOneOpenMpThread() {
    using TSetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<TSetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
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

// Everything the worker thread, the audio callbacks and the game's thread share. It lives as
// long as its last user: a worker stuck behind a hung callback keeps it.
class TSound {
public:
    enum TKind { kLoad, kPlay, kStop, kFree, kWave, kWaveStop, kBeep, kQuit };
    struct TCommand {
        TKind Kind;
        std::string Path;
        bool Loop = false;
    };

    // The game's side. Queues a command, first dropping those it makes moot: a load or a
    // free every song command before it, a stop the plays still waiting (so that nothing
    // starts after it). Nothing is queued once the sound has stopped answering.
    void Give(TCommand command) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (HungLocked()) return;
            auto moot = [&](const TCommand& c) {
                switch (command.Kind) {
                    case kLoad:
                    case kFree: return c.Kind == kLoad || c.Kind == kPlay || c.Kind == kStop || c.Kind == kFree;
                    case kStop: return c.Kind == kPlay;
                    default: return false;
                }
            };
            FCommands.erase(std::remove_if(FCommands.begin(), FCommands.end(), moot), FCommands.end());
            FCommands.push_back(std::move(command));
        }
        FChanged.notify_all();
    }

    // Asks the worker to close everything and waits for it, unless it is stuck behind the
    // audio thread; true when it has finished and can be joined.
    bool Finish() {
        Give({kQuit, {}});
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            if (FFinished) return true;
            if (HungLocked()) {
                FAbandoned = true;
                return false;
            }
            FChanged.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    // For tests.
    bool Pending() {
        std::lock_guard<std::mutex> lock(FLock);
        return !FCommands.empty() || FBusy;
    }
    void WaitUntilIdle() {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [this] { return (FCommands.empty() && !FBusy) || FFinished; });
    }
    int SoundFontLoads() {
        std::lock_guard<std::mutex> lock(FLock);
        return FSoundFontLoads;
    }
    void HangCallback() { FHang = true; }
    bool DeviceOpen() const { return FDeviceOpen; }

    // The worker's side: opens the device, carries out the commands in their order, and
    // closes everything at the quit command.
    void Work() {
        UseOneOpenMpThread();
        Open();
        std::unique_lock<std::mutex> lock(FLock);
        FBusy = false;
        FChanged.notify_all();
        for (;;) {
            // While the device is open, it is looked at every half second for silence.
            while (FCommands.empty()) {
                if (!FDeviceOpen) {
                    FChanged.wait(lock);
                } else if (!FChanged.wait_for(lock, std::chrono::milliseconds(500),
                                              [this] { return !FCommands.empty(); })) {
                    lock.unlock();
                    CloseWhenSilent();
                    lock.lock();
                    if (FAbandoned) return;
                }
            }
            const TCommand command = std::move(FCommands.front());
            FCommands.pop_front();
            FBusy = true;
            lock.unlock();
            if (command.Kind == kQuit) {
                Close();
                lock.lock();
                FFinished = true;
                FChanged.notify_all();
                return;
            }
            if (FSoundOn) Do(command);
            lock.lock();
            FBusy = false;
            if (FAbandoned) return;
            FChanged.notify_all();
        }
    }

private:
    // True once a wait for the audio thread has gone on longer than the limit; the first
    // time, says so.
    bool HungLocked() {
        if (!FHung && FWaitingSince != TClock::time_point() &&
            TClock::now() - FWaitingSince > std::chrono::milliseconds(FWaitLimitMs)) {
            FHung = true;
            std::fprintf(stderr,
                         "zanbolo: the sound stopped answering (no reply for %d ms); the game goes "
                         "on silently\n",
                         FWaitLimitMs);
        }
        return FHung;
    }

    bool Abandoned() {
        std::lock_guard<std::mutex> lock(FLock);
        return FAbandoned;
    }

    // Runs a call that waits for the audio callback, timing the wait for the game's thread.
    template <typename F>
    void WithAudio(F call) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FWaitingSince = TClock::now();
        }
        call();
        std::lock_guard<std::mutex> lock(FLock);
        FWaitingSince = TClock::time_point();
    }

    // The first opening tells at once whether there is sound at all.
    void Open() {
        SilenceAlsaMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "zanbolo: no sound (%s); the game plays silently\n", SDL_GetError());
            return;
        }
        if (!OpenDevice()) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        FSoundOn = FAudioUp = true;
        const std::vector<uint8_t> beep = BeepWave();
        FBeep = Mix_LoadWAV_RW(SDL_RWFromConstMem(beep.data(), int(beep.size())), 1);
    }

    // Chunks loaded for one opening play on the next: every opening asks for the same format.
    bool OpenDevice() {
        if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
            std::fprintf(stderr, "zanbolo: no sound device (%s); the game plays silently\n",
                         Mix_GetError());
            return false;
        }
        FDeviceOpen = true;
        FSilentSince = TClock::time_point();
        Mix_QuerySpec(&FRate, nullptr, nullptr);  // before the hooks that read it
        WithAudio([this] {
            Mix_AllocateChannels(2);
            Mix_ReserveChannels(2);
            Mix_Volume(-1, kEffectVolume);
            Mix_HookMusic(&TSound::RenderSong, this);
            Mix_SetPostMix(&TSound::Limit, this);
        });
        return true;
    }

    // Before a sound starts; false when the device cannot be opened again.
    bool DeviceReady() {
        if (!FDeviceOpen && !OpenDevice()) FSoundOn = false;
        return FSoundOn;
    }

    void CloseDevice() {
        // SDL_mixer keeps its hooks across a close, for the next device it opens.
        WithAudio([] {
            Mix_HookMusic(nullptr, nullptr);
            Mix_SetPostMix(nullptr, nullptr);
            Mix_CloseAudio();
        });
        FDeviceOpen = false;
    }

    // Closes the device once neither a song nor a channel has sounded for a while.
    void CloseWhenSilent() {
        bool songSounds;
        WithAudio([&] {
            std::lock_guard<std::mutex> synthLock(FSynthLock);
            songSounds = FPlayer && (Rendering() || FTailFrames > 0);
        });
        if (songSounds || Mix_Playing(-1) > 0) {
            FSilentSince = TClock::time_point();
        } else if (FSilentSince == TClock::time_point()) {
            FSilentSince = TClock::now();
        } else if (TClock::now() - FSilentSince >= kSilenceBeforeClosing) {
            CloseDevice();
        }
    }

    void Close() {
        if (FAudioUp) {
            if (FDeviceOpen) CloseDevice();  // after this no callback runs
            if (Abandoned()) return;
            Mix_FreeChunk(FWave);
            Mix_FreeChunk(FBeep);
            if (FPlayer) delete_fluid_player(FPlayer);
            if (FSynth) delete_fluid_synth(FSynth);
            if (FSettings) delete_fluid_settings(FSettings);
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        // SDL keeps each thread's error text until the thread lets it go.
        SDL_TLSCleanup();
    }

    void Do(const TCommand& command) {
        switch (command.Kind) {
            case kLoad:
                StopSong();
                FSongBytes.clear();
                Read(command.Path, kMaxMidiBytes, CheckMidiFile, FSongBytes);
                break;
            case kPlay: PlaySong(command.Loop); break;
            case kStop: StopSong(); break;
            case kFree:
                StopSong();
                FSongBytes.clear();
                break;
            case kWave: PlayWave(command.Path, command.Loop); break;
            case kWaveStop: FreeWave(); break;
            case kBeep:
                if (FBeep && DeviceReady()) {
                    WithAudio([this] { Mix_PlayChannel(kBeepChannel, FBeep, 0); });
                }
                break;
            case kQuit: break;
        }
    }

    // Each play is a new player from the start of the song; the player resets the
    // synthesiser as it starts.
    void PlaySong(bool loop) {
        if (FSongBytes.empty() || !DeviceReady() || !Synth()) return;
        StopSong();
        WithAudio([&] {
            std::lock_guard<std::mutex> synthLock(FSynthLock);
            FPlayer = new_fluid_player(FSynth);
            if (FPlayer &&
                fluid_player_add_mem(FPlayer, FSongBytes.data(), FSongBytes.size()) == FLUID_OK) {
                // Loop counts: -1 repeats without a gap, 1 plays once.
                fluid_player_set_loop(FPlayer, loop ? -1 : 1);
                fluid_player_play(FPlayer);
            }
        });
    }

    // Stops at once: with the player gone nothing more is rendered. The voices it left are
    // cut by one block rendered to nowhere, and the reset that follows empties the reverb
    // and chorus, so that nothing of this song sounds at the start of the next.
    void StopSong() {
        if (!FPlayer) return;
        WithAudio([this] {
            std::lock_guard<std::mutex> synthLock(FSynthLock);
            delete_fluid_player(FPlayer);
            FPlayer = nullptr;
            fluid_synth_all_sounds_off(FSynth, -1);
            float nowhere[2 * 64];
            fluid_synth_write_float(FSynth, 64, nowhere, 0, 2, nowhere, 1, 2);
            fluid_synth_system_reset(FSynth);
        });
    }

    // The synthesiser with its SoundFont, made at the first song: the first SoundFont of
    // SDL_mixer's list (SDL_SOUNDFONTS, or the places SDL_mixer looks) that loads, else
    // FluidSynth's default one. Null, said once, when there is none.
    fluid_synth_t* Synth() {
        if (FSynth || FNoSynth) return FSynth;
        FSettings = new_fluid_settings();
        fluid_settings_setnum(FSettings, "synth.sample-rate", FRate);
        fluid_settings_setnum(FSettings, "synth.gain", kSynthGain);
        // The player is driven by the samples rendered, not by a timer thread of its own.
        fluid_settings_setstr(FSettings, "player.timing-source", "sample");
        fluid_synth_t* synth = new_fluid_synth(FSettings);
        std::vector<std::string> tried;
        if (const char* list = Mix_GetSoundFonts()) {
            std::string paths = list;
            for (size_t at = 0; at <= paths.size();) {
                const size_t end = std::min(paths.find_first_of(":;", at), paths.size());
                if (end > at) tried.push_back(paths.substr(at, end - at));
                at = end + 1;
            }
        }
        char* fallback = nullptr;
        if (fluid_settings_dupstr(FSettings, "synth.default-soundfont", &fallback) == FLUID_OK &&
            fallback) {
            tried.push_back(fallback);
        }
        fluid_free(fallback);
        for (const std::string& path : tried) {
            if (!synth || !fluid_is_soundfont(path.c_str())) continue;
            {
                std::lock_guard<std::mutex> lock(FLock);
                ++FSoundFontLoads;
            }
            if (fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) {
                WithAudio([&] {
                    std::lock_guard<std::mutex> synthLock(FSynthLock);
                    FSynth = synth;
                });
                return FSynth;
            }
        }
        std::string where;
        for (const std::string& path : tried) where += (where.empty() ? "" : ", ") + path;
        std::fprintf(stderr, "zanbolo: no General MIDI SoundFont (looked for %s); music plays silently\n",
                     where.empty() ? "none named" : where.c_str());
        if (synth) delete_fluid_synth(synth);
        FNoSynth = true;
        return nullptr;
    }

    // A file that cannot be played still cuts the sound before it off.
    void PlayWave(const std::string& nativePath, bool loop) {
        FreeWave();
        std::vector<uint8_t> bytes;
        if (!Read(nativePath, kMaxWaveBytes, CheckWaveFile, bytes) || !DeviceReady()) return;
        FitWaveSizes(bytes);
        FWave = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
        if (!FWave) {
            Report(nativePath, std::string("not played, ") + Mix_GetError());
            return;
        }
        WithAudio([&] { Mix_PlayChannel(kWaveChannel, FWave, loop ? -1 : 0); });
    }

    // Halting waits for the mixer to let go of the chunk, so it can be freed.
    void FreeWave() {
        if (!FWave) return;
        WithAudio([this] {
            if (FDeviceOpen) Mix_HaltChannel(kWaveChannel);
            Mix_FreeChunk(FWave);
        });
        FWave = nullptr;
    }

    // Reads the file and checks its structure; false, with a line on standard error, when
    // it cannot be played.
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
        bytes.clear();
        return false;
    }

    // Each file's trouble is told once, not at every battle hit.
    void Report(const std::string& path, const std::string& what) {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FReported.insert(path + '\n' + what).second) return;
        const std::string shown = VisibleNuls(path);  // as an error's message shows it
        const std::string line =
            what.compare(0, shown.size(), shown) == 0 ? what : shown + ": " + what;
        std::fprintf(stderr, "zanbolo: %s; playing silence\n", VisibleNuls(line).c_str());
    }

    // The audio thread's side. The music hook writes the song into the silent stream the
    // channels are then added to; the post-mix hook limits the sum.
    static void RenderSong(void* self, Uint8* stream, int bytes) {
        static_cast<TSound*>(self)->RenderSong(reinterpret_cast<float*>(stream), bytes / 8);
    }
    // The player moves on only as samples are rendered; a song played to its end is rendered
    // until its last note and its reverb have died away.
    bool Rendering() {
        return fluid_player_get_status(FPlayer) == FLUID_PLAYER_PLAYING ||
               fluid_synth_get_active_voice_count(FSynth) > 0;
    }
    void RenderSong(float* stereo, int frames) {
        std::lock_guard<std::mutex> synthLock(FSynthLock);
        if (!FPlayer) return;
        if (Rendering()) {
            FTailFrames = kTailSeconds * FRate;
        } else if (FTailFrames <= 0) {
            return;
        } else {
            FTailFrames -= frames;
        }
        fluid_synth_write_float(FSynth, frames, stereo, 0, 2, stereo, 1, 2);
    }

    // A peak limiter: the gain drops at once to keep a frame under the ceiling and comes back
    // slowly, so the music is not pumped by every hit.
    static void Limit(void* self, Uint8* stream, int bytes) {
        static_cast<TSound*>(self)->Limit(reinterpret_cast<float*>(stream), bytes / 8);
    }
    void Limit(float* stereo, int frames) {
        while (FHang) SDL_Delay(10);  // the stand-in for a callback that never returns
        float gain = FLimiterGain;
        for (int i = 0; i < frames; ++i) {
            float& left = stereo[2 * i];
            float& right = stereo[2 * i + 1];
            const float peak = std::max(std::fabs(left), std::fabs(right));
            if (!(peak == peak)) {  // NaN
                left = right = 0;
                continue;
            }
            gain += (1 - gain) * kRelease;
            if (peak * gain > kCeiling) gain = kCeiling / peak;
            left *= gain;
            right *= gain;
        }
        FLimiterGain = gain;
    }

    const int FWaitLimitMs = WaitLimitMs();

    // The worker's own.
    bool FAudioUp = false;     // SDL's sound and the mixer are up, to be shut down at the end
    bool FSoundOn = false;     // commands are carried out: a device could be opened
    std::atomic<bool> FDeviceOpen{false};  // and is open now
    TClock::time_point FSilentSince;
    int FRate = 44100;
    Mix_Chunk* FWave = nullptr;
    Mix_Chunk* FBeep = nullptr;
    std::vector<uint8_t> FSongBytes;
    fluid_settings_t* FSettings = nullptr;
    bool FNoSynth = false;

    // Changed by the worker and read by the music hook, both under FSynthLock: the worker's
    // wait for it is a wait for the audio thread.
    std::mutex FSynthLock;
    fluid_synth_t* FSynth = nullptr;
    fluid_player_t* FPlayer = nullptr;
    int FTailFrames = 0;
    // The audio callbacks' own.
    float FLimiterGain = 1;
    std::atomic<bool> FHang{false};

    // FLock guards the commands and the rest below.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TCommand> FCommands;
    bool FBusy = true;        // the worker is opening the device or carrying out a command
    bool FFinished = false;   // the worker has closed everything
    bool FAbandoned = false;  // the game has given the worker up
    bool FHung = false;
    TClock::time_point FWaitingSince;  // when the worker began to wait for the audio thread
    int FSoundFontLoads = 0;
    std::set<std::string> FReported;
};

class TSdlAudio final : public TAudioBackend {
public:
    TSdlAudio() : FSound(std::make_shared<TSound>()) {
        FWorker = std::thread([sound = FSound] { sound->Work(); });
    }

    // A worker stuck behind the audio thread is left to it, with the device it holds.
    ~TSdlAudio() override {
        if (FSound->Finish()) {
            FWorker.join();
        } else {
            FWorker.detach();
        }
    }

    void MidiLoad(const std::string& nativePath) override { FSound->Give({TSound::kLoad, nativePath}); }
    void MidiPlay(bool loop) override { FSound->Give({TSound::kPlay, {}, loop}); }
    void MidiStop() override { FSound->Give({TSound::kStop, {}}); }
    void MidiFree() override { FSound->Give({TSound::kFree, {}}); }
    void WavePlay(const std::string& nativePath, bool loop) override {
        FSound->Give({TSound::kWave, nativePath, loop});
    }
    void WaveStop() override { FSound->Give({TSound::kWaveStop, {}}); }
    void Beep() override { FSound->Give({TSound::kBeep, {}}); }

    TSound& Sound() { return *FSound; }

private:
    std::shared_ptr<TSound> FSound;
    std::thread FWorker;
};

// The test hooks take the backend CreateSdlAudio made; any other is a mistake in the test.
TSound& SoundOf(TAudioBackend& audio) {
    auto* sdl = dynamic_cast<TSdlAudio*>(&audio);
    if (!sdl) throw std::logic_error("an SDL sound test hook was given another audio backend");
    return sdl->Sound();
}

}  // namespace

std::unique_ptr<TAudioBackend> CreateSdlAudio() { return std::make_unique<TSdlAudio>(); }

bool SdlSoundPending(TAudioBackend& audio) { return SoundOf(audio).Pending(); }
void WaitForSdlSound(TAudioBackend& audio) { SoundOf(audio).WaitUntilIdle(); }
int SdlSoundFontLoads(TAudioBackend& audio) { return SoundOf(audio).SoundFontLoads(); }
void HangSdlAudioCallback(TAudioBackend& audio) { SoundOf(audio).HangCallback(); }
bool SdlSoundDeviceOpen(TAudioBackend& audio) { return SoundOf(audio).DeviceOpen(); }
