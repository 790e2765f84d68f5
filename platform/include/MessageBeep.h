// The system message beep: the only signal besides message boxes. The cause is written on
// standard error, so a player or author can tell why it beeped.
#pragma once

#include <string>

void MessageBeep(unsigned type, const std::string& causeUtf8);
