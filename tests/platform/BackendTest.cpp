/*
 * Installs headless system and audio backends and checks the clock reads zero.
 */
#include <gtest/gtest.h>

#include "HeadlessAudio.h"
#include "HeadlessSystem.h"

TEST(Backend, HeadlessBackendsCanBeSet) {
    SetBackends(CreateHeadlessSystem(), CreateHeadlessAudio());
    EXPECT_TRUE(HaveBackends());
    EXPECT_EQ(SystemBackend().Milliseconds(), 0u);
}
