// Structure checks for the sound files the game hands to the synthesiser and the mixer.
//
// The libraries underneath trust what a file says about itself: a wave file's data size
// (a 1 KB file can ask for gigabytes), a MIDI file's track count and lengths (a looped song
// that lasts no time, or one with a track missing, never lets the audio thread go). Each
// check walks the file against its real length and returns why it cannot be played, or an
// empty string when the libraries may have it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A RIFF WAVE file as SDL reads it: a fmt chunk of at least 16 bytes with channels, a sample
// rate and a block size, before a data chunk that holds at least one whole sample, and no
// more sound than the mixer may hold: 64 MiB of 32-bit float stereo at 44.1 kHz, 190 s. A RIFF or data size that claims more than the file holds
// (streamed output, a cut-off file, a size off by 8) stands for the bytes present.
std::string CheckWaveFile(const uint8_t* data, size_t size);

// Cuts the RIFF size and the data chunk's size of a file CheckWaveFile accepts to the bytes
// it holds: SDL allocates the data size a file claims before reading it (0x7FFFF000 bytes
// for a streamed file of 137 KB). Leaves any other file as it is.
void FitWaveSizes(std::vector<uint8_t>& file);

// A standard MIDI file as FluidSynth (2.3) can load it: a 6-byte MThd header of format 0, 1
// or 2 with 1 to 127 tracks and ticks per quarter note; then as many MTrk chunks as the
// header names, each within the file, made of whole events (variable-length numbers of at
// most four bytes; no 0xF7 escapes; no running status right after a sysex or meta event;
// end of track, tempo, SMPTE offset, time and key signature of their own lengths; no tempo
// of 0) and closed by an end-of-track event; and a song of less than 2^31 ticks that lasts
// at least a microsecond for each byte of the file. FluidSynth loads a looped song again
// each time it ends, inside the audio callback; a song it cannot load it tries again
// without end.
std::string CheckMidiFile(const uint8_t* data, size_t size);

// One event of a song as FluidSynth's player reads it: a channel message (Status 0x80 to
// 0xEF, with its one or two data bytes as they stand in the file), a sysex (Status 0xF0) or
// a tempo (Status 0xFF, Tempo in microseconds a quarter note).
struct TMidiEvent {
    uint32_t Track = 0;  // from 0, in the file's order
    uint32_t Tick = 0;   // from the track's start
    uint8_t Status = 0;
    uint8_t Data[2] = {0, 0};
    uint32_t Tempo = 0;
};
using TMidiEventSink = std::function<void(const TMidiEvent&)>;

// CheckMidiFile, handing each event it reads to sink, track by track in the file's order.
// When it returns a reason, the events given so far are not the song's.
std::string ReadMidiEvents(const uint8_t* data, size_t size, const TMidiEventSink& sink);

// A 16-bit PCM RIFF WAVE file of one channel holding samples at sampleRate.
std::vector<uint8_t> MakeWaveFile(const std::vector<int16_t>& samples, uint32_t sampleRate);

// The message beep every sound backend sounds: a short 880 Hz tone with soft edges, as a
// wave file.
std::vector<uint8_t> MakeBeepWave();
