// Sound through SDL_mixer: MIDI rendered by FluidSynth with the General MIDI SoundFont it
// finds by itself, wave effects on one channel of their own, and a synthesised beep.
// Loading a song builds a synthesiser and reads the whole SoundFont, so songs load and
// start on a worker thread of their own and the game's thread never waits for them.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "SdlBackend.h"
#include "SdlTestHooks.h"
#include "SoundFiles.h"

namespace {

// Waves share one channel, so a new one cuts the one before off; the beep has its own.
constexpr int kWaveChannel = 0;
constexpr int kBeepChannel = 1;

// Caps on what is read into memory: a standard MIDI file is a few kilobytes, and a wave
// effect of several minutes fits easily.
constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr size_t kMaxWaveBytes = 256u << 20;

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

class TSdlAudio final : public TAudioBackend {
public:
    TSdlAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "zanbolo: no sound (%s); the game plays silently\n",
                         SDL_GetError());
            return;
        }
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            std::fprintf(stderr, "zanbolo: no sound device (%s); the game plays silently\n",
                         Mix_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        FOpen = true;
        Mix_AllocateChannels(2);
        Mix_ReserveChannels(2);
        const std::vector<uint8_t> beep = BeepWave();
        FBeep = Mix_LoadWAV_RW(SDL_RWFromConstMem(beep.data(), int(beep.size())), 1);
        // SDL keeps each thread's error text until the thread lets it go.
        FWorker = std::thread([this] {
            Work();
            SDL_TLSCleanup();
        });
    }

    ~TSdlAudio() override {
        if (!FOpen) return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FCommands.clear();
            FQuit = true;
        }
        FChanged.notify_all();
        FWorker.join();
        Mix_HaltChannel(-1);
        FreeSong();
        FreeWave();
        Mix_FreeChunk(FBeep);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A load or a free makes every song command before it moot, and the song that plays
    // stops at once; a stop drops the plays still waiting, so that nothing starts after it.
    void MidiLoad(const std::string& nativePath) override { Replace({kLoad, nativePath}); }
    void MidiFree() override { Replace({kFree, {}}); }

    void MidiPlay(bool loop) override {
        if (!FOpen) return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FCommands.push_back({kPlay, {}, loop});
        }
        FChanged.notify_all();
    }

    void MidiStop() override {
        if (!FOpen) return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FCommands.erase(std::remove_if(FCommands.begin(), FCommands.end(),
                                           [](const TCommand& c) { return c.Kind == kPlay; }),
                            FCommands.end());
            Mix_HaltMusic();
        }
        FChanged.notify_all();
    }

    // Waits until the worker has carried out every song command given so far.
    void WaitForSongs() {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [this] { return Idle(); });
    }
    bool SongsPending() {
        std::lock_guard<std::mutex> lock(FLock);
        return !Idle();
    }

    // A file that cannot be played still cuts the sound before it off.
    void WavePlay(const std::string& nativePath, bool loop) override {
        FreeWave();
        std::vector<uint8_t> bytes;
        if (!FOpen || !Read(nativePath, kMaxWaveBytes, CheckWaveFile, bytes)) return;
        FitWaveSizes(bytes);
        FWave = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
        if (!FWave) {
            Report(nativePath, std::string("not played, ") + Mix_GetError());
            return;
        }
        Mix_PlayChannel(kWaveChannel, FWave, loop ? -1 : 0);
    }

    void WaveStop() override { FreeWave(); }

    void Beep() override {
        if (FBeep) Mix_PlayChannel(kBeepChannel, FBeep, 0);
    }

private:
    enum TKind { kLoad, kPlay, kFree };
    struct TCommand {
        TKind Kind;
        std::string Path;
        bool Loop = false;
    };

    void Replace(TCommand command) {
        if (!FOpen) return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FCommands.assign(1, std::move(command));
            Mix_HaltMusic();
        }
        FChanged.notify_all();
    }

    bool Idle() const { return FCommands.empty() && !FBusy; }

    // Carries out the song commands in order. A play starts under the lock, so a stop
    // given meanwhile halts it or drops it; loading, the slow part, runs without it.
    void Work() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            FChanged.wait(lock, [this] { return FQuit || !FCommands.empty(); });
            if (FQuit) return;
            const TCommand command = std::move(FCommands.front());
            FCommands.pop_front();
            if (command.Kind == kPlay) {
                // Loop counts 0 and 1 both play once; -1 repeats without a gap.
                if (FSong) Mix_PlayMusic(FSong, command.Loop ? -1 : 0);
            } else {
                FBusy = true;
                lock.unlock();
                FreeSong();
                if (command.Kind == kLoad) LoadSong(command.Path);
                lock.lock();
                FBusy = false;
            }
            FChanged.notify_all();
        }
    }

    void LoadSong(const std::string& nativePath) {
        if (!Read(nativePath, kMaxMidiBytes, CheckMidiFile, FSongBytes)) return;
        // The song reads its bytes from memory while it plays; they live until it is freed.
        SDL_RWops* source = SDL_RWFromConstMem(FSongBytes.data(), int(FSongBytes.size()));
        FSong = Mix_LoadMUSType_RW(source, MUS_MID, 1);
        if (FSong) return;
        Report(nativePath, std::string("not played, ") + Mix_GetError());
        FSongBytes.clear();
    }

    void FreeSong() {
        if (!FSong) return;
        Mix_FreeMusic(FSong);  // halts it first
        FSong = nullptr;
        FSongBytes.clear();
    }

    // Halting waits for the mixer to let go of the chunk, so it can be freed.
    void FreeWave() {
        if (!FWave) return;
        Mix_HaltChannel(kWaveChannel);
        Mix_FreeChunk(FWave);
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

    bool FOpen = false;
    Mix_Chunk* FWave = nullptr;
    Mix_Chunk* FBeep = nullptr;

    // The worker's own: the song it loaded and the bytes it plays from.
    Mix_Music* FSong = nullptr;
    std::vector<uint8_t> FSongBytes;

    // FLock guards the song commands, the worker's state and the troubles already told.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TCommand> FCommands;
    bool FBusy = false;  // loading or freeing a song
    bool FQuit = false;
    std::set<std::string> FReported;
    std::thread FWorker;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateSdlAudio() { return std::make_unique<TSdlAudio>(); }

void WaitForSdlSongs(TAudioBackend& audio) { static_cast<TSdlAudio&>(audio).WaitForSongs(); }
bool SdlSongsPending(TAudioBackend& audio) { return static_cast<TSdlAudio&>(audio).SongsPending(); }
