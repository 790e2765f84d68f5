// The headless system backend: the window, clock and input of a game run with no display.
//
// - Clock: a virtual millisecond counter (SetClock to start it anywhere, even just before the
//   wrap at 2^32). It moves only in WaitEvent, that is when the program has nothing to do,
//   and then straight to the next scripted event or the end of the wait, whichever is
//   first. A run is therefore exactly reproducible and takes no real time.
// - Input: a script of (time, event) pairs, given before or during the run. AddKey gives a
//   whole key press (key down, its character if it has one, key up) at one time. Events
//   become pending once the clock reaches their time and come out in time order (in the
//   order they were added for equal times).
// - End: ScheduleClose(t) makes the user close the window at t. Without one the window is
//   closed at kRunLimitMs after the clock's start, so a forgotten close cannot hang a test.
// - Output: the window's client area as last presented (a 500 x 400 picture for the game),
//   readable pixel by pixel and savable as PNG; every message box; the window's title, size,
//   position and whether it is shown.
// - Hooks for onlookers (the replay tool, tests): OnPresent sees every presented frame,
//   OnMessageBox every message box, both at the virtual time they happen.
//
// Typical use (a whole game on the bundled data, keys at 1 s and 2 s, closed at 5 s):
//
//     THeadlessSystem& system = UseHeadlessBackends();
//     system.AddKey(1000, VK_RETURN);
//     system.AddKey(2000, VK_RETURN);
//     system.ScheduleClose(5000);
//     system.OnPresent = [](const THeadlessFrame& frame) { ... };
//     Application.Initialize();
//     Application.CreateForm(FormMain);
//     Application.Run();           // returns once the window is closed or the script ends
//     system.SaveClientPng("last.png");
//     ResetForTests();             // (tests/support) before the next run in this process
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Headless.h"

// One presented picture: rows of blue, green, red bytes, Width * 3 bytes apart, top row first.
struct THeadlessFrame {
    uint32_t Time = 0;
    int Width = 0;
    int Height = 0;
    const std::vector<uint8_t>* Bgr = nullptr;
};

struct THeadlessMessageBox {
    uint32_t Time = 0;
    std::string Title;  // UTF-8
    std::string Text;   // UTF-8
};

class THeadlessSystem final : public TSystemBackend {
public:
    static constexpr uint32_t kRunLimitMs = 600000;

    // ---- The script.
    void SetClock(uint32_t ms);
    void AddEvent(uint32_t atMs, const TBackendEvent& event);
    // Key down (a repeat when `repeat`), then the character it types if any (Enter 13,
    // Escape 27, Backspace 8, Tab 9, Space and digits, letters lower-case), then key up.
    // Alt is not held (AddEvent gives a key with Alt held).
    void AddKey(uint32_t atMs, uint16_t virtualKey, bool repeat = false);
    void ScheduleClose(uint32_t atMs);
    // As a quit signal does: QuitRequested() is true from now on, and the window is closed now.
    void RequestQuit();
    void SetScreenSize(int width, int height);
    void SetBorders(int left, int top, int right, int bottom);

    // ---- What happened.
    std::function<void(const THeadlessFrame&)> OnPresent;
    std::function<void(const THeadlessMessageBox&)> OnMessageBox;
    const std::vector<THeadlessMessageBox>& MessageBoxes() const { return FMessageBoxes; }
    int PresentCount() const { return FPresentCount; }
    // The client area as last presented (black before the first frame).
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    const std::vector<uint8_t>& ClientBgr() const { return FClient; }
    // 0x00BBGGRR like TColor; 0xFFFFFFFF outside.
    uint32_t ClientPixel(int x, int y) const;
    // Raises std::runtime_error naming the file when it cannot be written.
    void SaveClientPng(const std::string& path) const;
    bool WindowShown() const { return FShown; }
    const std::string& WindowTitle() const { return FTitle; }
    int WindowLeft() const { return FLeft; }  // outer frame
    int WindowTop() const { return FTop; }
    int WaitCount() const { return FWaitCount; }  // how often the program waited
    // What the game last put into the clipboard, and how often it did.
    const std::string& ClipboardText() const { return FClipboard; }
    int ClipboardCount() const { return FClipboardCount; }

    // ---- TSystemBackend.
    uint32_t Milliseconds() override { return FNow; }
    bool PollEvent(TBackendEvent& event) override;
    void WaitEvent(uint32_t timeoutMs) override;
    bool CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight) override;
    void ShowWindow() override { FShown = true; }
    void SetClientSize(int width, int height) override;
    void SetWindowPosition(int left, int top) override;
    void GetBorders(int& left, int& top, int& right, int& bottom) override;
    void GetScreenSize(int& width, int& height) override;
    void PresentClient(const uint8_t* bgr, int width, int height, int stride) override;
    void ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) override;
    bool QuitRequested() override { return FQuitRequested; }
    bool SetClipboardText(const std::string& textUtf8) override {
        FClipboard = textUtf8;
        ++FClipboardCount;
        return true;
    }

private:
    struct TScripted {
        uint32_t At;
        TBackendEvent Event;
    };
    bool Pending() const;

    uint32_t FNow = 0;
    uint32_t FStart = 0;
    bool FCloseScheduled = false;
    bool FLimitClosed = false;
    bool FQuitRequested = false;
    std::vector<TScripted> FScript;  // in time order
    int FScreenWidth = 1024;
    int FScreenHeight = 768;
    int FBorders[4] = {0, 0, 0, 0};
    bool FShown = false;
    std::string FTitle;
    int FLeft = 0;
    int FTop = 0;
    int FClientWidth = 0;
    int FClientHeight = 0;
    std::vector<uint8_t> FClient;
    int FPresentCount = 0;
    int FWaitCount = 0;
    std::vector<THeadlessMessageBox> FMessageBoxes;
    std::string FClipboard;
    int FClipboardCount = 0;
};

// Writes rows of blue, green, red bytes (stride bytes apart, top row first) as an RGB PNG.
// Raises std::runtime_error naming the file when it cannot be written.
void SaveBgrPng(const std::string& path, const uint8_t* bgr, int width, int height, int stride);

// Makes a fresh headless system (and headless audio) the active backends.
THeadlessSystem& UseHeadlessBackends();
