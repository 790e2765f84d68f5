// The real backends: an SDL2 window and SDL_mixer sound. No SDL type appears here.
#pragma once

#include <memory>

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
