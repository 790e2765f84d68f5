/*
 * Turns SDL game controller events into the key events the game reads. Each pad keeps its own
 * D-pad bits and stick directions; HoldDirections joins those of all pads into one set, and
 * FDirections compares that set with the one before to find presses and releases. Repeat adds the
 * timed repeats of the same set. Enter and page buttons keep no state here and go straight to the
 * event queue. FKeys is shared scratch space: it is cleared before each use, then PushKeys copies
 * it to the queue.
 */
#include "SdlPads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "Messages.h"
#include "SdlKeys.h"
#include "Tell.h"

// ---- Directions held, as keys

namespace {
// Indexed by bit number, so the order must follow the enum (Left is bit 0, Down bit 1, Right bit
// 2); FDue uses the same index.
constexpr uint16_t kDirectionKeys[3] = {VK_LEFT, VK_DOWN, VK_RIGHT};
}

// Only directions that changed give a key. With Left held (1) and Left plus Right now given (5),
// Right alone is pressed, and Left keeps its repeat time.
void TPadDirections::Hold(uint8_t held, uint32_t now, std::vector<TKey>& keys) {
    held &= Left | Down | Right;
    for (int i = 0; i < 3; ++i) {
        const uint8_t bit = uint8_t(1 << i);
        if ((held & bit) == (FHeld & bit)) continue;
        const bool down = held & bit;
        keys.push_back({kDirectionKeys[i], down, false});
        if (down) FDue[i] = now + kFirstRepeatMs;
    }
    FHeld = held;
}

// A repeat due at 500 and asked for at 510 makes the next one due at 540, which keeps the rhythm;
// asked for at 600 it is 100 late, so the next is due at 640.
void TPadDirections::Repeat(uint32_t now, std::vector<TKey>& keys) {
    for (int i = 0; i < 3; ++i) {
        // The signed difference keeps the order right when the 32-bit millisecond clock wraps
        // round to 0.
        if (!(FHeld & (1 << i)) || int32_t(now - FDue[i]) < 0) continue;
        keys.push_back({kDirectionKeys[i], true, true});
        // A caller more than a period late starts the period again from now.
        FDue[i] = int32_t(now - FDue[i]) >= int32_t(kRepeatMs) ? now + kRepeatMs : FDue[i] + kRepeatMs;
    }
}

// A repeat already overdue counts as 0, not as a huge unsigned wait.
uint32_t TPadDirections::UntilNextRepeat(uint32_t now) const {
    uint32_t next = UINT32_MAX;
    for (int i = 0; i < 3; ++i)
        if (FHeld & (1 << i)) next = std::min(next, uint32_t(std::max<int32_t>(0, int32_t(FDue[i] - now))));
    return next;
}

// Between the two limits the last answer decides: 10000 stays 1 after 1 but gives 0 after 0, and
// -10000 after 1 gives 0.
int StickDirection(int previous, int16_t value) {
    constexpr int kPush = 16384;    // half the range
    constexpr int kRelease = 8192;  // a quarter
    if (value >= kPush) return 1;
    if (value <= -kPush) return -1;
    if (previous != 0 && std::abs(int(value)) >= kRelease && (value > 0) == (previous > 0))
        return previous;
    return 0;
}

// ---- The pads

namespace {

// The gamepad's buttons that do what Enter does.
bool IsEnterButton(uint8_t button) {
    return button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START;
}

// The shoulder buttons page as Page Up (left) and Page Down (right) do.
uint16_t PageKeyOfButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return VK_PRIOR;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return VK_NEXT;
        default: return 0;
    }
}

uint8_t DirectionOfButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return TPadDirections::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return TPadDirections::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return TPadDirections::Right;
        default: return 0;
    }
}

}  // namespace

// One connected gamepad and what it holds.
struct TSdlPads::TPad {
    SDL_GameController* Controller = nullptr;
    SDL_JoystickID Id = -1;
    uint8_t DPad = 0;  // TPadDirections bits
    int StickX = 0;    // StickDirection of each axis of the left stick
    int StickY = 0;
    // SDL's vertical axis grows downwards, so a positive StickY is Down; a stick pushed up holds
    // nothing.
    uint8_t Held() const {
        return uint8_t(DPad | (StickX < 0 ? TPadDirections::Left : 0) |
                       (StickX > 0 ? TPadDirections::Right : 0) |
                       (StickY > 0 ? TPadDirections::Down : 0));
    }
};

// Defined here because the vector of TPad needs the complete type, which the header only declares.
TSdlPads::TSdlPads() = default;

// The controllers are closed while their subsystem still runs, and it is stopped only if Open
// started it.
TSdlPads::~TSdlPads() {
    for (TPad& pad : FPads) SDL_GameControllerClose(pad.Controller);
    if (FOpen) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void TSdlPads::Open() {
    if (FOpen) return;
    FOpen = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!FOpen) Tell(std::string("no gamepads: ") + SDL_GetError());
}

bool TSdlPads::Translate(const SDL_Event& e, uint32_t now, std::deque<TBackendEvent>& events) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index; in the other controller events it is the pad's
            // instance id.
            OpenPad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            ClosePad(e.cdevice.which);
            HoldDirections(now, events);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            TPad* pad = FindPad(e.cbutton.which);
            if (!pad) return true;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (IsEnterButton(e.cbutton.button)) {
                PushEnter(down, events);
            } else if (const uint16_t page = PageKeyOfButton(e.cbutton.button)) {
                PushEvent(events, down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp,
                          page);
            } else if (const uint8_t bit = DirectionOfButton(e.cbutton.button)) {
                pad->DPad = down ? uint8_t(pad->DPad | bit) : uint8_t(pad->DPad & ~bit);
                HoldDirections(now, events);
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            TPad* pad = FindPad(e.caxis.which);
            if (!pad) return true;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                pad->StickX = StickDirection(pad->StickX, e.caxis.value);
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                pad->StickY = StickDirection(pad->StickY, e.caxis.value);
            else
                return true;
            // Most stick movements leave the direction as it was; Hold then finds no change and no
            // key is pushed.
            HoldDirections(now, events);
            return true;
        }
        default:
            return false;
    }
}

void TSdlPads::OpenPad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (FindPad(id)) {  // announced twice
        // SDL counts the opens of a controller, so this gives back only the second one and the
        // listed pad stays open.
        SDL_GameControllerClose(controller);
        return;
    }
    TPad pad;
    pad.Controller = controller;
    pad.Id = id;
    FPads.push_back(pad);
}

// A pad pulled out lets go of everything it held (the caller then holds what the others do).
void TSdlPads::ClosePad(int32_t id) {
    for (auto it = FPads.begin(); it != FPads.end(); ++it) {
        if (it->Id != id) continue;
        SDL_GameControllerClose(it->Controller);
        FPads.erase(it);
        return;
    }
}

// The pointer leads into FPads, so it holds only until a pad is added or removed.
TSdlPads::TPad* TSdlPads::FindPad(int32_t id) {
    for (TPad& pad : FPads)
        if (pad.Id == id) return &pad;
    return nullptr;
}

// A direction is held while any pad holds it, on its D-pad or its stick.
void TSdlPads::HoldDirections(uint32_t now, std::deque<TBackendEvent>& events) {
    uint8_t held = 0;
    for (const TPad& pad : FPads) held |= pad.Held();
    FKeys.clear();
    FDirections.Hold(held, now, FKeys);
    PushKeys(events);
}

void TSdlPads::Repeat(uint32_t now, std::deque<TBackendEvent>& events) {
    if (!FDirections.Held()) return;
    FKeys.clear();
    FDirections.Repeat(now, FKeys);
    PushKeys(events);
}

void TSdlPads::PushKeys(std::deque<TBackendEvent>& events) {
    for (const auto& key : FKeys)
        PushEvent(events, key.Down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp,
                  key.Key, false, key.Repeat);
}
