// Zanbolo: the program's main module.
#include <cstdio>

#include "sdl/SdlBackend.h"

int main() {
    UseSdlBackends();
    std::printf("Zanbolo is built; the game window is not there yet.\n");
    return 0;
}
