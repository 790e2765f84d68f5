#include "UnitBattle.h"

#include "Exceptions.h"
#include "GameRules.h"
#include "MivoMidi.h"
#include "MivoScript.h"
#include "MivoTimer.h"
#include "MivoWave.h"
#include "Random.h"
#include "ScreenLayout.h"
#include "UnitBmp.h"
#include "UnitCommon.h"
#include "UnitForm.h"

TBattler Player;
TBattler Enemy;
bool BattleActive = false;
bool JudgeNow = false;
int32_t EnemyWait = 0;
int32_t PlayerShake = 0;
int32_t EnemyShake = 0;

// Rock blunts scissors, scissors cut paper, paper wraps rock.
const uint8_t ResultTable[kHandCount][kHandCount] = {
    {kDraw, kPlayerWins, kPlayerLoses},  // rock
    {kPlayerLoses, kDraw, kPlayerWins},  // scissors
    {kPlayerWins, kPlayerLoses, kDraw},  // paper
};
const uint8_t CounterHand[kHandCount] = {kPaper, kRock, kScissors};
// グー, チョキ, パー
const std::string HandWord[kHandCount] = {"\x83\x4F\x81\x5B", "\x83\x60\x83\x87\x83\x4C",
                                          "\x83\x70\x81\x5B"};

void ResetBattleState() {
    Player = TBattler{};
    Enemy = TBattler{};
    BattleActive = false;
    JudgeNow = false;
    EnemyWait = 0;
    PlayerShake = 0;
    EnemyShake = 0;
}

void CmdBattle(const TStringDynArray& Words) {
    Player.Name = kPlayerName;
    Player.HP = kStartHP;
    Player.Hand = kRock;
    BattleActive = true;
    JudgeNow = false;
    PlayerShake = 0;
    EnemyShake = 0;
    // Drawn from the previous opponent's waits, before the new one is stored: the first
    // battle of a run thus starts with a countdown of 0.
    ResetEnemyWait();
    if (Words.size() < 2) {
        throw ERangeError(ScriptLineForMessages() + "#battle needs the name of an opponent");
    }
    const std::string& name = Words[1];
    for (const TOpponent& o : Opponents) {
        if (name == o.Name) {
            try {
                SetEnemy(o.Name, o.MinWait, o.MaxWait, o.ReadRate, o.KeepRate, o.ImageName);
            } catch (Exception& error) {
                NameScriptLine(error);  // a hand picture that cannot be opened
                throw;
            }
            break;
        }
    }
    // An unknown name fights the last record as it stands.
    NotifyGame(TGameEvent::Battle);
}

void SetEnemy(const std::string& Name, int32_t MinWait, int32_t MaxWait, int32_t ReadRate,
              int32_t KeepRate, const std::string& ImageName) {
    Enemy.Name = Name;
    Enemy.HP = kStartHP;
    Enemy.Hand = kRock;
    Enemy.MinWait = MinWait;
    Enemy.MaxWait = MaxWait;
    Enemy.ReadRate = ReadRate;
    Enemy.KeepRate = KeepRate;
    LoadEnemyHands(ImageName);
}

void ResetEnemyWait() { EnemyWait = Enemy.MinWait + Random(Enemy.MaxWait - Enemy.MinWait + 1); }

void EnemyThink() {
    --EnemyWait;
    if (EnemyWait > 0) return;
    ResetEnemyWait();
    if (Random(100) < Enemy.ReadRate) {
        Enemy.Hand = CounterHand[Player.Hand];
    } else if (Random(100) < Enemy.KeepRate) {
        // keeps its hand
    } else {
        Enemy.Hand = static_cast<uint8_t>(Random(kHandCount));
    }
    // A kept hand is a move too: it is judged and shakes.
    JudgeNow = true;
    EnemyShake = kHandShake;
}

void SetPlayerHand(uint8_t Hand) {
    Player.Hand = Hand;
    JudgeNow = true;
    PlayerShake = kHandShake;
}

void Judge() {
    switch (ResultTable[Player.Hand][Enemy.Hand]) {
        case kPlayerWins:
            Wave->Play(kDataFolder + std::string(kHitSound), false);
            --Enemy.HP;
            break;
        case kDraw:
            Wave->Play(kDataFolder + std::string(kDrawSound), false);
            break;
        default:  // kPlayerLoses
            Wave->Play(kDataFolder + std::string(kHurtSound), false);
            --Player.HP;
            break;
    }
    NotifyGame(TGameEvent::Judge);
}

void BattleTick() {
    EnemyThink();
    if (!JudgeNow) return;
    Judge();
    JudgeNow = false;
    // Only one side loses a point in a judgement, so the side at or below zero is the lower
    // one; the comparison still keeps a battle going while both stand equal, as neither has
    // then beaten the other.
    if (Enemy.HP <= 0 && Enemy.HP < Player.HP) {
        WinBattle();
    } else if (Player.HP <= 0 && Player.HP < Enemy.HP) {
        LoseBattle();
    }
}

void WinBattle() {
    NotifyGame(TGameEvent::Win);
    Wave->Play(kDataFolder + std::string(kWonBattleSound), false);
    // The battle ends before the next page is read, so a #battle on it starts the next
    // fight at once and that fight stays active.
    EndBattle();
    Script->Advance();
}

void LoseBattle() {
    NotifyGame(TGameEvent::Lose);
    Wave->Play(kDataFolder + std::string(kLostBattleSound), false);
    Midi->Stop();
    FormMain->PageGameOver->Show();
    FormMain->PageMain->Hide();
    Timer->SetInterval("MAIN", 0);
    GameOver = true;
}

void EndBattle() { BattleActive = false; }
