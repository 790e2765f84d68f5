// The game's rules that its tools hold a story to as well (the story checker, mivo-pages):
// the story commands and what they name, the lines of a page, the sounds of a battle, the
// starting hit points, and the text window and its font. Each is written here once. The
// hand words and the opponents are the battle's own tables (UnitBattle.h); where the rest
// of the screen is drawn is in ScreenLayout.h.
#pragma once

#include <cstdint>

#include "Graphics.h"

// Every file the game opens lies in this folder, named as the story names it.
inline constexpr const char* kDataFolder = "dat\\";
inline constexpr const char* kStoryFile = "dat\\story.txt";
// Added to every picture name the game builds: #chara's and the hand pictures.
inline constexpr const char* kPictureSuffix = ".bmp";

// A command the game registers with its script, what its word 1 names, and what it does on
// the pages read through before the remembered one when the game continues a story
// (StoryPlace.h).
struct TStoryCommand {
    enum TArgument : uint8_t {
        DataFile,  // an optional file name in the data folder
        Picture,   // an optional picture name in the data folder, kPictureSuffix added
        Opponent,  // the required name of an opponent
    };
    enum TWhileCatchingUp : uint8_t {
        Runs,     // as on any page (the state it leaves is the remembered page's)
        Skipped,  // what it does would be over long before the remembered page
        // Only the last one counts: it runs after the remembered page's own commands, unless
        // that page has one of its own. One without a word 1 is not run then: what it
        // would stop never started.
        KeptForLater,
    };
    const char* Name;
    TArgument Argument;
    TWhileCatchingUp WhileCatchingUp;
};
inline constexpr TStoryCommand kMidiCommand{"#midi", TStoryCommand::DataFile,
                                            TStoryCommand::KeptForLater};
inline constexpr TStoryCommand kWaveCommand{"#wave", TStoryCommand::DataFile,
                                            TStoryCommand::Skipped};
inline constexpr TStoryCommand kBattleCommand{"#battle", TStoryCommand::Opponent,
                                              TStoryCommand::Runs};  // and is won at once
inline constexpr TStoryCommand kCharaCommand{"#chara", TStoryCommand::Picture,
                                             TStoryCommand::Runs};
inline constexpr TStoryCommand kStoryCommands[] = {kMidiCommand, kWaveCommand, kBattleCommand,
                                                   kCharaCommand};

// The most text lines a page shows.
inline constexpr int32_t kLinesPerPage = 4;

// The sounds of a battle, in the data folder: a comparison the player wins, a draw, one the
// player loses, then the won and the lost battle.
inline constexpr const char* kHitSound = "dun.wav";
inline constexpr const char* kDrawSound = "kin.wav";
inline constexpr const char* kHurtSound = "zurl.wav";
inline constexpr const char* kWonBattleSound = "break.wav";
inline constexpr const char* kLostBattleSound = "weak.wav";
inline constexpr const char* kBattleSounds[] = {kHitSound, kDrawSound, kHurtSound, kWonBattleSound,
                                                kLostBattleSound};

// Both fighters start a battle with this many hit points; a full hit-point bar stands for it.
inline constexpr int32_t kStartHP = 30;

// The text window under the picture: a page's lines are drawn in it, kTextLineHeight
// apart, in a bold font of kTextFontHeight; what lies right of its width is cut off.
inline constexpr int kTextWindowWidth = 300;
inline constexpr int kTextWindowHeight = 100;
inline constexpr int kTextFontHeight = 20;
inline constexpr TFontStyle kTextFontStyle = fsBold;
inline constexpr int kTextLineHeight = 20;
inline constexpr int kTextTop = 10;  // of the first line
