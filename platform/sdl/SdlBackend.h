// The real backends: an SDL2 window and SDL_mixer sound. No SDL type appears here.
#pragma once

#include <memory>

#include "Backend.h"

std::unique_ptr<TSystemBackend> CreateSdlSystem();   // SdlSystem.cpp
std::unique_ptr<TAudioBackend> CreateSdlAudio();     // SdlAudio.cpp

// Makes the SDL backends the active ones.
inline void UseSdlBackends() { SetBackends(CreateSdlSystem(), CreateSdlAudio()); }
