// The browser's backends (the page's canvas, keys, touch and pads through SDL's emscripten
// drivers; sound through the page's audio context). No SDL or emscripten type appears here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Backend.h"

// What the program hears of the system backend: as each wait begins (with the page's clock,
// in ms, at the end of the last one), and each message box shown.
struct TWebSystemHooks {
    std::function<void(double lastWokeMs)> BeforeWait;
    std::function<void(const std::string& textUtf8)> MessageBox;
};

// The SDL system backend at scale 1 on the page's canvas (the page scales it), with waits that
// sleep until the next tick or input and message boxes shown in the page.
std::unique_ptr<TSystemBackend> CreateWebSystem(TWebSystemHooks hooks = {});  // WebSystem.cpp
// Music from the page's synthesiser, wave effects and the beep, mixed in the audio callback.
std::unique_ptr<TAudioBackend> CreateWebAudio();  // WebAudio.cpp
// The sound's look for silence (it closes the device after a while of it), which a worker
// thread would make on its own: called from the frame loop, as each wait begins.
void PollWebAudio(TAudioBackend& audio);
