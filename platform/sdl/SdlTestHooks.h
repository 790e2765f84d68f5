// What the tests of the SDL backends reach inside them; only tests include this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Backend.h"

// For tests of the SDL sound (SdlAudio.cpp), on a backend CreateSdlAudio made: every sound
// command is carried out by a worker thread. Whether it still has commands to carry out, and
// a wait until it has opened the device and carried out all given so far.
bool SdlSoundPending(TAudioBackend& audio);
void WaitForSdlSound(TAudioBackend& audio);
// The SoundFonts the backend has loaded, by the paths it loaded them from.
std::vector<std::string> SdlSoundFontsLoaded(TAudioBackend& audio);
// From now on the audio callback never returns, as when a synthesiser spins on a bad file;
// or the next callback that renders the song takes this long and then returns, as when it
// reads a very large song.
void HangSdlAudioCallback(TAudioBackend& audio);
void StallSdlAudioCallback(TAudioBackend& audio, int milliseconds);
// Whether the sound device is open (it is closed while nothing sounds).
bool SdlSoundDeviceOpen(TAudioBackend& audio);

// For tests of the SDL window (SdlSystemHooks.cpp). Key names are SDL's ("Return", "Left", "F10",
// "Left Alt", "Y").
// The virtual-key code the window gives for a key; 0 for a key it ignores.
uint16_t VirtualKeyOfSdlKey(const std::string& sdlKeyName);
// Queues a key event in SDL as if the key had been pressed (or released) in the window.
void PushSdlKeyEvent(const std::string& sdlKeyName, bool down, bool repeat, bool altHeld,
                     bool ctrlHeld = false);
// Queues the text a key press types, as SDL reports it.
void PushSdlTextEvent(const std::string& textUtf8);
// Queues a mouse button (SDL's numbers: 1 left, 2 middle, 3 right) going down or up.
void PushSdlMouseButtonEvent(int button, bool down);
// Queues a turn of the mouse wheel: y notches up (positive) or down (negative).
void PushSdlMouseWheelEvent(int y);
// Queues a press and release of F11.
void PushSdlF11();
// What the window's surface shows, as rows of blue, green, red bytes.
bool ReadSdlWindow(TSystemBackend& system, std::vector<uint8_t>& bgr, int& width, int& height);
// A virtual gamepad (SDL's virtual joystick), plugged in at once (also before any window is
// made); its id, or -1. Buttons
// and axes by SDL's names ("a", "start", "dpleft", "leftx").
int AttachSdlVirtualPad();
void SetSdlVirtualPadButton(int pad, const std::string& button, bool down);
void SetSdlVirtualPadAxis(int pad, const std::string& axis, int16_t value);
void DetachSdlVirtualPad(int pad);
