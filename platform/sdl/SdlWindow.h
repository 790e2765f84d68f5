// The window and presenting: SDL's video, the one window at its scale, the frame shown in it,
// fullscreen and back.
//
// Offers: TSdlWindow, which opens SDL's video (saying on standard error why it cannot), makes
//   the window, places it, shows frames into its surface (only the rows that changed), and
//   turns the window's own events (close, expose, new size) and F11 into backend events.
// Depends on: SDL's video, the frame copy and scales (SdlFrame.h), the icon (SdlIcon.cpp),
//   the X server's errors (SdlX11.h).
// Used by: the desktop system backend (SdlSystem.cpp), and the test hooks (SdlSystemHooks.cpp),
//   which read its surface back.
#pragma once

#include <SDL.h>

#include <deque>
#include <string>

#include "Backend.h"
#include "SdlBackend.h"
#include "SdlFrame.h"

class TSdlWindow {
public:
    explicit TSdlWindow(const TSdlDisplayOptions& options) : FOptions(options) {}
    // Destroys the window and stops SDL's video.
    ~TSdlWindow();
    TSdlWindow(const TSdlWindow&) = delete;
    TSdlWindow& operator=(const TSdlWindow&) = delete;

    // Starts SDL's video; false (with a line on standard error when report is set) when no
    // display can be opened.
    bool OpenVideo(bool report);
    bool VideoOpen() const { return FVideo; }

    // Takes the window's title and client size (a window made before is destroyed). The window
    // itself is made when it is first shown, at the size and place given by then; if it
    // cannot be, a line on standard error says so and SdlWindowFailed is true.
    bool Create(const std::string& titleUtf8, int clientWidth, int clientHeight);
    void Show();
    bool Shown() const { return FShown; }
    void SetClientSize(int width, int height);
    void SetPosition(int left, int top);
    void GetBorders(int& left, int& top, int& right, int& bottom) const;
    void GetScreenSize(int& width, int& height) const;
    void Present(const uint8_t* bgr, int width, int height, int stride);

    // Asked for fullscreen at the start, the window goes fullscreen the first time the game
    // looks for input after showing it.
    void EnterFullscreenAtStart(std::deque<TBackendEvent>& events);
    // F11: fullscreen or back; the frame is wanted again (an Expose) once the window has its
    // new size.
    void ToggleFullscreen(std::deque<TBackendEvent>& events);
    // After a toggle: the Expose that a new size gives, when the new size does not come in
    // time, and the screen let go once the window manager is done and the window drawn (or
    // that has taken too long).
    void Settle(std::deque<TBackendEvent>& events);
    // The milliseconds until Settle has something to do of its own accord (UINT32_MAX: never).
    uint32_t UntilSettleMs() const;
    // A window event of SDL's: a close, or the frame wanted again.
    void Translate(const SDL_WindowEvent& e, std::deque<TBackendEvent>& events);

    SDL_Window* Handle() const { return FWindow; }

private:
    bool Make();
    void Resize();
    void ExpectNewSize();
    void NewSizeCome(std::deque<TBackendEvent>& events);
    bool Fullscreen() const;
    int ScaleForScreen() const;
    int FittedScale() const;
    void ReleaseScreenWhenDone();

    const TSdlDisplayOptions FOptions;
    bool FVideo = false;
    SDL_Window* FWindow = nullptr;
    std::string FTitle;
    bool FCreated = false;
    bool FShown = false;
    // The place given before the window was made (its client area's top-left).
    bool FPlaced = false;
    int FLeft = 0, FTop = 0;
    // The window's size is held by its X11 size hints (SdlX11.h), which fullscreen lifts.
    bool FSizeByHints = false;
    // Fullscreen or back was asked for at FNewSizeAsked (SDL's milliseconds), and the window
    // has not had its new size since.
    bool FNewSizeDue = false;
    uint32_t FNewSizeAsked = 0;
    // The screen is held (SdlX11.h) from FHeldSince on, while the window manager moves the
    // window; once the window has its new size, the window manager is asked (at FAskedAt)
    // whether it is done.
    uint32_t FHeldSince = 0;
    bool FAsked = false;
    uint32_t FAskedAt = 0;
    // Where the window is to end, on the screen (its client area); and where it was before
    // fullscreen.
    SDL_Rect FNewPlace{};
    SDL_Rect FWindowedPlace{};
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
};

// True once a window could not be made (SdlWindow.cpp).
bool SdlWindowFailed();

// The window of a system backend CreateSdlSystem made; nullptr before it has one
// (SdlSystem.cpp).
SDL_Window* WindowOfSdlSystem(TSystemBackend& system);
