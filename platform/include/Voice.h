// Reading the pages aloud: V switches it on and off, and while it is on every page shown is
// read through the audio backend's voice (Open JTalk on the desktop, the browser's own speech
// in a web page). A page turned cuts what was being read of the page before. When the
// backend cannot speak, V says in one line what to install, and nothing else happens.
//
// The platform's event handling takes V (down, character and up) before any window sees it,
// as it takes the volume keys, so no game code ever does.
#pragma once

#include <string>

#include "Types.h"

struct TBackendEvent;

// At the start of a run: not reading, no page yet.
void StartVoice();

// Takes V's events (without Alt): returns true when the event is one, after acting on a key
// down (repeats are ignored).
bool HandleVoiceKey(const TBackendEvent& event);

// The page now shown, its lines in the story's Shift-JIS: read at once when reading aloud is
// on (what was being read stops in any case).
void ReadPageAloud(const TStringDynArray& lines);

// Whether reading aloud is on, and whether the voice is still saying the page (false once
// its last line has been heard, or when reading aloud is off).
bool ReadingAloud();
bool VoiceSpeaking();

// A line as the voice is given it (UTF-8 in and out): the marks a speech synthesiser reads
// as nothing or by a name that means nothing here (the arrows of the battle keys, the wave
// dash, the long dash) replaced by the words they stand for.
std::string SpokenText(const std::string& utf8);
