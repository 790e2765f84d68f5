// The test hooks of the desktop system backend: SDL events queued as if a user had made them,
// the window's surface read back, and SDL's virtual gamepads.
//
// Offers: the window part of SdlTestHooks.h.
// Depends on: SDL's events and virtual joysticks, the key map (SdlKeys.h), the window
//   (SdlWindow.h).
// Used by: the tests of the SDL backends only.
#include <SDL.h>

#include <cstring>

#include "SdlKeys.h"
#include "SdlTestHooks.h"
#include "SdlWindow.h"

uint16_t VirtualKeyOfSdlKey(const std::string& sdlKeyName) {
    return VirtualKeyOf(SDL_GetKeyFromName(sdlKeyName.c_str()));
}

void PushSdlKeyEvent(const std::string& sdlKeyName, bool down, bool repeat, bool altHeld,
                     bool ctrlHeld) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = SDL_GetKeyFromName(sdlKeyName.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod = uint16_t((altHeld ? KMOD_LALT : 0) | (ctrlHeld ? KMOD_LCTRL : 0));
    SDL_PushEvent(&e);
}

void PushSdlTextEvent(const std::string& textUtf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, textUtf8.c_str(), sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void PushSdlMouseButtonEvent(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = uint8_t(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

void PushSdlMouseWheelEvent(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void PushSdlF11() {
    PushSdlKeyEvent("F11", true, false, false);
    PushSdlKeyEvent("F11", false, false, false);
}

bool ReadSdlWindow(TSystemBackend& system, std::vector<uint8_t>& bgr, int& width, int& height) {
    SDL_Window* window = WindowOfSdlSystem(system);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return false;
    width = surface->w;
    height = surface->h;
    bgr.resize(size_t(width) * height * 3);
    return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                             surface->pitch, SDL_PIXELFORMAT_BGR24, bgr.data(), width * 3) == 0;
}

int AttachSdlVirtualPad() {
    // Held until the pad is detached, so a pad can be plugged in before the window opens.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);  // kept open to be driven
    return joystick ? int(SDL_JoystickInstanceID(joystick)) : -1;
}

void SetSdlVirtualPadButton(int pad, const std::string& button, bool down) {
    if (SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pad))
        SDL_JoystickSetVirtualButton(joystick, SDL_GameControllerGetButtonFromString(button.c_str()),
                                     down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
}

void SetSdlVirtualPadAxis(int pad, const std::string& axis, int16_t value) {
    if (SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pad))
        SDL_JoystickSetVirtualAxis(joystick, SDL_GameControllerGetAxisFromString(axis.c_str()), value);
    SDL_JoystickUpdate();
}

void DetachSdlVirtualPad(int pad) {
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != pad) continue;
        if (joystick) SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return;
    }
}
