// The player's volume, on top of the game's own sound: M mutes and unmutes, - and + (also
// = and the keypad's) step it by 3 dB between silence and the game's own level, which stays
// the loudest. Each change is one line on standard error and goes to the audio backend at
// once. The platform's event handling takes these keys (down, character and up) before any
// window sees them, so no game code ever does.
//
// The setting can be remembered across starts in $XDG_CONFIG_HOME/zanbolo/volume (Storage.h).
#pragma once

#include <string>

struct TBackendEvent;

struct TVolume {
    // 0 dB less kStepDb per step; at kOffStep the sound is off.
    static constexpr int kStepDb = 3;
    static constexpr int kOffStep = 16;  // below -45 dB
    int Step = 0;
    bool Muted = false;  // M: silent, and the step is kept for the unmute

    // The factor on every sample: 1 at step 0, 0 when muted or off.
    float Gain() const;
    // "volume -6 dB", "volume 0 dB (the loudest)", "volume off", "muted (M unmutes)".
    std::string Describe() const;
    bool operator==(const TVolume& other) const {
        return Step == other.Step && Muted == other.Muted;
    }
};

// Whether the game remembers the setting across starts (the game does; tests opt in).
extern bool RememberVolume;

// At the start of a run: the game's own level, or the remembered setting when there is one.
// Only a level other than the game's own goes to the audio backend, so a run with the
// default level sounds and records exactly as before. A setting that cannot be read is one
// line on standard error, and the game's own level is taken.
void StartVolume();

// Takes a volume key's event (without Alt): returns true when the event is one, after acting
// on a key down (repeats step again; M ignores them).
bool HandleVolumeKey(const TBackendEvent& event);

TVolume CurrentVolume();

// What the settings file holds for a volume, and how it is read back; for tests. False,
// with what is wrong, for text that is no volume setting.
std::string FormatVolume(const TVolume& volume);
bool ParseVolume(const std::string& text, TVolume& volume, std::string& problem);
