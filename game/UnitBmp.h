// The game's ten pictures and the composition of every frame from them.
#pragma once

#include <string>

#include "Graphics.h"
#include "Types.h"

class TMivoBitmap;

// 0 frame, 1 background, 2 character, 3 text window, 4-6 the player's rock, scissors and
// paper, 7-9 the opponent's. Filled by CreateBitmaps, emptied by FreeBitmaps.
const int kBitmapCount = 10;
extern TMivoBitmap* Bitmaps[kBitmapCount];

void CreateBitmaps();
void FreeBitmaps();   // also safe on slots that were never filled
// ComposeFrame, then shows the frame in the play area. It does so only when something the
// frame shows has changed since the frame last shown (InvalidateFrame, or in a battle the
// fighters' hit points and hands and where the shaking puts them); otherwise the window
// keeps showing that frame, which is the same picture, and in a battle is given it again.
void DrawScreen();
// The whole frame in slot 0, from scratch; in a battle the hands are shaken as for the next
// frame shown.
void ComposeFrame();
// The next DrawScreen composes and shows the frame again. Every change to what a frame
// shows calls it but for a battle's own: a page, a character picture, the play area repainted.
void InvalidateFrame();
void ShowPage(const TStringDynArray& Lines);
// The text window with these lines, in the colours of now (ShowPage's drawing, also the
// backlog's).
void DrawPageText(const TStringDynArray& Lines);
// The marks of the reader's comforts beside the text window: the backlog, skip, auto.
void DrawReadingMarks();
void CmdChara(const TStringDynArray& Words);
void LoadEnemyHands(const std::string& ImageName);
TColor BackColor();
TColor TextColor();
