// The wave player: one effect at a time, looped or once, through PlaySoundA.
#pragma once

#include <string>

// Set while a player is alive; a second one only beeps.
extern bool WaveCreated;

class TMivoWave {
public:
    TMivoWave();
    virtual ~TMivoWave();
    TMivoWave(const TMivoWave&) = delete;
    TMivoWave& operator=(const TMivoWave&) = delete;

    // Starts fileName (a path as the game builds it, Shift-JIS) in the background,
    // cutting off the sound before it.
    void Play(const std::string& fileName, bool loop);
    // Stops the sound; harmless when nothing plays.
    void Stop();

private:
    std::string FFileName;  // the name handed to PlaySoundA is this copy
    bool FLoop = false;
};
