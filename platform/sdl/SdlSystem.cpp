// The SDL system backend: one real window, its keys, SDL's clock and message boxes.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include "Messages.h"
#include "SdlBackend.h"
#include "SdlFrame.h"
#include "SdlSignals.h"
#include "SdlTestHooks.h"

namespace {

// The virtual key the window gives for each SDL key, beyond the letters, digits, F1-F12 and
// keypad digits, which follow in order.
// clang-format off
constexpr std::pair<SDL_Keycode, uint16_t> kVirtualKeys[] = {
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN}, {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU},
    {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL}, {SDLK_LGUI, VK_LWIN}, {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_PAUSE, VK_PAUSE}, {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE}, {SDLK_HOME, VK_HOME}, {SDLK_END, VK_END}, {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};
// clang-format on

uint16_t VirtualKeyOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return uint16_t('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return uint16_t(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return uint16_t(VK_F1 + (sym - SDLK_F1));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return uint16_t(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    for (const auto& [sdlKey, virtualKey] : kVirtualKeys)
        if (sdlKey == sym) return virtualKey;
    return 0;
}

// Keys whose character does not come as text input: the system's key translation gives
// these control characters.
uint16_t ControlCharacterOf(uint16_t key) {
    switch (key) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_BACK:
        case VK_TAB:
            return key;
        default:
            return 0;
    }
}

// The window's icon (SdlIcon.cpp).
SDL_Surface* CreateIcon() {
    constexpr int kSize = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    const std::vector<uint8_t> rgba = DrawZanboloIcon(kSize);
    for (int y = 0; y < kSize; ++y)
        std::memcpy(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch, &rgba[y * kSize * 4],
                    kSize * 4);
    return icon;
}

// The gamepad's buttons that do what Enter does.
bool IsEnterButton(uint8_t button) {
    return button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START;
}

uint8_t DirectionOfButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return TPadDirections::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return TPadDirections::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return TPadDirections::Right;
        default: return 0;
    }
}

// One connected gamepad and what it holds.
struct TPad {
    SDL_GameController* Controller = nullptr;
    SDL_JoystickID Id = -1;
    uint8_t DPad = 0;  // TPadDirections bits
    int StickX = 0;    // StickDirection of each axis of the left stick
    int StickY = 0;
    uint8_t Held() const {
        return uint8_t(DPad | (StickX < 0 ? TPadDirections::Left : 0) |
                       (StickX > 0 ? TPadDirections::Right : 0) |
                       (StickY > 0 ? TPadDirections::Down : 0));
    }
};

class TSdlSystem final : public TSystemBackend {
public:
    explicit TSdlSystem(const TSdlDisplayOptions& options)
        : FOptions(options),
          FFrequency(SDL_GetPerformanceFrequency()),
          FStart(SDL_GetPerformanceCounter()) {}

    ~TSdlSystem() override {
        for (TPad& pad : FPads) SDL_GameControllerClose(pad.Controller);
        if (FPadsOpen) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (FWindow) SDL_DestroyWindow(FWindow);
        if (FVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    uint32_t Milliseconds() override { return static_cast<uint32_t>(Microseconds() / 1000); }

    uint64_t Microseconds() override {
        const uint64_t ticks = SDL_GetPerformanceCounter() - FStart;
        return ticks / FFrequency * 1000000 + ticks % FFrequency * 1000000 / FFrequency;
    }

    bool PollEvent(TBackendEvent& event) override {
        EnterFullscreenAtStart();
        if (TakeQuitSignal()) Push(TBackendEvent::TKind::Close, 0, false, false);
        SDL_Event e;
        while (FPending.empty() && FVideo && SDL_PollEvent(&e)) Translate(e);
        if (FPending.empty()) PushRepeats();
        if (FPending.empty()) return false;
        event = FPending.front();
        FPending.pop_front();
        return true;
    }

    // Waits until the counter has moved on by timeoutMs, or an event arrives (a held gamepad
    // direction's repeat among them).
    void WaitEvent(uint32_t timeoutMs) override {
        EnterFullscreenAtStart();
        if (!FPending.empty()) return;
        if (!FVideo) {
            SDL_Delay(timeoutMs == UINT32_MAX ? 100 : timeoutMs);
            return;
        }
        SDL_Event e;
        const bool forever = timeoutMs == UINT32_MAX;
        // SDL waits in whole milliseconds; the last fraction is slept, so the wait ends
        // just as the counter reaches its goal rather than up to a millisecond later.
        const uint64_t deadline = forever ? UINT64_MAX : (Microseconds() / 1000 + timeoutMs) * 1000;
        while (FPending.empty() && !QuitSignalled()) {
            const uint64_t now = Microseconds();
            PushRepeats();
            if (!FPending.empty() || now >= deadline) return;
            const uint32_t repeat = FDirections.UntilNextRepeat(uint32_t(now / 1000));
            if (forever && repeat == UINT32_MAX) {
                if (SDL_WaitEvent(&e)) Translate(e);
                continue;
            }
            uint64_t left = deadline - now;
            if (repeat != UINT32_MAX) left = std::min<uint64_t>(left, (repeat + 1) * uint64_t(1000));
            if (left < 1000) {
                std::this_thread::sleep_for(std::chrono::microseconds(left));
                if (now + left >= deadline) return;
                continue;
            }
            if (SDL_WaitEventTimeout(&e, int(std::min<uint64_t>(left / 1000, INT32_MAX))))
                Translate(e);
        }
    }

    bool CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight) override {
        if (!FVideo) {
            if (!OpenVideo(true)) return false;
            // Gamepads plugged in now arrive as events too. Without them the keyboard and
            // the mouse still play.
            FPadsOpen = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            if (!FPadsOpen) std::fprintf(stderr, "zanbolo: no gamepads: %s\n", SDL_GetError());
        }
        if (FWindow) SDL_DestroyWindow(FWindow);
        FClientWidth = std::max(1, clientWidth);
        FClientHeight = std::max(1, clientHeight);
        FScale = FOptions.Scale > 0 ? std::min(FOptions.Scale, kMaxSdlScale) : ScaleForScreen();
        FWindow = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, FScale * FClientWidth,
                                   FScale * FClientHeight, SDL_WINDOW_HIDDEN);
        if (!FWindow) {
            std::fprintf(stderr, "zanbolo: cannot open the window: %s\n", SDL_GetError());
            return false;
        }
        if (SDL_Surface* icon = CreateIcon()) {
            SDL_SetWindowIcon(FWindow, icon);
            SDL_FreeSurface(icon);
        }
        FShown = false;
        FSurfaceStale = true;
        FFullscreenAtStart = FOptions.Fullscreen;
        return true;
    }

    void ShowWindow() override {
        if (!FWindow) return;
        SDL_ShowWindow(FWindow);
        FShown = true;
        // Frame extents come from the window manager once it has framed the window.
        SDL_PumpEvents();
    }

    void SetClientSize(int width, int height) override {
        if (!FWindow) return;
        FClientWidth = std::max(1, width);
        FClientHeight = std::max(1, height);
        SDL_SetWindowSize(FWindow, FScale * FClientWidth, FScale * FClientHeight);
        FSurfaceStale = true;  // the window's surface is made anew
    }

    // The platform places a window of the client's own size; shown larger, the window keeps
    // that window's centre.
    void SetWindowPosition(int left, int top) override {
        if (!FWindow) return;
        int l, t, r, b;
        GetBorders(l, t, r, b);
        SDL_SetWindowPosition(FWindow, left + l - (FScale - 1) * FClientWidth / 2,
                              top + t - (FScale - 1) * FClientHeight / 2);
    }

    void GetBorders(int& left, int& top, int& right, int& bottom) override {
        left = top = right = bottom = 0;
        if (FWindow && SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0)
            left = top = right = bottom = 0;
    }

    void GetScreenSize(int& width, int& height) override {
        SDL_DisplayMode mode;
        const int display = FWindow ? std::max(0, SDL_GetWindowDisplayIndex(FWindow)) : 0;
        if (FVideo && SDL_GetDesktopDisplayMode(display, &mode) == 0) {
            width = mode.w;
            height = mode.h;
        } else {
            width = 1024;
            height = 768;
        }
    }

    // The frame goes straight into the window's surface, scaled; the surface is the only
    // record of what the window shows, so only the rows that differ from it are written and
    // sent. A surface made anew (a new size, fullscreen) is cleared to black first and sent
    // whole.
    void PresentClient(const uint8_t* bgr, int width, int height, int stride) override {
        if (!FWindow || width <= 0 || height <= 0) return;
        SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
        if (!surface) return;
        if (surface != FSurface || surface->w != FSurfaceWidth || surface->h != FSurfaceHeight) {
            FSurface = surface;
            FSurfaceWidth = surface->w;
            FSurfaceHeight = surface->h;
            FSurfaceStale = true;
        }
        const bool whole = FSurfaceStale;
        TScaledFrame::TTarget target;
        target.Width = surface->w;
        target.Height = surface->h;
        target.Pitch = surface->pitch;
        // The window shows the frame at the chosen scale, or smaller if it must; fullscreen
        // at the largest that fits. Either way centred, on black.
        const int fit = FitScale(surface->w, surface->h, width, height);
        target.Scale = Fullscreen() ? fit : std::min(FScale, fit);
        target.Left = std::max(0, (surface->w - target.Scale * width) / 2);
        target.Top = std::max(0, (surface->h - target.Scale * height) / 2);
        if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        TRowSpan rows;
        if (LayoutOf(surface->format, target.Layout)) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            target.Pixels = static_cast<uint8_t*>(surface->pixels);
            rows = FFrame.Show(bgr, width, height, stride, target, !whole);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        } else {
            rows = ShowConverted(bgr, width, height, stride, surface, target);
        }
        FSurfaceStale = false;
        if (whole) {
            SDL_UpdateWindowSurface(FWindow);
        } else if (!rows.Empty()) {
            const SDL_Rect rect{target.Left, target.Top + rows.First * target.Scale,
                                std::min(surface->w - target.Left, width * target.Scale),
                                (rows.Last - rows.First + 1) * target.Scale};
            SDL_UpdateWindowSurfaceRects(FWindow, &rect, 1);
        }
    }

    void ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) override {
        // Without a display the line on standard error is all there is; once the game has been
        // told to quit, no box waits for a button.
        if (QuitSignalled() || (!FVideo && !OpenVideo(false))) return;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleUtf8.c_str(), textUtf8.c_str(),
                                     FShown ? FWindow : nullptr) != 0 &&
            !QuitSignalled())
            std::fprintf(stderr, "zanbolo: (no message box: %s)\n", SDL_GetError());
    }

    SDL_Window* Window() const { return FWindow; }

private:
    // Starts SDL's video; false (with a line on standard error when report is set) when no
    // display can be opened.
    bool OpenVideo(bool report) {
        // The window's pixels go straight to the X server (shared memory, changed rows
        // only) rather than through an OpenGL texture: no GL library to load and no
        // whole-window upload for a few changed rows. SDL_FRAMEBUFFER_ACCELERATION in
        // the environment still decides.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        // Without either variable no display can be reached, and asking SDL would only add
        // the display libraries' own complaints on standard error.
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") &&
            !SDL_getenv("SDL_VIDEODRIVER")) {
            if (report)
                std::fprintf(stderr, "zanbolo: cannot open a display: neither DISPLAY nor "
                                     "WAYLAND_DISPLAY is set\n");
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (report)
                std::fprintf(stderr, "zanbolo: cannot open a display: %s\n", SDL_GetError());
            return false;
        }
        FVideo = true;
        // SDL falls back on a driver that draws nowhere when no display can be reached;
        // a window nobody can see or close is no window. Asked for by name, it is fine.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !SDL_getenv("SDL_VIDEODRIVER")) {
            if (report) std::fprintf(stderr, "zanbolo: cannot open a display (is DISPLAY set?)\n");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            FVideo = false;
            return false;
        }
        return true;
    }

    bool Fullscreen() const {
        return FWindow && (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }

    // The usable area of the screen the window opens on (the first), as the window manager
    // reports it; the whole screen without one.
    int ScaleForScreen() const {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
        return DefaultScale(usable.w, usable.h, FClientWidth, FClientHeight);
    }

    static bool LayoutOf(const SDL_PixelFormat* format, TPixelLayout& layout) {
        if (format->BytesPerPixel != 4 || format->Rloss || format->Gloss || format->Bloss)
            return false;
        layout.RedShift = format->Rshift;
        layout.GreenShift = format->Gshift;
        layout.BlueShift = format->Bshift;
        layout.Fixed = format->Amask;
        return true;
    }

    // Surfaces that are not 8 bits a colour in 32-bit pixels (rare): the frame goes through
    // SDL's own conversion and scaling, whole.
    TRowSpan ShowConverted(const uint8_t* bgr, int width, int height, int stride,
                           SDL_Surface* surface, const TScaledFrame::TTarget& target) {
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(bgr), width, height, 24, stride, SDL_PIXELFORMAT_BGR24);
        if (!frame) return {};
        SDL_Rect to{target.Left, target.Top, width * target.Scale, height * target.Scale};
        SDL_BlitScaled(frame, nullptr, surface, &to);
        SDL_FreeSurface(frame);
        return {0, height - 1};
    }

    void Push(TBackendEvent::TKind kind, uint16_t key = 0, bool altHeld = false,
              bool repeat = false) {
        TBackendEvent event;
        event.Kind = kind;
        event.Key = key;
        event.AltHeld = altHeld;
        event.Repeat = repeat;
        FPending.push_back(event);
    }

    // What the Enter key gives: key down and its character, key up.
    void PushEnter(bool down) {
        Push(down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp, VK_RETURN);
        if (down) Push(TBackendEvent::TKind::Char, ControlCharacterOf(VK_RETURN));
    }

    // A window asked for in fullscreen opens as a window first, so that it is placed (and
    // centred in its frame) as always; leaving fullscreen then gives that window back. It goes
    // fullscreen once the program looks for input after showing it.
    void EnterFullscreenAtStart() {
        if (!FFullscreenAtStart || !FShown) return;
        FFullscreenAtStart = false;
        if (!Fullscreen()) ToggleFullscreen();
    }

    void ToggleFullscreen() {
        SDL_SetWindowFullscreen(FWindow, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        // Whether or not the window manager changed the window's size, the frame's scale and
        // place may have changed: the next frame is drawn whole.
        FSurfaceStale = true;
        Push(TBackendEvent::TKind::Expose);
    }

    void Translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                Push(TBackendEvent::TKind::Close);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        Push(TBackendEvent::TKind::Close);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        // The surface still holds the picture, unless it was made anew.
                        if (FSurfaceStale || !FSurface)
                            Push(TBackendEvent::TKind::Expose);
                        else
                            SDL_UpdateWindowSurface(FWindow);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        FSurfaceStale = true;
                        Push(TBackendEvent::TKind::Expose);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // F11 belongs to the window: it switches fullscreen, and the game never sees it.
                if (e.key.keysym.sym == SDLK_F11) {
                    if (e.type == SDL_KEYDOWN && !e.key.repeat) ToggleFullscreen();
                    break;
                }
                const uint16_t key = VirtualKeyOf(e.key.keysym.sym);
                if (!key) break;
                const bool altHeld = (e.key.keysym.mod & KMOD_ALT) != 0;
                const bool down = e.type == SDL_KEYDOWN;
                Push(down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp, key,
                     altHeld, down && e.key.repeat);
                if (down)
                    if (const uint16_t c = ControlCharacterOf(key))
                        Push(TBackendEvent::TKind::Char, c, altHeld, false);
                break;
            }
            case SDL_TEXTINPUT:
                // Characters outside ASCII mean nothing to the game and are left out.
                for (const char* p = e.text.text; *p; ++p)
                    if (static_cast<unsigned char>(*p) < 0x80)
                        Push(TBackendEvent::TKind::Char, uint16_t(*p));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // A left click anywhere in the window is Enter.
                if (e.button.button == SDL_BUTTON_LEFT) PushEnter(e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenPad(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                ClosePad(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                TPad* pad = FindPad(e.cbutton.which);
                if (!pad) break;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                if (IsEnterButton(e.cbutton.button)) {
                    PushEnter(down);
                } else if (const uint8_t bit = DirectionOfButton(e.cbutton.button)) {
                    pad->DPad = down ? uint8_t(pad->DPad | bit) : uint8_t(pad->DPad & ~bit);
                    HoldDirections();
                }
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                TPad* pad = FindPad(e.caxis.which);
                if (!pad) break;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                    pad->StickX = StickDirection(pad->StickX, e.caxis.value);
                else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                    pad->StickY = StickDirection(pad->StickY, e.caxis.value);
                else
                    break;
                HoldDirections();
                break;
            }
            default:
                break;
        }
    }

    // ---- Gamepads

    void OpenPad(int deviceIndex) {
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (!controller) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (FindPad(id)) {  // announced twice
            SDL_GameControllerClose(controller);
            return;
        }
        TPad pad;
        pad.Controller = controller;
        pad.Id = id;
        FPads.push_back(pad);
    }

    // A pad pulled out lets go of everything it held.
    void ClosePad(SDL_JoystickID id) {
        for (auto it = FPads.begin(); it != FPads.end(); ++it) {
            if (it->Id != id) continue;
            SDL_GameControllerClose(it->Controller);
            FPads.erase(it);
            HoldDirections();
            return;
        }
    }

    TPad* FindPad(SDL_JoystickID id) {
        for (TPad& pad : FPads)
            if (pad.Id == id) return &pad;
        return nullptr;
    }

    // A direction is held while any pad holds it, on its D-pad or its stick.
    void HoldDirections() {
        uint8_t held = 0;
        for (const TPad& pad : FPads) held |= pad.Held();
        PushKeys([&](std::vector<TPadDirections::TKey>& keys) {
            FDirections.Hold(held, Milliseconds(), keys);
        });
    }

    void PushRepeats() {
        if (!FDirections.Held()) return;
        PushKeys([&](std::vector<TPadDirections::TKey>& keys) {
            FDirections.Repeat(Milliseconds(), keys);
        });
    }

    template <class F>
    void PushKeys(F&& produce) {
        FKeys.clear();
        produce(FKeys);
        for (const auto& key : FKeys)
            Push(key.Down ? TBackendEvent::TKind::KeyDown : TBackendEvent::TKind::KeyUp, key.Key,
                 false, key.Repeat);
    }

    const TSdlDisplayOptions FOptions;
    const uint64_t FFrequency;
    const uint64_t FStart;
    bool FVideo = false;
    bool FPadsOpen = false;
    SDL_Window* FWindow = nullptr;
    bool FShown = false;
    std::deque<TBackendEvent> FPending;
    int FClientWidth = 1;
    int FClientHeight = 1;
    int FScale = 1;  // in a window
    TScaledFrame FFrame;
    // The window surface last drawn on; stale when what it holds is not to be trusted.
    SDL_Surface* FSurface = nullptr;
    int FSurfaceWidth = 0;
    int FSurfaceHeight = 0;
    bool FSurfaceStale = true;
    bool FFullscreenAtStart = false;
    std::vector<TPad> FPads;
    TPadDirections FDirections;
    std::vector<TPadDirections::TKey> FKeys;
};

}  // namespace

std::unique_ptr<TSystemBackend> CreateSdlSystem(const TSdlDisplayOptions& options) {
    return std::make_unique<TSdlSystem>(options);
}

uint16_t VirtualKeyOfSdlKey(const std::string& sdlKeyName) {
    return VirtualKeyOf(SDL_GetKeyFromName(sdlKeyName.c_str()));
}

void PushSdlKeyEvent(const std::string& sdlKeyName, bool down, bool repeat, bool altHeld) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = SDL_GetKeyFromName(sdlKeyName.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod = altHeld ? KMOD_LALT : KMOD_NONE;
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

void PushSdlF11() {
    PushSdlKeyEvent("F11", true, false, false);
    PushSdlKeyEvent("F11", false, false, false);
}

bool ReadSdlWindow(TSystemBackend& system, std::vector<uint8_t>& bgr, int& width, int& height) {
    auto* sdl = dynamic_cast<TSdlSystem*>(&system);
    SDL_Surface* surface = sdl && sdl->Window() ? SDL_GetWindowSurface(sdl->Window()) : nullptr;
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
