// Keys already down when the window gets the focus (held since before the game started, or
// while another window had it) do nothing until they are released: their presses, repeats and
// release never reach the game, and such a modifier modifies no other key meanwhile.
//
// Offers: TKeysHeldAtFocus, on scancodes and modifier bits as numbers (no SDL: tests drive it
//   alone).
// Used by: the desktop system backend (SdlSystem.cpp), which gives it SDL's keyboard state on
//   each focus and every key event.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class TKeysHeldAtFocus {
public:
    // The modifier keys: each one's scancode and the modifier bit it sets.
    explicit TKeysHeldAtFocus(std::vector<std::pair<int, uint16_t>> modifiers)
        : FModifiers(std::move(modifiers)) {}
    // The keyboard on taking the focus: one byte a scancode, nonzero when the key is down.
    void Focus(const uint8_t* state, int count) {
        FHeld.assign(state, state + (count > 0 ? count : 0));
    }
    // False for a key event the game is not to see; true otherwise, with the modifiers held
    // since the focus taken out of `mod`.
    bool Take(int scancode, bool down, uint16_t& mod) {
        if (Held(scancode)) {
            if (!down) FHeld[size_t(scancode)] = 0;
            return false;
        }
        for (const auto& [key, bit] : FModifiers)
            if (Held(key)) mod = uint16_t(mod & ~bit);
        return true;
    }

private:
    bool Held(int scancode) const {
        return scancode >= 0 && size_t(scancode) < FHeld.size() && FHeld[size_t(scancode)];
    }
    std::vector<std::pair<int, uint16_t>> FModifiers;
    std::vector<uint8_t> FHeld;  // by scancode
};
