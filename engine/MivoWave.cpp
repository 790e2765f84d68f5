#include "MivoWave.h"

#include "MessageBeep.h"
#include "Sound.h"

bool WaveCreated = false;

TMivoWave::TMivoWave() {
    if (WaveCreated) {
        MessageBeep(0, "a second wave player was created while one is alive");
        return;
    }
    WaveCreated = true;
    Stop();  // purges a sound left playing from before
}

TMivoWave::~TMivoWave() {
    Stop();
    WaveCreated = false;
}

void TMivoWave::Play(const std::string& fileName, bool loop) {
    FLoop = loop;
    FFileName = fileName;
    // The stored copy is what is passed on, so the name outlives the call.
    const uint32_t flags = FLoop ? SND_FILENAME | SND_LOOP | SND_NODEFAULT | SND_ASYNC
                                 : SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
    PlaySoundA(FFileName.c_str(), nullptr, flags);
}

void TMivoWave::Stop() {
    PlaySoundA(nullptr, nullptr, SND_PURGE | SND_NODEFAULT | SND_ASYNC);
    FLoop = false;
    FFileName.clear();
}
