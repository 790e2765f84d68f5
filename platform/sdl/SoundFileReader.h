// A story's sound files as the sound backends read them.
//
// Offers: TSoundFileReader: a file read whole within a size cap and its structure checked
//   (SoundFiles.h); each trouble told once on standard error, "...; playing silence", not at
//   every battle hit that names the file again.
// Depends on: Files.h and Exceptions.h of the platform; no SDL.
// Used by: the SDL sound backend (SdlAudio.cpp) and the browser's (platform/web/WebAudio.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TSoundFileReader {
public:
    // What checks a file's structure: an empty string, or why it cannot be played.
    using TCheck = std::string (*)(const uint8_t* data, size_t size);

    // The file's bytes in bytes; false (told, bytes empty) when it cannot be read or played.
    bool Read(const std::string& path, size_t maxBytes, TCheck check, std::vector<uint8_t>& bytes);
    // Tells a file's trouble, once for each file and trouble.
    void Report(const std::string& path, const std::string& what);

private:
    std::set<std::string> FReported;
};
