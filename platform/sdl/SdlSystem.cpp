// The desktop system backend: SDL's clock, the event loop, the clipboard, message boxes, and
// the parts it is made of (the window, the key map, the gamepads) put together.
//
// Offers: CreateSdlSystem (SdlBackend.h).
// Depends on: SDL's events, timer and clipboard, the window (SdlWindow.h), the key map
//   (SdlKeys.h), the gamepads (SdlPads.h), the quit signals (SdlSignals.h), the X server's
//   errors (SdlX11.h).
// Used by: main.cpp and the tests of the SDL backends.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "SdlBackend.h"
#include "Messages.h"
#include "SdlHeldKeys.h"
#include "SdlKeys.h"
#include "SdlPads.h"
#include "SdlSignals.h"
#include "SdlWindow.h"
#include "SdlX11.h"
#include "Tell.h"

namespace {

class TSdlSystem final : public TSystemBackend {
public:
    explicit TSdlSystem(const TSdlDisplayOptions& options)
        : FWindow(options),
          FFrequency(SDL_GetPerformanceFrequency()),
          FStart(SDL_GetPerformanceCounter()),
          FPadsAtFirstFrame(options.Pads) {}

    uint32_t Milliseconds() override { return static_cast<uint32_t>(Microseconds() / 1000); }

    uint64_t Microseconds() override {
        const uint64_t ticks = SDL_GetPerformanceCounter() - FStart;
        return ticks / FFrequency * 1000000 + ticks % FFrequency * 1000000 / FFrequency;
    }

    bool PollEvent(TBackendEvent& event) override {
        FWindow.EnterFullscreenAtStart(FPending);
        FWindow.Settle(FPending);
        if (TakeQuitSignal() || TakeDisplayTrouble())
            PushEvent(FPending, TBackendEvent::TKind::Close);
        OpenPadsAfterTheFirstFrame();
        SDL_Event e;
        while (FPending.empty() && FWindow.VideoOpen() && SDL_PollEvent(&e)) Translate(e);
        if (FPending.empty()) FPads.Repeat(Milliseconds(), FPending);
        if (FPending.empty()) return false;
        event = FPending.front();
        FPending.pop_front();
        return true;
    }

    bool QuitRequested() override { return QuitSignalled(); }

    // Waits until the counter has moved on by timeoutMs, or an event arrives (a held gamepad
    // direction's repeat among them).
    void WaitEvent(uint32_t timeoutMs) override {
        FWindow.EnterFullscreenAtStart(FPending);
        FWindow.Settle(FPending);
        OpenPadsAfterTheFirstFrame();
        if (!FPending.empty()) return;
        // A toggle of fullscreen settles on time, however long the game would wait.
        timeoutMs = std::min(timeoutMs, FWindow.UntilSettleMs());
        if (!FWindow.VideoOpen()) {
            SDL_Delay(timeoutMs == UINT32_MAX ? 100 : timeoutMs);
            return;
        }
        const bool forever = timeoutMs == UINT32_MAX;
        // SDL waits in whole milliseconds; the last fraction is slept, so the wait ends
        // just as the counter reaches its goal rather than up to a millisecond later.
        const uint64_t deadline = forever ? UINT64_MAX : (Microseconds() / 1000 + timeoutMs) * 1000;
        while (FPending.empty() && !QuitSignalled() && X11Trouble() == TX11Trouble::Nothing) {
            const uint64_t now = Microseconds();
            FPads.Repeat(uint32_t(now / 1000), FPending);
            if (!FPending.empty() || now >= deadline) return;
            const uint32_t repeat = FPads.UntilNextRepeat(uint32_t(now / 1000));
            if (forever && repeat == UINT32_MAX) {
                WaitForSdlEvent(UINT32_MAX);
                continue;
            }
            uint64_t left = deadline - now;
            if (repeat != UINT32_MAX) left = std::min<uint64_t>(left, (repeat + 1) * uint64_t(1000));
            if (left < 1000) {
                std::this_thread::sleep_for(std::chrono::microseconds(left));
                if (now + left >= deadline) return;
                continue;
            }
            WaitForSdlEvent(uint32_t(std::min<uint64_t>(left / 1000, INT32_MAX)));
        }
    }

    bool CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight) override {
        if (!FWindow.VideoOpen() && !FWindow.OpenVideo(true)) return false;
        return FWindow.Create(titleUtf8, clientWidth, clientHeight);
    }

    void ShowWindow() override { FWindow.Show(); }
    void SetClientSize(int width, int height) override { FWindow.SetClientSize(width, height); }
    void SetWindowPosition(int left, int top) override { FWindow.SetPosition(left, top); }
    void GetBorders(int& left, int& top, int& right, int& bottom) override {
        FWindow.GetBorders(left, top, right, bottom);
    }
    void GetScreenSize(int& width, int& height) override { FWindow.GetScreenSize(width, height); }
    void PresentClient(const uint8_t* bgr, int width, int height, int stride) override {
        FWindow.Present(bgr, width, height, stride);
        FPresented = true;
    }

    void ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) override {
        // Without a display the line on standard error is all there is; once the game has been
        // told to quit, no box waits for a button. A box over a window that another client
        // destroyed stands alone.
        const TX11Trouble trouble = X11Trouble();
        if (QuitSignalled() || trouble == TX11Trouble::Lost ||
            (!FWindow.VideoOpen() && !FWindow.OpenVideo(false)))
            return;
        const bool over = FWindow.Shown() && trouble != TX11Trouble::WindowGone;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleUtf8.c_str(), textUtf8.c_str(),
                                     over ? FWindow.Handle() : nullptr) != 0 &&
            !QuitSignalled())
            Tell(std::string("(no message box: ") + SDL_GetError() + ")");
    }

    bool SetClipboardText(const std::string& textUtf8) override {
        if (!FWindow.VideoOpen()) return false;
        const bool clipboard = SDL_SetClipboardText(textUtf8.c_str()) == 0;
        const bool primary = SDL_SetPrimarySelectionText(textUtf8.c_str()) == 0;
        return clipboard || primary;
    }

    SDL_Window* Window() const { return FWindow.Handle(); }
    // Starts SDL's game controllers once the video is there; false until then.
    bool OpenPads() {
        if (!FWindow.VideoOpen()) return false;
        if (!FPadsOpen) {
            FPadsOpen = true;
            FPads.Open();
        }
        return true;
    }

private:
    // Takes SDL's next event, waiting up to timeoutMs (UINT32_MAX: no limit) for one. SDL's
    // own wait goes back to sleep when a quit signal interrupts it, so the display's
    // connection and the signals' pipe are waited on instead; SDL's wait serves, a slice at a
    // time, only on another kind of display or while a gamepad is to be read.
    void WaitForSdlEvent(uint32_t timeoutMs) {
        constexpr uint32_t kSliceMs = 100;
        SDL_Event e;
        if (SDL_PollEvent(&e)) {
            Translate(e);
            return;
        }
        const int ms = timeoutMs == UINT32_MAX ? -1 : int(std::min<uint32_t>(timeoutMs, INT32_MAX));
        if (SDL_NumJoysticks() == 0 && WaitX11Input(ms, QuitSignalFd())) return;
        if (SDL_WaitEventTimeout(&e, int(std::min(timeoutMs, kSliceMs)))) Translate(e);
    }

    // Starting SDL's game controllers takes a while (a look at every input device): it waits
    // until the first frame is on the screen. Pads plugged in before arrive as events too.
    void OpenPadsAfterTheFirstFrame() {
        if (FPadsAtFirstFrame && FPresented) OpenPads();
    }

    // True the first time it is asked after the display went wrong (the window destroyed by
    // another client, the connection lost): the poll then reports one close.
    bool TakeDisplayTrouble() {
        if (FTroubleTaken || (X11Trouble() == TX11Trouble::Nothing && !SdlWindowFailed()))
            return false;
        FTroubleTaken = true;
        return true;
    }

    void Translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                PushEvent(FPending, TBackendEvent::TKind::Close);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    int count = 0;
                    const uint8_t* state = SDL_GetKeyboardState(&count);
                    FHeldAtFocus.Focus(state, count);
                }
                FWindow.Translate(e.window, FPending);
                break;
            case SDL_SYSWMEVENT:
                if (e.syswm.msg) TakeX11Event(*e.syswm.msg);
                FWindow.Settle(FPending);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_KeyboardEvent key = e.key;
                if (!FHeldAtFocus.Take(key.keysym.scancode, key.type == SDL_KEYDOWN, key.keysym.mod))
                    break;
                // F11 belongs to the window: it switches fullscreen, and the game never sees it.
                if (key.keysym.sym == SDLK_F11) {
                    if (key.type == SDL_KEYDOWN && !key.repeat) FWindow.ToggleFullscreen(FPending);
                    break;
                }
                TranslateKey(key, FPending);
                break;
            }
            case SDL_TEXTINPUT:
                TranslateText(e.text.text, FPending);
                break;
            case SDL_MOUSEWHEEL: {
                // The wheel pages: up is Page Up, down Page Down, a press and release a notch.
                const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (y != 0) PushPress(y > 0 ? VK_PRIOR : VK_NEXT, FPending);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // A left click anywhere in the window is Enter.
                if (e.button.button == SDL_BUTTON_LEFT)
                    PushEnter(e.type == SDL_MOUSEBUTTONDOWN, FPending);
                break;
            default:
                FPads.Translate(e, Milliseconds(), FPending);
                break;
        }
    }

    // The window outlives the pads: SDL's game controllers stop before its video does.
    TSdlWindow FWindow;
    TSdlPads FPads;
    const uint64_t FFrequency;
    const uint64_t FStart;
    TBackendEvents FPending;
    TKeysHeldAtFocus FHeldAtFocus{{{SDL_SCANCODE_LCTRL, KMOD_LCTRL}, {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
                                   {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
                                   {SDL_SCANCODE_LALT, KMOD_LALT}, {SDL_SCANCODE_RALT, KMOD_RALT},
                                   {SDL_SCANCODE_LGUI, KMOD_LGUI}, {SDL_SCANCODE_RGUI, KMOD_RGUI}}};
    bool FTroubleTaken = false;
    bool FPresented = false;
    const bool FPadsAtFirstFrame;
    bool FPadsOpen = false;
};

}  // namespace

std::unique_ptr<TSystemBackend> CreateSdlSystem(const TSdlDisplayOptions& options) {
    return std::make_unique<TSdlSystem>(options);
}

bool SdlDisplayFailed() {
    const TX11Trouble trouble = X11Trouble();
    return trouble == TX11Trouble::Lost || trouble == TX11Trouble::Error || SdlWindowFailed();
}

bool OpenSdlPads(TSystemBackend& system) {
    auto* sdl = dynamic_cast<TSdlSystem*>(&system);
    return sdl && sdl->OpenPads();
}

SDL_Window* WindowOfSdlSystem(TSystemBackend& system) {
    auto* sdl = dynamic_cast<TSdlSystem*>(&system);
    return sdl ? sdl->Window() : nullptr;
}
