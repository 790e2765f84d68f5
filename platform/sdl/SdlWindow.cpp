#include "SdlWindow.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SdlKeys.h"
#include "SdlSignals.h"
#include "SdlX11.h"
#include "Tell.h"

namespace {

// The longest the game waits for its window to be mapped before it goes on without.
constexpr int kMapWaitMs = 1000;
// The longest a window going fullscreen or back waits for its new size before it is drawn.
constexpr uint32_t kNewSizeWaitMs = 200;
// The longest the screen is held for the window manager after a toggle, and after it was
// asked whether it is done (one that never answers, or puts the window elsewhere).
constexpr uint32_t kHoldMs = 1000;
constexpr uint32_t kAnswerWaitMs = 250;
// Set once a window could not be made at its showing.
bool gWindowFailed = false;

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

bool LayoutOf(const SDL_PixelFormat* format, TPixelLayout& layout) {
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
TFrameArea ShowConverted(const uint8_t* bgr, int width, int height, int stride,
                       SDL_Surface* surface, const TScaledFrame::TTarget& target) {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(bgr), width, height, 24, stride, SDL_PIXELFORMAT_BGR24);
    if (!frame) return {};
    SDL_Rect to{target.Left, target.Top, width * target.Scale, height * target.Scale};
    SDL_BlitScaled(frame, nullptr, surface, &to);
    SDL_FreeSurface(frame);
    return {0, 0, width, height};
}

}  // namespace

TSdlWindow::~TSdlWindow() {
    // A window another client destroyed, or a lost display, leaves nothing on the server to
    // free: SDL would wait for ever for the window to be unmapped, or end the program in
    // Xlib's exit() closing its connections. The process's own memory goes with it.
    const TX11Trouble trouble = X11Trouble();
    if (trouble == TX11Trouble::WindowGone || trouble == TX11Trouble::Lost) return;
    if (FWindow) {
        ReleaseX11Screen(nullptr, 0, 0, 0);
        X11Closing();
        SDL_DestroyWindow(FWindow);
    }
    if (FVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// SDL's video, started by OpenSdlDisplay before any window and not yet taken by one.
bool gVideoWaiting = false;

bool IsSet(const char* value) { return value && *value; }

// Whether the session's message bus can be found without starting one: its address in the
// environment, or the socket a login session keeps in the runtime folder.
bool SessionBusKnown() {
    if (IsSet(SDL_getenv("DBUS_SESSION_BUS_ADDRESS"))) return true;
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    struct stat info;
    return IsSet(runtime) && stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

// Starts SDL's video on a display the environment names: an empty string, or the one line
// that says why there is none.
std::string StartVideo() {
    // The window's pixels go straight to the X server (shared memory, changed rows
    // only) rather than through an OpenGL texture: no GL library to load and no
    // whole-window upload for a few changed rows. SDL_FRAMEBUFFER_ACCELERATION in
    // the environment still decides.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    // Without either variable no display can be reached, and asking SDL would only add
    // the display libraries' own complaints on standard error.
    if (!IsSet(named) && !IsSet(x11) && !IsSet(wayland))
        return "no display to show the game on: neither DISPLAY nor WAYLAND_DISPLAY is set. "
               "Start the game in a desktop session (or over ssh -X), or try it without a "
               "screen under xvfb-run";
    // Only the kinds of display the environment names are tried: otherwise SDL falls back on
    // one that draws nowhere, a window nobody can see or close, and the Wayland library
    // complains of a display nobody asked for.
    std::string which;  // the displays tried, for the message
    if (!IsSet(named)) {
        std::string drivers;
        if (IsSet(x11)) {
            drivers = "x11";
            which = std::string(x11) + " (DISPLAY)";
        }
        if (IsSet(wayland)) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
            which += (which.empty() ? "" : " or ") + std::string(wayland) + " (WAYLAND_DISPLAY)";
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    InstallX11ErrorHandlers();
    // SDL's video start connects to the session's message bus (for the screen saver and
    // input methods). Where there is none, the bus library would fork and run dbus-launch to
    // start one on the display, and wait for it: an address that fails at once spares that,
    // and SDL goes on without the bus as it would after the launch had failed.
    const bool noBus = !SessionBusKnown();
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string error = started ? "" : SDL_GetError();
    if (!IsSet(named)) SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // it was for this start only
    if (started) return {};
    if (IsSet(named))
        return "cannot open a display with SDL_VIDEODRIVER=" + std::string(named) + ": " + error;
    return "cannot open the display " + which +
           ": nothing answers there, or it refused the game";
}

}  // namespace

bool SdlWindowFailed() { return gWindowFailed; }

std::string OpenSdlDisplay() {
    if (gVideoWaiting) return {};
    const std::string problem = StartVideo();
    gVideoWaiting = problem.empty();
    return problem;
}

bool TSdlWindow::OpenVideo(bool report) {
    if (gVideoWaiting) {
        gVideoWaiting = false;
        FVideo = true;
        return true;
    }
    const std::string problem = StartVideo();
    if (!problem.empty()) {
        if (report) Tell(problem);
        return false;
    }
    FVideo = true;
    return true;
}

// The window is only made when it is shown, at the size and place the game has given it by
// then: every change of size or place of a window the server already has is a round trip
// that a window manager may answer late.
bool TSdlWindow::Create(const std::string& titleUtf8, int clientWidth, int clientHeight) {
    if (FWindow) SDL_DestroyWindow(FWindow);
    FWindow = nullptr;
    FTitle = titleUtf8;
    FCreated = true;
    FClientWidth = std::max(1, clientWidth);
    FClientHeight = std::max(1, clientHeight);
    FScale = FOptions.Scale > 0 ? FittedScale() : ScaleForScreen();
    FPlaced = false;
    FShown = false;
    FSurfaceStale = true;
    FFullscreenAtStart = FOptions.Fullscreen;
    return true;
}

// On X11 the window is one SDL may resize, held at its size by the size hints set here: SDL
// itself would change the hints of a fixed-size window while it leaves fullscreen, before it
// asks the window manager to, and a window manager that applies them at once shows the
// window at its small size where the fullscreen one was, for a moment.
bool TSdlWindow::Make() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    FWindow = SDL_CreateWindow(FTitle.c_str(), FPlaced ? FLeft : int(SDL_WINDOWPOS_UNDEFINED),
                               FPlaced ? FTop : int(SDL_WINDOWPOS_UNDEFINED), FScale * FClientWidth,
                               FScale * FClientHeight,
                               SDL_WINDOW_HIDDEN | (x11 ? SDL_WINDOW_RESIZABLE : 0));
    if (!FWindow) {
        Tell(std::string("cannot open the window: ") + SDL_GetError());
        gWindowFailed = true;
        return false;
    }
    WatchX11Window(FWindow);
    FSizeByHints = x11 && X11WindowWatched();
    if (FSizeByHints) SetX11FixedSize(FScale * FClientWidth, FScale * FClientHeight);
    if (SDL_Surface* icon = CreateIcon()) {
        SDL_SetWindowIcon(FWindow, icon);
        SDL_FreeSurface(icon);
    }
    return true;
}

void TSdlWindow::Show() {
    if (FShown || (!FWindow && !Make())) return;
    FShown = true;
    // A window manager that is starting, or stopped, may not map the window for a long
    // time: the game goes on meanwhile (the window appears when it is mapped), and a quit
    // signal or a lost display is never kept waiting. SDL would wait for ever.
    // Mapped here, SDL finds the window mapped and does not wait itself. While the window
    // manager frames the window, the window's surface is made (shared memory with the server),
    // which the first frame would wait for otherwise.
    const auto makeSurface = [this] { SDL_GetWindowSurface(FWindow); };
    if (!X11WindowWatched() || MapX11Window(kMapWaitMs, QuitSignalFd(), makeSurface))
        SDL_ShowWindow(FWindow);
    // Frame extents come from the window manager once it has framed the window.
    SDL_PumpEvents();
    if (FOptions.Scale <= 0) return;
    // The frame counts too. A busy window manager may frame the window a little later; a
    // tenth of a second is waited for it (all of it only where no window manager frames).
    for (int tries = 0; tries < 20; ++tries) {
        int l, t, r, b;
        GetBorders(l, t, r, b);
        if (l + t + r + b > 0) break;
        SDL_Delay(5);
        SDL_PumpEvents();
    }
    const int fitted = FittedScale();
    if (fitted < FScale) {
        FScale = fitted;
        Resize();
        FSurfaceStale = true;
    }
    if (FScale < FOptions.Scale) {
        int l, t, r, b;
        GetBorders(l, t, r, b);
        SDL_Rect usable;
        SDL_GetDisplayUsableBounds(0, &usable);
        const auto size = [](int width, int height) {
            return std::to_string(width) + " x " + std::to_string(height);
        };
        Tell("--scale " + std::to_string(FOptions.Scale) + ": a window of " +
             size(FOptions.Scale * FClientWidth + l + r, FOptions.Scale * FClientHeight + t + b) +
             " does not fit the screen's usable " + size(usable.w, usable.h) + "; scale " +
             std::to_string(FScale) + " instead");
    }
}

// The scale asked for, or the largest below it whose window (the client area at that scale
// in its frame, once the window manager has framed it) fits the usable area of the screen it
// opens on (the first).
int TSdlWindow::FittedScale() const {
    const int asked = std::min(FOptions.Scale, kMaxSdlScale);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return asked;
    int l, t, r, b;
    GetBorders(l, t, r, b);
    return std::min(asked, FitScale(usable.w - l - r, usable.h - t - b, FClientWidth, FClientHeight));
}

void TSdlWindow::SetClientSize(int width, int height) {
    if (!FCreated) return;
    FClientWidth = std::max(1, width);
    FClientHeight = std::max(1, height);
    if (FOptions.Scale > 0) FScale = FittedScale();
    if (!FWindow) return;
    Resize();
    FSurfaceStale = true;  // the window's surface is made anew
}

// The platform places a window of the client's own size; shown larger, the window keeps
// that window's centre.
void TSdlWindow::SetPosition(int left, int top) {
    if (!FCreated) return;
    int l, t, r, b;
    GetBorders(l, t, r, b);
    FLeft = left + l - (FScale - 1) * FClientWidth / 2;
    FTop = top + t - (FScale - 1) * FClientHeight / 2;
    FPlaced = true;
    if (!FWindow) return;
    // A shown window is moved beneath SDL, which hears of the move from the server as of any
    // other: SDL itself would wait for the window manager to have moved it, 10 ms at a time,
    // and the start sets the place twice (left, then top) once the frame is known. The
    // frame's top-left is asked for, as SDL asks.
    if (!FShown || Fullscreen() || !MoveX11Window(FLeft - l, FTop - t))
        SDL_SetWindowPosition(FWindow, FLeft, FTop);
}

void TSdlWindow::GetBorders(int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    if (FWindow && SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

void TSdlWindow::GetScreenSize(int& width, int& height) const {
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

// The frame goes straight into the window's surface, scaled; only what differs from the frame
// shown last is written, and only the rectangle around it is sent. A surface made anew (a new
// size, fullscreen) is cleared to black first and sent whole.
void TSdlWindow::Present(const uint8_t* bgr, int width, int height, int stride) {
    if (!FWindow || width <= 0 || height <= 0 || FNewSizeDue) return;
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
    TFrameArea area;
    if (LayoutOf(surface->format, target.Layout)) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        target.Pixels = static_cast<uint8_t*>(surface->pixels);
        area = FFrame.Show(bgr, width, height, stride, target, !whole);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        area = ShowConverted(bgr, width, height, stride, surface, target);
    }
    FSurfaceStale = false;
    if (whole) {
        SDL_UpdateWindowSurface(FWindow);
    } else if (!area.Empty()) {
        // SDL's own conversion may write past the surface's edge: only what is inside is sent.
        const SDL_Rect written{target.Left + area.X * target.Scale, target.Top + area.Y * target.Scale,
                               area.Width * target.Scale, area.Height * target.Scale};
        const SDL_Rect all{0, 0, surface->w, surface->h};
        SDL_Rect sent;
        if (SDL_IntersectRect(&written, &all, &sent)) SDL_UpdateWindowSurfaceRects(FWindow, &sent, 1);
    }
    ReleaseScreenWhenDone();
}

// A new size for the window, in a window.
void TSdlWindow::Resize() {
    if (FSizeByHints) SetX11FixedSize(FScale * FClientWidth, FScale * FClientHeight);
    SDL_SetWindowSize(FWindow, FScale * FClientWidth, FScale * FClientHeight);
}

bool TSdlWindow::Fullscreen() const {
    return FWindow && (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// The usable area of the screen the window opens on (the first), as the window manager
// reports it; the whole screen without one.
int TSdlWindow::ScaleForScreen() const {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return DefaultScale(usable.w, usable.h, FClientWidth, FClientHeight);
}

// A window asked for in fullscreen opens as a window first, so that it is placed (and
// centred in its frame) as always; leaving fullscreen then gives that window back.
void TSdlWindow::EnterFullscreenAtStart(std::deque<TBackendEvent>& events) {
    if (!FFullscreenAtStart || !FShown) return;
    FFullscreenAtStart = false;
    if (!Fullscreen()) ToggleFullscreen(events);
}

void TSdlWindow::ToggleFullscreen(std::deque<TBackendEvent>& events) {
    const bool leaving = Fullscreen();
    // The window manager moves and resizes the window and its frame in steps, each of which
    // the screen would show: the screen is held as it is until the window manager is done,
    // the window where it was before fullscreen or on the whole screen, and the game has
    // drawn it there.
    if (X11WindowWatched()) {
        if (leaving) {
            FNewPlace = FWindowedPlace;
        } else {
            if (!X11WindowPlace(FWindowedPlace.x, FWindowedPlace.y, FWindowedPlace.w, FWindowedPlace.h))
                FWindowedPlace = {};
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(FWindow)), &FNewPlace) != 0)
                FNewPlace = {};
        }
        HoldX11Screen();
        FHeldSince = SDL_GetTicks();
        FAsked = false;
    }
    // Fullscreen takes the whole screen: the size hints let it. Left, they hold the window's
    // size again; set before the window manager is asked to leave, they have it decorate the
    // window as one of a fixed size (as when it was first framed), where set after it would
    // keep the frame it gave a window that may change size.
    if (FSizeByHints)
        SetX11FixedSize(leaving ? FScale * FClientWidth : 0, leaving ? FScale * FClientHeight : 0);
    SDL_SetWindowFullscreen(FWindow, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Whether or not the window manager changes the window's size, the frame's scale and
    // place may have changed: the next frame is drawn whole. On X11 the window manager gives
    // the new size a little later; until SDL has it (or for a fifth of a second at most, as
    // for a window manager that keeps the size), nothing is drawn: a frame drawn now would
    // be drawn for the old size.
    FSurfaceStale = true;
    if (X11WindowWatched())
        ExpectNewSize();
    else
        PushEvent(events, TBackendEvent::TKind::Expose);
}

void TSdlWindow::ExpectNewSize() {
    FNewSizeDue = true;
    FNewSizeAsked = SDL_GetTicks();
}

// The window has its new size (or it is late): the frame is wanted again, and the window
// manager, which may still be at the window's place or frame, is asked whether it is done.
void TSdlWindow::NewSizeCome(std::deque<TBackendEvent>& events) {
    FNewSizeDue = false;
    PushEvent(events, TBackendEvent::TKind::Expose);
    if (!X11ScreenHeld() || FAsked) return;
    AskX11WindowManager();
    FAsked = true;
    FAskedAt = SDL_GetTicks();
}

void TSdlWindow::Settle(std::deque<TBackendEvent>& events) {
    if (FNewSizeDue && SDL_GetTicks() - FNewSizeAsked >= kNewSizeWaitMs) NewSizeCome(events);
    ReleaseScreenWhenDone();
}

// The screen is let go once the game has drawn the window whole at its new size, and the
// window manager has answered with the window at its new place (or has been waited for
// long enough, as one that never answers), showing that picture at once; or when the hold
// has lasted too long, showing whatever the window then has.
void TSdlWindow::ReleaseScreenWhenDone() {
    if (!X11ScreenHeld()) return;
    const uint32_t now = SDL_GetTicks();
    const bool late = now - FHeldSince >= kHoldMs;
    if (!FAsked && !late) return;
    // SDL makes the surface anew when it has seen the window change size.
    const bool drawn = !FNewSizeDue && !FSurfaceStale && FSurface &&
                       FSurface == SDL_GetWindowSurface(FWindow) &&
                       FSurface->format->BytesPerPixel == 4;
    if (!late) {
        if (!drawn) return;
        SDL_Rect place{};
        const bool placed = X11WindowManagerAnswered() &&
                            X11WindowPlace(place.x, place.y, place.w, place.h) &&
                            SDL_RectEquals(&place, &FNewPlace);
        if (!placed && now - FAskedAt < kAnswerWaitMs) return;
    }
    if (!drawn) {
        ReleaseX11Screen(nullptr, 0, 0, 0);
        return;
    }
    if (SDL_MUSTLOCK(FSurface)) SDL_LockSurface(FSurface);
    ReleaseX11Screen(static_cast<const uint8_t*>(FSurface->pixels), FSurface->w, FSurface->h,
                     FSurface->pitch);
    if (SDL_MUSTLOCK(FSurface)) SDL_UnlockSurface(FSurface);
}

uint32_t TSdlWindow::UntilSettleMs() const {
    const uint32_t now = SDL_GetTicks();
    const auto until = [now](uint32_t since, uint32_t wait) {
        return now - since >= wait ? 0 : wait - (now - since);
    };
    uint32_t ms = UINT32_MAX;
    if (FNewSizeDue) ms = until(FNewSizeAsked, kNewSizeWaitMs);
    if (X11ScreenHeld()) ms = std::min(ms, until(FHeldSince, kHoldMs));
    if (X11ScreenHeld() && FAsked) ms = std::min(ms, until(FAskedAt, kAnswerWaitMs));
    return ms;
}

void TSdlWindow::Translate(const SDL_WindowEvent& e, std::deque<TBackendEvent>& events) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            PushEvent(events, TBackendEvent::TKind::Close);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The surface still holds the picture, unless it was made anew.
            if (FSurfaceStale || !FSurface)
                PushEvent(events, TBackendEvent::TKind::Expose);
            else
                SDL_UpdateWindowSurface(FWindow);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            FSurfaceStale = true;
            // A window manager may change the size in steps: SDL reports each step late,
            // and a frame drawn for a size the window no longer has shows in a corner of
            // it. Only the size the window has now is drawn for.
            int left = 0, top = 0, width = 0, height = 0;
            if (X11WindowPlace(left, top, width, height) && (width != e.data1 || height != e.data2)) {
                ExpectNewSize();
                break;
            }
            NewSizeCome(events);
            break;
        }
        default:
            break;
    }
}
