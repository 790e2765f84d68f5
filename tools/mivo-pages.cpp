// mivo-pages: shows how a story script reads, page by page, without the game.
//
//   mivo-pages [--scrambled] [--lines N] [--max-pages N] SCRIPT
//
// Loads the script as the game does and turns its pages until it finishes. Each page is a
// block of the lines the game would show, converted to UTF-8; the game's commands
// (#midi, #wave, #battle, #chara) are printed with their words as they run, so a command
// shows up before the page it runs on. A script saved as UTF-8 with the byte-order mark reads
// as the game reads it; what Shift-JIS cannot hold is named on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Application.h"
#include "Exceptions.h"
#include "GameRules.h"
#include "MivoScript.h"
#include "ProgramOptions.h"
#include "ShiftJis.h"

namespace {

int PageNumber = 0;
TStringDynArray LastPage;

void KeepPage(const TStringDynArray& page) { LastPage = page; }

void PrintPage(const TStringDynArray& page) {
    ++PageNumber;
    std::printf("--- page %d (%zu %s)\n", PageNumber, page.size(),
                page.size() == 1 ? "line" : "lines");
    for (const std::string& line : page) std::printf("| %s\n", Cp932ToUtf8(line).c_str());
}

void PrintCommand(const TStringDynArray& words) {
    std::string shown;
    for (const std::string& word : words) shown += (shown.empty() ? "" : " ") + word;
    std::printf("> %s\n", Cp932ToUtf8(shown).c_str());
}

const TProgramInfo kProgram = {
    "mivo-pages", "Usage: mivo-pages [--scrambled] [--lines N] [--max-pages N] SCRIPT\n",
    "Shows how a story script reads, page by page, without the game: each page with the\n"
    "lines the game would show, and each command as it runs.\n"
    "\n"
    "  --scrambled     the script is scrambled (as mivo-scramble writes it)\n"
    "  --lines N       lines a page (default 4)\n"
    "  --max-pages N   stop after N pages (default 1000)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"};

int UsageError(const std::string& message) { return ::UsageError(kProgram, message, std::cerr); }

bool ReadCount(const char* text, int& count) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 1 || value > 1000000) return false;
    count = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool scrambled = false;
    int linesPerPage = kLinesPerPage;
    int maxPages = 1000;
    std::string file;
    if (AnswerHelpOrVersion(kProgram, {argv + 1, argv + argc}, std::cout)) return 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scrambled") {
            scrambled = true;
        } else if (arg == "--lines" || arg == "--max-pages") {
            if (i + 1 == argc) return UsageError(arg + " needs a number");
            if (!ReadCount(argv[++i], arg == "--lines" ? linesPerPage : maxPages))
                return UsageError(arg + " " + argv[i] + ": not a whole number from 1 to 1000000");
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else if (!file.empty()) {
            return UsageError("one script only: " + file + " and " + arg);
        } else if (arg.empty()) {
            return UsageError("the script is an empty name");
        } else {
            file = arg;
        }
    }
    if (file.empty()) return UsageError("no script given");

    try {
        TMivoScript script(file, scrambled);
        if (script.Units().empty()) return 1;  // the beep has named the file
        const TScriptUnit& unit = script.Units().back();
        if (!unit.TextProblems.Empty()) {
            std::fprintf(stderr, "%s\n",
                         DescribeTextProblems(unit.FileName, unit.TextProblems).c_str());
        }
        script.SetLinesPerPage(linesPerPage);
        script.SetPageHandler(KeepPage);
        for (const TStoryCommand& command : kStoryCommands) {
            script.AddCommand(command.Name, PrintCommand);
        }
        while (!script.Finished()) {
            if (PageNumber == maxPages) {
                std::printf("--- stopped after %d pages: the script has not ended\n", maxPages);
                return 1;
            }
            script.Advance();
            // The turn that reaches #end or the last line with no text before it gives a
            // page of the one empty line the end leaves; the game has ended then and shows
            // no such page.
            const bool endOnly = LastPage.size() == 1 && LastPage[0].empty();
            if (!(script.Finished() && endOnly)) PrintPage(LastPage);
        }
        std::printf("--- the script has finished\n");
    } catch (const Exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "mivo-pages: %s\n", error.what());
        return 1;
    }
    return 0;
}
