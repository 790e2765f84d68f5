// The story checker: finds the mistakes in a script that would otherwise show only when the
// whole story is played. It loads the script as the game does (TMivoScript) and follows the
// runner's control flow without running a single command: labels and the #goto search
// order, #end, the last line that only closes the script, endless loops and lines that can
// never be reached. It also checks the files the commands name, and the width of each text
// line in the text window's font.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Graphics.h"

// What a game registers, as far as the checker needs to know. Names and file names are
// Shift-JIS bytes, as the script writes them.
struct TLintRules {
    // What word 1 of a registered command is.
    enum TArgument : uint8_t {
        argNone,      // nothing the checker looks at
        argFile,      // an optional file name in the data folder, Suffix appended
        argOpponent,  // a required opponent name
    };
    struct TCommand {
        std::string Name;  // as registered, such as "#midi"
        TArgument Argument = argNone;
        std::string Suffix;  // appended to a file name, such as ".bmp"
    };
    struct TOpponent {
        std::string Name;       // as the script writes it, compared exactly
        std::string ImageName;  // the opponent's pictures are ImageName + each picture suffix
    };

    std::vector<TCommand> Commands;
    std::vector<TOpponent> Opponents;
    std::vector<std::string> OpponentPictureSuffixes;
    // Files every battle needs, checked at the first battle command.
    std::vector<std::string> BattleFiles;
    // The text window: lines wider than this, in this font, are cut off at the right.
    int TextWindowWidth = 300;
    TFont TextFont;
};

// The width of a line of text as the text window shows it, in the rules' font: the blanks at
// its end take no room. A line wider than rules.TextWindowWidth is cut off at the window's
// right edge; the checker warns about it, and the replay tool's storyboard marks its page.
// Raises an exception when the text cannot be measured (no font).
int ShownTextWidth(const TLintRules& rules, const std::string& line);
// Whether ShownTextWidth is over rules.TextWindowWidth, measuring a long line's start first.
bool IsTextCut(const TLintRules& rules, const std::string& line);

struct TLintMessage {
    int32_t Line = 0;  // in the file, from 1; 0 for the file as a whole
    bool Error = false;
    std::string Text;  // UTF-8
};

// Checks one script. fileName is the path as the user gave it; the script's data folder is
// the folder it lies in. The messages come sorted by line. When reached is given, it gets
// one entry for each file line: whether the runner interprets that line when the story is
// played from its start (never the last line, which only closes the script).
std::vector<TLintMessage> LintScript(const std::string& fileName, bool scrambled,
                                     const TLintRules& rules, std::vector<bool>* reached = nullptr);

// "FILE:LINE: error: TEXT" (or "warning:"; "FILE: error: TEXT" for the whole file). With
// werror a warning is printed as an error.
std::string FormatLintMessage(const std::string& fileName, const TLintMessage& message,
                              bool werror);

// The checker's command line: [--scrambled] [--werror] FILE... Prints the messages of every
// file to out and returns the exit code: 1 when there is an error (or, with --werror, a
// warning), 2 for a bad command line (the message and the usage on err), otherwise 0.
// --help and --version answer on out with 0.
int RunScriptLint(const std::vector<std::string>& args, const TLintRules& rules, std::ostream& out,
                  std::ostream& err);
