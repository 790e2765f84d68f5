// Where the player got to in a story, remembered across starts, and the start on that page.
//
// A page is counted in reading order: page n is the one the story's n-th turn produces
// (Script->Advances()), whichever way the reading went (#goto) and whoever turned it (Enter,
// a won battle, the start). The place remembered is the furthest page reached. A lost battle
// ends the reading on the page the battle began on, so that is the place, and starting
// there fights it again. A story read to its end is remembered as read, and starts on its
// first page again.
//
// Starting on page n reads the pages before it as the game would, without showing or
// sounding them: each battle among them is won at once, the music of the last #midi is
// started after page n's own commands (unless page n has a #midi of its own), #wave sounds
// are left out and the character picture is loaded as the story loads it. Page n itself
// is read as always, so it shows the picture, character and music it has when the story is
// read from its first page.
//
// The place lives in one small file per story in the state folder (Storage.h), named from
// the story file's full path and holding a checksum of its bytes, so an edited story is
// known as changed.
#pragma once

#include <cstdint>
#include <string>

#include "GameRules.h"
#include "Types.h"

// True while the pages before the remembered one are read through: nothing is shown or
// sounded and the onlookers hear nothing.
extern bool CatchingUp;

// The start routine's first page: page 1, or with GameOptions.Continue the remembered page,
// after the pages before it have been read through. Anything that stops the start comes out as
// an exception, as from Script->Advance.
void StartStory();

// The page handler calls this after each page it shows: the page is remembered when it is
// further than the place remembered so far.
void PageReached();

// The furthest page read, as the place remembers it (in this run too); 0 for none, also when
// no place is remembered.
int64_t FurthestPageRead();

// Runs a story command's handler as the command's rule for catching up says (GameRules.h):
// every command the game registers with its script goes through here.
using TStoryCommandHandler = void (*)(const TStringDynArray& words);
void RunStoryCommand(const TStoryCommand& command, TStoryCommandHandler handler,
                     const TStringDynArray& words);

// What the place file of a story holds, and how it is read back; for tests.
struct TStoryPlace {
    std::string Checksum;  // of the story file's bytes
    int64_t Page = 0;      // the furthest page reached, from 1; 0 when Ended
    bool Ended = false;    // the story was read to its end
};
// The furthest page a place file may name: more than anybody reads (a story has at most
// 9999 lines, and one that goes round in #goto loops has no last page, so the count alone
// bounds it). Every page before it is read through at the start, up to a few tenths of a
// millisecond each, so a made-up number can hold the start for a few seconds at most.
constexpr int64_t kMaxRememberedPage = 20000;
std::string FormatPlace(const TStoryPlace& place);
// False, with what is wrong, for a file that is not such a place: "not a place file (...)",
// "a place file cut short" (a torn one) or "a damaged place file: ...".
bool ParsePlace(const std::string& text, TStoryPlace& place, std::string& problem);
// The place file of the story file (a native path); empty when there is no state folder.
std::string PlaceFileFor(const std::string& storyPath);
