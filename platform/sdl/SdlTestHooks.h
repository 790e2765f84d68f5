// What the tests of the SDL backends reach inside them; only tests include this header.
#pragma once

#include <cstdint>
#include <string>

#include "Backend.h"

// For tests of the SDL sound (SdlAudio.cpp), on a backend CreateSdlAudio made: songs load and
// start on a worker thread. Whether it still has song commands to carry out, and a wait
// until it has carried out all given so far.
bool SdlSongsPending(TAudioBackend& audio);
void WaitForSdlSongs(TAudioBackend& audio);

// For tests of the SDL window (SdlSystem.cpp). Key names are SDL's ("Return", "Left", "F10",
// "Left Alt", "Y").
// The virtual-key code the window gives for a key; 0 for a key it ignores.
uint16_t VirtualKeyOfSdlKey(const std::string& sdlKeyName);
// Queues a key event in SDL as if the key had been pressed (or released) in the window.
void PushSdlKeyEvent(const std::string& sdlKeyName, bool down, bool repeat, bool altHeld);
// Queues the text a key press types, as SDL reports it.
void PushSdlTextEvent(const std::string& textUtf8);
