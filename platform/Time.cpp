/*
 * Both clocks are read straight from the system backend.
 */
#include "Time.h"

#include "Backend.h"

uint32_t timeGetTime() { return SystemBackend().Milliseconds(); }

uint64_t timeGetTimeMicroseconds() { return SystemBackend().Microseconds(); }
