// The composed frame as the window shows it, read back from the headless backend.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "Exceptions.h"
#include "GameFixture.h"
#include "MivoBmp.h"
#include "UnitBmp.h"

namespace {

// The pixel checks compare colours for equality, so these have to be the exact values the window
// shows, with no tolerance.
const TColor kBlack = RGB(0, 0, 0);
const TColor kWhite = RGB(255, 255, 255);
const TColor kBar = RGB(192, 96, 96);

// Truncates each channel on its own, as the battle picture is compared exactly: RGB(200, 100, 50)
// gives RGB(66, 33, 16).
TColor Darkened(TColor c) { return RGB(GetRValue(c) / 3, GetGValue(c) / 3, GetBValue(c) / 3); }

// Any blend of black and white has equal channels, so this accepts the soft edges of glyphs on
// either ground and rejects a tint from the picture behind.
bool IsGrey(TColor c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

// The helpers read what the window last showed, not the game's state, so a test that changes the
// state has to call Show() again before it looks at pixels.
class SceneTest : public GameTest {
protected:
    // Composes a frame and lets the window show it, without starting the frame loop.
    void Show() {
        DrawScreen();
        // The pixels are read from the window, so the messages have to be handled after the
        // drawing and before the first At().
        Application.WaitForMessages(0);
    }
    TColor At(int x, int y) const { return System->ClientPixel(x, y); }

    // Whether every pixel of the rectangle (right and bottom exclusive) passes.
    bool All(int left, int top, int right, int bottom, const std::function<bool(TColor)>& ok,
             std::string* where = nullptr) const {
        // Stops at the first pixel that fails and writes where only then, so one string can serve
        // several checks. An empty rectangle passes, which the bar test relies on when a bar has
        // no width.
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (!ok(At(x, y))) {
                    if (where) *where = std::to_string(x) + "," + std::to_string(y);
                    return false;
                }
            }
        }
        return true;
    }
    int Count(int left, int top, int right, int bottom,
              const std::function<bool(TColor)>& ok) const {
        // An empty rectangle counts 0, so asking for bar pixels to the right of a full bar, from
        // 500 to 500, needs no special case.
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) n += ok(At(x, y));
        }
        return n;
    }
    static std::function<bool(TColor)> Is(TColor c) {
        // The colour is captured by value because the returned function outlives the parameter.
        return [c](TColor p) { return p == c; };
    }
    // The bounding box of the pixels of one colour.
    TRect BoxOf(TColor c) const {
        // Starts inside out, so the first match sets all four sides. A colour that is nowhere in
        // the frame leaves Right and Bottom at -1, which callers use as the sign of absence.
        TRect box{500, 400, -1, -1};
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 500; ++x) {
                if (At(x, y) != c) continue;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                // Right and Bottom are exclusive: a last matching column of 364 gives 365, so
                // Right - Left is the width.
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        }
        return box;
    }

    // Compares the shown frame with tests/game/golden/<name>.png; ZANBOLO_RECORD_GOLDEN=1
    // writes the file instead. Font rendering may differ by a few pixels between machines.
    void ExpectGolden(const std::string& name) {
        const std::string golden =
            std::string(ZANBOLO_SOURCE_DIR) + "/tests/game/golden/" + name + ".png";
        const std::string actual = std::string(ZANBOLO_BINARY_DIR) + "/" + name + ".actual.png";
        // Only the first character counts, and recording returns before any comparison, so a
        // recording run proves nothing about the frame.
        if (const char* record = std::getenv("ZANBOLO_RECORD_GOLDEN"); record && *record == '1') {
            System->SaveClientPng(golden);
            return;
        }
        // libpng's simplified reader needs a zeroed structure with the version set before the
        // first call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, golden.c_str()))
            << golden << " is missing; record it with ZANBOLO_RECORD_GOLDEN=1";
        // Has to be set between the two read calls: it selects the layout that finish_read
        // delivers, here the byte order of ClientBgr(), and PNG_IMAGE_SIZE below depends on it.
        image.format = PNG_FORMAT_BGR;
        std::vector<uint8_t> expected(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr));
        // The loop below indexes the golden bytes by the shown frame's size, so a smaller golden
        // picture must stop here or it would be read past its end.
        ASSERT_EQ(int(image.width), System->ClientWidth());
        ASSERT_EQ(int(image.height), System->ClientHeight());
        const std::vector<uint8_t>& shown = System->ClientBgr();
        int differing = 0;
        for (size_t i = 0; i < shown.size(); i += 3) {
            // A pixel counts once however many of its channels differ, and a difference of one
            // level counts as much as black against white.
            differing += shown[i] != expected[i] || shown[i + 1] != expected[i + 1] ||
                         shown[i + 2] != expected[i + 2];
        }
        // The same limit as the expectation below, so the picture named in the failure message
        // exists when it is needed. For a 500 x 400 frame, 1000 pixels are half a percent.
        if (differing > 1000) System->SaveClientPng(actual);
        EXPECT_LE(differing, 1000) << "pixels differ from " << golden << "; shown: " << actual;
    }
};

}  // namespace

TEST_F(SceneTest, AStoryPageIsBlackOnWhiteBetweenWhiteMargins) {
    StartGame("一行目のテキスト\n二行目\n// end\n");
    Show();
    std::string where;
    EXPECT_TRUE(All(0, 0, 100, 400, Is(kWhite), &where)) << "left margin at " << where;
    EXPECT_TRUE(All(400, 0, 500, 400, Is(kWhite), &where)) << "right margin at " << where;
    EXPECT_TRUE(All(100, 0, 400, 300, Is(fixture::kBack), &where)) << "a blank chara at " << where;
    // The text window: white, with black glyphs on the first two lines only.
    EXPECT_TRUE(All(100, 300, 400, 400, IsGrey, &where)) << where;
    // Only lower bounds, as the number of wholly black pixels depends on the font and its
    // smoothing.
    EXPECT_GT(Count(100, 310, 400, 330, Is(kBlack)), 20);
    EXPECT_GT(Count(100, 330, 400, 350, Is(kBlack)), 10);
    EXPECT_TRUE(All(100, 355, 400, 400, Is(kWhite), &where)) << where;
    ExpectGolden("story");
}

// Only what the background and the text window leave open is cleared before they are drawn:
// the frame must be the same as one cleared whole, whatever the background's size.
TEST_F(SceneTest, ABackgroundOfAnySizeComposesAsOverAWhollyClearedFrame) {
    StartGame("#chara girl\none\n// end\n");
    // The background is drawn at x = 100, so these cover an exact fit, one narrower that reaches
    // under the text window, one running past the right edge (100 + 450 = 550), none at all, one
    // larger than the frame both ways, and a single column.
    const int sizes[][2] = {{300, 300}, {200, 350}, {450, 100}, {0, 0}, {520, 450}, {1, 400}};
    for (const auto& size : sizes) {
        TMivoBitmap& back = *Bitmaps[1];
        back.MakeBlank(size[0], size[1]);
        // The colour depends on the position, so a picture shifted by a pixel would not compare
        // equal.
        for (int y = 0; y < back.Height(); ++y)
            for (int x = 0; x < back.Width(); ++x)
                back.Pixels[y][x] = TPixel{uint8_t(x), uint8_t(y), uint8_t(x + y)};
        TMivoBitmap& frame = *Bitmaps[0];
        // A colour that is neither margin nor text ground, so any pixel ComposeFrame() fails to
        // clear or cover shows up. Both brush and pen are set because Rectangle() fills with one
        // and outlines with the other.
        frame.Canvas().Brush.SetColor(RGB(1, 2, 3));
        frame.Canvas().Pen.Color = RGB(1, 2, 3);
        frame.Canvas().Rectangle(0, 0, 500, 400);  // what the last frame left
        ComposeFrame();
        TMivoBitmap expected;
        expected.MakeBlank(500, 400);
        // The order matters: the chara lies over the background, and the text window covers
        // whatever of either reaches below row 300.
        Bitmaps[1]->DrawTo(expected, 100, 0);
        Bitmaps[2]->DrawTo(expected, 100, 0);
        Bitmaps[3]->DrawTo(expected, 100, 300);
        // Compared row by row through ScanLine(), 500 pixels of 3 bytes each, so the storage order
        // of the rows plays no part.
        for (int y = 0; y < 400; ++y)
            ASSERT_EQ(0, std::memcmp(frame.ScanLine(y), expected.ScanLine(y), 1500))
                << size[0] << " x " << size[1] << ", row " << y;
    }
}

TEST_F(SceneTest, ABattleDarkensThePictureAndDrawsTheOverlay) {
    StartGame("#battle Oskaret\nさあ、勝負だ！\n// end\n");
    Show();
    std::string where;
    // Margins are black where nothing of the overlay lies.
    EXPECT_TRUE(All(0, 85, 100, 265, Is(kBlack), &where)) << "left margin at " << where;
    // Ends higher than the left margin's check, because the player's hit points are drawn in this
    // margin and are looked for from row 220 on.
    EXPECT_TRUE(All(400, 85, 500, 215, Is(kBlack), &where)) << "right margin at " << where;
    // The picture area is a third of the background, between the bars and the hands.
    EXPECT_TRUE(All(100, 85, 130, 265, Is(Darkened(fixture::kBack)), &where)) << where;
    // Ends at row 230 to stay clear of the player's name, which is looked for from row 235 on.
    EXPECT_TRUE(All(370, 85, 400, 230, Is(Darkened(fixture::kBack)), &where)) << where;
    // The page started by the battle is white on black, and not darkened.
    EXPECT_TRUE(All(100, 300, 400, 400, IsGrey, &where)) << where;
    EXPECT_GT(Count(100, 300, 400, 400, Is(kWhite)), 20);
    // The text window has 300 x 100 = 30000 pixels, so more than 20000 black ones mean that black
    // is the ground and white the ink.
    EXPECT_GT(Count(100, 300, 400, 400, Is(kBlack)), 20000);
    // White names and numbers: the opponent's name and hit points, the player's.
    EXPECT_GT(Count(80, 15, 400, 50, Is(kWhite)), 50) << "Oskaret";
    EXPECT_GT(Count(10, 0, 80, 50, Is(kWhite)), 50) << "30";
    EXPECT_GT(Count(280, 235, 420, 270, Is(kWhite)), 50) << "Pemmira";
    EXPECT_GT(Count(425, 220, 500, 270, Is(kWhite)), 50) << "30";
    // Both hands still, the opponent's at (135, 100) and the player's at (265, 100).
    const int b = fixture::kHandBorder, s = fixture::kHandSize;
    // The boxes enclose only the coloured inside of each hand, which is why the border is added on
    // the left and top and taken off on the right and bottom.
    const TRect enemy = BoxOf(fixture::kEnemyHand[0]), player = BoxOf(fixture::kPlayerHand[0]);
    EXPECT_EQ(enemy.Left, 135 + b);
    EXPECT_EQ(enemy.Top, 100 + b);
    EXPECT_EQ(enemy.Right, 135 + s - b);
    EXPECT_EQ(player.Left, 265 + b);
    EXPECT_EQ(player.Bottom, 100 + s - b);
    ExpectGolden("battle");
}

TEST_F(SceneTest, BarsFollowTheHitPoints) {
    struct Case {
        int32_t enemyHP, playerHP;
        int enemyRight, playerLeft;  // bar ends; 0 and 500 for no bar
    };
    // A bar is HP * 500 / 30 pixels wide, rounded down. The opponent's grows from the left edge
    // and the player's from the right: 1 gives 16, and 29 gives 483, so the player's starts at 500
    // - 483 = 17. Below zero there is no bar.
    const Case cases[] = {
        {30, 30, 500, 0}, {1, 1, 16, 484}, {0, 0, 0, 500}, {15, 29, 250, 17}, {-1, 2, 0, 467},
    };
    StartGame("#battle Oskaret\nfight\n// end\n");
    for (const Case& c : cases) {
        // Set directly and drawn without a MainTick(), so each case depends on these two numbers
        // alone.
        Enemy.HP = c.enemyHP;
        Player.HP = c.playerHP;
        Show();
        std::string where;
        const std::string label = std::to_string(c.enemyHP) + "/" + std::to_string(c.playerHP);
        // The two checks together fix the end exactly: all bar up to it and no bar pixel from
        // there on. The second also proves the bar absent when the first has an empty rectangle.
        EXPECT_TRUE(All(0, 50, c.enemyRight, 80, Is(kBar), &where)) << label << " at " << where;
        EXPECT_EQ(Count(c.enemyRight, 50, 500, 80, Is(kBar)), 0) << label;
        EXPECT_TRUE(All(c.playerLeft, 270, 500, 300, Is(kBar), &where)) << label << " at " << where;
        EXPECT_EQ(Count(0, 270, c.playerLeft, 300, Is(kBar)), 0) << label;
    }
}

TEST_F(SceneTest, ShakenHandsLandWhereTheSeededDrawsPutThem) {
    StartGame("#battle Oskaret\nfight\n// end\n");
    const int b = fixture::kHandBorder;
    for (uint32_t seed : {3u, 11u, 12345u}) {
        for (bool playerShakes : {false, true}) {
            EnemyShake = playerShakes ? 0 : 50;
            PlayerShake = playerShakes ? 50 : 0;
            SetRandomSeed(seed);
            // Draws in advance the numbers the frame will use, in its order: opponent down,
            // opponent across, player down, player across. A still hand takes its two draws as
            // well, with a range of 0.
            const int32_t r1 = Random(2 * EnemyShake), r2 = Random(2 * EnemyShake);
            const int32_t r3 = Random(2 * PlayerShake), r4 = Random(2 * PlayerShake);
            // A fifth number tells how many the frame consumed: after the same seed it comes up
            // again only if the frame has drawn four.
            const int32_t next = Random(1 << 30);
            SetRandomSeed(seed);
            Show();
            EXPECT_EQ(Random(1 << 30), next) << "four numbers drawn in every battle frame";
            const TRect enemy = BoxOf(fixture::kEnemyHand[0]);
            const TRect player = BoxOf(fixture::kPlayerHand[0]);
            // The amplitudes are kept apart because Show() has already reduced EnemyShake and
            // PlayerShake by the time the positions are checked.
            const int32_t e = playerShakes ? 0 : 50, p = playerShakes ? 50 : 0;
            // The draw less the amplitude is the offset: with 50, a draw of 20 moves the hand 30
            // pixels to the left.
            EXPECT_EQ(enemy.Left, 135 + r2 - e + b) << seed;
            EXPECT_EQ(enemy.Top, 100 + r1 - e + b) << seed;
            EXPECT_EQ(player.Left, 265 + r4 - p + b) << seed;
            EXPECT_EQ(player.Top, 100 + r3 - p + b) << seed;
            EXPECT_EQ(EnemyShake, e / 3);
            EXPECT_EQ(PlayerShake, p / 3);
        }
    }
    // The amplitude decays 50, 16, 5, 1, 0 over successive frames.
    PlayerShake = 50;
    std::vector<int32_t> amplitudes;
    for (int i = 0; i < 5; ++i) {
        // Recorded before the frame reduces it, so the list starts with the full 50; each step is
        // a division by 3 rounded down.
        amplitudes.push_back(PlayerShake);
        Show();
    }
    EXPECT_EQ(amplitudes, std::vector<int32_t>({50, 16, 5, 1, 0}));
    EXPECT_EQ(PlayerShake, 0);
}

TEST_F(SceneTest, CharaPicturesAreKeyedAndABlankOneShowsOnlyTheBackground) {
    StartGame("#chara girl\none\n\n#chara\ntwo\n// end\n");
    Show();
    std::string where;
    EXPECT_TRUE(All(200, 50, 300, 300, Is(fixture::kChara), &where)) << where;
    EXPECT_TRUE(All(100, 0, 200, 300, Is(fixture::kBack), &where)) << "white is the key: " << where;
    // A missing picture leaves the last one, keyed as before.
    EXPECT_THROW(CmdChara({"#chara", "nobody"}), Exception);
    Show();
    EXPECT_TRUE(All(100, 0, 200, 300, Is(fixture::kBack), &where)) << where;
    EXPECT_TRUE(All(200, 50, 300, 300, Is(fixture::kChara), &where)) << where;
    // Moves on to the second page, whose #chara without a name replaces the picture with a blank
    // one.
    Key(VK_RETURN);
    Show();
    EXPECT_TRUE(All(100, 0, 400, 300, Is(fixture::kBack), &where)) << where;
    // ".bmp" is always added, so "girl.jpg" names the bitmap file "girl.jpg.bmp".
    std::filesystem::copy_file("dat/girl.bmp", "dat/girl.jpg.bmp");
    // The page before showed no figure, so the one seen next can only come from this load.
    CmdChara({"#chara", "girl.jpg"});
    Show();
    EXPECT_TRUE(All(200, 50, 300, 300, Is(fixture::kChara), &where)) << where;
}

TEST_F(SceneTest, AnEmptyPageAndAnUnloadedOpponentDrawNothing) {
    StartGame("#battle Nobody\nfight\n// end\n");
    // Takes away the lines the story had put up, so the text window must be nothing but its black
    // battle ground.
    ShowPage({});
    Show();
    std::string where;
    EXPECT_TRUE(All(100, 300, 400, 400, Is(kBlack), &where)) << where;
    EXPECT_EQ(BoxOf(fixture::kEnemyHand[0]).Right, -1) << "no opponent's hand";
    EXPECT_EQ(BoxOf(fixture::kPlayerHand[0]).Left, 265 + fixture::kHandBorder);
}

TEST_F(SceneTest, ALongNameIsCutAtTheFrameEdge) {
    StartGame("#battle Oskaret\nfight\n// end\n");
    // Far wider than the frame, so drawing it has to stop at the edge. Both hands shake at once
    // here, while the seeded test shakes one at a time.
    Enemy.Name = std::string(60, 'W');
    EnemyShake = PlayerShake = 50;
    Show();
    EXPECT_EQ(System->ClientWidth(), 500);
    EXPECT_GT(Count(450, 15, 500, 50, Is(kWhite)), 20) << "the name runs to the right edge";
}

TEST_F(SceneTest, TheFirstPageAfterAWonBattleIsBlackOnWhite) {
    StartGame("#battle Nobody\nfight\n\nwon\n// end\n");
    // A single tick has to end the battle against an opponent that was not loaded and bring up the
    // page behind it.
    MainTick();
    ASSERT_FALSE(BattleActive);
    Show();
    std::string where;
    // The margins have to turn white again along with the text window, not only the page's own
    // ground.
    EXPECT_TRUE(All(0, 0, 100, 400, Is(kWhite), &where)) << where;
    EXPECT_GT(Count(100, 300, 400, 400, Is(kBlack)), 20);
    EXPECT_GT(Count(100, 300, 400, 400, Is(kWhite)), 20000);
}

TEST_F(SceneTest, TheGameOverPageReplacesThePlayPage) {
    StartGame("#battle Kaprel\nfight\n// end\n");
    // The bound keeps the test from running forever if the battle is never lost; the assertion
    // below then reports it.
    for (int tick = 0; tick < 2000 && !GameOver; ++tick) MainTick();
    ASSERT_TRUE(GameOver);
    // Show() is not used, as the change of page made during the ticks has to reach the window
    // through the messages alone.
    Application.WaitForMessages(0);
    std::string where;
    EXPECT_TRUE(All(0, 0, 500, 400, Is(fixture::kGameOver), &where)) << where;
}
