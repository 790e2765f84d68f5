// What the game does with X itself, beneath SDL: the server's errors never end the program
// from inside Xlib, and what the server paints the window with before the game can.
//
// Xlib's own handlers print a report and call exit() on the first error, from wherever the
// program is, so the program's objects are destroyed mid-call. Here a window destroyed by
// another client, a lost connection to the server, or any other error only notes what
// happened; the event poll then ends the game as a close does.
//
// Offers: the handlers (installed before SDL opens the display), the window to watch, what
//   has happened so far, and the screen held while the window manager moves the window.
// Depends on: Xlib (the same library SDL's X11 driver uses) and SDL's window manager info.
// Used by: the window (SdlWindow.cpp) and the event poll (SdlSystem.cpp).
#pragma once

#include <cstdint>
#include <functional>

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
// Asks for the watched window (its frame, under a window manager) to be at left, top of the
// screen, and goes on at once: SDL would wait for the window manager to have moved it, for
// 10 ms at a time. SDL hears of the new place from the server, as of any move. False when no
// window is watched.
bool MoveX11Window(int left, int top);
// The watched window's place on the screen (its top-left) and size as the server has them
// now (round trips); false without one.
bool X11WindowPlace(int& left, int& top, int& width, int& height);
// One X event, as SDL hands it on (SDL_SYSWMEVENT).
void TakeX11Event(const SDL_SysWMmsg& message);

// Waits up to timeoutMs (negative: no limit) until the display has something for the game
// to read, or the file descriptor wakeFd (-1: none) is readable. False when no window is
// watched, so there is no connection to wait on.
bool WaitX11Input(int timeoutMs, int wakeFd);
// Maps the watched window and waits up to timeoutMs for the server to have mapped it (a
// window manager that is not answering may keep it for ever), giving up early when wakeFd is
// readable or the display goes wrong; true once it is mapped. The map itself goes on
// meanwhile: the window appears whenever the window manager lets it. The function meanwhile
// runs once the map has been asked for, while the window manager frames the window.
bool MapX11Window(int timeoutMs, int wakeFd, const std::function<void()>& meanwhile);

enum class TX11Trouble {
    Nothing,
    WindowGone,  // another client destroyed the window: a close, status 0
    Lost,        // the connection to the server broke (one line said so): status 1
    Error,       // another error (one line said so): status 1
};
TX11Trouble X11Trouble();

// Holds the screen as it is: a window over every other with no picture of its own, which the
// server leaves showing what was there, so that the window manager's steps in moving and
// resizing the game's window (the frame first and the window after, or the other way round)
// are not seen.
void HoldX11Screen();
bool X11ScreenHeld();
// Lets the screen go: the server paints at once what the hold kept from the screen, the
// windows beneath with their backgrounds, and the watched window with `pixels` when given
// (rows of 32-bit pixels in the window's format, `pitch` bytes apart, at the window's size
// as the server has it): what the game drew meanwhile, which no window keeps when covered.
void ReleaseX11Screen(const uint8_t* pixels, int width, int height, int pitch);
// Asks the window manager something it answers once it has done what it was asked before
// (a change of the watched window's state that changes nothing): X11WindowManagerAnswered
// is then true, until the next ask. A window manager may also never answer.
void AskX11WindowManager();
bool X11WindowManagerAnswered();
