// When the window is given a frame: outside a battle only when what it shows has changed, in
// a battle every tick, and again whenever the window asks for it; and every frame shown is
// the one a composition from scratch gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GameFixture.h"
#include "MivoBmp.h"
#include "UnitBmp.h"

namespace {

class FrameTest : public GameTest {
protected:
    struct TPresent {
        uint32_t Time;
        std::vector<uint8_t> Bgr;
    };
    // Keeps every frame the window is given from now on.
    void RecordPresents() {
        System->OnPresent = [this](const THeadlessFrame& frame) {
            Presents.push_back({frame.Time, *frame.Bgr});
        };
    }
    std::vector<uint32_t> PresentTimes() const {
        std::vector<uint32_t> times;
        for (const TPresent& p : Presents) times.push_back(p.Time);
        return times;
    }
    void Expose(uint32_t at) {
        TBackendEvent event;
        event.Kind = TBackendEvent::TKind::Expose;
        System->AddEvent(at, event);
    }
    std::vector<TPresent> Presents;
};

// The play area covers the whole client area, so the client picture is the frame itself.
bool ClientShowsFrame() {
    const TBitmap& client = FormMain->ClientPicture();
    TMivoBitmap& frame = *Bitmaps[0];
    for (int y = 0; y < 400; ++y)
        if (std::memcmp(client.ScanLine(y), frame.ScanLine(y), 500 * 3) != 0) return false;
    return true;
}

}  // namespace

TEST_F(FrameTest, AStoryPageIsShownOnceUntilAKeyTurnsItOrTheWindowAsksAgain) {
    StartGame("one\n\ntwo\n\n// end\n");
    RecordPresents();
    System->AddKey(1000, VK_RETURN);
    Expose(1500);
    System->ScheduleClose(2000);
    RunUntilClosed();
    // The window shown (before any tick), the first tick's frame, the next page at the
    // first tick after the key (ticks come every 51 ms), and the same frame again when the
    // window lost its picture. Nothing in between.
    ASSERT_EQ(PresentTimes(), (std::vector<uint32_t>{0, 51, 1020, 1500}));
    EXPECT_NE(Presents[2].Bgr, Presents[1].Bgr) << "the second page";
    EXPECT_EQ(Presents[3].Bgr, Presents[2].Bgr) << "the exposed window gets its frame again";
}

TEST_F(FrameTest, ABattleIsShownEveryTick) {
    StartGame("#battle Oskaret\nfight\n\nwon\n// end\n");
    RecordPresents();
    System->ScheduleClose(1000);
    RunUntilClosed();
    ASSERT_EQ(Presents.size(), 20u);  // the window shown, then 19 ticks up to 969 ms
    EXPECT_EQ(Presents.back().Time, 19u * 51);
    // Every one darkened where only the background lies (the frame changes places with the
    // window's picture each time, and its rows must follow).
    const TColor back = fixture::kBack;
    const uint8_t darkened[3] = {uint8_t(GetBValue(back) / 3), uint8_t(GetGValue(back) / 3),
                                 uint8_t(GetRValue(back) / 3)};
    for (size_t i = 1; i < Presents.size(); ++i) {
        const uint8_t* p = &Presents[i].Bgr[(150 * 500 + 110) * 3];
        EXPECT_TRUE(std::equal(p, p + 3, darkened)) << "frame " << i;
    }
}

// A battle frame that looks like the one shown is not composed again: through moves, hits,
// keys and shaking hands, what the window shows every tick is what composing every frame
// gives, and the same random numbers are drawn.
TEST_F(FrameTest, ABattleFrameKeptIsTheOneComposingItAgainGives) {
    auto run = [this](bool composeEveryTick) {
        StartGame("#battle Oskaret\nfight\n\nwon\n// end\n");  // Oskaret waits 10 to 30 ticks
        const uint16_t keys[] = {VK_LEFT, VK_DOWN, VK_RIGHT};
        std::vector<std::vector<uint8_t>> shown;
        for (int tick = 0; tick < 200 && BattleActive; ++tick) {
            if (tick % 13 == 7) Key(keys[tick % 3]);
            if (composeEveryTick) InvalidateFrame();
            MainTick();
            const TBitmap& client = FormMain->ClientPicture();
            std::vector<uint8_t>& frame = shown.emplace_back(size_t(500) * 400 * 3);
            for (int y = 0; y < 400; ++y)
                std::memcpy(&frame[size_t(y) * 500 * 3], client.ScanLine(y), 500 * 3);
        }
        shown.push_back({uint8_t(Random(1 << 30))});
        GameTest::TearDown();
        return shown;
    };
    const auto kept = run(false), composed = run(true);
    ASSERT_EQ(kept.size(), composed.size());
    int same = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i], composed[i]) << "tick " << i;
        if (i > 0 && kept[i] == kept[i - 1]) ++same;
    }
    // Still stretches and changes both.
    EXPECT_GT(same, 30);
    EXPECT_GT(int(kept.size()) - same, 30);
}

// Through pages, pictures, a battle won and a play page repainted under the play area, the
// frame every tick leaves on screen is what composing it anew then gives.
TEST_F(FrameTest, EveryTickShowsTheFrameComposedFromScratch) {
    StartGame("#chara girl\none\n\n#battle Oskaret\nfight\n\nwon\n\n#chara\nlast\n\n// end\n");
    System->AddKey(500, VK_RETURN);   // the battle
    System->AddKey(1500, VK_RETURN);  // the chara goes
    System->ScheduleClose(2500);
    int checked = 0, battleTicks = 0;
    bool repainted = false;
    TickObserver = [&] {
        if (BattleActive) {
            // Composed this very tick; the battle is won after five frames.
            if (++battleTicks == 5) WinBattle();
            return;
        }
        ComposeFrame();
        ASSERT_TRUE(ClientShowsFrame()) << "at " << System->Milliseconds() << " ms";
        ++checked;
        if (!repainted && System->Milliseconds() >= 2000) {
            FormMain->PageMain->SetColor(RGB(1, 2, 3));
            repainted = true;
        }
    };
    RunUntilClosed();
    EXPECT_EQ(battleTicks, 5);
    EXPECT_EQ(LastPage(), TStringDynArray{"last"});
    EXPECT_GT(checked, 35);
}
