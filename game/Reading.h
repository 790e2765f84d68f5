// The reader's comforts, around the story without changing it: the backlog (Page Up and Page
// Down look back through the pages read in this run), skip (Ctrl held, or Tab, turns the
// pages already read), auto (A: the pages turn by themselves) and text out (each page's
// text on standard output or in the clipboard; Shift+C switches the clipboard on and off).
//
// The keys are the application's reader keys (Application.ReaderKeys): the game's own key
// handler never sees them, and none of them does anything during a battle, after a lost one
// or once the story has ended. Skip and auto turn a page as Enter does, on the main task's
// tick; the backlog only redraws the text window, so the story, the picture and the music
// stay where they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Types.h"

struct TBackendEvent;

// Where each page's text goes as it is shown: standard output (UTF-8, one line a text line
// and an empty line after the page, flushed at once) and the clipboard with the primary
// selection (the page's lines, one a line).
struct TTextOut {
    bool Stdout = false;
    bool Clipboard = false;
};

// The voice that reads the pages aloud, when there is one: Off while it does not read,
// Speaking from the moment a page is shown until the voice has said all of that page, then
// Finished. Auto then turns the page kAutoAfterVoiceMs after the voice has finished. Empty:
// there is no voice.
enum class TVoiceState : uint8_t { Off, Speaking, Finished };
extern std::function<TVoiceState()> VoiceState;

// Auto's delay on a page without the voice: a base and a time per character of its text.
inline constexpr uint32_t kAutoBaseMs = 1500;
inline constexpr uint32_t kAutoPerCharacterMs = 100;
inline constexpr uint32_t kAutoAfterVoiceMs = 500;
// How long auto waits on a page with these lines (Shift-JIS), when no voice reads it.
uint32_t AutoDelayMs(const TStringDynArray& lines);

// The backlog holds the last this many pages.
inline constexpr size_t kBacklogPages = 10000;

// Called by the game's start routine before the first page, and by its end routine.
void StartReading(const TTextOut& textOut);
void StopReading();

// Every page shown, with its lines (Shift-JIS).
void ReadingPageShown(const TStringDynArray& lines);
// On every tick of the main task, before the frame is drawn: skip and auto turn pages here.
void ReadingTick();
// A reader key's event: true when it is one (it then goes no further).
bool HandleReadingKey(const TBackendEvent& event);

// What the frame marks: the text window shows the backlog, pages are being skipped, auto
// is on.
bool BacklogShown();
bool Skipping();
bool AutoOn();
