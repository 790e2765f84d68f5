// The story checker's inside, shared by its two halves: ScriptLint.cpp loads the script as
// the game does and checks what each line names (files, opponents, the width of its text,
// its bytes); ScriptFlow.cpp follows the runner from line to line (labels and the #goto
// search, #end, the last line, endless loops, lines never reached). Only the checker's own
// files include it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MivoScript.h"
#include "ScriptLint.h"

namespace lint {

inline const std::string kWideAt = "\x81\x97";  // the full-width at sign, which is no label mark

// How the runner sees a stored line.
enum TKind : uint8_t { kEmpty, kLabel, kEnd, kGoto, kCommand, kText };

struct TLine {
    TKind Kind = kEmpty;
    TStringDynArray Words;
    const TLintRules::TCommand* Command = nullptr;
};

// Where the runner goes after a line that stops it: the end, or an error.
constexpr int32_t kStop = -1;

// Checks one script; each check adds its messages to the list Run returns.
class TScriptChecker {
public:
    TScriptChecker(const std::string& fileName, bool scrambled, const TLintRules& rules)
        : FFileName(fileName), FScrambled(scrambled), FRules(rules) {}

    std::vector<TLintMessage> Run(std::vector<bool>* reached);

private:
    // ---- Loading and what the lines name (ScriptLint.cpp)

    // Reads the file's lines as they are, then loads it as the game does. False when there
    // is nothing more to check.
    bool Load();

    void Classify(int32_t i);
    void CheckBytes();
    void CheckLine(int32_t i);
    void CheckBattle(int32_t i);
    void CheckText(int32_t i);

    // A file that a command on line i names (a data name, CP932): it must stay inside the
    // data folder and exist there.
    void CheckFile(int32_t i, const std::string& what, const std::string& name);

    // Whether the data folder holds the file, found as the game finds it: under its UTF-8
    // name, or else under its raw bytes.
    bool DataFileExists(const std::string& slashed) const;

    // A data name as the user sees it: beside the script as named on the command line.
    std::string Shown(const std::string& name) const;

    // ---- The runner's path (ScriptFlow.cpp)

    // The line the runner reads after line i, as the runner would go: every line but #end and
    // #goto leads to the next one. Lines from the file's last line on end the script.
    void FollowLines();

    // The stored line a #goto on line i jumps to, or kStop: the runner's own search, from
    // where the runner stands then, the line after the #goto.
    int32_t FindLabel(const std::string& label, int32_t i) const;

    void CheckLabels();
    void CheckGoto(int32_t i);
    void CheckLastLine();

    // Every line leads to at most one next line, so the lines form chains that end or run
    // into a loop. A loop without a text line makes the runner read forever.
    void CheckLoops();
    void ReportLoop(std::vector<int32_t> loop);

    // Follows the runner from the first line and warns at every stretch it never reads.
    void CheckReach();

    // Whether i is a line the runner interprets (not the last line, not past it).
    bool Interpreted(int32_t i) const { return i >= 0 && i + 1 < FFileLines; }

    void Report(int32_t line, bool error, const std::string& text) {
        FMessages.push_back(TLintMessage{line, error, text});
    }

    std::string FFileName;
    bool FScrambled;
    const TLintRules& FRules;
    bool FCannotMeasure = false;
    bool FBattleFilesChecked = false;
    std::string FDataFolder;             // native
    std::string FShownFolder;            // as given, with a '/' at its end, or empty
    std::vector<std::string> FRawLines;  // the file's lines before the comment cut
    int32_t FFileLines = 0;
    std::vector<TLine> FLines;   // one for each file line
    std::vector<int32_t> FNext;  // the line read after each line, or kStop
    std::vector<bool> FReached;  // the lines the runner interprets
    // The file as the game loads it, and its stored lines (the closing copy included).
    TScriptUnit FUnit;
    const std::vector<std::string>& FStored = FUnit.Lines;
    std::vector<TLintMessage> FMessages;
};

}  // namespace lint
