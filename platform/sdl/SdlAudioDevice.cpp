#include "SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include "Tell.h"

namespace {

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

// The music hook writes the whole mix into the stream; SDL_mixer has no channel of its own
// to add.
void RenderMix(void* hooked, Uint8* stream, int bytes) {
    (*static_cast<std::shared_ptr<TMix>*>(hooked))->Render(reinterpret_cast<float*>(stream),
                                                           bytes / int(2 * sizeof(float)));
}

struct TFreeChunk {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};

}  // namespace

bool TSdlAudioDevice::Start(const std::shared_ptr<TMix>& mix) {
    FMix = mix;
    SilenceAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Tell(std::string("no sound (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    if (!Open()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    FUp = true;
    return true;
}

// Clips loaded for one opening play on the next: every opening asks for the same format, and
// SDL converts to it whatever the hardware takes (only the rate may differ).
bool TSdlAudioDevice::Open() {
    if (FOpen) return true;
    if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        Tell(std::string("no sound device (") + Mix_GetError() + "); the game plays silently");
        return false;
    }
    FOpen = true;
    Mix_QuerySpec(&FRate, nullptr, nullptr);
    FMix->SetRate(FRate);
    FHooked = new std::shared_ptr<TMix>(FMix);
    FWorker.Timed([this] {
        Mix_AllocateChannels(0);
        Mix_HookMusic(&RenderMix, FHooked);
    });
    return true;
}

void TSdlAudioDevice::Close() {
    if (!FOpen) return;
    // SDL_mixer keeps its hook across a close, for the next device it opens.
    FWorker.Timed([] {
        Mix_HookMusic(nullptr, nullptr);
        Mix_CloseAudio();
    });
    // No callback runs from here on.
    delete FHooked;
    FHooked = nullptr;
    FOpen = false;
}

TClip TSdlAudioDevice::LoadClip(const std::vector<uint8_t>& file, std::string& why) {
    const std::unique_ptr<Mix_Chunk, TFreeChunk> chunk(
        Mix_LoadWAV_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1));
    if (!chunk) {
        why = Mix_GetError();
        return nullptr;
    }
    const float* samples = reinterpret_cast<const float*>(chunk->abuf);
    return std::make_shared<std::vector<float>>(samples,
                                                samples + chunk->alen / sizeof(float) / 2 * 2);
}

void TSdlAudioDevice::Shutdown() {
    if (FUp) {
        Close();
        if (!FWorker.Abandoned()) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        FUp = false;
    }
    // SDL keeps each thread's error text until the thread lets it go.
    SDL_TLSCleanup();
}

void TSdlAudioDevice::LeftBehind() { SDL_TLSCleanup(); }
