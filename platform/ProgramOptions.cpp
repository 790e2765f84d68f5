/*
 * Answers the options that only print something, and reports a misused command line. Neither
 * function exits: the caller acts on the returned value.
 */
#include "ProgramOptions.h"

#include <ostream>

#ifndef ZANBOLO_VERSION
#define ZANBOLO_VERSION "unknown"
#endif

// The first match wins, so "--version --help" prints just the version. Other arguments are passed
// over without complaint.
bool AnswerHelpOrVersion(const TProgramInfo& program, const std::vector<std::string>& args,
                         std::ostream& out) {
    for (const std::string& arg : args) {
        if (arg == "--") break;  // what follows is an operand, even "--help"
        if (arg == "--help" || arg == "-h") {
            out << program.Usage << '\n' << program.Help << std::flush;
            return true;
        }
        if (arg == "--version") {
            out << program.Name << ' ' << ZANBOLO_VERSION << '\n' << std::flush;
            return true;
        }
    }
    return false;
}

int UsageError(const TProgramInfo& program, const std::string& message, std::ostream& err) {
    err << program.Name << ": " << message << '\n'
        << program.Usage << "Try '" << program.Name << " --help' for more.\n"
        << std::flush;
    return kUsageErrorStatus;
}
