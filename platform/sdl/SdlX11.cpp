#include "SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "Tell.h"

namespace {

// Set by the handlers, read by the event poll, all on the thread that drives the display.
TX11Trouble gTrouble = TX11Trouble::Nothing;
Display* gDisplay = nullptr;
Window gWindow = 0;
// The window that holds the screen (HoldX11Screen), or none.
Window gCover = 0;
// The window manager was asked about the window (AskX11WindowManager) with the request of
// this serial, and has answered.
unsigned long gAskSerial = 0;
bool gAsked = false;
bool gAnswered = false;
Atom gState = None;  // _NET_WM_STATE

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
        Tell(std::string("the display refused a request: ") + text + " (request " +
             std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")");
    }
    Note(TX11Trouble::Error);
    return 0;
}

int OnIOError(Display* display) {
    if (gTrouble != TX11Trouble::Lost) {
        const char* name = DisplayString(display);
        Tell(std::string("lost the connection to the display ") + (name ? name : ""));
    }
    gTrouble = TX11Trouble::Lost;
    return 0;
}

// True once the game lets its window go (X11Closing).
bool gClosing = false;

// Instead of Xlib's exit(): the program goes on, every request on the connection now fails,
// and the event poll ends the game. While the window is let go there is no poll to come back
// to: SDL waits there for the window's unmapping, and Xlib's wait on a broken connection
// never returns, so the game ends here, as a lost display ends it.
void OnIOErrorExit(Display*, void*) {
    gTrouble = TX11Trouble::Lost;
    if (gClosing) _exit(1);
}

}  // namespace

void X11Closing() { gClosing = true; }

void InstallX11ErrorHandlers() {
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIOError);
}

void WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    gDisplay = info.info.x11.display;
    gWindow = info.info.x11.window;
    XSetIOErrorExitHandler(gDisplay, OnIOErrorExit, nullptr);
    // A window that changes size keeps none of its old picture (the server would keep it at
    // the top-left corner, where it no longer belongs) and is painted black.
    XSetWindowAttributes attributes;
    attributes.background_pixel = BlackPixel(gDisplay, DefaultScreen(gDisplay));
    attributes.bit_gravity = ForgetGravity;
    XChangeWindowAttributes(gDisplay, gWindow, CWBackPixel | CWBitGravity, &attributes);
    // A window destroyed while nothing is drawn in it gives no error, only its DestroyNotify,
    // which SDL hands on among the X events once asked to.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void TakeX11Event(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify && gWindow != 0 && event.xdestroywindow.window == gWindow)
        Note(TX11Trouble::WindowGone);
    // The state set by the window manager's answer, not by something it did before the
    // question reached it: the event's serial counts the requests the server had taken from
    // this connection by then.
    if (event.type == PropertyNotify && gAsked && event.xproperty.window == gWindow &&
        event.xproperty.atom == gState && event.xproperty.serial >= gAskSerial)
        gAnswered = true;
}

TX11Trouble X11Trouble() { return gTrouble; }

bool X11WindowWatched() { return gDisplay != nullptr; }

bool MoveX11Window(int left, int top) {
    if (!gDisplay || gTrouble != TX11Trouble::Nothing) return false;
    XMoveWindow(gDisplay, gWindow, left, top);
    XFlush(gDisplay);
    return true;
}

bool X11WindowPlace(int& left, int& top, int& width, int& height) {
    XWindowAttributes window;
    Window child;
    if (!gDisplay || gTrouble != TX11Trouble::Nothing || !XGetWindowAttributes(gDisplay, gWindow, &window) ||
        !XTranslateCoordinates(gDisplay, gWindow, window.root, 0, 0, &left, &top, &child))
        return false;
    width = window.width;
    height = window.height;
    return true;
}

void SetX11FixedSize(int width, int height) {
    if (!gDisplay || gTrouble != TX11Trouble::Nothing) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    XGetWMNormalHints(gDisplay, gWindow, hints, &supplied);
    if (width > 0 && height > 0) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
    } else {
        hints->flags &= ~(PMinSize | PMaxSize);
    }
    XSetWMNormalHints(gDisplay, gWindow, hints);
    XFree(hints);
    XFlush(gDisplay);
}

bool WaitX11Input(int timeoutMs, int wakeFd) {
    if (!gDisplay) return false;
    if (gTrouble == TX11Trouble::Lost || XPending(gDisplay) > 0) return true;
    pollfd fds[2] = {{ConnectionNumber(gDisplay), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
    return true;
}

namespace {

Bool IsMapNotifyOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

}  // namespace

bool MapX11Window(int timeoutMs, int wakeFd, const std::function<void()>& meanwhile) {
    if (!gDisplay || gTrouble != TX11Trouble::Nothing) return false;
    XMapRaised(gDisplay, gWindow);
    XFlush(gDisplay);
    if (meanwhile) meanwhile();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        XEvent event;
        if (XCheckIfEvent(gDisplay, &event, IsMapNotifyOf, reinterpret_cast<XPointer>(&gWindow)))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (gTrouble != TX11Trouble::Nothing || left.count() <= 0) return false;
        pollfd fds[2] = {{ConnectionNumber(gDisplay), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, wakeFd >= 0 ? 2 : 1, int(left.count())) > 0 && (fds[1].revents & POLLIN))
            return false;
    }
}

void HoldX11Screen() {
    if (!gDisplay || gTrouble != TX11Trouble::Nothing || gCover) return;
    const int screen = DefaultScreen(gDisplay);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixmap = None;  // the server paints nothing: the screen stays
    gCover = XCreateWindow(gDisplay, RootWindow(gDisplay, screen), 0, 0,
                           unsigned(DisplayWidth(gDisplay, screen)),
                           unsigned(DisplayHeight(gDisplay, screen)), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap,
                           &attributes);
    // Mapped before anything asked of the window manager after it: the server takes the
    // requests of one connection in order.
    XMapRaised(gDisplay, gCover);
}

namespace {

// The picture as the watched window's background, which the server paints wherever the
// window is uncovered; false when the window's size or depth is not the picture's.
bool SetBackground(const uint8_t* pixels, int width, int height, int pitch) {
    XWindowAttributes window;
    if (!XGetWindowAttributes(gDisplay, gWindow, &window) || window.depth < 24 ||
        window.width != width || window.height != height)
        return false;
    XImage* image = XCreateImage(gDisplay, window.visual, unsigned(window.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint8_t*>(pixels)),
                                 unsigned(width), unsigned(height), 32, pitch);
    if (!image) return false;
    const Pixmap pixmap =
        XCreatePixmap(gDisplay, gWindow, unsigned(width), unsigned(height), unsigned(window.depth));
    const GC gc = XCreateGC(gDisplay, pixmap, 0, nullptr);
    XPutImage(gDisplay, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(gDisplay, gc);
    image->data = nullptr;  // the caller's
    XDestroyImage(image);
    // The window holds the pixmap as long as it is its background.
    XSetWindowBackgroundPixmap(gDisplay, gWindow, pixmap);
    XFreePixmap(gDisplay, pixmap);
    return true;
}

}  // namespace

void ReleaseX11Screen(const uint8_t* pixels, int width, int height, int pitch) {
    if (!gCover) return;
    if (gTrouble == TX11Trouble::Nothing) {
        const bool painted = pixels && SetBackground(pixels, width, height, pitch);
        XDestroyWindow(gDisplay, gCover);
        // Painted as the cover went; black again for any later exposure, and the server lets
        // go of the picture.
        if (painted)
            XSetWindowBackground(gDisplay, gWindow, BlackPixel(gDisplay, DefaultScreen(gDisplay)));
        XFlush(gDisplay);
    }
    gCover = 0;
}

bool X11ScreenHeld() { return gCover != 0; }

void AskX11WindowManager() {
    if (!gDisplay || gTrouble != TX11Trouble::Nothing) return;
    // A change of the window's state that changes nothing: the window manager takes its
    // messages in turn and sets the state property again (openbox does), having done
    // whatever it was asked before.
    gState = XInternAtom(gDisplay, "_NET_WM_STATE", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gWindow;
    event.xclient.message_type = gState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0;  // remove: no state at all
    event.xclient.data.l[3] = 1;  // from an application
    gAskSerial = NextRequest(gDisplay);
    XSendEvent(gDisplay, DefaultRootWindow(gDisplay), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(gDisplay);
    gAsked = true;
    gAnswered = false;
}

bool X11WindowManagerAnswered() { return gAnswered; }
