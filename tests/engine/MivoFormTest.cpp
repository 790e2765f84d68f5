/*
 * Checks the window against headless backends: its client area, its place on the screen, the panel
 * that fills it, the posted start message and the keys it holds back. CreateWindow places the
 * window, and Show places it again if the frame has changed. Posted messages and scheduled keys
 * take effect once Application.Run works through them, so the tests queue them beforehand and
 * arrange for the run to end.
 */
#include "MivoForm.h"
#include "ResetForTests.h"
#include "WindowFixture.h"

TEST_F(WindowTest, ClientSizeIsTheDerivedWindowsWhateverTheLayoutSays) {
    CreateWindow();
    EXPECT_EQ(window->ClientWidth(), 500);
    EXPECT_EQ(window->ClientHeight(), 400);
    EXPECT_EQ(system->ClientWidth(), 500);
    EXPECT_EQ(system->ClientHeight(), 400);
    EXPECT_EQ(window->ClientPicture().Width(), 500);
    EXPECT_EQ(window->ClientPicture().Height(), 400);
}

TEST_F(WindowTest, CentresTheOuterFrameWithSignedTruncatingDivision) {
    struct Case {
        int screenWidth, screenHeight;
        int borders[4];  // left, top, right, bottom
        int left, top;
    };
    const Case cases[] = {
        {1017, 800, {0, 0, 0, 0}, 258, 200},   // a difference of 517 gives 258
        {497, 397, {0, 0, 0, 0}, -1, -1},      // 3 pixels too wide: -1, not -2
        {1024, 768, {3, 25, 3, 3}, 259, 170},  // the frame counts: 506 x 428
        {400, 300, {0, 0, 0, 0}, -50, -50},
    };
    for (const Case& c : cases) {
        // Each case needs fresh backends, with the screen and borders set before CreateWindow,
        // which works out the position from them. The last case gives (400 - 500) / 2 = -50: the
        // position is not pushed back onto the screen.
        ResetForTests();
        system = &UseHeadlessBackends();
        system->SetScreenSize(c.screenWidth, c.screenHeight);
        system->SetBorders(c.borders[0], c.borders[1], c.borders[2], c.borders[3]);
        CreateWindow();
        EXPECT_EQ(window->Width(), 500 + c.borders[0] + c.borders[2]);
        EXPECT_EQ(window->Height(), 400 + c.borders[1] + c.borders[3]);
        EXPECT_EQ(window->Left(), c.left) << c.screenWidth;
        EXPECT_EQ(window->Top(), c.top) << c.screenHeight;
        EXPECT_EQ(system->WindowLeft(), c.left);
        EXPECT_EQ(system->WindowTop(), c.top);
    }
}

TEST_F(WindowTest, AFrameThatBecomesKnownWhenTheWindowIsShownIsCentredToo) {
    CreateWindow();
    EXPECT_EQ(window->Left(), 262);
    EXPECT_EQ(window->Top(), 184);
    // The frame makes the window 500 + 4 + 4 = 508 wide and 400 + 30 + 4 = 434 high, so on a 1024
    // x 768 screen Show moves it from 262, 184 to 258, 167.
    system->SetBorders(4, 30, 4, 4);  // what a window manager reports once it has framed it
    window->Show();
    EXPECT_EQ(window->Width(), 508);
    EXPECT_EQ(window->Height(), 434);
    EXPECT_EQ(system->WindowLeft(), 258);
    EXPECT_EQ(system->WindowTop(), 167);
    EXPECT_EQ(window->ClientWidth(), 500);
}

TEST_F(WindowTest, FitPanelCoversTheClientAreaThenSetsVisibility) {
    CreateWindow();
    auto* page = window->FindComponent<TPanel>("Page");
    ASSERT_NE(page, nullptr);
    window->FitPanel(page, true);
    EXPECT_EQ(page->Left(), 0);
    EXPECT_EQ(page->Top(), 0);
    EXPECT_EQ(page->Width(), 500);
    EXPECT_EQ(page->Height(), 400);
    EXPECT_TRUE(page->Visible());
    // This is the last client pixel: the panel's grey here shows that it reaches the far corner,
    // and the form's own colour returns once it is hidden.
    EXPECT_EQ(PixelOf(window->ClientPicture(), 499, 399), RGB(68, 68, 68));
    window->FitPanel(page, false);
    EXPECT_FALSE(page->Visible());
    EXPECT_EQ(PixelOf(window->ClientPicture(), 499, 399), clBtnFace);
}

namespace {
int gLoopRuns = 0;
void CountingLoop() {
    ++gLoopRuns;
    Application.Terminate();
}
}  // namespace

TEST_F(WindowTest, StartLoopPostsTheStartMessageWhichRunsOnceTheMessageLoopRuns) {
    gLoopRuns = 0;
    CreateWindow();
    window->StartLoop(CountingLoop);
    EXPECT_EQ(gLoopRuns, 0);
    EXPECT_TRUE(HavePostedMessages());
    TForm* target = nullptr;
    TMessage message;
    ASSERT_TRUE(TakePostedMessage(target, message));
    EXPECT_EQ(target, window);
    EXPECT_EQ(message.Msg, 1034u);
    EXPECT_EQ(message.WParam, 0u);
    EXPECT_EQ(message.LParam, 0);
    // Taking the message to look at it removed it from the queue; unless it is posted again, Run
    // has no start message to act on.
    PostMessageA(target, message.Msg, message.WParam, message.LParam);
    EXPECT_FALSE(system->WindowShown());
    Application.Run();
    EXPECT_EQ(gLoopRuns, 1);
    EXPECT_TRUE(system->WindowShown());
}

TEST_F(WindowTest, AltAndF10NeverReachTheKeyHandlerInAnyKeyboardMessage) {
    CreateWindow();
    const uint32_t kinds[] = {WM_KEYDOWN,    WM_KEYUP,    WM_CHAR,    WM_DEADCHAR,
                              WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_SYSDEADCHAR};
    for (uint32_t kind : kinds) {
        // The code alone decides, whatever the kind, so character 121, a lower-case y, is held
        // back like F10. The Y key still gets through below, because its key press has code 89.
        for (uintptr_t code : {uintptr_t(18), uintptr_t(121)}) {
            TMessage message{kind, code, 0, 0};
            EXPECT_TRUE(window->WantChildKey(window, message)) << kind << " " << code;
        }
        TMessage other{kind, VK_RETURN, 0, 0};
        EXPECT_FALSE(window->WantChildKey(window, other)) << kind;
    }
    // Through the message loop: key presses of Alt, F10, "y" (character 121), Enter and Left.
    for (uint16_t key : {VK_MENU, VK_F10, uint16_t('Y'), VK_RETURN, VK_LEFT})
        system->AddKey(10, key);
    system->AddKey(20, VK_RETURN, true);
    // The close comes after the last key, so the keys are handled before Run ends.
    system->ScheduleClose(30);
    Application.Run();
    EXPECT_EQ(HandledKeys(), (std::vector<uint16_t>{'Y', VK_RETURN, VK_LEFT, VK_RETURN}));
}
