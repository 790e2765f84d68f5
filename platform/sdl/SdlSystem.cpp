// The SDL system backend: one real window, its keys, SDL's clock and message boxes.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "Messages.h"
#include "SdlBackend.h"
#include "SdlTestHooks.h"

namespace {

uint16_t VirtualKeyOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return uint16_t('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return uint16_t(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return uint16_t(VK_F1 + (sym - SDLK_F1));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return uint16_t(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LGUI:
            return VK_LWIN;
        case SDLK_RGUI:
            return VK_RWIN;
        case SDLK_APPLICATION:
            return VK_APPS;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_CAPSLOCK:
            return VK_CAPITAL;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_PRINTSCREEN:
            return VK_SNAPSHOT;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDLK_SCROLLLOCK:
            return VK_SCROLL;
        case SDLK_KP_0:
            return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDLK_KP_PLUS:
            return VK_ADD;
        case SDLK_KP_MINUS:
            return VK_SUBTRACT;
        case SDLK_KP_PERIOD:
            return VK_DECIMAL;
        case SDLK_KP_DIVIDE:
            return VK_DIVIDE;
        case SDLK_SEMICOLON:
            return VK_OEM_1;
        case SDLK_EQUALS:
            return VK_OEM_PLUS;
        case SDLK_COMMA:
            return VK_OEM_COMMA;
        case SDLK_MINUS:
            return VK_OEM_MINUS;
        case SDLK_PERIOD:
            return VK_OEM_PERIOD;
        case SDLK_SLASH:
            return VK_OEM_2;
        case SDLK_BACKQUOTE:
            return VK_OEM_3;
        case SDLK_LEFTBRACKET:
            return VK_OEM_4;
        case SDLK_BACKSLASH:
            return VK_OEM_5;
        case SDLK_RIGHTBRACKET:
            return VK_OEM_6;
        case SDLK_QUOTE:
            return VK_OEM_7;
        default:
            return 0;
    }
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

// The window's icon, drawn here: a white "Z" on the play page's dark grey, with a rim in
// the colour of the hit-point bars.
SDL_Surface* CreateIcon() {
    constexpr int kSize = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    for (int y = 0; y < kSize; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < kSize; ++x) {
            const bool rim = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
            const bool bar = (y >= 6 && y < 10) || (y >= 22 && y < 26);
            const int diagonal = 25 - (y - 10) * 18 / 12;  // from top right to bottom left
            const bool stroke = y >= 10 && y < 22 && x >= diagonal - 2 && x < diagonal + 2;
            const bool letter = x >= 7 && x < 25 && (bar || stroke);
            uint8_t r = 68, g = 68, b = 68;
            if (rim) r = 192, g = 96, b = 96;
            if (letter) r = g = b = 255;
            row[x] = SDL_MapRGBA(icon->format, r, g, b, 255);
        }
    }
    return icon;
}

class TSdlSystem final : public TSystemBackend {
public:
    explicit TSdlSystem(const TSdlDisplayOptions& options)
        : FOptions(options),
          FFrequency(SDL_GetPerformanceFrequency()),
          FStart(SDL_GetPerformanceCounter()) {}

    ~TSdlSystem() override {
        if (FWindow) SDL_DestroyWindow(FWindow);
        if (FVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    uint32_t Milliseconds() override { return static_cast<uint32_t>(Microseconds() / 1000); }

    uint64_t Microseconds() override {
        const uint64_t ticks = SDL_GetPerformanceCounter() - FStart;
        return ticks / FFrequency * 1000000 + ticks % FFrequency * 1000000 / FFrequency;
    }

    bool PollEvent(TBackendEvent& event) override {
        SDL_Event e;
        while (FPending.empty() && FVideo && SDL_PollEvent(&e)) Translate(e);
        if (FPending.empty()) return false;
        event = FPending.front();
        FPending.pop_front();
        return true;
    }

    // Waits until the counter has moved on by timeoutMs, or an event arrives.
    void WaitEvent(uint32_t timeoutMs) override {
        if (!FPending.empty()) return;
        if (!FVideo) {
            SDL_Delay(timeoutMs == UINT32_MAX ? 100 : timeoutMs);
            return;
        }
        SDL_Event e;
        if (timeoutMs == UINT32_MAX) {
            while (FPending.empty() && SDL_WaitEvent(&e)) Translate(e);
            return;
        }
        // SDL waits in whole milliseconds; the last fraction is slept, so the wait ends
        // just as the counter reaches its goal rather than up to a millisecond later.
        const uint64_t deadline = (Microseconds() / 1000 + timeoutMs) * 1000;
        while (FPending.empty()) {
            const uint64_t now = Microseconds();
            if (now >= deadline) return;
            const uint64_t left = deadline - now;
            if (left < 1000) {
                std::this_thread::sleep_for(std::chrono::microseconds(left));
                return;
            }
            if (SDL_WaitEventTimeout(&e, int(left / 1000))) Translate(e);
        }
    }

    bool CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight) override {
        if (!FVideo) {
            // The window's pixels go straight to the X server (shared memory, changed rows
            // only) rather than through an OpenGL texture: no GL library to load and no
            // whole-window upload for a few changed rows. SDL_FRAMEBUFFER_ACCELERATION in
            // the environment still decides.
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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
                std::fprintf(stderr, "zanbolo: cannot open a display (is DISPLAY set?)\n");
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                FVideo = false;
                return false;
            }
        }
        if (FWindow) SDL_DestroyWindow(FWindow);
        FWindow = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, std::max(1, clientWidth),
                                   std::max(1, clientHeight), SDL_WINDOW_HIDDEN);
        if (!FWindow) {
            std::fprintf(stderr, "zanbolo: cannot open the window: %s\n", SDL_GetError());
            return false;
        }
        if (SDL_Surface* icon = CreateIcon()) {
            SDL_SetWindowIcon(FWindow, icon);
            SDL_FreeSurface(icon);
        }
        FShown = false;
        FFrame.clear();
        return true;
    }

    void ShowWindow() override {
        if (!FWindow) return;
        SDL_ShowWindow(FWindow);
        FShown = true;
        // Frame extents come from the window manager once it has framed the window.
        SDL_PumpEvents();
        RedrawAll();
    }

    void SetClientSize(int width, int height) override {
        if (!FWindow) return;
        SDL_SetWindowSize(FWindow, std::max(1, width), std::max(1, height));
        FFrame.clear();  // the window's surface is made anew
    }

    void SetWindowPosition(int left, int top) override {
        if (!FWindow) return;
        int l, t, r, b;
        GetBorders(l, t, r, b);
        SDL_SetWindowPosition(FWindow, left + l, top + t);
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

    // Sends the window only the rows that differ from the last frame; an unchanged frame
    // costs a comparison.
    void PresentClient(const uint8_t* bgr, int width, int height, int stride) override {
        if (!FWindow || width <= 0 || height <= 0) return;
        const size_t rowBytes = size_t(width) * 3;
        const bool sameShape =
            FFrameWidth == width && FFrameHeight == height && FFrame.size() == rowBytes * height;
        int first = 0, last = height - 1;
        if (sameShape) {
            while (first < height && std::memcmp(bgr + size_t(first) * stride,
                                                 &FFrame[first * rowBytes], rowBytes) == 0)
                ++first;
            if (first == height) return;
            while (std::memcmp(bgr + size_t(last) * stride, &FFrame[last * rowBytes], rowBytes) ==
                   0)
                --last;
        } else {
            FFrame.assign(rowBytes * height, 0);
            FFrameWidth = width;
            FFrameHeight = height;
        }
        for (int y = first; y <= last; ++y)
            std::memcpy(&FFrame[y * rowBytes], bgr + size_t(y) * stride, rowBytes);
        CopyToWindow(first, last);
    }

    void ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) override {
        // Without a display the line on standard error is all there is.
        if (!FVideo) return;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleUtf8.c_str(), textUtf8.c_str(),
                                     FShown ? FWindow : nullptr) != 0)
            std::fprintf(stderr, "zanbolo: (no message box: %s)\n", SDL_GetError());
    }

private:
    void Push(TBackendEvent::Kind kind, uint16_t key, bool system, bool repeat) {
        TBackendEvent event;
        event.Kind_ = kind;
        event.Key = key;
        event.System = system;
        event.Repeat = repeat;
        FPending.push_back(event);
    }

    void Translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                Push(TBackendEvent::Kind::Close, 0, false, false);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    Push(TBackendEvent::Kind::Close, 0, false, false);
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                         e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    RedrawAll();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const uint16_t key = VirtualKeyOf(e.key.keysym.sym);
                if (!key) break;
                // The system forms: while Alt is held, and for Alt and F10 themselves.
                const bool system =
                    (e.key.keysym.mod & KMOD_ALT) || key == VK_MENU || key == VK_F10;
                const bool down = e.type == SDL_KEYDOWN;
                Push(down ? TBackendEvent::Kind::KeyDown : TBackendEvent::Kind::KeyUp, key, system,
                     down && e.key.repeat);
                if (down)
                    if (const uint16_t c = ControlCharacterOf(key))
                        Push(TBackendEvent::Kind::Char, c, system, false);
                break;
            }
            case SDL_TEXTINPUT:
                // Characters outside ASCII mean nothing to the game and are left out.
                for (const char* p = e.text.text; *p; ++p)
                    if (static_cast<unsigned char>(*p) < 0x80)
                        Push(TBackendEvent::Kind::Char, uint16_t(*p), false, false);
                break;
            default:
                break;
        }
    }

    void RedrawAll() {
        if (FFrameHeight > 0 && !FFrame.empty()) CopyToWindow(0, FFrameHeight - 1);
    }

    void CopyToWindow(int first, int last) {
        SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
        if (!surface) return;
        const int width = std::min(FFrameWidth, surface->w);
        last = std::min(last, surface->h - 1);
        if (width <= 0 || last < first) return;
        const size_t rowBytes = size_t(FFrameWidth) * 3;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        SDL_ConvertPixels(width, last - first + 1, SDL_PIXELFORMAT_BGR24, &FFrame[first * rowBytes],
                          int(rowBytes), surface->format->format,
                          static_cast<uint8_t*>(surface->pixels) + size_t(first) * surface->pitch,
                          surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        const SDL_Rect rect{0, first, width, last - first + 1};
        SDL_UpdateWindowSurfaceRects(FWindow, &rect, 1);
    }

    const TSdlDisplayOptions FOptions;
    const uint64_t FFrequency;
    const uint64_t FStart;
    bool FVideo = false;
    SDL_Window* FWindow = nullptr;
    bool FShown = false;
    std::deque<TBackendEvent> FPending;
    std::vector<uint8_t> FFrame;  // the last frame sent, rows of width * 3 bytes
    int FFrameWidth = 0;
    int FFrameHeight = 0;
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
