#include <gtest/gtest.h>

#include "headless/HeadlessAudio.h"
#include "headless/HeadlessSystem.h"

TEST(Backend, HeadlessBackendsCanBeSet) {
    SetBackends(CreateHeadlessSystem(), CreateHeadlessAudio());
    EXPECT_TRUE(HaveBackends());
    EXPECT_EQ(SystemBackend().Milliseconds(), 0u);
}
