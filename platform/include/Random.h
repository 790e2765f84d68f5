// The game's one pseudo-random generator (a 32-bit Mersenne Twister).
//
// Every draw of the game comes from this one stream, in a fixed order, so a run is
// reproducible from its seed: tests and the replay tool fix the seed, the game seeds from
// the clock.
#pragma once

#include <cstdint>

// A uniform integer r with 0 <= r < n; 0 when n is 0 or negative. Every call is a draw: it
// takes one step of the stream, also for n <= 0 (and, very rarely, more steps to stay
// unbiased), so the count of draws alone fixes what the following draws give.
int32_t Random(int32_t n);

// Seeds the generator from the clock, or with the seed fixed by SetRandomSeed.
void Randomize();

// Seeds the generator now, and makes every later Randomize use this seed as well, so a
// game started after this call draws the same numbers every time.
void SetRandomSeed(uint32_t seed);

// Lets Randomize read the clock again.
void ClearRandomSeed();
