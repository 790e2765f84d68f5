// mivo-lint: checks story scripts without playing them.
//
//   mivo-lint [--scrambled] [--werror] FILE...
//
// Loads each script as the game does and prints one line for each mistake, as
// "FILE:LINE: error: ..." or "FILE:LINE: warning: ...". Exits with 1 when there is an error
// (with --werror, also a warning), otherwise 0. Nothing of the script runs.
#include <iostream>

#include "ScriptLint.h"
#include "StoryRules.h"

int main(int argc, char** argv) {
    return RunScriptLint(std::vector<std::string>(argv + 1, argv + argc), ZanboloLintRules(),
                         std::cout, std::cerr);
}
