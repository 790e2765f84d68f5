// The browser's system backend: the SDL one, whose emscripten drivers give the page's canvas,
// keys, mouse, touch and gamepads, with what differs in a page.
//
// Waiting: SDL's own wait polls every millisecond (a tenth of a core on a quiet page). Here a
// wait gives the browser its turn (ASYNCIFY) until the deadline or until the page sees input,
// whichever is first; the page's input handlers wake it (page.js). Gamepads have no events
// for their buttons, so while one is connected the wait looks at them every frame.
//
// Gamepads are opened only once the page has seen one in use (page.js says when): while SDL's
// gamepads are open the page listens for pads, and the browser then reads its pads every
// 16 ms whether any is there or not.
//
// A hidden page is paused: a wait that begins or goes on while the page is hidden sleeps until
// it is shown again, and the game's clock leaves that time out, so every task and battle goes
// on where it was (the page suspends its sound meanwhile).
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "SdlBackend.h"
#include "SdlFrame.h"
#include "WebBackend.h"
#include "WebReadable.h"

namespace {

// Resolves after ms milliseconds, or sooner when the page calls Module.zanboloWake().
EM_ASYNC_JS(void, SleepUntilInput, (double ms), {
    await new Promise(resolve => {
        const done = () => {
            clearTimeout(timer);
            if (Module.zanboloWake === done) Module.zanboloWake = null;
            resolve();
        };
        const timer = setTimeout(done, ms);
        Module.zanboloWake = done;
    });
});

EM_JS(int, PageHidden, (), { return document.hidden ? 1 : 0; });

EM_JS(int, PadInUse, (), { return Module.zanboloPads ? 1 : 0; });

// Tells the page that the window, and with it SDL's handlers of the page's keys, are there.
EM_JS(void, TellWindowShown, (), {
    if (Module.zanboloShown) Module.zanboloShown();
});

// Puts the rectangle x, y, w, h of an RGBA frame held in the program's memory on the page's
// canvas (only that part of the canvas is then drawn again).
EM_JS(void, PutFrameArea, (const uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
    const canvas = Module.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    // One image over the frame's memory, made again only when that memory moves.
    let image = Module.zanboloFrame;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba ||
        image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
        Module.zanboloFrame = image;
        Module.zanboloContext = canvas.getContext('2d', {alpha: false});
    }
    Module.zanboloContext.putImageData(image, 0, 0, x, y, w, h);
});

EM_JS(void, ShowPageMessage, (const char* title, const char* text), {
    Module.zanboloMessage(UTF8ToString(title), UTF8ToString(text), true);
});

// A frame of the browser's: how often a connected gamepad is looked at.
constexpr double kPadPollMs = 16;

class TWebSystem final : public TSystemBackend {
public:
    explicit TWebSystem(TWebSystemHooks hooks)
        : FSdl(CreateSdlSystem(TSdlDisplayOptions{1, false, false})), FHooks(std::move(hooks)) {}

    uint32_t Milliseconds() override { return static_cast<uint32_t>(Microseconds() / 1000); }
    uint64_t Microseconds() override { return FSdl->Microseconds() - FPausedUs; }
    bool PollEvent(TBackendEvent& event) override { return FSdl->PollEvent(event); }

    void WaitEvent(uint32_t timeoutMs) override {
        if (FHooks.BeforeWait) FHooks.BeforeWait(FWokeAt);
        const double start = emscripten_get_now();
        double deadline = timeoutMs == UINT32_MAX ? INFINITY : start + timeoutMs;
        if (!FPadsOpen && PadInUse()) FPadsOpen = OpenSdlPads(*FSdl);
        for (;;) {
            if (PageHidden()) deadline += SleepWhileHidden();
            SDL_PumpEvents();  // also reads the gamepads
            const double now = emscripten_get_now();
            FWokeAt = now;
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || now >= deadline) return;
            const bool pads = SDL_NumJoysticks() > 0;
            SleepUntilInput(std::min(deadline - now, pads ? kPadPollMs : 1e9));
            // A held direction repeats without an event: the caller's poll makes the repeat.
            if (pads) return;
        }
    }

    bool CreateWindow(const std::string& titleUtf8, int width, int height) override {
        return FSdl->CreateWindow(titleUtf8, width, height);
    }
    void ShowWindow() override {
        FSdl->ShowWindow();
        TellWindowShown();
    }
    void SetClientSize(int width, int height) override { FSdl->SetClientSize(width, height); }
    void SetWindowPosition(int left, int top) override { FSdl->SetWindowPosition(left, top); }
    void GetBorders(int& left, int& top, int& right, int& bottom) override {
        FSdl->GetBorders(left, top, right, bottom);
    }
    void GetScreenSize(int& width, int& height) override { FSdl->GetScreenSize(width, height); }
    // The frame goes to the canvas as it is (the page scales it): the SDL window's surface
    // would be copied to the canvas pixel by pixel in JavaScript at every present. Only the
    // rectangle around what differs from the last frame is converted and put.
    void PresentClient(const uint8_t* bgr, int width, int height, int stride) override {
        if (width <= 0 || height <= 0) return;
        const bool whole = width != FWidth || height != FHeight;
        if (whole) {
            FWidth = width;
            FHeight = height;
            FRgba.assign(size_t(width) * height * 4, 0);
        }
        TScaledFrame::TTarget target;
        target.Pixels = FRgba.data();
        target.Pitch = width * 4;
        target.Width = width;
        target.Height = height;
        // Bytes red, green, blue, alpha: the canvas's ImageData.
        target.Layout.RedShift = 0;
        target.Layout.GreenShift = 8;
        target.Layout.BlueShift = 16;
        target.Layout.Fixed = 0xFF000000u;
        const TFrameArea area = FFrame.Show(bgr, width, height, stride, target, !whole);
        if (!area.Empty()) PutFrameArea(FRgba.data(), width, height, area.X, area.Y, area.Width, area.Height);
    }

    // SDL's message box in a browser is window.alert, which stops the page; the page shows the
    // message beside the picture instead, and the game goes on.
    void ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) override {
        ShowPageMessage(titleUtf8.c_str(), textUtf8.c_str());
        if (FHooks.MessageBox) FHooks.MessageBox(textUtf8);
    }

    void ShowText(const std::vector<TShownTextLine>& lines, int cellHeight, bool bold) override {
        ShowTextInPage(lines, cellHeight, bold);
    }

private:
    // Sleeps until the page is shown; gives the time slept, in ms, which the clock leaves out.
    double SleepWhileHidden() {
        const uint64_t from = FSdl->Microseconds();
        while (PageHidden()) SleepUntilInput(1e9);
        const uint64_t slept = FSdl->Microseconds() - from;
        FPausedUs += slept;
        return double(slept) / 1000;
    }

    std::unique_ptr<TSystemBackend> FSdl;
    const TWebSystemHooks FHooks;
    TScaledFrame FFrame;
    std::vector<uint8_t> FRgba;  // what the canvas shows
    int FWidth = 0;
    int FHeight = 0;
    double FWokeAt = 0;
    uint64_t FPausedUs = 0;  // the time the page was hidden in waits
    bool FPadsOpen = false;
};

}  // namespace

// The page ends the game, to start it again, as closing the window ends it.
extern "C" EMSCRIPTEN_KEEPALIVE void zanbolo_close() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

std::unique_ptr<TSystemBackend> CreateWebSystem(TWebSystemHooks hooks) {
    return std::make_unique<TWebSystem>(std::move(hooks));
}
