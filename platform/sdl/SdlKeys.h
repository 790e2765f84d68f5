// The key map: SDL's keys, text and clicks as the virtual keys and characters the game reads.
//
// Offers: VirtualKeyOf (one table, plus the ranges that follow in order), and the events a
//   key, a typed text or an Enter-like press (a click, a pad button) give the game.
// Depends on: SDL's key codes and keyboard events only (no window, no video), Messages.h for
//   the virtual-key codes, Backend.h for the events.
// Used by: the desktop system backend (SdlSystem.cpp) and its gamepads (SdlPads.cpp); kept
//   free of window matters so that any backend on SDL's events can share it.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <deque>

#include "Backend.h"

using TBackendEvents = std::deque<TBackendEvent>;

// The virtual key of an SDL key; 0 for a key the game has no name for.
uint16_t VirtualKeyOf(SDL_Keycode sym);

// What a key going down or up gives: its virtual key and, for the keys whose character is no
// text (Enter, Escape, Backspace, Tab), that character; for Ctrl+Q a close of the game. Keys
// without a virtual key give nothing.
void TranslateKey(const SDL_KeyboardEvent& key, TBackendEvents& events);
// Typed text: its ASCII characters, one Char each.
void TranslateText(const char* textUtf8, TBackendEvents& events);
// Enter as a key does it: key down and its character, or key up.
void PushEnter(bool down, TBackendEvents& events);
// A whole press of a key that types no character: key down, then key up.
void PushPress(uint16_t key, TBackendEvents& events);
// One event of the given kind.
void PushEvent(TBackendEvents& events, TBackendEvent::TKind kind, uint16_t key = 0,
               bool altHeld = false, bool repeat = false);
