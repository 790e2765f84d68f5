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
// read and no SoundFont load.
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

class TSongPlayer final : public TMusicSource {
public:
    // rate: the device's frames a second; gain: FluidSynth's synth.gain.
    TSongPlayer(int rate, double gain);

    // The worker's side.
    // Makes the synthesiser at the first call, with the first of these SoundFonts that loads,
    // else FluidSynth's default one; false from then on (said once) when there is none.
    bool Ready(const std::vector<std::string>& soundFonts);
    // A new player for the song from its start (the player resets the synthesiser as it
    // starts), its first block already rendered here; false when FluidSynth refuses the song.
    bool Start(const std::vector<uint8_t>& song, bool loop);
    // Frees the song after the mix has let the player go. The voices it left are cut by one
    // block rendered to nowhere, and the reset that follows empties the reverb and chorus, so
    // that nothing of this song sounds at the start of the next.
    void Reset();
    bool HasSong() const { return bool(FPlayer); }
    // The SoundFonts loaded so far (one at most).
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
    // The first block of a song, rendered by the worker, heard before the synthesiser's next.
    std::vector<float> FAhead;
    size_t FAheadAt = 0;
    int FTailFrames = 0;
    std::atomic<int64_t> FStallMs{0};
};
