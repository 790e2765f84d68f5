#include "GameMain.h"

#include "Application.h"
#include "UnitForm.h"
#include "Volume.h"

TGameOptions GameOptions;

int RunGame(const TGameOptions& options) {
    GameOptions = options;
    RememberVolume = options.RememberVolume;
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
    return status;
}
