// Small string routines of the script engine.
#pragma once

#include <string>

#include "Types.h"

// The pieces of text between the occurrences of separator, left to right, empty pieces
// included; the piece after the last separator is the last element. The search is aware of
// double-byte characters. An empty separator gives an empty list.
TStringDynArray Split(const std::string& text, const std::string& separator);

// The first n bytes of text (all of it when it is shorter, nothing when n <= 0). Split is
// built on the platform's double-byte-aware split, so neither the engine nor the game
// calls it; it stays the engine's own routine.
std::string LeftCopy(const std::string& text, int n);
