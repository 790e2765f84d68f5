// Zanbolo in a web page: the program's main module for the browser build, in place of
// main.cpp, which finds the story folder from the command line and the program's own place
// (/proc) and installs signal handlers, none of which a page has. The page packs its story at
// /story/dat and starts the program once the player has clicked, tapped or pressed a key
// (page.js), with what its address asks for:
//   --continue  start on the page the story was left on, as zanbolo --continue (the prompt's
//               "Continue" button, or ?continue=1)
//   --store DIR the folder of the browser's storage the page keeps for this story, where the
//               place and the settings live (page.js mounts one for each story's address)
//   --seed N    the seed of the game's random numbers, as zanbolo-replay --seed (?seed=N)
//   --events    the replay tool's game event lines on standard output (?events=1)
//   --timing    each tick's cost as a performance measure "zanbolo-tick" (?timing=1)
#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "GameEvents.h"
#include "GameMain.h"
#include "Random.h"
#include "Tell.h"
#include "UnitBattle.h"
#include "UnitCommon.h"
#include "WebBackend.h"

namespace {

// Tells the page of a battle's start and end, so that it can offer a lost battle again.
EM_JS(void, TellPage, (const char* what), {
    if (Module.zanboloGame) Module.zanboloGame(UTF8ToString(what));
});

// The time from the end of a wait to the start of the next: the tick's work and the picture
// it shows. detail.battle tells a battle's ticks from the quiet ones.

EM_JS(void, MeasureTick, (double start, int battle), {
    performance.measure('zanbolo-tick', {start: start, end: performance.now(), detail: {battle: !!battle}});
});

struct TOptions {
    bool Continue = false;
    bool Events = false;
    bool Timing = false;
    std::string Store = "/persist";
};

TOptions ReadOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--continue") == 0) {
            options.Continue = true;
        } else if (std::strcmp(argv[i], "--events") == 0) {
            options.Events = true;
        } else if (std::strcmp(argv[i], "--timing") == 0) {
            options.Timing = true;
        } else if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc) {
            options.Store = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            const char* text = argv[++i];
            char* end = nullptr;
            const unsigned long seed = std::strtoul(text, &end, 10);
            if (end == text || *end != '\0' || *text == '-')
                Tell(std::string("seed=") + text + " is not a whole number; the game seeds itself");
            else
                SetRandomSeed(uint32_t(seed));
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const TOptions options = ReadOptions(argc, argv);
    // SDL asks for a display by its variables; the page's canvas is the only one.
    setenv("SDL_VIDEODRIVER", "emscripten", 1);
    // The game gives the browser its turn when it waits; a picture shown does not also
    // (SDL's framebuffer would otherwise sleep after every one).
    setenv("SDL_EMSCRIPTEN_ASYNCIFY", "0", 1);
    // The player's state and settings live in the browser's storage, which the page mounts
    // for this story (page.js) and keeps in step with what the game writes there.
    setenv("XDG_STATE_HOME", (options.Store + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (options.Store + "/config").c_str(), 1);
    if (chdir("/story") != 0) {
        Tell("the page holds no story");
        return 1;
    }
    TEventWriter out;
    bool ticked = false;
    GameObserver = [&](TGameEvent event, const TStringDynArray& lines) {
        if (options.Events) WriteGameEvent(out, SystemBackend().Milliseconds(), event, lines);
        if (event == TGameEvent::Battle) TellPage("battle");
        if (event == TGameEvent::Win) TellPage("win");
        if (event == TGameEvent::Lose) TellPage("lose");
    };
    if (options.Timing) TickObserver = [&] { ticked = true; };
    TWebSystemHooks hooks;
    hooks.BeforeWait = [&](double wokeAt) {
        if (ticked) MeasureTick(wokeAt, BattleActive);
        ticked = false;
        PollWebAudio(AudioBackend());
    };
    // A message box is the replay tool's "error" line.
    if (options.Events)
        hooks.MessageBox = [&](const std::string& text) {
            out.Begin(SystemBackend().Milliseconds(), "error").Field("message", text).End();
        };
    SetBackends(CreateWebSystem(std::move(hooks)), CreateWebAudio());
    TGameOptions game;
    game.RememberPlace = true;
    game.Continue = options.Continue;
    game.RememberVolume = true;
    const int status = RunGame(game);
    GameObserver = nullptr;
    TickObserver = nullptr;
    SetBackends(nullptr, nullptr);
    // A main that has waited (given the browser its turn) is no longer the page's call when it
    // returns, and its return would end nothing: the page hears of the end through exit.
    std::exit(status);
}
