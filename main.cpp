// Zanbolo: the program's main module. It reads the command line, finds the story and makes
// the story's folder the current directory (the game names every file "dat\..." from there),
// then runs the game on the SDL backends.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "Application.h"
#include "Files.h"
#include "GameMain.h"
#include "Graphics.h"
#include "Host.h"
#include "ProgramOptions.h"
#include "Reading.h"
#include "SdlBackend.h"
#include "Tell.h"

// The installed story's folder, relative to the folder the program is installed in.
#ifndef ZANBOLO_STORY_FROM_PROGRAM
#define ZANBOLO_STORY_FROM_PROGRAM "../share/games/zanbolo"
#endif

namespace {

constexpr const char* kHelp =
    "Plays the story in DIR/dat: DIR/dat/story.txt and the pictures, sounds and tunes it\n"
    "names. Without DIR, the story in ./dat when it holds story.txt, else the story\n"
    "installed with the game.\n"
    "\n"
    "  --scale N      show each pixel of the game's 500 x 400 picture as an N x N block,\n"
    "                 N from 1 to 8 (by default the largest whose window takes at most\n"
    "                 half the screen's height)\n"
    "  --fullscreen   start on the whole screen (F11 switches)\n"
    "  --continue     start on the page the story was left on (the page of a lost battle,\n"
    "                 else the furthest page read), kept in $XDG_STATE_HOME/zanbolo\n"
    "  --text-out=stdout\n"
    "                 print each page's text as it is shown (UTF-8, a line a text line,\n"
    "                 an empty line after the page)\n"
    "  --text-out=clipboard\n"
    "                 put each page's text into the clipboard and the primary selection\n"
    "                 as it is shown (Shift+C switches this on and off while playing)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Enter or Space turns the page; in a battle Left is rock, Down scissors, Right paper.\n"
    "Page Up and Page Down (or the wheel) look back through the pages read, Ctrl held or\n"
    "Tab skips the pages read before, A turns the pages by themselves.\n"
    "M mutes and unmutes, - and + step the volume by 3 dB (remembered).\n"
    "V reads each page aloud, or stops (with Open JTalk; ZANBOLO_VOICE names another voice).\n"
    "Close the window or press Ctrl+Q to quit. Messages go to standard error.\n";
constexpr TProgramInfo kProgram = {
    "zanbolo",
    "Usage: zanbolo [--scale N] [--fullscreen] [--continue] [--text-out=stdout|clipboard]\n"
    "               [DIR]\n",
    kHelp};

struct TCommandLine {
    TSdlDisplayOptions Display;
    std::string Folder;  // empty: not given
    bool Continue = false;
    TTextOut TextOut;
};

int UsageError(const std::string& message) { return ::UsageError(kProgram, message, std::cerr); }

// Reads the command line into line; 0, or the status to end with after a usage error.
int ParseCommandLine(int argc, char** argv, TCommandLine& line) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--fullscreen") {
                line.Display.Fullscreen = true;
            } else if (arg == "--continue") {
                line.Continue = true;
            } else if (arg == "--text-out" || arg.rfind("--text-out=", 0) == 0) {
                // Given twice, the text goes both ways.
                std::string value;
                if (arg == "--text-out") {
                    if (i + 1 >= argc) return UsageError("--text-out needs stdout or clipboard");
                    value = argv[++i];
                } else {
                    value = arg.substr(11);
                }
                if (value == "stdout") {
                    line.TextOut.Stdout = true;
                } else if (value == "clipboard") {
                    line.TextOut.Clipboard = true;
                } else {
                    return UsageError("--text-out " + value + ": the text goes to stdout or "
                                      "clipboard");
                }
            } else if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
                std::string value;
                if (arg == "--scale") {
                    if (i + 1 >= argc)
                        return UsageError("--scale needs a value, a whole number from 1 to " +
                                          std::to_string(kMaxSdlScale));
                    value = argv[++i];
                } else {
                    value = arg.substr(8);
                }
                if (!ParseSdlScale(value, line.Display.Scale))
                    return UsageError("--scale " + value +
                                      ": the scale is a whole number from 1 to " +
                                      std::to_string(kMaxSdlScale));
            } else {
                return UsageError("unknown option " + arg);
            }
        } else if (line.Folder.empty()) {
            line.Folder = arg;
            if (line.Folder.empty()) return UsageError("the story folder is an empty name");
        } else {
            return UsageError("one story folder only: " + line.Folder + " and " + arg);
        }
    }
    return 0;
}

std::string CurrentFolder() {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    return error ? "." : folder;
}

// The folder the installed story lies in, found from where the program itself is, so that an
// installed tree still works after it has been moved; empty when the program cannot be found.
std::string InstalledStoryFolder(const char* argv0) {
    std::string program = ProgramFile();
    if (program.empty()) {
        if (!std::strchr(argv0, '/')) return {};
        program = argv0;
    }
    return (std::filesystem::path(program).parent_path() / ZANBOLO_STORY_FROM_PROGRAM)
        .lexically_normal()
        .string();
}

// Reports why the game cannot start, on standard error and, when a display is there, in a
// message box; the status is 1.
int StartError(const TCommandLine& line, const std::string& message) {
    Tell(message);
    CreateSdlSystem(line.Display)->ShowMessageBox("Zanbolo", message);
    return 1;
}

// Without DIR: the current folder when its dat/ holds a story (the game's own rule), else the
// installed story, as if there were no dat/ at all. Empty when neither is there, after the
// message (status 1).
std::string FindStoryFolder(const TCommandLine& line, const char* argv0, int& status) {
    if (HoldsStory(".")) return ".";
    const std::string installed = InstalledStoryFolder(argv0);
    if (!installed.empty() && HoldsStory(installed)) return installed;
    // Started inside a story folder that has no story: told as for `zanbolo DIR`.
    if (FolderExists("dat")) {
        status = StartError(line, NoStoryThere(CurrentFolder()));
        return {};
    }
    std::string looked = "  " + CurrentFolder() + "/dat (the current folder's)\n";
    if (!installed.empty()) looked += "  " + installed + "/dat (the installed story)\n";
    status = StartError(line, "No story to play. Looked for dat/story.txt in:\n" + looked +
                                  "Start the game in a folder that holds dat/story.txt, "
                                  "or name that folder:\n  zanbolo DIR");
    return {};
}

// Makes the story's folder the current directory. 0, or the status to end with.
int EnterStoryFolder(const TCommandLine& line, const char* argv0) {
    std::string folder = line.Folder;
    if (folder.empty()) {
        int status = 0;
        folder = FindStoryFolder(line, argv0, status);
        if (folder.empty()) return status;
        if (folder == ".") return 0;
    } else if (!HoldsStory(folder)) {
        return StartError(line, NoStoryThere(folder));
    }
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) return StartError(line, folder + ": cannot enter the folder: " + error.message());
    return 0;
}

// The game remembers where the player got to in each story (--continue starts there) and
// the player's volume, and sends each page's text where --text-out asks.
TGameOptions GameOptionsFor(const TCommandLine& line) {
    TGameOptions options;
    options.RememberPlace = true;
    options.Continue = line.Continue;
    options.RememberVolume = true;
    options.TextOut = line.TextOut;
    return options;
}

// Without a display there is no game: one line says why (and how to start it with one), before
// the sound or anything else has started. 0, or the status to end with.
int RequireDisplay() {
    const std::string problem = OpenSdlDisplay();
    if (problem.empty()) return 0;
    Tell(problem);
    return 1;
}

// Ends the game and then its services, in that order and once: when main returns, and also
// when a library ends the program with exit() on the way, before any of the program's static
// objects is destroyed (handlers registered with atexit in main run before those destructors).
void EndGameAndServices() {
    static bool ended = false;
    if (ended) return;
    ended = true;
    Application.DestroyForms();
    SetBackends(nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    InstallQuitSignals();  // before SDL sets up its own
    if (AnswerHelpOrVersion(kProgram, {argv + 1, argv + argc}, std::cout)) return 0;
    TCommandLine line;
    if (const int status = ParseCommandLine(argc, argv, line)) return status;
    if (const int status = EnterStoryFolder(line, argv[0])) return status;
    // The font is looked for while the display opens.
    StartFontSearch();
    if (const int status = RequireDisplay()) return status;
    UseSdlBackends(line.Display);
    std::atexit(EndGameAndServices);
    const int status = RunGame(GameOptionsFor(line));
    EndGameAndServices();
    return SdlDisplayFailed() ? 1 : status;
}
