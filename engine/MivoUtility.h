// Small string routines of the script engine.
#pragma once

#include <string>

#include "Types.h"

// The pieces of text between the occurrences of separator, left to right, empty pieces
// included; the piece after the last separator is the last element. The search is aware of
// double-byte characters. An empty separator gives an empty list.
TStringDynArray Split(const std::string& text, const std::string& separator);
