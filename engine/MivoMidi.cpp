#include "MivoMidi.h"

#include "MessageBeep.h"
#include "Sound.h"

bool MidiCreated = false;

namespace {
// The play option: bit 0 loops. Bits 1 and 2 are options of the MIDI library that the game
// passes with every play, looped or not; the platform's player reads only bit 0.
constexpr int kPlayOnce = 6;
constexpr int kPlayLooped = 7;
}  // namespace

TMivoMidi::TMivoMidi() {
    if (MidiCreated) {
        MessageBeep(0, "a second music player was created while one is alive");
        return;
    }
    MidiCreated = true;
    GGSSetDevice(-1, 0);
}

// Runs for every player, also one whose construction only beeped: it always stops the
// music, releases the library and clears the flag.
TMivoMidi::~TMivoMidi() {
    Stop();
    GGSFree();
    MidiCreated = false;
}

void TMivoMidi::Play(const std::string& fileName, bool loop) {
    Stop();
    GGSLoadFile(fileName.c_str(), 1);
    GGSPlay(loop ? kPlayLooped : kPlayOnce, 0, 0);
}

void TMivoMidi::Stop() { GGSStop(); }

void TMivoMidi::Prepare(const std::vector<std::string>& fileNames) { PrepareSongs(fileNames); }
