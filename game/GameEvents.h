// The game's events as the replay tool prints them, one JSON line each: a page and its lines,
// a battle and its opponent, a judgement with both hands and both sides' points, a battle won
// or lost. The web page prints the same lines when asked (?events=1), so that its tests can
// follow the game as the replay tool's do.
#pragma once

#include <cstdint>

#include "EventWriter.h"
#include "Types.h"
#include "UnitCommon.h"

void WriteGameEvent(TEventWriter& out, uint32_t time, TGameEvent event, const TStringDynArray& lines);
