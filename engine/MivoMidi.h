// The music player: one song at a time through the MIDI library, looped or once.
#pragma once

#include <string>
#include <vector>

// Set while a player is alive; a second one only beeps.
extern bool MidiCreated;

class TMivoMidi {
public:
    TMivoMidi();
    virtual ~TMivoMidi();
    TMivoMidi(const TMivoMidi&) = delete;
    TMivoMidi& operator=(const TMivoMidi&) = delete;

    // Starts fileName (a path as the game builds it, Shift-JIS) in the background,
    // replacing whatever plays.
    void Play(const std::string& fileName, bool loop);
    // Stops the music; harmless when nothing plays.
    void Stop();
    // The songs (paths as the game builds them) that Play may be given, before the first:
    // the music gets ready for just those, and still plays any other.
    void Prepare(const std::vector<std::string>& fileNames);
};
