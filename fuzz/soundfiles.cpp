// Arbitrary bytes through the sound file checks. The first byte picks the check: even for a
// MIDI file, odd for a wave file. A refusal is expected; a crash, a sanitizer report or a
// hang is a finding, and so is a wave whose sizes, once fitted, claim more than its bytes or
// make the check change its answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SoundFiles.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& file, size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool wave = data[0] & 1;
    const std::string why =
        wave ? CheckWaveFile(data + 1, size - 1) : CheckMidiFile(data + 1, size - 1);
    // The same bytes always get the same answer.
    if (why != (wave ? CheckWaveFile(data + 1, size - 1) : CheckMidiFile(data + 1, size - 1))) {
        __builtin_trap();
    }
    if (wave && why.empty()) {
        std::vector<uint8_t> file(data + 1, data + size);
        FitWaveSizes(file);
        if (Le32(file, 4) > file.size() - 8 || !CheckWaveFile(file.data(), file.size()).empty())
            __builtin_trap();
    }
    return 0;
}
