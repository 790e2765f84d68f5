/*
 * Drives the global Application against a simulated system and checks how it pumps messages,
 * reports exceptions and owns forms. CreateForm fills the caller's form pointer and makes the
 * first form the main one; messages and keys are then queued, and ProcessMessages or Run delivers
 * them. The forms record what they receive, while the system records its clock, waits and message
 * boxes, so each test compares those records afterwards.
 */
#include "Application.h"
#include "Exceptions.h"
#include "FormFixture.h"

TEST_F(FormTest, ProcessMessagesHandlesEverythingPendingAndReturnsWithoutWaiting) {
    Application.CreateForm(form);
    ASSERT_EQ(Application.MainForm(), form);
    // A message posted while handling another is handled in the same sweep.
    form->OnMessage = [&](TMessage& m) {
        // The check on the message number matters: an unconditional post would answer its own
        // WM_USER + 3 and the sweep would never run dry.
        if (m.Msg == WM_USER + 1) PostMessageA(form, WM_USER + 3, 0, 0);
    };
    PostMessageA(form, WM_USER + 1, 0, 0);
    PostMessageA(form, WM_USER + 2, 0, 0);
    system->AddKey(0, VK_RETURN);
    system->AddKey(5, VK_LEFT);  // not yet due
    Application.ProcessMessages();
    // One Return key gives three messages, and the nested post comes after them because it was
    // queued last.
    EXPECT_EQ(form->Messages, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_CHAR,
                                                     WM_KEYUP, WM_USER + 3}));
    // The clock still reads 0, so the key due at 5 stays out of the second sweep too.
    EXPECT_EQ(system->Milliseconds(), 0u);
    EXPECT_EQ(system->WaitCount(), 0);
    form->Messages.clear();
    Application.ProcessMessages();
    EXPECT_TRUE(form->Messages.empty());
    EXPECT_EQ(system->WaitCount(), 0);
}

TEST_F(FormTest, AnExceptionFromAHandlerIsReportedAndProcessingGoesOn) {
    Application.Title = "Zanbolo";
    Application.CreateForm(form);
    form->OnMessage = [](TMessage& m) {
        if (m.Msg == WM_USER)
            throw std::runtime_error("Cannot open the picture file \"dat/x.bmp\"");
    };
    PostMessageA(form, WM_USER, 0, 0);
    PostMessageA(form, WM_USER + 1, 0, 0);
    testing::internal::CaptureStderr();
    Application.ProcessMessages();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(form->Messages, (std::vector<uint32_t>{WM_USER, WM_USER + 1}));
    ASSERT_EQ(system->MessageBoxes().size(), 1u);
    EXPECT_EQ(system->MessageBoxes()[0].Title, "Zanbolo");
    EXPECT_EQ(system->MessageBoxes()[0].Text, "Cannot open the picture file \"dat/x.bmp\"");
    EXPECT_EQ(stderrText, "zanbolo: Cannot open the picture file \"dat/x.bmp\"\n");
}

TEST_F(FormTest, RunShowsTheMainWindowUntilItIsClosedThenDestroysTheForms) {
    Application.CreateForm(form);
    Application.CreateForm(second);
    EXPECT_EQ(Application.MainForm(), form);
    // Scheduled before Run, which does not return until the main window closes.
    system->ScheduleClose(2500);
    Application.Run();
    EXPECT_TRUE(system->WindowShown());
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(system->Milliseconds(), 2500u);
    // Run nulls the pointers CreateForm filled, so neither form may be used after it.
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Application.MainForm(), nullptr);
}

TEST_F(FormTest, ClosingAWindowOtherThanTheMainOneDoesNotTerminate) {
    Application.CreateForm(form);
    Application.CreateForm(second);
    PostMessageA(second, WM_CLOSE, 0, 0);
    Application.ProcessMessages();
    EXPECT_FALSE(Application.Terminated());
    PostMessageA(form, WM_CLOSE, 0, 0);
    Application.ProcessMessages();
    EXPECT_TRUE(Application.Terminated());
}

namespace {
struct TFailingForm : TForm {
    explicit TFailingForm(TComponent* owner) : TForm(owner, TRecordingForm::SmallLayout()) {
        throw EFOpenError("Cannot open the picture file \"dat/gameover.bmp\"");
    }
};
}  // namespace

TEST_F(FormTest, AFailedConstructionLeavesTheReferenceEmptyAndReachesTheCaller) {
    // A non-null start value, never dereferenced, so that the null check below proves CreateForm
    // cleared it.
    TFailingForm* form = reinterpret_cast<TFailingForm*>(this);
    EXPECT_THROW(Application.CreateForm(form), EFOpenError);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application.MainForm(), nullptr);
}
