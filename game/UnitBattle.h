// The rock-paper-scissors battle: the two fighters, the flags every tick looks at, and the
// rules that change them.
#pragma once

#include <cstdint>
#include <string>

#include "Types.h"

// The hands, as a fighter's Hand holds them. The numbers count: a random hand is Random(3),
// and the hands' pictures are loaded in this order.
enum : uint8_t { kRock = 0, kScissors = 1, kPaper = 2 };
inline constexpr int kHandCount = 3;
// The outcome of a comparison seen from the player, as ResultTable holds it.
enum : uint8_t { kPlayerWins = 0, kDraw = 1, kPlayerLoses = 2 };

// One fighter. The last four fields drive the opponent; the player's stay 0.
struct TBattler {
    std::string Name;  // Shift-JIS bytes, drawn above the fighter
    int32_t HP = 0;
    uint8_t Hand = kRock;
    int32_t MinWait = 0;   // fewest ticks between two moves
    int32_t MaxWait = 0;   // most ticks between two moves
    int32_t ReadRate = 0;  // percent chance that a move beats the player's current hand
    int32_t KeepRate = 0;  // percent chance that an unread move keeps the current hand
};

extern TBattler Player;
extern TBattler Enemy;
extern bool BattleActive;
extern bool JudgeNow;        // a hand was chosen since the last judgement
extern int32_t EnemyWait;    // ticks left until the opponent's next move
extern int32_t PlayerShake;  // jitter amplitudes of the two hand pictures, in pixels
extern int32_t EnemyShake;

// The outcome (kPlayerWins, kDraw, kPlayerLoses): ResultTable[player's hand][opponent's hand].
extern const uint8_t ResultTable[kHandCount][kHandCount];
// The hand that beats hand h.
extern const uint8_t CounterHand[kHandCount];
// The hand words, which are also the suffixes of the hand picture files (Shift-JIS).
extern const std::string HandWord[kHandCount];

// One of the opponents #battle knows, with the numbers that drive it.
struct TOpponent {
    const char* Name;
    int32_t MinWait, MaxWait, ReadRate, KeepRate;
    const char* ImageName;  // Shift-JIS; the hand pictures are ImageName + HandWord[h] + ".bmp"
};
// Compared with the script's name in this order. The hand pictures of the first four are
// 右グー.bmp and the like, the last one's 猫グー.bmp.
inline constexpr TOpponent Opponents[] = {
    {"Oskaret", 10, 30, 50, 80, "\x89\x45"}, {"Dalvoun", 5, 5, 20, 100, "\x89\x45"},
    {"Ismerth", 10, 20, 80, 0, "\x89\x45"},  {"Kaprel", 15, 20, 100, 0, "\x89\x45"},
    {"Bruvenna", 5, 25, 60, 0, "\x94\x4C"},
};

// Puts every fighter, flag and counter back to its value at program start.
void ResetBattleState();

void CmdBattle(const TStringDynArray& Words);
void SetEnemy(const std::string& Name, int32_t MinWait, int32_t MaxWait, int32_t ReadRate,
              int32_t KeepRate, const std::string& ImageName);
void ResetEnemyWait();
void EnemyThink();
void SetPlayerHand(uint8_t Hand);
void Judge();
void BattleTick();
void WinBattle();
void LoseBattle();
void EndBattle();
