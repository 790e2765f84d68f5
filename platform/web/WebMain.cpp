// Zanbolo in a web page: the program's main module for the browser build, in place of
// main.cpp, which finds the story folder from the command line and the program's own place
// (/proc) and installs signal handlers, none of which a page has. The page packs its story at
// /story/dat and starts the program once the player has clicked, tapped or pressed a key
// (page.js), with "--seed N" when the page's address asks for one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameMain.h"
#include "Random.h"
#include "WebBackend.h"

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") != 0) continue;
        char* end = nullptr;
        const unsigned long seed = std::strtoul(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0') {
            std::fprintf(stderr, "zanbolo: seed=%s is not a whole number; the game seeds itself\n", argv[i + 1]);
        } else {
            SetRandomSeed(uint32_t(seed));
        }
    }
    // SDL asks for a display by its variables; the page's canvas is the only one.
    setenv("SDL_VIDEODRIVER", "emscripten", 1);
    // The game gives the browser its turn when it waits; a picture shown does not also
    // (SDL's framebuffer would otherwise sleep after every one).
    setenv("SDL_EMSCRIPTEN_ASYNCIFY", "0", 1);
    if (chdir("/story") != 0) {
        std::fprintf(stderr, "zanbolo: the page holds no story\n");
        return 1;
    }
    SetBackends(CreateWebSystem(), CreateWebAudio());
    const int status = RunGame();
    SetBackends(nullptr, nullptr);
    return status;
}
