// Zanbolo: the program's main module.
#include "Application.h"
#include "UnitForm.h"
#include "sdl/SdlBackend.h"

int main() {
    UseSdlBackends();
    int status = 0;
    try {
        Application.Initialize();
        Application.Title = "Zanbolo";
        Application.CreateForm(FormMain);
        Application.Run();
    } catch (...) {
        // The start failed (no display, a missing game-over picture): say why, then end.
        Application.HandleException();
        status = 1;
    }
    Application.DestroyForms();
    SetBackends(nullptr, nullptr);
    return status;
}
