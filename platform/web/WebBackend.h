// The browser's backends (the page's canvas, keys, touch and pads through SDL's emscripten
// drivers; sound through the page's audio context). No SDL or emscripten type appears here.
#pragma once

#include <functional>
#include <memory>

#include "Backend.h"

// The SDL system backend at scale 1 on the page's canvas (the page scales it), with waits that
// sleep until the next tick or input and message boxes shown in the page. beforeWait, when
// given, is called as each wait begins with the page's clock (ms) at the end of the last one.
std::unique_ptr<TSystemBackend> CreateWebSystem(std::function<void(double lastWokeMs)> beforeWait = {});  // WebSystem.cpp
// Music from the page's synthesiser, wave effects and the beep, mixed in the audio callback.
std::unique_ptr<TAudioBackend> CreateWebAudio();  // WebAudio.cpp
