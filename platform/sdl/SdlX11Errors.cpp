#include "SdlX11Errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

// Set by the handlers, read by the event poll, all on the thread that drives the display.
TX11Trouble gTrouble = TX11Trouble::Nothing;
Window gWindow = 0;

void Note(TX11Trouble trouble) {
    // The first trouble is the one the game ends for; a lost connection also makes every
    // later request fail.
    if (gTrouble == TX11Trouble::Nothing) gTrouble = trouble;
}

int OnError(Display* display, XErrorEvent* error) {
    if (gWindow != 0 && error->resourceid == gWindow) {
        Note(TX11Trouble::WindowGone);
        return 0;
    }
    if (gTrouble == TX11Trouble::Nothing) {
        char text[160] = "";
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "zanbolo: the display refused a request: %s (request %d.%d)\n", text,
                     error->request_code, error->minor_code);
    }
    Note(TX11Trouble::Error);
    return 0;
}

int OnIOError(Display* display) {
    if (gTrouble != TX11Trouble::Lost) {
        const char* name = DisplayString(display);
        std::fprintf(stderr, "zanbolo: lost the connection to the display %s\n",
                     name && *name ? name : "");
    }
    gTrouble = TX11Trouble::Lost;
    return 0;
}

// Instead of Xlib's exit(): the program goes on, every request on the connection now fails,
// and the event poll ends the game.
void OnIOErrorExit(Display*, void*) { gTrouble = TX11Trouble::Lost; }

}  // namespace

void InstallX11ErrorHandlers() {
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIOError);
}

void WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    gWindow = info.info.x11.window;
    XSetIOErrorExitHandler(info.info.x11.display, OnIOErrorExit, nullptr);
    // A window destroyed while nothing is drawn in it gives no error, only its DestroyNotify,
    // which SDL hands on among the X events once asked to.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void TakeX11Event(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify && gWindow != 0 && event.xdestroywindow.window == gWindow)
        Note(TX11Trouble::WindowGone);
}

TX11Trouble X11Trouble() { return gTrouble; }
