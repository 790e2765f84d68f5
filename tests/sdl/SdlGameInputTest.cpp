// The game in the SDL window (dummy video driver): a left click and a gamepad play it as the
// keys do, and the wheel and the pad's shoulders page as Page Up and Page Down. Sound goes
// nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Application.h"
#include "FixtureDat.h"
#include "Messages.h"
#include "Random.h"
#include "Reading.h"
#include "ResetForTests.h"
#include "ScopedEnv.h"
#include "SdlBackend.h"
#include "SdlTestHooks.h"
#include "TempDir.h"
#include "UnitBattle.h"
#include "UnitCommon.h"
#include "UnitForm.h"

namespace {

class TSilence final : public TAudioBackend {
public:
    void MidiLoad(const std::string&) override {}
    void MidiPlay(bool) override {}
    void MidiStop() override {}
    void MidiFree() override {}
    void WavePlay(const std::string&, bool) override {}
    void WaveStop() override {}
    void Beep() override {}
};

class SdlGameInputTest : public ::testing::Test {
    // Set for the test's span, before its window and after it.
    TScopedEnv FVideo{"SDL_VIDEODRIVER", "dummy"};
    TScopedEnv FPads{"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"};  // no dummy window has focus

protected:
    void SetUp() override {
        fixture::WriteDat(FDir.Path(),
                          "one\n\ntwo\n\nthree\n\n#battle Kaprel\nfour\n\nfive\n// end\n");
        FOldDir = std::filesystem::current_path();
        std::filesystem::current_path(FDir.Path());
        SetBackends(CreateSdlSystem(), std::make_unique<TSilence>());
        GameObserver = [this](TGameEvent event, const TStringDynArray& lines) {
            if (event == TGameEvent::Page) Pages.push_back(lines.empty() ? "" : lines[0]);
        };
        SetRandomSeed(1);
        Application.Initialize();
        Application.CreateForm(FormMain);
        // The frame loop stays unstarted: the test takes the window's messages itself.
        DiscardPostedMessages(FormMain);
        Application.ProcessMessages();
        Pages.clear();
    }
    void TearDown() override {
        ResetForTests();
        GameObserver = nullptr;
        ClearRandomSeed();
        std::filesystem::current_path(FOldDir);
    }
    void Click() {
        PushSdlMouseButtonEvent(1, true);
        PushSdlMouseButtonEvent(1, false);
        Application.ProcessMessages();
    }
    void Press(int pad, const char* button) {
        SetSdlVirtualPadButton(pad, button, true);
        SetSdlVirtualPadButton(pad, button, false);
        Application.ProcessMessages();
    }
    std::vector<std::string> Pages;

private:
    TTempDir FDir;
    std::filesystem::path FOldDir;
};

}  // namespace

TEST_F(SdlGameInputTest, ClicksAndThePadTurnPagesAndChooseHandsOnlyWhereKeysWould) {
    Click();
    EXPECT_EQ(Pages, std::vector<std::string>({"two"}));
    PushSdlMouseButtonEvent(3, true);  // a right click is nothing
    PushSdlMouseButtonEvent(3, false);
    Application.ProcessMessages();
    EXPECT_EQ(Pages.size(), 1u);

    const int pad = AttachSdlVirtualPad();
    ASSERT_GE(pad, 0);
    Application.ProcessMessages();
    Press(pad, "a");
    Press(pad, "start");
    EXPECT_EQ(Pages, std::vector<std::string>({"two", "three", "four"}));
    ASSERT_TRUE(BattleActive);

    // In the battle a click and A do nothing; the D-pad chooses hands.
    Click();
    Press(pad, "a");
    EXPECT_EQ(Pages.size(), 3u);
    EXPECT_FALSE(JudgeNow);
    struct Case {
        const char* button;
        uint8_t hand;
    };
    for (const Case& c : {Case{"dpright", 2}, Case{"dpdown", 1}, Case{"dpleft", 0}}) {
        JudgeNow = false;
        Press(pad, c.button);
        EXPECT_TRUE(JudgeNow) << c.button;
        EXPECT_EQ(Player.Hand, c.hand) << c.button;
    }

    // After a lost battle nothing counts (the loss itself is the battle tests' business).
    GameOver = true;
    JudgeNow = false;
    Click();
    Press(pad, "a");
    Press(pad, "dpright");
    EXPECT_EQ(Pages.size(), 3u);
    EXPECT_FALSE(JudgeNow);
    EXPECT_EQ(Player.Hand, 0);
    DetachSdlVirtualPad(pad);
}

// The wheel up and the left shoulder go back in the backlog, the wheel down and the right
// shoulder forward; no page is turned.
TEST_F(SdlGameInputTest, TheWheelAndThePadsShouldersPageThroughTheBacklog) {
    Click();
    Click();
    ASSERT_EQ(Pages, std::vector<std::string>({"two", "three"}));
    const int pad = AttachSdlVirtualPad();
    ASSERT_GE(pad, 0);
    Application.ProcessMessages();
    struct Case {
        std::function<void()> Act;
        bool Backlog;
    };
    const auto wheel = [](int y) {
        return [y] {
            PushSdlMouseWheelEvent(y);
            Application.ProcessMessages();
        };
    };
    const auto press = [&](const char* button) { return [=] { Press(pad, button); }; };
    const Case cases[] = {
        {wheel(1), true},  {wheel(-1), false},           {press("leftshoulder"), true},
        {wheel(1), true},  {press("rightshoulder"), true}, {press("rightshoulder"), false},
    };
    for (const Case& c : cases) {
        c.Act();
        EXPECT_EQ(BacklogShown(), c.Backlog) << &c - cases;
    }
    EXPECT_EQ(Pages.size(), 2u);
    DetachSdlVirtualPad(pad);
}
