/*
 * Checks where told lines end up: a listener gets them bare, and with none set they go to standard
 * error behind a prefix. One test swaps listeners and puts the earlier one back, the other has
 * several threads tell at once. Both capture standard error to see what was written.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Tell.h"

TEST(Tell, AListenerTakesTheBareLinesUntilStandardErrorIsPutBack) {
    std::vector<std::string> heard;
    EXPECT_FALSE(SetTellListener([&](const std::string& line) { heard.push_back(line); }));
    testing::internal::CaptureStderr();
    Tell("dat/a.bmp: not a picture");
    // A listener that fails loses its line and nothing else.
    const TTellListener before = SetTellListener([](const std::string&) { throw std::runtime_error("full"); });
    Tell("lost");
    SetTellListener(before);
    Tell("volume -3 dB");
    SetTellListener(nullptr);
    Tell("on standard error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zanbolo: on standard error\n");
    EXPECT_EQ(heard, (std::vector<std::string>{"dat/a.bmp: not a picture", "volume -3 dB"}));
}

TEST(Tell, LinesFromSeveralThreadsComeOutWhole) {
    constexpr int kThreads = 4, kLines = 200;
    const std::string padding(300, '.');
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) Tell(std::to_string(t) + padding);
        });
    for (std::thread& thread : threads) thread.join();
    std::istringstream told(testing::internal::GetCapturedStderr());
    int lines = 0;
    // Ten characters stand before the padding: the nine of the prefix "zanbolo: " and one digit
    // for the thread, so kThreads has to stay at ten or below.
    for (std::string line; std::getline(told, line); ++lines)
        ASSERT_EQ(line.substr(10), padding) << line;
    EXPECT_EQ(lines, kThreads * kLines);
}
