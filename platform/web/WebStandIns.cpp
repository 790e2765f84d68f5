// What the SDL system backend asks of the machine that a page does not have: POSIX signals
// (the browser ends a page by closing its tab) and an X server (SDL draws on the page's
// canvas). Nothing is installed or watched, and nothing ever happens.
#include "SdlBackend.h"
#include "SdlSignals.h"
#include "SdlX11.h"

void InstallQuitSignals() {}
bool QuitSignalled() { return false; }
bool TakeQuitSignal() { return false; }

void InstallX11ErrorHandlers() {}
void WatchX11Window(SDL_Window*) {}
void TakeX11Event(const SDL_SysWMmsg&) {}
TX11Trouble X11Trouble() { return TX11Trouble::Nothing; }
void HoldX11Screen() {}
void ReleaseX11Screen(const uint8_t*, int, int, int) {}
bool X11ScreenHeld() { return false; }
void AskX11WindowManager() {}
bool X11WindowManagerAnswered() { return false; }
// No quit signal wakes a page, and no X window is watched: the wait and the map are SDL's own.
int QuitSignalFd() { return -1; }
bool X11WindowWatched() { return false; }
void X11Closing() {}
bool WaitX11Input(int, int) { return false; }
bool MapX11Window(int, int, const std::function<void()>&) { return true; }
bool MoveX11Window(int, int) { return false; }
void SetX11FixedSize(int, int) {}
bool X11WindowPlace(int&, int&, int&, int&) { return false; }
