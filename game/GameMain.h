// The program's main flow, shared by the game and the replay tool: the application starts,
// takes its title, creates the main window (which starts the game) and runs until the
// window is closed or the story ends. The backends must be set before.
#pragma once

// Returns the program's exit status: 0, or 1 when the start failed (the reason has been
// reported like every other exception).
int RunGame();
