// ProgramOptions: what every program of the project answers on its command line, the same
// way: --help (the usage and the help on standard output, status 0), --version ("NAME
// VERSION", status 0) and a usage error (the message, the usage and a pointer to --help on
// standard error, status 2). Each program parses its own options and calls these.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct TProgramInfo {
    const char* Name;   // as the program's messages begin: "mivo-lint"
    const char* Usage;  // "Usage: mivo-lint [--werror] FILE...\n"
    const char* Help;   // what --help shows below the usage: what it does, its options
};

// The status of every wrong command line.
constexpr int kUsageErrorStatus = 2;

// When args (the command line without the program's name) hold --help (or -h) or --version
// before any "--", writes the answer to out and returns true: the program then ends with
// status 0, whatever else the line holds. The first of the two wins.
bool AnswerHelpOrVersion(const TProgramInfo& program, const std::vector<std::string>& args,
                         std::ostream& out);

// Writes "NAME: message", the usage and "Try 'NAME --help' for more." to err; returns
// kUsageErrorStatus.
int UsageError(const TProgramInfo& program, const std::string& message, std::ostream& err);
