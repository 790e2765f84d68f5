// What the real runner reads of a script, to hold the checker's reach to it: the script is
// run page by page as the game does, with the checker's commands registered as handlers
// that only note where they were read.
#pragma once

#include <string>
#include <vector>

#include "Application.h"
#include "Exceptions.h"
#include "MivoScript.h"
#include "ResetForTests.h"
#include "ScriptLint.h"

struct TRunnerTrace {
    // For each file line: whether the runner is seen reading it. Text lines and commands
    // are seen; empty lines, labels, #goto and #end are not.
    std::vector<bool> Read;
    std::vector<bool> Seeable;
    bool Ended = false;  // finished, or stopped by an error, within the step limit
    std::string Error;   // the runner's error, if it stopped with one
};

namespace runner_trace {
inline TMivoScript* Script = nullptr;
inline std::vector<bool>* Read = nullptr;

inline void Note() {
    const int32_t index = Script->Units().back().Position - 1;
    if (index >= 0 && index < static_cast<int32_t>(Read->size())) (*Read)[index] = true;
}
inline void NoteCommand(const TStringDynArray&) { Note(); }
inline void IgnorePage(const TStringDynArray&) {}
}  // namespace runner_trace

inline TRunnerTrace TraceRunner(const std::string& path, bool scrambled, const TLintRules& rules,
                                int maxSteps = 4000) {
    TRunnerTrace trace;
    ResetForTests();
    try {
        TMivoScript script(path, scrambled);
        if (script.Units().empty()) return trace;
        const std::vector<std::string>& lines = script.Units().back().Lines;
        const size_t fileLines = lines.size() - 1;
        trace.Read.assign(fileLines, false);
        for (size_t i = 0; i < fileLines; ++i) {
            TStringDynArray words;
            trace.Seeable.push_back(!lines[i].empty() && !TMivoScript::IsLabel(lines[i], 1) &&
                                    !script.IsCommand(lines[i], "#end", words) &&
                                    !script.IsCommand(lines[i], "#goto", words));
        }
        script.SetLinesPerPage(4);
        script.SetPageHandler(runner_trace::IgnorePage);
        for (const TLintRules::TCommand& command : rules.Commands)
            script.AddCommand(command.Name, runner_trace::NoteCommand);
        runner_trace::Script = &script;
        runner_trace::Read = &trace.Read;
        for (int step = 0; step < maxSteps && !script.Finished(); ++step) {
            // A step hands a text line, never empty, or else nothing (a page end, the end).
            if (!script.Step().empty()) runner_trace::Note();
        }
        trace.Ended = script.Finished();
    } catch (const Exception& error) {
        trace.Ended = true;
        trace.Error = error.what();
    }
    runner_trace::Script = nullptr;
    return trace;
}

// Whether the checker's reach agrees with the runner: every line the runner is seen reading
// is reached, and once the run has ended every seeable line reached was read.
inline bool ReachAgrees(const TRunnerTrace& trace, const std::vector<bool>& reached) {
    if (trace.Read.size() != reached.size()) return trace.Read.empty();
    for (size_t i = 0; i < reached.size(); ++i) {
        if (trace.Read[i] && !reached[i]) return false;
        if (trace.Ended && trace.Seeable[i] && reached[i] && !trace.Read[i]) return false;
    }
    return true;
}
