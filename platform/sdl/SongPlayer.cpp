#include "SongPlayer.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "Tell.h"

namespace {

// After a song's last voice has ended the synthesiser is still rendered this long, for its
// reverb to die away.
constexpr int kTailSeconds = 2;

// FluidSynth renders in blocks of this many frames; the first block of a song reads its file.
constexpr int kBlockFrames = 64;

// libfluidsynth loads a SoundFont's samples in an OpenMP loop, whose team is as large as the
// machine unless the loading thread asks for less; the threads then wait spinning. libgomp is
// in the process whenever libfluidsynth was built with it.
void UseOneOpenMpThread() {
    using TSetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<TSetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) {
        set(1);
    }
}

}  // namespace

TSongPlayer::TSongPlayer(int rate, double gain) : FRate(rate), FGain(gain) {}

bool TSongPlayer::Ready(const std::vector<std::string>& soundFonts) {
    if (FSynth || FNoSynth) return bool(FSynth);
    UseOneOpenMpThread();
    FSettings.reset(new_fluid_settings());
    fluid_settings_setnum(FSettings.get(), "synth.sample-rate", FRate);
    fluid_settings_setnum(FSettings.get(), "synth.gain", FGain);
    // The player is driven by the samples rendered, not by a timer thread of its own.
    fluid_settings_setstr(FSettings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, TFree> synth(new_fluid_synth(FSettings.get()));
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
        if (fluid_synth_sfload(synth.get(), path.c_str(), 1) != FLUID_FAILED) {
            FLoaded.push_back(path);
            // Loading leaves about 4 MB freed in this thread's own malloc arena, which glibc
            // keeps (it gives back only the top of a thread's arena): handed back here.
            malloc_trim(0);
            FSynth = std::move(synth);
            return true;
        }
    }
    std::string where;
    for (const std::string& path : tried) where += (where.empty() ? "" : ", ") + path;
    Tell("no General MIDI SoundFont (looked for " + (where.empty() ? "none named" : where) +
         "); music plays silently");
    FNoSynth = true;
    return false;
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
    fluid_synth_write_float(FSynth.get(), kBlockFrames, FAhead.data(), 0, 2, FAhead.data(), 1, 2);
    FTailFrames = kTailSeconds * FRate;
    return true;
}

void TSongPlayer::Reset() {
    if (!FPlayer) return;
    FPlayer.reset();
    FAhead.clear();
    fluid_synth_all_sounds_off(FSynth.get(), -1);
    float nowhere[2 * kBlockFrames];
    fluid_synth_write_float(FSynth.get(), kBlockFrames, nowhere, 0, 2, nowhere, 1, 2);
    fluid_synth_system_reset(FSynth.get());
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
        fluid_synth_write_float(FSynth.get(), frames - ahead, rest, 0, 2, rest, 1, 2);
    }
}

void TSongPlayer::Stall(int milliseconds) { FStallMs = milliseconds; }
