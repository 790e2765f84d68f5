// Our stand-ins for the sound calls the engine makes: PlaySoundA for wave effects, and the
// five functions of the MIDI library. Both hand their work to the audio backend and return
// at once; playback runs in the background. A file that cannot be played is silence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PlaySoundA flags.
constexpr uint32_t SND_ASYNC = 0x0001;      // return at once (all playback here is background)
constexpr uint32_t SND_NODEFAULT = 0x0002;  // no fallback sound when the file cannot be played
constexpr uint32_t SND_LOOP = 0x0008;       // repeat until stopped
constexpr uint32_t SND_PURGE = 0x0040;      // stop the wave sound
constexpr uint32_t SND_FILENAME = 0x20000;  // sound names a file

// Plays the wave file `sound` (a Shift-JIS path relative to the current directory) with
// SND_FILENAME, cutting off the sound before it; stops the wave sound when sound is null or
// SND_PURGE is given. Only one wave sound plays at a time. Without SND_NODEFAULT a missing
// file sounds the beep instead. Returns false when nothing was started. module is unused.
bool PlaySoundA(const char* sound, const void* module, uint32_t flags);

// The MIDI library. Every function returns 0 on success and a non-zero code otherwise.

// Makes MIDI output ready; device -1 is the default synthesiser. flags are unused.
int GGSSetDevice(int device, int flags);
// Makes fileName (a Shift-JIS path) the song the next GGSPlay starts. key is unused. A file
// that cannot be played leaves no song, so the next GGSPlay gives silence; only a null name
// is refused here (1), since whether a file plays is known to the backend alone.
int GGSLoadFile(const char* fileName, int key);
// Starts the loaded song in the background. Bit 0 of option (GGS_PLAY_LOOP) loops it
// without a gap until GGSStop; the other bits and arguments are unused.
constexpr int GGS_PLAY_LOOP = 0x1;
int GGSPlay(int option, int start, int fade);
// Stops the music; harmless when nothing plays.
int GGSStop();
// Stops the music and releases the loaded song.
int GGSFree();

// Names the songs (Shift-JIS paths) that may be played, before the first is loaded, so that
// the music gets ready for just those: the SDL backend then loads only what of its
// SoundFont they reach. Any other song still plays.
void PrepareSongs(const std::vector<std::string>& fileNames);
