// The song player: MIDI songs rendered by one FluidSynth synthesiser, as the mix's music.
//
// Offers: TSongPlayer, a TMusicSource that plays one song at a time from the bytes of a
// standard MIDI file, once or looped.
// Depends on: libfluidsynth (2.3) and the mix's TMusicSource (platform/mix/Mix.h); no SDL, so
// a build for the browser may take it as it is.
// Used by: the SDL sound backend (SdlAudio.cpp).
//
// The synthesiser and its General MIDI SoundFont are made once, at the first song, and kept;
// each song is a new FluidSynth player on that synthesiser, so a song change costs a file
// read and no SoundFont load. Given the songs the story names first, the SoundFont is cut to
// what they reach (SoundFont.h) and loaded from memory, a tenth of it for the bundled story;
// a song that reaches more than the cut holds has the whole SoundFont loaded in its place.
//
// Who may touch the synthesiser when: while the player is the mix's music (from the worker's
// SetMusic after Start to the mix's StopMusic) the audio thread alone, through Render and
// Sounding under the mix's lock; otherwise the worker alone. So the long steps (loading the
// SoundFont, reading a song's events, which FluidSynth does at the first block it renders,
// and freeing a song) all run on the worker and never hold the audio thread up.
#pragma once

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Mix.h"
#include "SoundFont.h"

class TSongPlayer final : public TMusicSource {
public:
    // rate: the device's frames a second; gain: FluidSynth's synth.gain.
    TSongPlayer(int rate, double gain);

    // The worker's side.
    // The songs (native paths) the SoundFont is cut to at the first Ready; those that cannot
    // be read count for nothing (they are told of when they are played).
    void Prepare(const std::vector<std::string>& songs);
    // Makes the synthesiser at the first call, with the first of these SoundFonts that loads,
    // else FluidSynth's default one, cut to the prepared songs where it can be; false from
    // then on (said once) when there is none.
    bool Ready(const std::vector<std::string>& soundFonts);
    // With no song playing, before song starts: makes sure it sounds as on the whole
    // SoundFont, loading that one in the cut's place when the cut does not hold it.
    void ReadyFor(const std::vector<uint8_t>& song);
    // A new player for the song from its start (the player resets the synthesiser as it
    // starts), its first block already rendered here; false when FluidSynth refuses the song.
    bool Start(const std::vector<uint8_t>& song, bool loop);
    // Frees the song after the mix has let the player go. The voices it left are cut by one
    // block rendered to nowhere, and the reset that follows empties the reverb and chorus; what
    // is left of the synthesiser's last block and of the voices' ringing goes to nowhere too,
    // so that nothing of this song sounds at the start of the next.
    void Reset();
    bool HasSong() const { return bool(FPlayer); }
    // The SoundFonts loaded so far, by the paths they were read from, a cut as "cut of PATH":
    // one, or a cut and then its whole SoundFont.
    const std::vector<std::string>& SoundFontsLoaded() const { return FLoaded; }

    // The audio thread's side, under the mix's lock. The player moves on only as samples are
    // rendered; a song played to its end is rendered until its last note and its reverb have
    // died away, and after that costs nothing.
    void Render(float* stereo, int frames) override;
    bool Sounding() override;

    // For tests: the next Render takes this long before it renders (for ever when negative,
    // as a synthesiser spinning on a bad file does).
    void Stall(int milliseconds);

private:
    bool Rendering();
    void MakeSynth(const std::vector<std::string>& soundFonts);
    // Loads path cut to the prepared songs; false when there are none or it cannot be cut.
    bool LoadCut(fluid_synth_t* synth, const std::string& path);
    void UseWholeFont();
    // Renders frames of the synthesiser over stereo, counting them.
    void Write(float* stereo, int frames);

    struct TFree {
        void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
        void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
        void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
    };
    const int FRate;
    const double FGain;
    // Declared in the order they must be made; freed the other way round.
    std::unique_ptr<fluid_settings_t, TFree> FSettings;
    std::unique_ptr<fluid_synth_t, TFree> FSynth;
    std::unique_ptr<fluid_player_t, TFree> FPlayer;
    bool FNoSynth = false;
    std::vector<std::string> FLoaded;
    TSongReach FSongs;     // what the prepared songs reach
    TSoundFontCut FCut;    // what the cut holds, while it is the one loaded
    std::string FCutFrom;  // the whole SoundFont's path then
    int FCutId = -1;
    // The first block of a song, rendered by the worker, heard before the synthesiser's next.
    std::vector<float> FAhead;
    size_t FAheadAt = 0;
    int FTailFrames = 0;
    uint64_t FWritten = 0;  // frames rendered by the synthesiser, so where in its block it is
    std::atomic<int64_t> FStallMs{0};
};
