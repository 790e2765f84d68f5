// A story's sound files as the sound backends read them.
//
// Offers: TSoundFileReader, the TSoundFiles of the mix's executor: a song or a wave read whole
//   within its cap and its structure checked (SoundFiles.h); each trouble told once on
//   standard error, "...; playing silence", not at every battle hit that names the file again.
// Depends on: Files.h, Exceptions.h and SoundFiles.h of the platform, and MixExecutor.h; no SDL.
// Used by: the SDL sound backend (SdlAudio.cpp) and the browser's (platform/web/WebAudio.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "MixExecutor.h"

class TSoundFileReader final : public TSoundFiles {
public:
    bool ReadSong(const std::string& path, std::vector<uint8_t>& bytes) override;
    bool ReadWave(const std::string& path, std::vector<uint8_t>& bytes) override;
    void Report(const std::string& path, const std::string& what) override;
    std::vector<uint8_t> BeepWave() override;

private:
    // What checks a file's structure: an empty string, or why it cannot be played.
    using TCheck = std::string (*)(const uint8_t* data, size_t size);
    bool Read(const std::string& path, size_t maxBytes, TCheck check, std::vector<uint8_t>& bytes);

    std::set<std::string> FReported;
};
