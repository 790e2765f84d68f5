// The storyboard: a whole story as one picture. The replay tool plays the story on the
// headless backend as usual and hands the storyboard what happens; the storyboard keeps the
// frame that the first tick after each page draws (for a battle's page, its first battle
// frame) at half size, and at the end writes them as a grid, in reading order, each captioned
// with its page number and the line of the story where the page starts.
//
// It can also be the player: Enter a while after each page, and in a battle, every tick, the
// hand that beats the one the opponent shows. The keys go through the backend's scripted
// input, the same path as a key script's, so every battle is won by the game's own rules.
//
// The storyboard ends with the story; or, where the story cannot go on (a lost battle, the
// same error at every Enter, a failed start) or the run's time is up, with one more tile: the
// frame on screen then, its caption saying why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptLint.h"
#include "Types.h"

class THeadlessSystem;

struct TStoryboardTile {
    uint32_t Time = 0;                // virtual ms the frame was shown
    int Page = 0;                     // from 1; 0 for the closing tile
    int32_t Line = 0;                 // the line in the story file where the page starts
    std::string Enemy;                // UTF-8: the opponent of the battle this page starts
    std::vector<std::string> Cut;     // UTF-8: lines of text cut off at the window's edge
    std::vector<std::string> Errors;  // UTF-8: errors the game reported on this page
    std::string End;                  // UTF-8: why the storyboard ends here
    int Width = 0;                    // of the frame, half the window's size
    int Height = 0;
    std::vector<uint8_t> Bgr;  // rows of blue, green, red, Width * 3 bytes apart
};

class TStoryboard {
public:
    // The largest storyboard: a story with more pages ends after this many.
    static constexpr size_t kMaxPages = 240;
    // How long the storyboard's own player reads a page before it presses Enter.
    static constexpr uint32_t kReadMs = 3000;

    // With play, the storyboard presses the keys itself. endAt is when the run closes the
    // window; endText is the closing caption for a storyboard that ends then.
    TStoryboard(THeadlessSystem& system, bool play, uint32_t endAt, std::string endText);

    // What happens in the game, in the order it happens.
    void Page(const TStringDynArray& lines);
    void Battle();
    void Lose();
    void Error(const std::string& messageUtf8);
    // After each tick of the game's frame task, once its frame is in the window.
    void Ticked();

    // After the run, with the game's exit status: closes the last tile.
    void Finish(int status);
    const std::vector<TStoryboardTile>& Tiles() const { return FTiles; }
    // Writes the grid as PNG; raises std::runtime_error naming the file when it cannot.
    void Save(const std::string& path) const;

private:
    void PressEnterLater();
    // Ends the storyboard for this reason and closes the window after the given time.
    void EndNow(const std::string& why, uint32_t closeAfterMs = 0);
    void Capture(TStoryboardTile& tile, const uint8_t* bgr, int width, int height, uint32_t time);

    THeadlessSystem& FSystem;
    bool FPlay;
    uint32_t FEndAt;
    std::string FEndText;
    TLintRules FRules;
    std::vector<TStoryboardTile> FTiles;
    bool FWaitingForFrame = false;     // the last tile waits for the next frame shown
    std::string FBattleEnemy;          // a battle started while the next page was read
    std::vector<std::string> FErrors;  // errors reported since the last page
    bool FStoryEnded = false;
    std::string FEnd;       // why the storyboard ended early
    uint32_t FEnterAt = 0;  // when the player's last Enter is due
    int FErrorsWithoutPage = 0;
};
