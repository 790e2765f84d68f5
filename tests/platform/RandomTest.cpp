/*
 * Checks the range, repeatability and rough uniformity of Random. The generator's state is shared
 * by all callers, so each test fixes a seed before drawing, and the fixture clears it afterwards
 * to keep it from reaching other tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Random.h"

namespace {
std::vector<int32_t> Draws(int32_t n, int count) {
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(Random(n));
    return out;
}
}  // namespace

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { ClearRandomSeed(); }
};

TEST_F(RandomTest, StaysInRangeAndCoversIt) {
    SetRandomSeed(1);
    for (int32_t n : {1, 2, 3, 7, 100, 101}) {
        // With 200 draws expected per value, a missing value points to a fault rather than chance.
        std::vector<int> seen(n, 0);
        for (int32_t r : Draws(n, 200 * n)) {
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
            ++seen[r];
        }
        for (int32_t v = 0; v < n; ++v) EXPECT_GT(seen[v], 0) << "n=" << n << " never gave " << v;
    }
}

TEST_F(RandomTest, ZeroAndNegativeRangesGiveZeroButStillDraw) {
    SetRandomSeed(7);
    const auto reference = Draws(1000, 2);
    SetRandomSeed(7);
    EXPECT_EQ(Random(0), 0);
    // Matching the second reference draw, not the first, proves that Random(0) used one up.
    EXPECT_EQ(Random(1000), reference[1]);
    SetRandomSeed(7);
    EXPECT_EQ(Random(-5), 0);
    EXPECT_EQ(Random(1000), reference[1]);
}

TEST_F(RandomTest, AFixedSeedRepeatsThroughRandomize) {
    SetRandomSeed(42);
    const auto first = Draws(100, 50);
    Randomize();  // a game start after the seed was fixed
    EXPECT_EQ(Draws(100, 50), first);
    SetRandomSeed(43);
    EXPECT_NE(Draws(100, 50), first);
}

TEST_F(RandomTest, DrawsAreRoughlyUniform) {
    SetRandomSeed(3);
    std::array<int, 3> counts{};
    const int total = 30000;
    for (int32_t r : Draws(3, total)) ++counts[r];
    double chi = 0;
    // Each count is expected to be 10000; counts of 10100, 9900 and 10000 would give 1 + 1 + 0 =
    // 2.
    for (int c : counts) chi += double(c - total / 3) * (c - total / 3) / (total / 3);
    EXPECT_LT(chi, 13.8);  // 0.1 % point of chi-square with 2 degrees of freedom
}
