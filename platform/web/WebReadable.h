// What the page gives those who read text rather than pixels: the text window's text as real
// text over the canvas and in a live region (screen readers, dictionaries, copying), and the
// browser's own speech for reading the pages aloud. The page's side is readable.js.
//
// Offers: the calls the web backends make (WebSystem.cpp's ShowText, WebAudio.cpp's voice).
// Depends on: emscripten (in the .cpp only), Backend.h's TShownTextLine.
#pragma once

#include <string>
#include <vector>

#include "Backend.h"

// Lays the lines over the canvas where the game draws them, and puts them in the live region.
void ShowTextInPage(const std::vector<TShownTextLine>& lines, int cellHeight, bool bold);

// The browser's speech: why it cannot read (empty when it can), the lines (UTF-8) said one
// after the other at the player's volume (cutting what was being said), a stop, and whether
// anything is still being said or is waiting to be.
std::string PageVoiceProblem();
void PageSpeak(const std::vector<std::string>& linesUtf8, float gain);
void PageStopSpeaking();
bool PageSpeaking();
