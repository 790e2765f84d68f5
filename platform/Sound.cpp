#include "Sound.h"

#include "Backend.h"
#include "Files.h"

bool PlaySoundA(const char* sound, const void* /*module*/, uint32_t flags) {
    if (!sound || (flags & SND_PURGE)) {
        AudioBackend().WaveStop();
        return true;
    }
    // Only files are sounds here: no aliases, resources or memory images.
    if (!(flags & SND_FILENAME)) return false;
    // Every sound plays in the background, with or without SND_ASYNC: nothing here can wait
    // for a sound to end.
    const std::string path = NativePath(sound);
    AudioBackend().WavePlay(path, (flags & SND_LOOP) != 0);
    if (FileExists(path)) return true;
    if (!(flags & SND_NODEFAULT)) AudioBackend().Beep();
    return false;
}

int GGSSetDevice(int /*device*/, int /*flags*/) { return 0; }

int GGSLoadFile(const char* fileName, int /*key*/) {
    if (!fileName) return 1;
    AudioBackend().MidiLoad(NativePath(fileName));
    return 0;
}

int GGSPlay(int option, int /*start*/, int /*fade*/) {
    AudioBackend().MidiPlay((option & GGS_PLAY_LOOP) != 0);
    return 0;
}

int GGSStop() {
    AudioBackend().MidiStop();
    return 0;
}

int GGSFree() {
    AudioBackend().MidiFree();
    return 0;
}

void PrepareSongs(const std::vector<std::string>& fileNames) {
    std::vector<std::string> paths;
    for (const std::string& name : fileNames) paths.push_back(NativePath(name));
    AudioBackend().MidiSongs(paths);
}
