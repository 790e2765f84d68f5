// The story checker's half that follows the runner: where each line leads (the #goto search
// as the runner makes it), duplicate and missing labels, the last line that only closes the
// script, loops that never reach text, and the lines no run reaches.
#include <algorithm>
#include <map>

#include "ScriptChecker.h"
#include "ShiftJis.h"

namespace lint {

// The line the runner reads after line i, as the runner would go: every line but #end and
// #goto leads to the next one. Lines from the file's last line on end the script.
void TScriptChecker::FollowLines() {
    for (int32_t i = 0; i + 1 < FFileLines; ++i) {
        const TLine& line = FLines[i];
        if (line.Kind == kEnd) continue;
        FNext[i] = i + 1;
        if (line.Kind != kGoto) continue;
        if (line.Words.size() < 2) {
            FNext[i] = kStop;
        } else if (TMivoScript::IsLabel(line.Words[1], 1)) {
            const int32_t target = FindLabel(line.Words[1], i);
            if (target != kStop) FNext[i] = target;
        }
    }
}

// The stored line a #goto on line i jumps to, or kStop: the runner's own search, from
// where the runner stands then, the line after the #goto.
int32_t TScriptChecker::FindLabel(const std::string& label, int32_t i) const {
    const int32_t target = FUnit.FindLabel(label, i + 1);
    return target < 0 ? kStop : target;
}

void TScriptChecker::CheckLabels() {
    std::map<std::string, int32_t> first;
    for (int32_t i = 0; i < FFileLines; ++i) {
        if (FLines[i].Kind != kLabel) continue;
        const auto found = first.emplace(FStored[i], i);
        if (found.second) continue;
        Report(i + 1, false,
               "duplicate label " + Cp932ToUtf8(FStored[i]) + " (also on line " +
                   std::to_string(found.first->second + 1) +
                   "): a #goto takes the first copy its search meets, down from two "
                   "lines below it, then from the top");
    }
}

void TScriptChecker::CheckGoto(int32_t i) {
    const TStringDynArray& words = FLines[i].Words;
    if (words.size() < 2) {
        Report(i + 1, true, "#goto needs a label, as in \"#goto @name\"");
        return;
    }
    const std::string& label = words[1];
    const std::string shown = Cp932ToUtf8(label);
    if (!TMivoScript::IsLabel(label, 1)) {
        Report(i + 1, true,
               "#goto " + shown + ": a label begins with \"@\"" +
                   (label.compare(0, 2, kWideAt) == 0 ? " (half-width, not \"＠\")" : ""));
        return;
    }
    if (FindLabel(label, i) != kStop) return;
    if (FStored[i + 1] == label) {
        Report(i + 1, false,
               "#goto " + shown +
                   " does nothing: its only label is the very next line, "
                   "which the search for the label passes over");
        return;
    }
    std::string hint;
    for (int32_t k = 0; k < FFileLines; ++k) {
        if (FLines[k].Kind == kLabel && SameCommandWord(FStored[k], label)) {
            hint = " (labels differ by letter case: " + Cp932ToUtf8(FStored[k]) + " is on line " +
                   std::to_string(k + 1) + ")";
            break;
        }
    }
    Report(i + 1, true, "#goto " + shown + ": there is no label " + shown + hint);
}

void TScriptChecker::CheckLastLine() {
    if (FFileLines == 0) return;
    const int32_t last = FFileLines - 1;
    const TLine& line = FLines[last];
    if (line.Kind == kText) {
        Report(last + 1, false,
               "text on the last line is never shown: the last line only closes the "
               "script (end the file with an empty or comment line)");
    } else if (line.Kind == kGoto || line.Kind == kCommand) {
        Report(last + 1, false,
               Cp932ToUtf8(line.Words[0]) +
                   " on the last line never runs: the last line only closes the script");
    }
}

// Every line leads to at most one next line, so the lines form chains that end or run
// into a loop. A loop without a text line makes the runner read forever.
void TScriptChecker::CheckLoops() {
    std::vector<uint8_t> state(FNext.size(), 0);  // 0 new, 1 on the current chain, 2 done
    for (int32_t start = 0; start < static_cast<int32_t>(FNext.size()); ++start) {
        std::vector<int32_t> chain;
        int32_t i = start;
        while (Interpreted(i) && state[i] == 0) {
            state[i] = 1;
            chain.push_back(i);
            i = FNext[i];
        }
        if (Interpreted(i) && state[i] == 1) {
            const auto loop = std::find(chain.begin(), chain.end(), i);
            ReportLoop(std::vector<int32_t>(loop, chain.end()));
        }
        for (int32_t k : chain) state[k] = 2;
    }
}

void TScriptChecker::ReportLoop(std::vector<int32_t> loop) {
    std::sort(loop.begin(), loop.end());
    if (std::any_of(loop.begin(), loop.end(), [&](int32_t k) { return FLines[k].Kind == kText; }))
        return;
    // Reported at the first #goto that jumps back: a loop needs one.
    for (int32_t k : loop) {
        if (FNext[k] <= k) {
            Report(k + 1, true,
                   "#goto " + Cp932ToUtf8(FLines[k].Words[1]) +
                       " loops forever: the lines it leads to come back here without any "
                       "text or #end, and the game stops with an error");
            return;
        }
    }
}

// Follows the runner from the first line and warns at every stretch it never reads.
void TScriptChecker::CheckReach() {
    std::vector<bool>& reached = FReached;
    reached.assign(FNext.size(), false);
    for (int32_t i = 0; Interpreted(i) && !reached[i]; i = FNext[i]) reached[i] = true;
    for (int32_t i = 1; i + 1 < FFileLines; ++i) {
        if (reached[i] || !reached[i - 1]) continue;
        int32_t first = i;
        while (first + 1 < FFileLines && !reached[first] && FLines[first].Kind == kEmpty) ++first;
        if (first + 1 >= FFileLines || reached[first]) continue;
        const TLine& before = FLines[i - 1];
        const std::string where = " on line " + std::to_string(i);
        std::string why = before.Kind == kEnd     ? "the script ends at the #end" + where
                          : FNext[i - 1] == kStop ? "the #goto" + where + " stops the script"
                                                  : "the #goto" + where + " jumps away";
        Report(first + 1, false,
               "this line is never reached: " + why + ", and no #goto that runs leads here");
    }
}

}  // namespace lint
