#include "SoundFileReader.h"

#include "Exceptions.h"
#include "Files.h"
#include "SoundFiles.h"
#include "Tell.h"

namespace {

// Caps on what is read into memory: a standard MIDI file is a few kilobytes, and a wave
// effect of several minutes fits easily.
constexpr size_t kMaxMidiBytes = 16u << 20;
constexpr size_t kMaxWaveBytes = 256u << 20;

}  // namespace

bool TSoundFileReader::ReadSong(const std::string& path, std::vector<uint8_t>& bytes) {
    return Read(path, kMaxMidiBytes, CheckMidiFile, bytes);
}

bool TSoundFileReader::ReadWave(const std::string& path, std::vector<uint8_t>& bytes) {
    if (!Read(path, kMaxWaveBytes, CheckWaveFile, bytes)) return false;
    FitWaveSizes(bytes);
    return true;
}

std::vector<uint8_t> TSoundFileReader::BeepWave() { return MakeBeepWave(); }

bool TSoundFileReader::Read(const std::string& path, size_t maxBytes, TCheck check,
                            std::vector<uint8_t>& bytes) {
    try {
        bytes = ReadFileBytes(path, maxBytes);
    } catch (const Exception& error) {
        bytes.clear();
        Report(path, error.what());
        return false;
    }
    const std::string why = check(bytes.data(), bytes.size());
    if (why.empty()) return true;
    Report(path, "not played, " + why);
    bytes.clear();
    return false;
}

void TSoundFileReader::Report(const std::string& path, const std::string& what) {
    if (!FReported.insert(path + '\n' + what).second) return;
    const std::string shown = VisibleNuls(path);  // as an error's message shows it
    const std::string line = what.compare(0, shown.size(), shown) == 0 ? what : shown + ": " + what;
    Tell(VisibleNuls(line) + "; playing silence");
}
