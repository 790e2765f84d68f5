// The battle's tables and the opponent's moves, on the battle state alone.
#include <gtest/gtest.h>

#include <vector>

#include "Random.h"
#include "UnitBattle.h"

namespace {

// How many draws a call took from the stream: the draw made right after it is found in the
// raw stream of the same seed.
template <typename F>
int DrawsTaken(uint32_t seed, F&& call) {
    // Sixteen raw draws are noted, the stream is rewound with the same seed, and the place where
    // the probe draw turns up is the count: after a call that drew three numbers the probe equals
    // raw[3]. This relies on a draw moving the stream on by the same step whatever its range. The
    // wide range makes an accidental match with an earlier entry unlikely.
    SetRandomSeed(seed);
    std::vector<int32_t> raw;
    for (int i = 0; i < 16; ++i) raw.push_back(Random(1 << 30));
    SetRandomSeed(seed);
    call();
    const int32_t next = Random(1 << 30);
    for (int i = 0; i < 16; ++i) {
        if (raw[i] == next) return i;
    }
    // Reached when the call drew 16 numbers or more, past the end of the noted stream.
    return -1;
}

class BattleRules : public ::testing::Test {
protected:
    void SetUp() override { ResetBattleState(); }
    void TearDown() override { ClearRandomSeed(); }

    // Waits are counted in ticks. Rates are percentages compared with a roll of 0 to 99, so 100
    // passes with any roll and 0 with none.
    static void SetOpponent(int32_t minWait, int32_t maxWait, int32_t read, int32_t keep) {
        Enemy.MinWait = minWait;
        Enemy.MaxWait = maxWait;
        Enemy.ReadRate = read;
        Enemy.KeepRate = keep;
    }
};

}  // namespace

TEST_F(BattleRules, EachHandBeatsOneHandAndLosesToTheOther) {
    // Rock blunts scissors, scissors cut paper, paper wraps rock.
    const struct {
        uint8_t winner, loser;
    } beats[] = {{kRock, kScissors}, {kScissors, kPaper}, {kPaper, kRock}};
    for (const auto& b : beats) {
        // The first index is the player's hand and the second the opponent's; swapping them turns
        // a win into a loss.
        EXPECT_EQ(ResultTable[b.winner][b.loser], kPlayerWins)
            << int(b.winner) << " against " << int(b.loser);
        EXPECT_EQ(ResultTable[b.loser][b.winner], kPlayerLoses)
            << int(b.loser) << " against " << int(b.winner);
        EXPECT_EQ(CounterHand[b.loser], b.winner) << "the hand that beats " << int(b.loser);
    }
    for (uint8_t hand : {kRock, kScissors, kPaper}) EXPECT_EQ(ResultTable[hand][hand], kDraw);
}

TEST_F(BattleRules, AMoveDrawsTwoThreeOrFourNumbersInOrder) {
    struct Case {
        int32_t read, keep;
        int draws;
        const char* what;
    };
    const Case cases[] = {
        {100, 0, 2, "always reads: countdown and the read roll"},
        {0, 100, 3, "never reads, always keeps: the keep roll too"},
        {0, 0, 4, "neither: a random hand last"},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            // The previous move left a countdown of 10 to 30, with which EnemyThink would only
            // count down instead of moving.
            ResetBattleState();
            SetOpponent(10, 30, c.read, c.keep);
            // Successive seeds go through all three player hands, so a read is checked against
            // each of them.
            Player.Hand = seed % 3;
            Enemy.Hand = 1;
            EXPECT_EQ(DrawsTaken(seed, EnemyThink), c.draws) << c.what << ", seed " << seed;

            // The same numbers, drawn by hand in the documented order.
            SetRandomSeed(seed);
            // Both ends can be drawn: 30 - 10 + 1 gives 21 values, 10 to 30.
            const int32_t wait = 10 + Random(21);
            Random(100);
            if (c.read == 0) Random(100);
            // The third hand draw exists only when both rolls fail; -1 matches no hand in the
            // other cases.
            const int32_t hand = c.draws == 4 ? Random(3) : -1;
            EXPECT_EQ(EnemyWait, wait);
            if (c.read == 100) {
                EXPECT_EQ(Enemy.Hand, CounterHand[Player.Hand]);
            } else if (c.keep == 100) {
                EXPECT_EQ(Enemy.Hand, 1);
            } else {
                EXPECT_EQ(Enemy.Hand, hand);
            }
            // A move asks for a judgement and starts the shake even when the hand was kept.
            EXPECT_TRUE(JudgeNow);
            EXPECT_EQ(EnemyShake, 50);
        }
    }
}

TEST_F(BattleRules, MixedRatesFollowTheirRolls) {
    // Oskaret's rates: the first roll below 50 reads, else a second roll below 80 keeps.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        ResetBattleState();
        SetOpponent(10, 30, 50, 80);
        Player.Hand = 2;
        Enemy.Hand = 2;
        SetRandomSeed(seed);
        // The countdown is drawn before the rolls, so its number has to be thrown away to line up
        // with them.
        Random(21);
        const int32_t r1 = Random(100);
        // The second roll is drawn only after a failed first one. With rolls 60 and 79 the hand is
        // kept after three draws; with 60 and 80 a random hand makes a fourth.
        const int32_t r2 = r1 < 50 ? -1 : Random(100);
        const int expectedDraws = r1 < 50 ? 2 : r2 < 80 ? 3 : 4;
        ASSERT_EQ(DrawsTaken(seed, EnemyThink), expectedDraws) << "seed " << seed;
        if (r1 < 50) {
            EXPECT_EQ(Enemy.Hand, 1) << "scissors beats the player's paper";
        } else if (expectedDraws == 3) {
            EXPECT_EQ(Enemy.Hand, 2) << "kept";
        }
    }
}

TEST_F(BattleRules, TheCountdownGivesTheTicksBetweenMoves) {
    struct Case {
        int32_t startWait;
        int32_t wait;  // MinWait = MaxWait
        std::vector<int> moveTicks;
    };
    const Case cases[] = {
        {0, 5, {1, 6, 11}},  // the first battle of a run: a move on its first tick
        {5, 5, {5, 10, 15}},
        {1, 1, {1, 2, 3}},
        {3, 0, {3, 4, 5}},  // a countdown of 0 moves again on the next tick
    };
    for (const Case& c : cases) {
        ResetBattleState();
        // Equal ends leave a single possible wait, so the move ticks are exact without a seed.
        SetOpponent(c.wait, c.wait, 100, 0);
        EnemyWait = c.startWait;
        std::vector<int> moves;
        // Fifteen ticks are just enough for the slowest case, whose third move falls on tick 15.
        for (int tick = 1; tick <= 15 && moves.size() < 3; ++tick) {
            // No judgement runs here to clear the flag, so a move would otherwise be counted again
            // on the ticks after it.
            JudgeNow = false;
            EnemyThink();
            if (JudgeNow) moves.push_back(tick);
        }
        EXPECT_EQ(moves, c.moveTicks) << "start " << c.startWait << ", wait " << c.wait;
    }
}

TEST_F(BattleRules, AWaitIsUniformOverItsBothEnds) {
    SetRandomSeed(5);
    SetOpponent(5, 25, 0, 0);
    std::vector<int> seen(26, 0);
    for (int i = 0; i < 5000; ++i) {
        ResetEnemyWait();
        // These two stop the test on failure because the value is used as an index into the 26
        // slots just below.
        ASSERT_GE(EnemyWait, 5);
        ASSERT_LE(EnemyWait, 25);
        ++seen[EnemyWait];
    }
    // With 21 values and 5000 draws each end should come up some 240 times, so a zero means the
    // range is one short.
    EXPECT_GT(seen[5], 0);
    EXPECT_GT(seen[25], 0);
}

TEST_F(BattleRules, AChosenHandIsJudgedEvenWhenItIsTheSame) {
    Player.Hand = 2;
    SetPlayerHand(2);
    EXPECT_EQ(Player.Hand, 2);
    EXPECT_TRUE(JudgeNow);
    EXPECT_EQ(PlayerShake, 50);
}
