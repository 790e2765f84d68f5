// Gamepads: the A and Start buttons are Enter, the shoulders Page Up and Page Down, the D-pad
// and the left stick hold the game's three directions (left, down, right) as keys that repeat
// while held.
//
// Offers: TPadDirections and StickDirection (no SDL: tests and benchmarks drive them
//   alone), and TSdlPads, the connected pads read from SDL's game controller events.
// Depends on: SDL's game controller subsystem (in SdlPads.cpp only), the key map (SdlKeys.h)
//   for what Enter gives, Backend.h for the events.
// Used by: the desktop system backend (SdlSystem.cpp); no window matters, so any backend on
//   SDL's events can share it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Backend.h"

// The gamepad's three directions of the game (left, down, right) as held keys: each press
// gives a key down, a held direction repeats after 500 ms and then 25 times a second, and a
// release gives a key up. Times are the backend's milliseconds.
class TPadDirections {
public:
    enum : uint8_t { Left = 1, Down = 2, Right = 4 };
    struct TKey {
        uint16_t Key;  // VK_LEFT, VK_DOWN, VK_RIGHT
        bool Down;
        bool Repeat;
    };
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kRepeatMs = 40;

    // The directions now held (bits above); presses and releases are added to `keys`.
    void Hold(uint8_t held, uint32_t now, std::vector<TKey>& keys);
    // Adds the repeats that are due by `now`: at most one per held direction, so a late
    // caller gets no burst.
    void Repeat(uint32_t now, std::vector<TKey>& keys);
    // Milliseconds from `now` until the next repeat is due; UINT32_MAX when nothing is held.
    uint32_t UntilNextRepeat(uint32_t now) const;
    uint8_t Held() const { return FHeld; }

private:
    uint8_t FHeld = 0;
    uint32_t FDue[3] = {};
};

// A stick axis as a direction with hysteresis: -1 or +1 once pushed past half its range that
// way, back to 0 once it returns under a quarter. `previous` is the last answer.
int StickDirection(int previous, int16_t value);

union SDL_Event;

// The gamepads plugged in, from the moment Open has started SDL's game controllers until the
// object goes (which closes them and stops the subsystem again).
class TSdlPads {
public:
    TSdlPads();
    ~TSdlPads();
    TSdlPads(const TSdlPads&) = delete;
    TSdlPads& operator=(const TSdlPads&) = delete;

    // Starts SDL's game controllers; pads plugged in before or after arrive as events. Without
    // them (one line on standard error) the keyboard and the mouse still play.
    void Open();
    // Takes a game controller event (pads plugged in and out, buttons, axes), adding what it
    // gives to `events`; false for any other event.
    bool Translate(const SDL_Event& e, uint32_t now, std::deque<TBackendEvent>& events);
    // The repeats of held directions due by `now`.
    void Repeat(uint32_t now, std::deque<TBackendEvent>& events);
    // Milliseconds from `now` until the next repeat is due; UINT32_MAX when nothing is held.
    uint32_t UntilNextRepeat(uint32_t now) const { return FDirections.UntilNextRepeat(now); }

private:
    struct TPad;  // one connected pad (SdlPads.cpp)
    void OpenPad(int deviceIndex);
    void ClosePad(int32_t id);
    TPad* FindPad(int32_t id);
    void HoldDirections(uint32_t now, std::deque<TBackendEvent>& events);
    void PushKeys(std::deque<TBackendEvent>& events);

    bool FOpen = false;
    std::vector<TPad> FPads;
    TPadDirections FDirections;
    std::vector<TPadDirections::TKey> FKeys;  // kept to spare an allocation per event
};
