// The real SDL window under SDL's dummy video driver: keys as virtual-key codes in the right
// message forms, the clock, waiting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "Messages.h"
#include "ScopedEnv.h"
#include "SdlBackend.h"
#include "SdlHeldKeys.h"
#include "SdlTestHooks.h"

TEST(SdlKeys, MapToVirtualKeyCodes) {
    struct Case {
        const char* name;
        uint16_t key;
    };
    const Case cases[] = {
        {"Return", 0x0D},     {"Keypad Enter", 0x0D},
        {"Left", 0x25},       {"Up", 0x26},
        {"Right", 0x27},      {"Down", 0x28},
        {"Left Alt", 18},     {"Right Alt", 18},
        {"F10", 121},         {"F1", 0x70},
        {"F12", 0x7B},        {"A", 'A'},
        {"Y", 'Y'},           {"5", '5'},
        {"Escape", 0x1B},     {"Space", 0x0D},
        {"Backspace", 8},     {"Tab", 9},
        {"Left Shift", 0x10}, {"Keypad 7", 0x67},
        {"PageDown", 0x22},   {";", 0xBA},
        {"Mute", 0},
        // The volume keys: M, - and + (also = and the keypad's).
        {"M", 0x4D},          {"-", 0xBD},
        {"=", 0xBB},          {"+", 0xBB},
        {"Keypad -", 0x6D},   {"Keypad +", 0x6B},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOfSdlKey(c.name), c.key) << c.name;
}

class SdlSystemTest : public ::testing::Test {
    // Set for the test's span, before its window and after it.
    TScopedEnv FVideo{"SDL_VIDEODRIVER", "dummy"};

protected:
    void SetUp() override {
        system = CreateSdlSystem();
        ASSERT_TRUE(system->CreateWindow("Zanbolo", 500, 400));
        system->ShowWindow();
        TBackendEvent ignored;
        while (system->PollEvent(ignored)) {
        }
    }
    std::vector<TBackendEvent> Drain() {
        std::vector<TBackendEvent> events;
        TBackendEvent event;
        while (system->PollEvent(event)) events.push_back(event);
        return events;
    }
    std::unique_ptr<TSystemBackend> system;
};

TEST_F(SdlSystemTest, KeysComeWithTheAltFlagRepeatsAndCharacters) {
    using K = TBackendEvent::TKind;
    PushSdlKeyEvent("Return", true, false, false);
    PushSdlKeyEvent("Return", true, true, false);
    PushSdlKeyEvent("Return", false, false, false);
    PushSdlKeyEvent("Left", true, false, true);  // with Alt held
    PushSdlKeyEvent("F10", true, false, false);
    PushSdlKeyEvent("Left Alt", true, false, false);
    PushSdlKeyEvent("Mute", true, false, false);  // no virtual key: dropped
    PushSdlTextEvent("y\xC3\xA9");                // "yé": only the ASCII letter counts
    const auto events = Drain();
    struct Expected {
        K kind;
        uint16_t key;
        bool altHeld, repeat;
    };
    const std::vector<Expected> expected = {
        {K::KeyDown, VK_RETURN, false, false}, {K::Char, 13, false, false},
        {K::KeyDown, VK_RETURN, false, true},  {K::Char, 13, false, false},
        {K::KeyUp, VK_RETURN, false, false},   {K::KeyDown, VK_LEFT, true, false},
        {K::KeyDown, VK_F10, false, false},    {K::KeyDown, VK_MENU, false, false},
        {K::Char, 'y', false, false},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].Kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].Key, expected[i].key) << i;
        EXPECT_EQ(events[i].AltHeld, expected[i].altHeld) << i;
        EXPECT_EQ(events[i].Repeat, expected[i].repeat) << i;
    }
}

// Space as the click is: key down, its character, key up, and no space typed. Ctrl+Q is one
// close, whatever repeats; Q alone is a key like any other.
TEST_F(SdlSystemTest, SpaceIsEnterAndCtrlQCloses) {
    using K = TBackendEvent::TKind;
    PushSdlKeyEvent("Space", true, false, false);
    PushSdlTextEvent(" ");
    PushSdlKeyEvent("Space", false, false, false);
    PushSdlKeyEvent("Q", true, false, false);
    PushSdlKeyEvent("Q", false, false, false);
    PushSdlKeyEvent("Q", true, false, false, true);
    PushSdlKeyEvent("Q", true, true, false, true);
    PushSdlKeyEvent("Q", false, false, false, true);
    const auto events = Drain();
    const std::vector<std::pair<K, uint16_t>> expected = {
        {K::KeyDown, VK_RETURN}, {K::Char, 13}, {K::KeyUp, VK_RETURN},
        {K::KeyDown, 'Q'},       {K::KeyUp, 'Q'}, {K::Close, 0},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].Kind, expected[i].first) << i;
        EXPECT_EQ(events[i].Key, expected[i].second) << i;
    }
}

TEST_F(SdlSystemTest, WaitingEndsAtAPendingEventOrOnceTheCounterHasMovedOnFarEnough) {
    const uint32_t before = system->Milliseconds();
    system->WaitEvent(20);
    EXPECT_GE(system->Milliseconds() - before, 20u);
    EXPECT_EQ(uint32_t(system->Microseconds() / 1000), system->Milliseconds());
    PushSdlKeyEvent("Return", true, false, false);
    system->WaitEvent(UINT32_MAX);
    EXPECT_FALSE(Drain().empty());
}

TEST_F(SdlSystemTest, PresentsAndReportsTheDisplay) {
    int width = 0, height = 0;
    system->GetScreenSize(width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    int l = -1, t = -1, r = -1, b = -1;
    system->GetBorders(l, t, r, b);
    EXPECT_EQ(l + t + r + b, 0);  // no window manager
    std::vector<uint8_t> frame(500 * 400 * 3, 68);
    system->PresentClient(frame.data(), 500, 400, 500 * 3);
    system->PresentClient(frame.data(), 500, 400, 500 * 3);  // unchanged: nothing to send
    frame[3 * (500 * 399 + 499)] = 255;
    system->PresentClient(frame.data(), 500, 400, 500 * 3);
}

// Keys held as the window takes the focus (Ctrl and Q here, the game's quit) give nothing,
// repeats included, until released; a held Ctrl modifies no other key meanwhile. Pressed
// afresh, they are keys as always.
TEST(SdlKeysHeldAtFocus, DoNothingUntilReleased) {
    enum : int { Q = 20, A = 4, Ctrl = 224 };
    enum : uint16_t { CtrlBit = 0x40, ShiftBit = 0x1 };
    TKeysHeldAtFocus held({{Ctrl, CtrlBit}, {225, ShiftBit}});
    std::vector<uint8_t> state(512, 0);
    state[Ctrl] = state[Q] = 1;
    held.Focus(state.data(), int(state.size()));
    struct Case {
        int key;
        bool down;
        uint16_t mod;
        bool taken;
        uint16_t modAfter;
    };
    const Case cases[] = {
        {Q, true, CtrlBit, false, 0},  // the held keys' repeats
        {Ctrl, true, CtrlBit, false, 0},
        {A, true, CtrlBit | ShiftBit, true, ShiftBit},  // not Ctrl+A
        {Q, false, CtrlBit, false, 0},                  // Q's release is Q's too
        {Q, true, CtrlBit, true, 0},                    // Q afresh, Ctrl still held
        {Ctrl, false, 0, false, 0},
        {Ctrl, true, CtrlBit, true, CtrlBit},
        {Q, true, CtrlBit, true, CtrlBit},  // now Ctrl+Q
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        uint16_t mod = cases[i].mod;
        EXPECT_EQ(held.Take(cases[i].key, cases[i].down, mod), cases[i].taken) << i;
        if (cases[i].taken) {
            EXPECT_EQ(mod, cases[i].modAfter) << i;
        }
    }
}
