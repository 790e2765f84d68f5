// SoundFont 2 files cut to what a set of songs can make FluidSynth play.
//
// FluidSynth sounds a note with the preset its channel selected at its last program change
// (a bank and a program, or a kit of the drum bank, with fallbacks when the font has no such
// preset), and of that preset only the zones whose key and velocity ranges hold the note,
// each with those zones of its instrument that hold it too, and their samples. A font cut to
// the presets, zones and samples some songs can reach plays each of them sample for sample
// as the whole font does, at a fraction of its size: the bundled story's three songs reach
// 10 of TimGM6mb's 136 presets and 32 of its 520 samples.
//
// Offers: TSongReach (what songs can ask of the synthesiser) and TSoundFontCut (a font cut to
// a reach, and whether another song plays on it as on the whole font).
// Depends on: SoundFiles.h (a song read as FluidSynth's player reads it); the C++ library.
// Used by: the SDL song player (platform/sdl/SongPlayer.cpp), which loads the story's cut
// from memory, and sf2-cut (tools/sf2-cut), which writes the web page's.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A preset as a channel asks for it at a program change, or at a reset (program 0): a kit of
// the drum bank (Bank 128), or a bank and a program of a melodic channel.
struct TPresetRequest {
    bool Drum = false;
    uint16_t Bank = 0;
    uint8_t Program = 0;

    bool operator<(const TPresetRequest& other) const {
        return std::make_tuple(Drum, Bank, Program) <
               std::make_tuple(other.Drum, other.Bank, other.Program);
    }
    bool operator==(const TPresetRequest& other) const {
        return Drum == other.Drum && Bank == other.Bank && Program == other.Program;
    }
};

// Notes: one bit for each key (0-127) and velocity (1-127), at key * 128 + velocity.
using TNoteSet = std::bitset<128 * 128>;
inline size_t NoteBit(int key, int velocity) { return size_t(key) * 128 + size_t(velocity); }

// What songs can ask of the synthesiser: each preset request their channels can be under when
// a note starts, with the notes that may start under it. The order FluidSynth's player sends
// the events of different tracks in depends on the sample rate where their ticks lie close
// together: those orders are all counted. A song with a sysex (which may switch a channel to
// drums, or the way banks are selected) counts every program and bank its channels name,
// under either kind, for every note of the channel; so does a channel with more than 256
// program changes or bank selects, or with them in more than 16 tracks.
class TSongReach {
public:
    // Adds a standard MIDI file; false, with why, for one the game does not play
    // (CheckMidiFile), which adds nothing.
    bool AddSong(const uint8_t* data, size_t size, std::string& why);
    void Add(const TSongReach& other);
    void Add(const TPresetRequest& request, int key, int velocity) {
        FNotes[request].set(NoteBit(key, velocity));
    }
    bool Empty() const { return FNotes.empty(); }
    const std::map<TPresetRequest, TNoteSet>& Requests() const { return FNotes; }

private:
    std::map<TPresetRequest, TNoteSet> FNotes;
};

// A SoundFont 2 file cut to what a reach needs: the presets the reach's requests select (with
// FluidSynth's fallbacks: a missing drum kit is kit 0; a missing bank's program is bank 0's,
// then bank 0's program 0), of each the zones its notes sound, the instruments' zones those
// notes sound, and their samples; every zone without an instrument or a sample (a global zone)
// of what is kept, and an empty preset at bank 0, program 0 (FluidSynth selects that one on
// every channel when the font loads, and warns on each where it is missing). Everything else of
// what is kept is copied as it is: generators, modulators, names, the INFO chunk, the samples'
// points.
class TSoundFontCut {
public:
    // Cuts font, the bytes of a SoundFont 2 file, to songs. False, with why, for a file this
    // cut cannot promise to sound the same (a compressed or 24-bit font, two presets at one
    // bank and program, a loop outside its sample, a reference to nothing) or when the songs
    // play no note: the whole font plays them then.
    bool Make(const uint8_t* font, size_t size, const TSongReach& songs, std::string& why);
    // The cut, a SoundFont 2 file.
    const std::vector<uint8_t>& Font() const { return FFont; }
    // Lets the cut's bytes go (once the synthesiser holds what it read of them); Covers
    // still answers.
    void ReleaseFont() { std::vector<uint8_t>().swap(FFont); }
    // Whether what song reaches sounds on the cut as on the whole font: every note it may
    // start under a preset the cut keeps that preset's notes for.
    bool Covers(const TSongReach& song) const;
    // The presets kept with notes, and the samples kept, for figures.
    size_t PresetsKept() const { return FKept.size(); }
    size_t SamplesKept() const { return FSamplesKept; }

private:
    int Resolve(const TPresetRequest& request) const;

    std::map<std::pair<int, int>, int> FPresets;  // the whole font's: (bank, program) -> index
    std::map<int, TNoteSet> FKept;                // by preset index: the notes the cut sounds
    size_t FSamplesKept = 0;
    std::vector<uint8_t> FFont;
};
