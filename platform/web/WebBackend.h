// The browser's backends (the page's canvas, keys, touch and pads through SDL's emscripten
// drivers; sound through the page's audio context). No SDL or emscripten type appears here.
#pragma once

#include <memory>

#include "Backend.h"

// The SDL system backend at scale 1 on the page's canvas (the page scales it), with waits that
// sleep until the next tick or input and message boxes shown in the page.
std::unique_ptr<TSystemBackend> CreateWebSystem();  // WebSystem.cpp
// Music from the page's synthesiser, wave effects and the beep, mixed in the audio callback.
std::unique_ptr<TAudioBackend> CreateWebAudio();  // WebAudio.cpp
