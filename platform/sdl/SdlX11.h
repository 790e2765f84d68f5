// What the game does with X itself, beneath SDL: the server's errors never end the program
// from inside Xlib, and what the server paints the window with before the game can.
//
// Xlib's own handlers print a report and call exit() on the first error, from wherever the
// program is, so the program's objects are destroyed mid-call. Here a window destroyed by
// another client, a lost connection to the server, or any other error only notes what
// happened; the event poll then ends the game as a close does.
//
// Offers: the handlers (installed before SDL opens the display), the window to watch, what
//   has happened so far, and the window's background picture.
// Depends on: Xlib (the same library SDL's X11 driver uses) and SDL's window manager info.
// Used by: the window (SdlWindow.cpp) and the event poll (SdlSystem.cpp).
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_SysWMmsg;

// Installs the error handlers; called before SDL's video starts, so that SDL's own handler
// hands on to these rather than to Xlib's.
void InstallX11ErrorHandlers();
// The game's window on the X11 driver: its destruction by another client is noted (from the
// X events SDL then hands on, and from errors about it), and its connection may be lost
// without Xlib ending the program.
void WatchX11Window(SDL_Window* window);
// True once a window is watched (the display is X11's).
bool X11WindowWatched();
// The game is letting its window go: a connection lost from now on ends the program at once,
// with status 1, since SDL's wait for the window's unmapping would never end.
void X11Closing();
// The size the window manager is to keep the watched window at (its minimum and maximum), or
// none (0 x 0): the window may then take any size, as fullscreen does.
void SetX11FixedSize(int width, int height);
// The watched window's size as the server has it now (a round trip); false without one.
bool X11WindowSize(int& width, int& height);
// One X event, as SDL hands it on (SDL_SYSWMEVENT).
void TakeX11Event(const SDL_SysWMmsg& message);

// Waits up to timeoutMs (negative: no limit) until the display has something for the game
// to read, or the file descriptor wakeFd (-1: none) is readable. False when no window is
// watched, so there is no connection to wait on.
bool WaitX11Input(int timeoutMs, int wakeFd);
// Maps the watched window and waits up to timeoutMs for the server to have mapped it (a
// window manager that is not answering may keep it for ever), giving up early when wakeFd is
// readable or the display goes wrong; true once it is mapped. The map itself goes on
// meanwhile: the window appears whenever the window manager lets it.
bool MapX11Window(int timeoutMs, int wakeFd);

enum class TX11Trouble {
    Nothing,
    WindowGone,  // another client destroyed the window: a close, status 0
    Lost,        // the connection to the server broke (one line said so): status 1
    Error,       // another error (one line said so): status 1
};
TX11Trouble X11Trouble();

// The picture the server paints the window with wherever the window has no picture of its
// own, as when it changes size: rows of 32-bit pixels in the window's format, the window's
// new size. The game sets the picture it is about to draw before it asks for a new size, so
// the first picture at the new size is the game's, not the old one or black. Until the next
// call or ClearX11Background.
void SetX11Background(const uint32_t* pixels, int width, int height);
// Back to black (and the server lets go of the picture).
void ClearX11Background();
