// How the SDL window shows the frame (scale, fullscreen) and what the mouse and gamepads do,
// under SDL's dummy video driver; the scaled copy and the pad's key repeats on their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "Messages.h"
#include "ScopedEnv.h"
#include "SdlBackend.h"
#include "SdlFrame.h"
#include "SdlPads.h"
#include "SdlTestHooks.h"

TEST(SdlScale, DefaultFitsTwiceTheFrameInTheUsableHeightAndOnceInTheWidth) {
    struct Case {
        const char* screen;
        int usableWidth, usableHeight, scale;
    };
    const Case cases[] = {
        {"1024x768, a panel", 1024, 740, 1},    {"1920x1080, a panel", 1920, 1053, 1},
        {"2560x1440, a panel", 2560, 1413, 1},  {"3840x2160, a panel", 3840, 2120, 2},
        {"3840x2160, no panel", 3840, 2160, 2}, {"5120x2880, a panel", 5120, 2840, 3},
        {"1440x2560 portrait", 1440, 2520, 2},  {"smaller than the frame", 400, 300, 1},
        {"very wide, low", 7680, 900, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultScale(c.usableWidth, c.usableHeight, 500, 400), c.scale) << c.screen;
    EXPECT_EQ(FitScale(3840, 2160, 500, 400), 5);
    EXPECT_EQ(FitScale(1920, 1080, 500, 400), 2);
    EXPECT_EQ(FitScale(300, 200, 500, 400), 1);
}

TEST(SdlScale, TheOptionTakesOneToEightOnly) {
    for (const char* good : {"1", "2", "5", "8"}) {
        int scale = 0;
        EXPECT_TRUE(ParseSdlScale(good, scale)) << good;
        EXPECT_EQ(scale, std::atoi(good));
    }
    for (const char* bad : {"", "0", "9", "10", "-1", "+2", " 2", "2 ", "2x", "two", "1.5", "08"}) {
        int scale = 7;
        EXPECT_FALSE(ParseSdlScale(bad, scale)) << '"' << bad << '"';
        EXPECT_EQ(scale, 7) << bad;
    }
}

namespace {
// A frame of w x h distinct pixels.
std::vector<uint8_t> Pattern(int width, int height) {
    std::vector<uint8_t> bgr(size_t(width) * height * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i * 7 + i / 3);
    return bgr;
}

// The frame with every pixel a scale x scale block, at (left, top) of a black w x h area.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& bgr, int width, int height, int scale,
                            int areaWidth, int areaHeight, int left, int top) {
    std::vector<uint8_t> out(size_t(areaWidth) * areaHeight * 3, 0);
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x)
            for (int c = 0; c < 3; ++c)
                out[(size_t(top + y) * areaWidth + left + x) * 3 + c] =
                    bgr[(size_t(y / scale) * width + x / scale) * 3 + c];
    return out;
}
}  // namespace

// Each scale's own copy loop, the usual pixel layout (its fast conversion: four pixels at a
// time, then one, then the last) and another with alpha, an offset, and the area reported:
// after each change the whole buffer shows the new frame, and the area is the rectangle
// around the pixels that changed.
TEST(SdlScaledFrame, WritesBlocksAndOnlyWhatDiffers) {
    struct Change {
        const char* what;
        std::vector<std::pair<int, int>> bytes;  // (row, byte in the row) flipped
        TFrameArea area;                         // X, Y, Width, Height with width w
    };
    const TPixelLayout layouts[] = {{16, 8, 0, 0}, {0, 8, 16, 0xFF000000u}};
    for (const TPixelLayout& layout : layouts)
        for (int kW : {7, 13})
            for (int scale : {1, 2, 3, 4, 5, 6}) {
                SCOPED_TRACE(testing::Message() << "red at bit " << layout.RedShift << ", width "
                                                << kW << ", scale " << scale);
                constexpr int kH = 5;
                const Change changes[] = {
                    {"rows 1 and 3 at their last pixel", {{1, 3 * kW - 3}, {3, 3 * kW - 1}}, {kW - 1, 1, 1, 3}},
                    {"the first pixel of row 0, the one before the last of row 4",
                     {{0, 0}, {4, 3 * kW - 5}}, {0, 0, kW - 1, 5}},
                    {"two pixels of row 2, the one between them not", {{2, 7}, {2, 12}}, {2, 2, 3, 1}},
                    {"the green byte of a middle pixel", {{3, 3 * (kW / 2) + 1}}, {kW / 2, 3, 1, 1}},
                    {"a whole row", {{2, 0}, {2, 3 * kW - 1}}, {0, 2, kW, 1}},
                };
                const int areaW = kW * scale + 3, areaH = kH * scale + 2;
                std::vector<uint32_t> pixels(size_t(areaW) * areaH, layout.Fixed);
                auto pixel = [&](const uint8_t* bgr) {
                    return layout.Fixed | uint32_t(bgr[2]) << layout.RedShift |
                           uint32_t(bgr[1]) << layout.GreenShift | uint32_t(bgr[0]) << layout.BlueShift;
                };
                std::vector<uint8_t> bgr = Pattern(kW, kH);
                auto expectShown = [&] {
                    const auto expected = Scaled(bgr, kW, kH, scale, areaW, areaH, 2, 1);
                    for (size_t i = 0; i < pixels.size(); ++i)
                        ASSERT_EQ(pixels[i], pixel(&expected[i * 3])) << i;
                };
                auto expectArea = [](const TFrameArea& area, const TFrameArea& expected) {
                    EXPECT_EQ(area.X, expected.X);
                    EXPECT_EQ(area.Y, expected.Y);
                    EXPECT_EQ(area.Width, expected.Width);
                    EXPECT_EQ(area.Height, expected.Height);
                };
                TScaledFrame frame;
                TScaledFrame::TTarget target;
                target.Pixels = reinterpret_cast<uint8_t*>(pixels.data());
                target.Pitch = areaW * 4;
                target.Width = areaW;
                target.Height = areaH;
                target.Layout = layout;
                target.Scale = scale;
                target.Left = 2;
                target.Top = 1;
                const TFrameArea whole{0, 0, kW, kH};
                expectArea(frame.Show(bgr.data(), kW, kH, kW * 3, target, true), whole);
                expectShown();
                EXPECT_TRUE(frame.Show(bgr.data(), kW, kH, kW * 3, target, true).Empty());
                for (const Change& change : changes) {
                    SCOPED_TRACE(change.what);
                    for (const auto& [row, byte] : change.bytes) bgr[size_t(row) * kW * 3 + byte] ^= 0x81;
                    expectArea(frame.Show(bgr.data(), kW, kH, kW * 3, target, true), change.area);
                    expectShown();
                }
                // Told not to trust the buffer, it writes the whole frame.
                expectArea(frame.Show(bgr.data(), kW, kH, kW * 3, target, false), whole);
                // So it does when the frame is shown elsewhere.
                target.Left = 1;
                expectArea(frame.Show(bgr.data(), kW, kH, kW * 3, target, true), whole);
            }
}

TEST(SdlScaledFrame, LeavesOutWhatFallsOutsideTheBuffer) {
    std::vector<uint32_t> pixels(10 * 4, 0);
    TScaledFrame frame;
    TScaledFrame::TTarget target;
    target.Pixels = reinterpret_cast<uint8_t*>(pixels.data());
    target.Pitch = 10 * 4;
    target.Width = 10;
    target.Height = 4;
    target.Scale = 3;
    const auto bgr = Pattern(8, 8);
    const TFrameArea area = frame.Show(bgr.data(), 8, 8, 8 * 3, target, false);
    EXPECT_EQ(area.Width, 3);  // three whole block columns fit, and one block row
    EXPECT_EQ(area.Height, 1);
    EXPECT_EQ(pixels[3 * 10 + 9], 0u);  // neither the partial row nor the partial column
    EXPECT_NE(pixels[2 * 10 + 8], 0u);
    EXPECT_EQ(pixels[9], 0u);
}

TEST(SdlPadDirections, PressRepeatAfterHalfASecondThenTwentyFiveASecondRelease) {
    using D = TPadDirections;
    D pad;
    std::vector<D::TKey> keys;
    pad.Hold(D::Left, 1000, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Key, VK_LEFT);
    EXPECT_TRUE(keys[0].Down);
    EXPECT_FALSE(keys[0].Repeat);
    EXPECT_EQ(pad.UntilNextRepeat(1000), 500u);
    struct Step {
        uint32_t now;
        size_t repeats;
    };
    // 1499: not yet; 1500 the first; 1540, 1580 the next; a caller 300 ms late gets one.
    const Step steps[] = {{1499, 0}, {1500, 1}, {1539, 0}, {1540, 1}, {1580, 1}, {1900, 1}, {1939, 0}, {1940, 1}};
    for (const Step& step : steps) {
        keys.clear();
        pad.Repeat(step.now, keys);
        EXPECT_EQ(keys.size(), step.repeats) << step.now;
        for (const auto& key : keys) EXPECT_TRUE(key.Repeat && key.Down && key.Key == VK_LEFT);
    }
    // Down joins: it starts its own half second; Left goes on at its own rate.
    keys.clear();
    pad.Hold(D::Left | D::Down, 1950, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Key, VK_DOWN);
    EXPECT_EQ(pad.UntilNextRepeat(1950), 30u);
    keys.clear();
    pad.Hold(D::Down, 1960, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Key, VK_LEFT);
    EXPECT_FALSE(keys[0].Down);
    EXPECT_EQ(pad.UntilNextRepeat(1960), 490u);
    keys.clear();
    pad.Hold(0, 2000, keys);
    EXPECT_EQ(pad.UntilNextRepeat(2000), UINT32_MAX);
    pad.Repeat(5000, keys);
    ASSERT_EQ(keys.size(), 1u);  // only the release
}

TEST(SdlPadDirections, StickPushedPastHalfReleasedUnderAQuarter) {
    struct Step {
        int16_t value;
        int direction;
    };
    const Step steps[] = {{0, 0},      {16383, 0},  {16384, 1}, {8192, 1},   {8191, 0},
                          {-16383, 0}, {-32768, -1}, {-8192, -1}, {9000, 0}, {32767, 1},
                          {-20000, -1}, {-100, 0}};
    int direction = 0;
    for (const Step& step : steps) {
        direction = StickDirection(direction, step.value);
        EXPECT_EQ(direction, step.direction) << step.value;
    }
}

class SdlDisplayTest : public ::testing::Test {
    // Set for the test's span, before its window and after it.
    TScopedEnv FVideo{"SDL_VIDEODRIVER", "dummy"};
    // SDL keeps gamepads to the window with the keyboard focus, which no dummy window has.
    TScopedEnv FPads{"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"};

protected:
    void Open(const TSdlDisplayOptions& options) {
        system = CreateSdlSystem(options);
        ASSERT_TRUE(system->CreateWindow("Zanbolo", 500, 400));
        system->ShowWindow();
        // The game's first frame: the gamepads are opened after it.
        system->PresentClient(FFrame.data(), 500, 400, 500 * 3);
        Drain();
    }
    std::vector<TBackendEvent> Drain() {
        std::vector<TBackendEvent> events;
        TBackendEvent event;
        while (system->PollEvent(event)) events.push_back(event);
        return events;
    }
    // The events, as "down 13", "char 13", "up 37", "repeat 37", "expose".
    std::vector<std::string> Named() {
        std::vector<std::string> names;
        for (const TBackendEvent& e : Drain()) {
            switch (e.Kind) {
                case TBackendEvent::TKind::KeyDown:
                    names.push_back((e.Repeat ? "repeat " : "down ") + std::to_string(e.Key));
                    break;
                case TBackendEvent::TKind::KeyUp: names.push_back("up " + std::to_string(e.Key)); break;
                case TBackendEvent::TKind::Char: names.push_back("char " + std::to_string(e.Key)); break;
                case TBackendEvent::TKind::Close: names.push_back("close"); break;
                case TBackendEvent::TKind::Expose: names.push_back("expose"); break;
            }
        }
        return names;
    }
    // Presents a 500 x 400 pattern and reads back what the window shows.
    struct TShown {
        std::vector<uint8_t> Bgr;
        int Width = 0, Height = 0;
    };
    TShown ShowPattern() {
        system->PresentClient(FFrame.data(), 500, 400, 500 * 3);
        TShown shown;
        EXPECT_TRUE(ReadSdlWindow(*system, shown.Bgr, shown.Width, shown.Height));
        return shown;
    }
    // The pattern at this scale in the middle of a black window of that size.
    std::vector<uint8_t> Centred(const TShown& window, int scale) const {
        return Scaled(FFrame, 500, 400, scale, window.Width, window.Height,
                      (window.Width - 500 * scale) / 2, (window.Height - 400 * scale) / 2);
    }
    std::unique_ptr<TSystemBackend> system;

private:
    const std::vector<uint8_t> FFrame = Pattern(500, 400);
};

using Names = std::vector<std::string>;

TEST_F(SdlDisplayTest, TheFrameIsShownAtItsScaleCentredOnBlack) {
    struct Case {
        const char* what;
        TSdlDisplayOptions options;
        int width, height, scale;
    };
    const Case cases[] = {
        {"a scale of 2, too tall for the dummy's 1024 x 768 screen: the largest that fits",
         {2, false}, 500, 400, 1},
        {"no scale: the dummy's 1024 x 768 screen chooses 1", {}, 500, 400, 1},
        {"fullscreen from the start: the largest that fits, not the window's", {3, true}, 1024, 768, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.options);
        const TShown shown = ShowPattern();
        EXPECT_EQ(shown.Width, c.width);
        EXPECT_EQ(shown.Height, c.height);
        EXPECT_TRUE(shown.Bgr == Centred(shown, c.scale));
    }
}

TEST_F(SdlDisplayTest, ALeftClickIsEnterAndNoOtherButtonDoesAnything) {
    Open({});
    PushSdlMouseButtonEvent(1, true);
    PushSdlMouseButtonEvent(1, false);
    PushSdlMouseButtonEvent(3, true);
    PushSdlMouseButtonEvent(3, false);
    PushSdlMouseButtonEvent(2, true);
    EXPECT_EQ(Named(), (Names{"down 13", "char 13", "up 13"}));
}

TEST_F(SdlDisplayTest, F11SwitchesFullscreenAndTheGameNeverSeesIt) {
    Open({});
    ShowPattern();
    PushSdlF11();
    const Names events = Named();
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) EXPECT_EQ(e, "expose");  // the frame is wanted again
    TShown shown = ShowPattern();
    EXPECT_EQ(shown.Width, 1024);  // the whole dummy screen
    EXPECT_EQ(shown.Height, 768);
    EXPECT_TRUE(shown.Bgr == Centred(shown, FitScale(1024, 768, 500, 400)));
    // Back in the window, the frame is at the window's scale again. (The dummy driver keeps
    // the window at the screen's size; a real one gives the 500 x 400 window back.)
    PushSdlF11();
    EXPECT_FALSE(Named().empty());
    shown = ShowPattern();
    EXPECT_TRUE(shown.Bgr == Centred(shown, 1));
}

TEST_F(SdlDisplayTest, AGamepadPluggedInBeforeTheStartPlaysToo) {
    const int pad = AttachSdlVirtualPad();
    ASSERT_GE(pad, 0);
    Open({});
    SetSdlVirtualPadButton(pad, "start", true);
    SetSdlVirtualPadButton(pad, "dpright", true);
    EXPECT_EQ(Named(), (Names{"down 13", "char 13", "down 39"}));
    DetachSdlVirtualPad(pad);  // SDL lets go of the buttons held as the pad goes
    EXPECT_EQ(Named(), (Names{"up 13", "up 39"}));
}

TEST_F(SdlDisplayTest, AGamepadPluggedInLaterChoosesHandsAndTurnsPages) {
    Open({});
    const int pad = AttachSdlVirtualPad();
    ASSERT_GE(pad, 0);
    EXPECT_EQ(Named(), Names{});
    struct Step {
        const char* what;
        bool axis;
        const char* name;
        int value;
        Names events;
    };
    const Step steps[] = {
        {"A", false, "a", 1, {"down 13", "char 13"}},
        {"A up", false, "a", 0, {"up 13"}},
        {"Start", false, "start", 1, {"down 13", "char 13"}},
        {"Start up", false, "start", 0, {"up 13"}},
        {"B", false, "b", 1, {}},
        {"D-pad up", false, "dpup", 1, {}},
        {"D-pad left", false, "dpleft", 1, {"down 37"}},
        {"D-pad left up", false, "dpleft", 0, {"up 37"}},
        {"D-pad down", false, "dpdown", 1, {"down 40"}},
        {"stick down too: still held", true, "lefty", 30000, {}},
        {"D-pad down up: the stick holds", false, "dpdown", 0, {}},
        {"stick back to a third", true, "lefty", 11000, {}},
        {"stick under a quarter", true, "lefty", 8000, {"up 40"}},
        {"stick right", true, "leftx", 20000, {"down 39"}},
        {"right stick: nothing", true, "rightx", -32768, {}},
    };
    for (const Step& step : steps) {
        if (step.axis)
            SetSdlVirtualPadAxis(pad, step.name, int16_t(step.value));
        else
            SetSdlVirtualPadButton(pad, step.name, step.value != 0);
        EXPECT_EQ(Named(), step.events) << step.what;
    }
    // A held direction repeats, and a wait ends at the repeat (half a second from the press,
    // long before the wait's own end).
    system->WaitEvent(20000);
    EXPECT_EQ(Named(), Names{"repeat 39"});
    // Pulled out while holding right: right is let go.
    DetachSdlVirtualPad(pad);
    EXPECT_EQ(Named(), Names{"up 39"});
}
