// Built twice where the compiler can: the row loops where a frame's time goes (blits, the
// glyphs' blending) get a second build for AVX2, picked at start-up on processors that have
// it: twice the bytes per instruction of the baseline build.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LOOPS
#endif
