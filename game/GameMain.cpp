#include "GameMain.h"

#include "Application.h"
#include "Exceptions.h"
#include "Files.h"
#include "UnitForm.h"
#include "Volume.h"

TGameOptions GameOptions;

bool HoldsStory(const std::string& folder) {
    return FileExists((folder.empty() ? "" : folder + "/") + "dat/story.txt");
}

std::string NoStoryThere(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder +
           "dat/story.txt: there is no story there (a story folder holds dat/story.txt "
           "and the files it names)";
}

int RunGame(const TGameOptions& options) {
    GameOptions = options;
    RememberVolume = options.RememberVolume;
    int status = 0;
    try {
        Application.Initialize();
        Application.Title = "Zanbolo";
        Application.CreateForm(FormMain);
        Application.Run();
    } catch (const EAbort&) {
        // Asked to quit while the start was still reading pictures: an end like any other.
    } catch (...) {
        // The start failed (no display, a missing game-over picture): say why, then end.
        Application.HandleException();
        status = 1;
    }
    Application.DestroyForms();
    return status;
}
