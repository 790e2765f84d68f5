// The program's main flow, shared by the game and the replay tool: the application starts,
// takes its title, creates the main window (which starts the game) and runs until the
// window is closed or the story ends. The backends must be set before.
#pragma once

#include <string>

#include "Reading.h"

// What the program that runs the game asks of it. The game reads them from GameOptions,
// which RunGame sets for the run; a test that starts the game itself sets GameOptions.
struct TGameOptions {
    // The place in the story is remembered across starts (StoryPlace.h).
    bool RememberPlace = false;
    // The story starts on the remembered page (--continue).
    bool Continue = false;
    // The player's volume is remembered across starts (Volume.h).
    bool RememberVolume = false;
    // Where each page's text goes besides the screen (--text-out).
    TTextOut TextOut;
};
extern TGameOptions GameOptions;

// Whether folder/dat/story.txt is a story to play (a regular file), and the words every program
// that plays one says when it is not; the folder "" is the current one, named as "dat/...".
bool HoldsStory(const std::string& folder);
std::string NoStoryThere(std::string folder);

// Returns the program's exit status: 0, or 1 when the start failed (the reason has been
// reported like every other exception).
int RunGame(const TGameOptions& options);
