/*
 * Checks that time differences hold across the wrap of the 32-bit clock and that both clock
 * readings follow the headless backend.
 */
#include <gtest/gtest.h>

#include "HeadlessSystem.h"
#include "Time.h"

TEST(Time, ElapsedIsTheUnsignedDifferenceReadAsSigned) {
    struct Case {
        uint32_t now, since;
        int32_t elapsed;
    };
    const Case cases[] = {
        {1051, 1000, 51},
        {1000, 1051, -51},
        {0x80000010u, 0x7FFFFFF0u, 32},  // past 2^31: signed readings change sign
        {0x00000010u, 0xFFFFFFF0u, 32},  // the wrap at 2^32
        {0xFFFFFFF0u, 0x00000010u, -32},
        {0x7FFFFFFFu, 0u, INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(ElapsedMs(c.now, c.since), c.elapsed) << c.now;
}

TEST(Time, ReadsTheBackendClock) {
    THeadlessSystem& system = UseHeadlessBackends();
    system.SetClock(0xFFFFFFFEu);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFEu);
    EXPECT_EQ(timeGetTimeMicroseconds(), uint64_t(0xFFFFFFFEu) * 1000);
    // Waiting moves the headless clock on: five past 0xFFFFFFFE is 0x100000003, of which 32 bits
    // keep 3.
    system.WaitEvent(5);
    EXPECT_EQ(timeGetTime(), 3u);
}
