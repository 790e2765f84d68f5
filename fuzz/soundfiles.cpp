// Arbitrary bytes through the sound file checks. The first byte picks the check: even for a
// MIDI file, odd for a wave file. A refusal is expected; a crash, a sanitizer report or a
// hang is a finding.
#include <cstddef>
#include <cstdint>

#include "SoundFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool wave = data[0] & 1;
    const std::string why =
        wave ? CheckWaveFile(data + 1, size - 1) : CheckMidiFile(data + 1, size - 1);
    // The same bytes always get the same answer.
    if (why != (wave ? CheckWaveFile(data + 1, size - 1) : CheckMidiFile(data + 1, size - 1))) {
        __builtin_trap();
    }
    return 0;
}
