/*
 * Builds the main window on the headless backend and checks its layout, its game-over page, a
 * failed start and the way the frame loop begins. Each test creates the form itself, so it can
 * first change the screen size or the data folder that the construction depends on. The form, the
 * timer and the message queue are global state, so the fixture resets them before and after every
 * test and runs inside a folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Application.h"
#include "BmpTestFiles.h"
#include "Exceptions.h"
#include "HeadlessSystem.h"
#include "MivoTimer.h"
#include "Pixels.h"
#include "ResetForTests.h"
#include "TempDir.h"
#include "UnitForm.h"

namespace fs = std::filesystem;

namespace {
constexpr TColor kPage = RGB(68, 68, 68);
constexpr TColor kPicture = RGB(250, 200, 0);
}  // namespace

// Runs in a scratch folder holding a copy of the game's data, with a game-over picture of
// its own: 600 x 100, wider than the page and lower than it.
class FormMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        system = &UseHeadlessBackends();
        previous = fs::current_path();
        folder = scratch.Path();
        fs::create_directories(folder / "dat");
        const fs::path data = fs::path(ZANBOLO_SOURCE_DIR) / "dat";
        if (fs::is_directory(data)) fs::copy(data, folder / "dat", fs::copy_options::recursive);
        TBitmap picture;
        picture.SetSize(600, 100);
        // Rectangle() outlines with the pen and fills with the brush, so both need the colour for
        // the picture to be uniform up to its edges.
        picture.Canvas().Brush.SetColor(kPicture);
        picture.Canvas().Pen.Color = kPicture;
        picture.Canvas().Rectangle(0, 0, 600, 100);
        // Written after the copy, so that it replaces a gameover.bmp that came with the game's
        // data.
        bmptest::WriteFile((folder / "dat" / "gameover.bmp").string(), bmptest::Bmp24(picture));
        fs::current_path(folder);
    }
    void TearDown() override {
        ResetForTests();
        // Leaves the scratch folder before the fixture's members, and the folder's owner among
        // them, are destroyed.
        fs::current_path(previous);
    }

    THeadlessSystem* system = nullptr;
    const TTempDir scratch;  // each run its own, as test programs run side by side
    fs::path previous, folder;
};

TEST_F(FormMainTest, OpensA500By400WindowWithThePlayPageOverItAndTheGameOverPageHidden) {
    // Has to come before the form is created, which centres itself: (1280 - 500) / 2 = 390 and
    // (1024 - 400) / 2 = 312.
    system->SetScreenSize(1280, 1024);
    Application.CreateForm(FormMain);
    ASSERT_NE(FormMain, nullptr);
    EXPECT_EQ(FormMain->ClientWidth(), 500);
    EXPECT_EQ(FormMain->ClientHeight(), 400);
    EXPECT_EQ(FormMain->Left(), 390);
    EXPECT_EQ(FormMain->Top(), 312);
    EXPECT_EQ(system->WindowTitle(), "Zanbolo");
    for (TControl* c :
         {static_cast<TControl*>(FormMain->PageMain), static_cast<TControl*>(FormMain->PntMain),
          static_cast<TControl*>(FormMain->PageGameOver),
          static_cast<TControl*>(FormMain->ImgGameOver)}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Left(), 0) << c->Name();
        EXPECT_EQ(c->Top(), 0) << c->Name();
        EXPECT_EQ(c->Width(), 500) << c->Name();
        EXPECT_EQ(c->Height(), 400) << c->Name();
    }
    EXPECT_EQ(FormMain->PntMain->Parent(), FormMain->PageMain);
    EXPECT_EQ(FormMain->ImgGameOver->Parent(), FormMain->PageGameOver);
    EXPECT_TRUE(FormMain->PageMain->Visible());
    EXPECT_FALSE(FormMain->PageGameOver->Visible());
    // The picture keeps its full width although the control showing it is only 500 wide.
    EXPECT_EQ(FormMain->ImgGameOver->Picture.Bitmap().Width(), 600);
}

TEST_F(FormMainTest, TheGameOverPageShowsThePictureUnscaledAndClippedWithThePageAround) {
    Application.CreateForm(FormMain);
    FormMain->PageGameOver->Show();
    FormMain->PageMain->Hide();
    const TBitmap& client = FormMain->ClientPicture();
    EXPECT_EQ(PixelOf(client, 0, 0), kPicture);
    // The last visible pixel of the picture: columns 500 to 599 are cut off, and from row 100 on
    // the page's own colour shows.
    EXPECT_EQ(PixelOf(client, 499, 99), kPicture);
    EXPECT_EQ(PixelOf(client, 499, 100), kPage);
    EXPECT_EQ(PixelOf(client, 0, 399), kPage);
}

TEST_F(FormMainTest, AMissingGameOverPictureStopsTheStartNamingTheFile) {
    fs::remove(folder / "dat" / "gameover.bmp");
    try {
        Application.CreateForm(FormMain);
        FAIL() << "the window was built";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("gameover.bmp"), std::string::npos) << e.what();
    }
    // The failed construction must not leave the global pointing at a half-built window.
    EXPECT_EQ(FormMain, nullptr);
    // Whatever the start routine had created is gone again.
    EXPECT_FALSE(TimerCreated);
}

TEST_F(FormMainTest, TheFrameLoopIsQueuedDuringConstructionAndStartsWithRun) {
    Application.CreateForm(FormMain);
    // The game's start has run: the scheduler exists and has asked for the loop.
    EXPECT_TRUE(TimerCreated);
    TForm* window = nullptr;
    TMessage message;
    // Taking the message removes it from the queue, which is why it is posted again below; without
    // that, Run() would not find the request to start the loop.
    ASSERT_TRUE(TakePostedMessage(window, message));
    EXPECT_EQ(window, FormMain);
    EXPECT_EQ(message.Msg, WM_STARTLOOP);
    EXPECT_FALSE(HavePostedMessages());
    EXPECT_EQ(system->PresentCount(), 0);
    PostMessageA(window, message.Msg, message.WParam, message.LParam);

    // Arranged before Run(), which returns only once the window is closed. The time is virtual, so
    // the clock can be expected to stand at exactly 200 afterwards.
    system->ScheduleClose(200);
    Application.Run();
    // Ticks at 51, 102 and 153 drew frames; the close ended the loop and the game.
    EXPECT_GE(system->PresentCount(), 1);
    EXPECT_EQ(system->Milliseconds(), 200u);
    EXPECT_EQ(FormMain, nullptr);
    EXPECT_FALSE(TimerCreated);
    EXPECT_TRUE(system->MessageBoxes().empty());
}
