#include "SongPlayer.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "Exceptions.h"
#include "Files.h"
#include "Tell.h"

namespace {

// After a song's last voice has ended the synthesiser is still rendered this long, for its
// reverb to die away.
constexpr int kTailSeconds = 2;

// FluidSynth renders in blocks of this many frames (and hands out what a call leaves of one
// at the next call); the first block of a song reads its file.
constexpr int kBlockFrames = 64;

// The blocks rendered to nowhere after a song is freed.
constexpr int kDrainBlocks = 4;

// libfluidsynth loads a SoundFont's samples in an OpenMP loop, whose team is as large as the
// machine unless the loading thread asks for less; the threads then wait spinning. libgomp is
// in the process whenever libfluidsynth was built with it.
void UseOneOpenMpThread() {
    using TSetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<TSetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

// A SoundFont larger than this is loaded whole rather than read to be cut.
constexpr size_t kMaxCutFontBytes = size_t(1) << 30;
// Songs larger than this are not played (SdlAudio.cpp), and count for nothing here.
constexpr size_t kMaxSongBytes = size_t(16) << 20;

// ---- SoundFonts from memory, through the file calls of FluidSynth's own loader: a name
// stands for bytes while FluidSynth loads them; every other name is a file.
std::mutex gServedLock;
std::map<std::string, const std::vector<uint8_t>*> gServed;

struct TFontFile {
    FILE* File = nullptr;
    const std::vector<uint8_t>* Bytes = nullptr;
    size_t At = 0;
};

void* OpenFontFile(const char* name) {
    {
        std::lock_guard<std::mutex> lock(gServedLock);
        const auto served = gServed.find(name);
        if (served != gServed.end()) return new TFontFile{nullptr, served->second, 0};
    }
    FILE* file = std::fopen(name, "rb");
    return file ? new TFontFile{file, nullptr, 0} : nullptr;
}

int ReadFontFile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* f = static_cast<TFontFile*>(handle);
    if (count < 0) return FLUID_FAILED;
    if (f->File) {
        return std::fread(buffer, 1, size_t(count), f->File) == size_t(count) ? FLUID_OK
                                                                             : FLUID_FAILED;
    }
    if (uint64_t(count) > f->Bytes->size() - f->At) return FLUID_FAILED;
    std::memcpy(buffer, f->Bytes->data() + f->At, size_t(count));
    f->At += size_t(count);
    return FLUID_OK;
}

int SeekFontFile(void* handle, fluid_long_long_t offset, int origin) {
    auto* f = static_cast<TFontFile*>(handle);
    if (f->File) return fseeko(f->File, off_t(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
    const auto size = fluid_long_long_t(f->Bytes->size());
    const fluid_long_long_t base = origin == SEEK_SET   ? 0
                                   : origin == SEEK_CUR ? fluid_long_long_t(f->At)
                                                        : size;
    if (offset < -base || offset > size - base) return FLUID_FAILED;
    f->At = size_t(base + offset);
    return FLUID_OK;
}

fluid_long_long_t TellFontFile(void* handle) {
    auto* f = static_cast<TFontFile*>(handle);
    return f->File ? fluid_long_long_t(ftello(f->File)) : fluid_long_long_t(f->At);
}

int CloseFontFile(void* handle) {
    auto* f = static_cast<TFontFile*>(handle);
    if (f->File) std::fclose(f->File);
    delete f;
    return FLUID_OK;
}

// FluidSynth keys the samples it holds on the file they came from and that file's time, and
// warns at each load of a SoundFont without a file to take the time of: one from memory.
// That warning is dropped; every other goes where it went before.
fluid_log_function_t gWarnings = nullptr;

void WarnOfAllButTheFileTime(int level, const char* message, void* data) {
    if (std::strstr(message, "time of soundfont file")) return;
    (gWarnings ? gWarnings : fluid_default_log_function)(level, message, data);
}

void DropTheFileTimeWarning() {
    static std::once_flag once;
    std::call_once(once, [] { gWarnings = fluid_set_log_function(FLUID_WARN, WarnOfAllButTheFileTime, nullptr); });
}

}  // namespace

TSongPlayer::TSongPlayer(int rate, double gain) : FRate(rate), FGain(gain) {}

void TSongPlayer::Prepare(const std::vector<std::string>& songs) {
    for (const std::string& path : songs) {
        try {
            const std::vector<uint8_t> song = ReadFileBytes(path, kMaxSongBytes);
            std::string why;
            FSongs.AddSong(song.data(), song.size(), why);
        } catch (const Exception&) {
            // told when it is played
        }
    }
}

bool TSongPlayer::Ready(const std::vector<std::string>& soundFonts) {
    if (!FSynth && !FNoSynth) MakeSynth(soundFonts);
    return bool(FSynth);
}

void TSongPlayer::ReadyFor(const std::vector<uint8_t>& song) {
    if (FCutId < 0) return;
    TSongReach reach;
    std::string why;
    if (!reach.AddSong(song.data(), song.size(), why) || !FCut.Covers(reach)) UseWholeFont();
}

void TSongPlayer::MakeSynth(const std::vector<std::string>& soundFonts) {
    UseOneOpenMpThread();
    FSettings.reset(new_fluid_settings());
    fluid_settings_setnum(FSettings.get(), "synth.sample-rate", FRate);
    fluid_settings_setnum(FSettings.get(), "synth.gain", FGain);
    // The player is driven by the samples rendered, not by a timer thread of its own.
    fluid_settings_setstr(FSettings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, TFree> synth(new_fluid_synth(FSettings.get()));
    if (synth) {
        // Loaders are tried newest first: this one reads files as the default one does, and a
        // cut from memory.
        fluid_sfloader_t* loader = new_fluid_defsfloader(FSettings.get());
        fluid_sfloader_set_callbacks(loader, OpenFontFile, ReadFontFile, SeekFontFile,
                                     TellFontFile, CloseFontFile);
        fluid_synth_add_sfloader(synth.get(), loader);
    }
    std::vector<std::string> tried = soundFonts;
    char* fallback = nullptr;
    if (fluid_settings_dupstr(FSettings.get(), "synth.default-soundfont", &fallback) == FLUID_OK &&
        fallback) {
        tried.push_back(fallback);
    }
    fluid_free(fallback);
    for (const std::string& path : tried) {
        // FluidSynth says so itself, as an error, for a file that is not there.
        if (!synth || access(path.c_str(), R_OK) != 0 || !fluid_is_soundfont(path.c_str())) continue;
        if (LoadCut(synth.get(), path) || fluid_synth_sfload(synth.get(), path.c_str(), 1) != FLUID_FAILED) {
            FLoaded.push_back(FCutId >= 0 ? "cut of " + path : path);
            // Loading leaves about 4 MB freed in this thread's own malloc arena, which glibc
            // keeps (it gives back only the top of a thread's arena): handed back here.
            malloc_trim(0);
            FSynth = std::move(synth);
            return;
        }
    }
    std::string where;
    for (const std::string& path : tried) where += (where.empty() ? "" : ", ") + path;
    Tell("no General MIDI SoundFont (looked for " + (where.empty() ? "none named" : where) +
         "); music plays silently");
    FNoSynth = true;
}

bool TSongPlayer::LoadCut(fluid_synth_t* synth, const std::string& path) {
    if (FSongs.Empty()) return false;
    {
        std::vector<uint8_t> whole;
        try {
            whole = ReadFileBytes(path, kMaxCutFontBytes);
        } catch (const Exception&) {
            return false;  // FluidSynth may still read it whole
        }
        std::string why;
        if (!FCut.Make(whole.data(), whole.size(), FSongs, why)) return false;
    }
    static std::atomic<int> cuts{0};
    const std::string name = "zanbolo: cut " + std::to_string(++cuts) + " of " + path;
    DropTheFileTimeWarning();
    {
        std::lock_guard<std::mutex> lock(gServedLock);
        gServed[name] = &FCut.Font();
    }
    FCutId = fluid_synth_sfload(synth, name.c_str(), 1);
    {
        std::lock_guard<std::mutex> lock(gServedLock);
        gServed.erase(name);
    }
    // FluidSynth holds what it read (the samples too).
    FCut.ReleaseFont();
    if (FCutId == FLUID_FAILED) {
        FCutId = -1;
        return false;
    }
    FCutFrom = path;
    return true;
}

// The whole SoundFont is loaded before the cut goes, so that no channel is ever without a
// preset (FluidSynth warns of each), and found first meanwhile.
void TSongPlayer::UseWholeFont() {
    if (fluid_synth_sfload(FSynth.get(), FCutFrom.c_str(), 0) != FLUID_FAILED) FLoaded.push_back(FCutFrom);
    fluid_synth_sfunload(FSynth.get(), FCutId, 1);
    FCutId = -1;
    FCut = TSoundFontCut();
    malloc_trim(0);
}

bool TSongPlayer::Start(const std::vector<uint8_t>& song, bool loop) {
    if (!FSynth) return false;
    FPlayer.reset(new_fluid_player(FSynth.get()));
    if (!FPlayer ||
        fluid_player_add_mem(FPlayer.get(), song.data(), song.size()) != FLUID_OK) {
        FPlayer.reset();
        return false;
    }
    // Loop counts: -1 repeats without a gap, 1 plays once.
    fluid_player_set_loop(FPlayer.get(), loop ? -1 : 1);
    fluid_player_play(FPlayer.get());
    // FluidSynth reads the song's events at its first block: here, on the worker, however
    // long a large file takes, rather than inside the audio callback.
    FAhead.assign(2 * kBlockFrames, 0.0f);
    FAheadAt = 0;
    Write(FAhead.data(), kBlockFrames);
    FTailFrames = kTailSeconds * FRate;
    return true;
}

void TSongPlayer::Reset() {
    if (!FPlayer) return;
    FPlayer.reset();
    FAhead.clear();
    fluid_synth_all_sounds_off(FSynth.get(), -1);
    float nowhere[2 * kBlockFrames];
    Write(nowhere, kBlockFrames);
    fluid_synth_system_reset(FSynth.get());
    // What the synthesiser still hands out goes to nowhere too, so that the next song begins
    // with nothing of this one: the rest of the block it rendered before the reset (the mix's
    // fade takes 441 frames of a song, not whole blocks), and the voices' last ringing, which
    // dies away within a few blocks (from 0.02 to under 0.0001 in four).
    Write(nowhere, int((kBlockFrames - FWritten % kBlockFrames) % kBlockFrames));
    for (int block = 0; block < kDrainBlocks; ++block) Write(nowhere, kBlockFrames);
}

void TSongPlayer::Write(float* stereo, int frames) {
    if (frames <= 0) return;
    fluid_synth_write_float(FSynth.get(), frames, stereo, 0, 2, stereo, 1, 2);
    FWritten += uint64_t(frames);
}

bool TSongPlayer::Rendering() {
    return fluid_player_get_status(FPlayer.get()) == FLUID_PLAYER_PLAYING ||
           fluid_synth_get_active_voice_count(FSynth.get()) > 0;
}

bool TSongPlayer::Sounding() { return FPlayer && (Rendering() || FTailFrames > 0); }

void TSongPlayer::Render(float* stereo, int frames) {
    if (const int64_t stall = FStallMs.exchange(0)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall);
        while (stall < 0 || std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!FPlayer) return;
    if (Rendering()) {
        FTailFrames = kTailSeconds * FRate;
    } else if (FTailFrames <= 0) {
        return;
    } else {
        FTailFrames -= frames;
    }
    const int ahead = int(std::min<size_t>(frames, (FAhead.size() - FAheadAt) / 2));
    std::copy_n(FAhead.data() + FAheadAt, 2 * ahead, stereo);
    FAheadAt += 2 * size_t(ahead);
    if (frames > ahead) {
        float* rest = stereo + 2 * ahead;
        Write(rest, frames - ahead);
    }
}

void TSongPlayer::Stall(int milliseconds) { FStallMs = milliseconds; }
