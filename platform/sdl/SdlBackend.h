// The real backends: an SDL2 window and SDL_mixer sound. No SDL type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Backend.h"

// How the window shows the game's frame. The frame keeps its own size in pixels; the window
// shows it at an integer scale, each pixel a Scale x Scale block.
struct TSdlDisplayOptions {
    int Scale = 0;  // 0: chosen from the screen
    bool Fullscreen = false;
};

std::unique_ptr<TSystemBackend> CreateSdlSystem(const TSdlDisplayOptions& options = {});  // SdlSystem.cpp
std::unique_ptr<TAudioBackend> CreateSdlAudio();  // SdlAudio.cpp

// Makes the SDL backends the active ones.
inline void UseSdlBackends(const TSdlDisplayOptions& options = {}) {
    SetBackends(CreateSdlSystem(options), CreateSdlAudio());
}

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
