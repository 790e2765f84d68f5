/*
 * Checks which message numbers count as keyboard messages, how posted messages queue up per
 * window, and which messages a form receives for scripted key events. The form tests create their
 * windows through Application first, then post messages or add events, and only then take or
 * process them.
 */
#include "FormFixture.h"
#include "Messages.h"

TEST(Messages, KeyboardMessagesAreTheKeyAndCharacterKindsInBothForms) {
    for (uint32_t msg : {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_DEADCHAR, WM_SYSKEYDOWN, WM_SYSKEYUP,
                         WM_SYSCHAR, WM_SYSDEADCHAR})
        EXPECT_TRUE(IsKeyboardMessage(msg)) << msg;
    // 0x00FF and 0x0108 lie directly outside the range from WM_KEYDOWN (0x0100) to WM_SYSDEADCHAR
    // (0x0107).
    for (uint32_t msg : {WM_CLOSE, 0x00FFu, 0x0108u, WM_USER, WM_USER + 10})
        EXPECT_FALSE(IsKeyboardMessage(msg)) << msg;
}

TEST_F(FormTest, PostedMessagesComeOutInOrderAndDieWithTheirWindow) {
    Application.CreateForm(form);
    Application.CreateForm(second);
    EXPECT_FALSE(PostMessageA(nullptr, WM_USER, 0, 0));
    EXPECT_TRUE(PostMessageA(form, WM_USER, 1, 2));
    EXPECT_TRUE(PostMessageA(second, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessageA(form, WM_USER + 2, 0, 0));
    TForm* window = nullptr;
    TMessage message;
    ASSERT_TRUE(TakePostedMessage(window, message));
    EXPECT_EQ(window, form);
    EXPECT_EQ(message.Msg, WM_USER);
    EXPECT_EQ(message.WParam, 1u);
    EXPECT_EQ(message.LParam, 2);
    // The message for second is next in line here, so the following take must skip to WM_USER + 2
    // and leave the queue empty.
    DiscardPostedMessages(second);
    ASSERT_TRUE(TakePostedMessage(window, message));
    EXPECT_EQ(message.Msg, WM_USER + 2);
    EXPECT_FALSE(TakePostedMessage(window, message));
}

TEST_F(FormTest, KeysBecomeKeyMessagesAndOnlyKeyDownsRaiseTheHandler) {
    Application.CreateForm(form);
    system->AddKey(0, VK_RETURN);
    system->AddKey(0, VK_RETURN, true);  // an auto-repeat is a key down too
    system->AddKey(0, VK_F10);
    TBackendEvent altLeft;
    altLeft.Key = VK_LEFT;
    altLeft.AltHeld = true;
    system->AddEvent(0, altLeft);
    Application.ProcessMessages();
    // Each Return gives three messages, F10 a system pair without a character, and Alt+Left a
    // single system key down: nine in all, four of them key downs.
    EXPECT_EQ(form->Messages,
              (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP,
                                     WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYDOWN}));
    using K = TRecordingForm::TKeyDown;
    EXPECT_EQ(form->KeyDowns,
              (std::vector<K>{{VK_RETURN, 0}, {VK_RETURN, 0}, {VK_F10, 0}, {VK_LEFT, ssAlt}}));
}
