// The real backends: an SDL2 window and SDL2 sound. No SDL type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Backend.h"

// How the window shows the game's frame. The frame keeps its own size in pixels; the window
// shows it at an integer scale, each pixel a Scale x Scale block.
struct TSdlDisplayOptions {
    int Scale = 0;  // 0: chosen from the screen
    bool Fullscreen = false;
    // The gamepads are opened after the first frame; false leaves them closed until
    // OpenSdlPads (a web page, whose listening for pads has the browser poll them).
    bool Pads = true;
};

// The scales a user may ask for, and the reading of one from the command line: a whole
// number from 1 to kMaxSdlScale, nothing else (no sign, no spaces); false otherwise.
constexpr int kMaxSdlScale = 8;
bool ParseSdlScale(const std::string& text, int& scale);  // SdlFrame.cpp

std::unique_ptr<TSystemBackend> CreateSdlSystem(const TSdlDisplayOptions& options = {});  // SdlSystem.cpp
// Opens the gamepads of a system made with Pads false once its video is open: false until
// then.
bool OpenSdlPads(TSystemBackend& system);  // SdlSystem.cpp
// Opens the display the window will be shown on, before the rest of the game starts: an empty
// string, or the one line that says why there is none (naming the display that does not
// answer, or how to start the game with one). The first window takes it (SdlWindow.cpp).
std::string OpenSdlDisplay();
// True once the display was lost or refused the game a request: the game has ended as a
// close ends it, and its exit status is 1 (SdlSystem.cpp).
bool SdlDisplayFailed();
std::unique_ptr<TAudioBackend> CreateSdlAudio();  // SdlAudio.cpp

// The game's icon at size x size pixels: rows of red, green, blue, alpha bytes (SdlIcon.cpp).
// The window shows it; the build writes it out as the desktop's icons.
std::vector<uint8_t> DrawZanboloIcon(int size);

// From this call on, SIGTERM, SIGINT and SIGHUP end the game as a close of its window does,
// also while a message box is up, and SIGPIPE is ignored (SdlSignals.cpp). Called first thing
// in main, before SDL starts.
void InstallQuitSignals();

// Makes the SDL backends the active ones.
inline void UseSdlBackends(const TSdlDisplayOptions& options = {}) {
    SetBackends(CreateSdlSystem(options), CreateSdlAudio());
}
