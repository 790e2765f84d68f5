/*
 * Draws random numbers from one generator shared by all callers, seeded from the clock or from a
 * fixed seed.
 */
#include "Random.h"

#include <chrono>
#include <optional>
#include <random>

namespace {
std::mt19937 gGenerator;
std::optional<uint32_t> gFixedSeed;
}  // namespace

int32_t Random(int32_t n) {
    // Drawn before the check, so a call with n <= 0 still advances the sequence.
    const uint32_t first = gGenerator();
    if (n <= 0) return 0;
    // Multiply-and-shift with rejection (Lemire): unbiased, and the same on every platform,
    // unlike std::uniform_int_distribution, whose algorithm the library chooses.
    const uint32_t range = static_cast<uint32_t>(n);
    uint64_t product = uint64_t{first} * range;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < range) {
        // This is 2^32 mod range, by unsigned wraparound. For range 6 it is 4, so low halves 0 to
        // 3 are drawn again.
        const uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            product = uint64_t{gGenerator()} * range;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int32_t>(product >> 32);
}

void Randomize() {
    if (gFixedSeed) {
        gGenerator.seed(*gFixedSeed);
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::seed_seq seq{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    gGenerator.seed(seq);
}

void SetRandomSeed(uint32_t seed) {
    gFixedSeed = seed;
    gGenerator.seed(seed);
}

// The generator keeps its state; only the next Randomize turns to the clock.
void ClearRandomSeed() { gFixedSeed.reset(); }
