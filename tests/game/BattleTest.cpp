// Battles inside a running game: the opponents, the judgement, the two ends of a fight and
// the keys, driven tick by tick.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "MivoBmp.h"
#include "UnitBmp.h"

namespace {

// Plays battles in a started game, either by calling the command handlers and Judge directly or by
// pressing keys and running MainTick. A key or an opponent's move sets a hand and raises JudgeNow;
// the tick then makes one judgement, which takes a point from the loser. An opponent without
// points ends the battle and turns the page, while a player without points stops the game. The
// tests read the outcome from the global Player and Enemy and from the recorded events and sounds.
const char* const kPlainStory = "a page\n// end\n";

TColor CentreColor(int slot) {
    // The pixel is packed again with RGB so that it compares directly with the fixture's TColor
    // values.
    const TPixel& p = Bitmaps[slot]->Pixels[50][50];
    return RGB(p.Red, p.Green, p.Blue);
}

}  // namespace

TEST_F(GameTest, EveryOpponentHasItsRow) {
    struct Row {
        const char* name;
        int32_t minWait, maxWait, read, keep;
        const TColor* hands;
    };
    const Row rows[] = {
        {"Oskaret", 10, 30, 50, 80, fixture::kEnemyHand},
        {"Dalvoun", 5, 5, 20, 100, fixture::kEnemyHand},
        {"Ismerth", 10, 20, 80, 0, fixture::kEnemyHand},
        {"Kaprel", 15, 20, 100, 0, fixture::kEnemyHand},
        {"Bruvenna", 5, 25, 60, 0, fixture::kCatHand},
    };
    StartGame(kPlainStory);
    int32_t prevMin = 0, prevMax = 0;  // before the first battle
    // The order of the rows matters, since each one checks its first countdown against the range
    // of the row before: Dalvoun's lies in Oskaret's 10 to 30, not in its own 5 to 5. Oskaret's
    // must be exactly 0.
    for (const Row& r : rows) {
        CmdBattle({"#battle", r.name, "extra words are ignored"});
        EXPECT_EQ(Enemy.Name, r.name);
        EXPECT_EQ(Enemy.HP, 30);
        EXPECT_EQ(Enemy.Hand, 0);
        EXPECT_EQ(Enemy.MinWait, r.minWait) << r.name;
        EXPECT_EQ(Enemy.MaxWait, r.maxWait) << r.name;
        EXPECT_EQ(Enemy.ReadRate, r.read) << r.name;
        EXPECT_EQ(Enemy.KeepRate, r.keep) << r.name;
        // Slots 7, 8 and 9 hold the opponent's three hands, reloaded by each battle; only the last
        // row expects the other set of pictures.
        for (int h = 0; h < 3; ++h) EXPECT_EQ(CentreColor(7 + h), r.hands[h]) << r.name << h;
        // The first countdown comes from the opponent before this one.
        EXPECT_GE(EnemyWait, prevMin) << r.name;
        EXPECT_LE(EnemyWait, prevMax) << r.name;
        prevMin = r.minWait;
        prevMax = r.maxWait;

        EXPECT_EQ(Player.Name, "Pemmira");
        EXPECT_EQ(Player.HP, 30);
        EXPECT_TRUE(BattleActive);
        EXPECT_FALSE(JudgeNow);
        EXPECT_EQ(Player.MinWait + Player.MaxWait + Player.ReadRate + Player.KeepRate, 0);
        Player.HP = 3;  // changed in between: the next battle resets it
        Player.Hand = 2;
        PlayerShake = EnemyShake = 7;
        JudgeNow = true;
    }
    EXPECT_EQ(EventsOf(TGameEvent::Battle).size(), 5u);
}

TEST_F(GameTest, NamesAreMatchedExactly) {
    StartGame(kPlainStory);
    // Case, a suffix and a leading space each spoil the match, which leaves an opponent with no
    // name and no points.
    for (const char* name : {"kaprel", "KAPREL", "Kaprel2", " Kaprel"}) {
        CmdBattle({"#battle", name});
        EXPECT_EQ(Enemy.Name, "") << name;
        EXPECT_EQ(Enemy.HP, 0) << name;
    }
}

TEST_F(GameTest, ABattleWithoutANameRaisesAfterResettingThePlayer) {
    StartGame(kPlainStory);
    // Equal ends make the countdown drawn by the command predictable. Finding 4 in EnemyWait below
    // shows that it is drawn before the missing name raises.
    Enemy.MinWait = Enemy.MaxWait = 4;
    EXPECT_THROW(CmdBattle({"#battle"}), ERangeError);
    EXPECT_EQ(Player.Name, "Pemmira");
    EXPECT_EQ(Player.HP, 30);
    EXPECT_TRUE(BattleActive);
    EXPECT_EQ(EnemyWait, 4);
    EXPECT_TRUE(EventsOf(TGameEvent::Battle).empty());
}

TEST_F(GameTest, AnUnknownOpponentIsBeatenAtTheFirstJudgement) {
    StartGame("#battle Nobody\nfight!\n\nafter the win\n// end\n");
    ASSERT_TRUE(BattleActive) << "the first page's commands run at start-up";
    EXPECT_EQ(EnemyWait, 0);
    EXPECT_EQ(LastPage(), TStringDynArray({"fight!"}));
    // The countdown is 0, so the opponent moves on this tick and thereby asks for a judgement
    // without any key. It has no points to begin with, so the player wins whichever hand it drew.
    MainTick();
    ASSERT_EQ(EventsOf(TGameEvent::Judge).size(), 1u);
    ASSERT_EQ(EventsOf(TGameEvent::Win).size(), 1u);
    EXPECT_FALSE(BattleActive);
    EXPECT_EQ(LastPage(), TStringDynArray({"after the win", ""}));
}

TEST_F(GameTest, KeysBetweenTwoTicksGiveOneJudgementWithTheLastHand) {
    StartGame("#battle Kaprel\nfight!\n// end\n");
    MainTick();  // Kaprel's countdown starts at 0: it moves now, against rock
    ASSERT_EQ(EventsOf(TGameEvent::Judge).size(), 1u);
    EXPECT_EQ(Enemy.Hand, 2) << "paper beats the player's rock";
    Events.clear();
    // The three keys choose rock, paper and scissors in turn, each replacing the hand before, so
    // only scissors (1) is left when the tick judges.
    Key(VK_LEFT);
    Key(VK_RIGHT);
    Key(VK_DOWN);
    // Kaprel moved on the first tick and waits at least 15 more, so it keeps its paper through the
    // rest of this test and the judgements below come from keys alone.
    MainTick();
    const auto judged = EventsOf(TGameEvent::Judge);
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].PlayerHand, 1);
    EXPECT_EQ(Enemy.HP, 29) << "scissors beats paper, one point";
    MainTick();
    EXPECT_EQ(EventsOf(TGameEvent::Judge).size(), 1u) << "no hand, no judgement";
    Key(VK_DOWN);  // the same hand again is judged again
    MainTick();
    EXPECT_EQ(EventsOf(TGameEvent::Judge).size(), 2u);
    EXPECT_EQ(Enemy.HP, 28);
}

TEST_F(GameTest, TheOpponentMovesBeforeTheJudgementOfItsTick) {
    StartGame("#battle Kaprel\nfight!\n// end\n");
    Key(VK_RIGHT);  // paper, before Kaprel's first move
    // Judged before the move, paper would meet the opening rock and win. Kaprel moves first, reads
    // the paper and answers with scissors, so the player loses the point instead.
    MainTick();
    const auto judged = EventsOf(TGameEvent::Judge);
    ASSERT_EQ(judged.size(), 1u) << "two choices, one judgement";
    EXPECT_EQ(judged[0].PlayerHand, 2);
    EXPECT_EQ(judged[0].EnemyHand, 1) << "Kaprel read the paper";
    EXPECT_EQ(Player.HP, 29);
}

TEST_F(GameTest, AWonBattleEndsOnceAndTheWinnerKeepsAPoint) {
    StartGame("#battle Kaprel\nfight!\n\nwon\n// end\n");
    // Each tick plays the hand that beats the one Kaprel shows, which fails only on ticks when
    // Kaprel moves and reads the new key. With moves at least 15 ticks apart, the 30 points are
    // gone after about 33 ticks; the limit of 200 only keeps a broken battle from looping forever.
    for (int tick = 0; tick < 200 && BattleActive; ++tick) {
        const uint16_t keys[3] = {VK_LEFT, VK_DOWN, VK_RIGHT};
        Key(keys[CounterHand[Enemy.Hand]]);
        // Cleared before each tick, so that the list checked after the loop holds the final tick
        // alone.
        ClearSounds();
        MainTick();
    }
    ASSERT_FALSE(BattleActive);
    // The last tick: the last comparison's sound, then the win's.
    EXPECT_EQ(Sounds(), std::vector<std::string>({
                            R"({"ev":"wave","op":"play","file":"dat/dun.wav","loop":false})",
                            R"({"ev":"wave","op":"play","file":"dat/break.wav","loop":false})",
                        }));
    const auto wins = EventsOf(TGameEvent::Win);
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_TRUE(EventsOf(TGameEvent::Lose).empty());
    EXPECT_EQ(wins[0].EnemyHP, 0);
    EXPECT_GE(wins[0].PlayerHP, 1);
    EXPECT_EQ(LastPage(), TStringDynArray({"won", ""}));
    EXPECT_FALSE(GameOver);
    EXPECT_EQ(Enemy.Name, "Kaprel") << "the beaten opponent stays until the next one";
    EXPECT_EQ(Enemy.HP, 0);
}

TEST_F(GameTest, ALostBattleStopsTheGame) {
    StartGame("#battle Kaprel\nfight!\n\nnever shown\n// end\n");
    int ticks = 0;
    // The player stays on rock, so each Kaprel move is paper and costs one point, with no
    // judgement in between. Moves are at most 20 ticks apart, so the thirtieth comes by tick 1 +
    // 29 * 20 = 581, well inside the limit.
    for (; ticks < 2000 && !GameOver; ++ticks) {  // no keys: Kaprel wins
        ClearSounds();
        MainTick();
    }
    ASSERT_TRUE(GameOver);
    EXPECT_EQ(Sounds(), std::vector<std::string>({
                            R"({"ev":"wave","op":"play","file":"dat/zurl.wav","loop":false})",
                            R"({"ev":"wave","op":"play","file":"dat/weak.wav","loop":false})",
                            R"({"ev":"midi","op":"stop"})",
                        }));
    const auto losses = EventsOf(TGameEvent::Lose);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_TRUE(EventsOf(TGameEvent::Win).empty());
    EXPECT_EQ(losses[0].PlayerHP, 0);
    EXPECT_GE(losses[0].EnemyHP, 1);
    EXPECT_TRUE(BattleActive) << "a lost battle is never ended";
    EXPECT_EQ(MainInterval(), 0) << "the main task is paused";
    EXPECT_TRUE(FormMain->PageGameOver->Visible());
    EXPECT_FALSE(FormMain->PageMain->Visible());

    // Every key is ignored from now on.
    const size_t before = Events.size();
    for (uint16_t key : {VK_RETURN, VK_LEFT, VK_DOWN, VK_RIGHT, VK_UP}) Key(key);
    EXPECT_FALSE(JudgeNow);
    EXPECT_EQ(Player.Hand, 0);
    EXPECT_EQ(Events.size(), before) << "no page turned";
}

TEST_F(GameTest, AWonBattleCanLeadStraightIntoTheNext) {
    StartGame("#battle Nobody\nfirst\n\n#battle Kaprel\nsecond\n\nthird\n// end\n");
    // The win has to end the first battle before it turns the page, because the new page's own
    // command sets BattleActive again; in the other order the second battle would be switched off
    // at once.
    MainTick();
    EXPECT_EQ(EventsOf(TGameEvent::Win).size(), 1u);
    EXPECT_TRUE(BattleActive) << "the next page's battle started within the same tick";
    EXPECT_EQ(Enemy.Name, "Kaprel");
    EXPECT_EQ(LastPage(), TStringDynArray({"second"}));
}

TEST_F(GameTest, KeysOutsideABattle) {
    StartGame("one\n\ntwo\n\n#battle Kaprel\nthree\n\nfour\n// end\n");
    // Hand keys choose nothing and start no shake outside a battle, and none of these keys turns
    // the page.
    for (uint16_t key : {VK_LEFT, VK_DOWN, VK_RIGHT, VK_UP, VK_ESCAPE}) Key(key);
    EXPECT_FALSE(JudgeNow);
    EXPECT_EQ(PlayerShake, 0);
    EXPECT_EQ(LastPage(), TStringDynArray({"one"}));
    Key(VK_RETURN);
    EXPECT_EQ(LastPage(), TStringDynArray({"two"}));
    Key(VK_RETURN);
    ASSERT_TRUE(BattleActive);
    EXPECT_EQ(LastPage(), TStringDynArray({"three"}));
    // A fourth page is waiting in the story, so an Enter that got through would show up as a
    // changed last page.
    Key(VK_RETURN);  // Enter does nothing in a battle
    Key(VK_UP);
    EXPECT_EQ(LastPage(), TStringDynArray({"three"}));
    EXPECT_FALSE(JudgeNow);
}

TEST_F(GameTest, EachComparisonSoundsAndCostsTheLoserAPoint) {
    struct Case {
        uint8_t player, enemy;
        const char* sound;
        int32_t playerHP, enemyHP;
    };
    // All nine pairs of hands, coded 0 rock, 1 scissors and 2 paper: three wins, three draws that
    // cost nobody a point, and three losses.
    const Case cases[] = {
        {0, 1, "dat/dun.wav", 30, 29},  {1, 2, "dat/dun.wav", 30, 29},
        {2, 0, "dat/dun.wav", 30, 29},  {0, 0, "dat/kin.wav", 30, 30},
        {1, 1, "dat/kin.wav", 30, 30},  {2, 2, "dat/kin.wav", 30, 30},
        {0, 2, "dat/zurl.wav", 29, 30}, {1, 0, "dat/zurl.wav", 29, 30},
        {2, 1, "dat/zurl.wav", 29, 30},
    };
    StartGame(kPlainStory);
    CmdBattle({"#battle", "Oskaret"});
    for (const Case& c : cases) {
        // Points are refilled for each pair, so the expected values do not add up over the rows
        // and no side gets near 0, where the battle would end and add sounds of its own.
        Player.HP = Enemy.HP = 30;
        Player.Hand = c.player;
        Enemy.Hand = c.enemy;
        ClearSounds();
        // Called directly rather than through a tick, so the opponent cannot move and replace the
        // hand set above.
        Judge();
        EXPECT_EQ(Sounds(),
                  std::vector<std::string>({std::string(R"({"ev":"wave","op":"play","file":")") +
                                            c.sound + R"(","loop":false})"}))
            << int(c.player) << " against " << int(c.enemy);
        EXPECT_EQ(Player.HP, c.playerHP);
        EXPECT_EQ(Enemy.HP, c.enemyHP);
    }
}

TEST_F(GameTest, MusicLoopsSoundsPlayOnceAndNoNameStops) {
    struct Case {
        TStringDynArray words;
        std::vector<std::string> sounds;
    };
    // Music is stopped before a new piece is loaded, and a missing name leaves just that stop.
    // Words after the name are ignored, and the handlers put the dat folder in front of the name.
    const Case cases[] = {
        {{"#midi", "a.mid", "more"},
         {R"({"ev":"midi","op":"stop"})", R"({"ev":"midi","op":"load","file":"dat/a.mid"})",
          R"({"ev":"midi","op":"play","file":"dat/a.mid","loop":true})"}},
        {{"#MIDI"}, {R"({"ev":"midi","op":"stop"})"}},
        {{"#wave", "b.wav"}, {R"({"ev":"wave","op":"play","file":"dat/b.wav","loop":false})"}},
        {{"#wave"}, {R"({"ev":"wave","op":"stop"})"}},
    };
    StartGame(kPlainStory);
    // The handler is picked by comparing the first word with "#wave", so the upper-case "#MIDI"
    // row also goes to CmdMidi.
    for (const Case& c : cases) {
        ClearSounds();
        (c.words[0] == "#wave" ? CmdWave : CmdMidi)(c.words);
        EXPECT_EQ(Sounds(), c.sounds) << c.words[0] << " " << c.words.size();
    }
}
