// Zanbolo: the program's main module.
#include "GameMain.h"
#include "SdlBackend.h"

int main() {
    UseSdlBackends();
    const int status = RunGame();
    SetBackends(nullptr, nullptr);
    return status;
}
