// Where the game draws what, and in which colours: the frame and its picture area, the
// battle screen (the fighters' names, hit points and bars, the two hands), and the pictures
// every run loads. The text window under the picture area is a rule the story checker holds
// a story to, so it is in GameRules.h. The game draws from these; the replay tool's
// storyboard sizes its tiles by the frame.
#pragma once

#include <cstdint>

#include "Graphics.h"

// A place on the frame, in pixels from its top-left corner.
struct TScreenPoint {
    int X;
    int Y;
};

// The frame: the window's picture, composed again whenever what it shows changes.
inline constexpr int kFrameWidth = 500;
inline constexpr int kFrameHeight = 400;
// The picture area, background and character over each other: columns 100..399 and rows
// 0..299. The text window lies under it, at the same left edge.
inline constexpr int kAreaLeft = 100;
inline constexpr int kAreaWidth = 300;
inline constexpr int kAreaHeight = 300;

// The pictures in the data folder that every run loads before the story starts.
inline constexpr const char* kBackgroundPicture = "back.bmp";
inline constexpr const char* kGameOverPicture = "gameover.bmp";
// The player's hand pictures are this (左, the player's side) + a hand word + ".bmp".
inline constexpr const char* kPlayerHandsImage = "\x8D\xB6";

// A story page is black on white; a battle turns both, the page under it included.
inline constexpr TColor kPageBackColor = clWhite;
inline constexpr TColor kPageTextColor = clBlack;
inline constexpr TColor kBattleBackColor = clBlack;
inline constexpr TColor kBattleTextColor = clWhite;

// The battle screen: the opponent at the top left, the player at the bottom right.
// The name the player fights under, drawn above the player's bar.
inline constexpr const char* kPlayerName = "Pemmira";
// Names and hit points are drawn in bold italic, the names at this height ...
inline constexpr int kBattleNameFontHeight = 30;
inline constexpr TScreenPoint kEnemyNameAt{80, 15};
inline constexpr TScreenPoint kPlayerNameAt{280, 235};
// ... and the hit points at this one.
inline constexpr int kBattleHPFontHeight = 50;
inline constexpr TScreenPoint kEnemyHPAt{10, 0};
inline constexpr TScreenPoint kPlayerHPAt{425, 220};
// The hit-point bars span the frame's width at full hit points: the opponent's from the
// left edge, the player's from the right.
inline constexpr TColor kHPBarColor = RGB(192, 96, 96);
inline constexpr int kEnemyBarTop = 50;
inline constexpr int kEnemyBarBottom = 80;
inline constexpr int kPlayerBarTop = 270;
inline constexpr int kPlayerBarBottom = 300;
// The hands' top-left corners before they are shaken; the player's is drawn over the
// opponent's.
inline constexpr TScreenPoint kEnemyHandAt{135, 100};
inline constexpr TScreenPoint kPlayerHandAt{265, 100};
// A move shakes its hand by up to this many pixels each way; every battle frame shown
// takes the shake down to a third.
inline constexpr int32_t kHandShake = 50;

// The marks of the reader's comforts, right of the text window: the backlog shown (at the
// top), pages being skipped, auto on (at the bottom). Each is a small triangle.
inline constexpr int kReadingMarkSize = 14;
inline constexpr TColor kReadingMarkColor = RGB(96, 112, 176);
inline constexpr TScreenPoint kBacklogMarkAt{408, 306};
inline constexpr TScreenPoint kSkipMarkAt{408, 354};
inline constexpr TScreenPoint kAutoMarkAt{408, 378};
