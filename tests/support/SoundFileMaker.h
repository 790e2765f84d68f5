// Builds small MIDI and wave files for the sound tests, byte by byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SoundFiles.h"

namespace sound_maker {

// A string literal with every byte, zeros included.
template <size_t N>
std::string B(const char (&bytes)[N]) {
    return std::string(bytes, N - 1);
}

inline std::string Be(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += char(value >> (8 * i));
    return out;
}

inline std::string VarLen(uint32_t value) {
    std::string out(1, char(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

inline std::string Header(int format, int tracks, int division = 480, uint32_t length = 6) {
    return "MThd" + Be(length, 4) + Be(format, 2) + Be(tracks, 2) + Be(division, 2) +
           std::string(length > 6 ? length - 6 : 0, '\0');
}

inline std::string Track(const std::string& events) {
    return "MTrk" + Be(uint32_t(events.size()), 4) + events;
}

const std::string EndOfTrack = B("\x00\xFF\x2F\x00");

// count notes on channel 0 (piano), each `ticks` long and back to back, from middle C up.
inline std::string Notes(int count, int ticks) {
    std::string events = B("\x00\xC0\x00");
    for (int i = 0; i < count; ++i) {
        const char key = char(60 + i % 12);
        events += B("\x00\x90") + key + char(100);
        events += VarLen(ticks) + "\x80" + key + B("\x00");
    }
    return events;
}

// A one-track song: notes, then `restTicks` of silence before its end.
inline std::string Song(int notes, int ticksPerNote, int restTicks = 0) {
    return Header(0, 1) + Track(Notes(notes, ticksPerNote) + VarLen(restTicks) + B("\xFF\x2F\x00"));
}

// A sine tone of amplitude (0..1) at 22050 samples a second.
inline std::string Tone(double seconds, double frequency, double amplitude) {
    std::vector<int16_t> samples(size_t(seconds * 22050));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = int16_t(32767 * amplitude * std::sin(2 * M_PI * frequency * i / 22050));
    }
    const std::vector<uint8_t> file = MakeWaveFile(samples, 22050);
    return std::string(file.begin(), file.end());
}

inline std::string Le(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
    return out;
}

// A wave file from its chunks, with the RIFF size they need.
inline std::string Riff(const std::string& chunks) {
    return "RIFF" + Le(uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks;
}
inline std::string Chunk(const char* tag, const std::string& body) {
    return tag + Le(uint32_t(body.size()), 4) + body;
}
// The 16 bytes every fmt chunk begins with; tag 1 is PCM.
inline std::string Fmt(int channels, int rate, int block, int tag = 1, int bits = 16) {
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * block, 4) + Le(block, 2) +
           Le(bits, 2);
}

}  // namespace sound_maker
