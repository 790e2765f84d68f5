#include <string>
#include <utility>

#include "MivoTimer.h"
#include "Time.h"
#include "WindowFixture.h"

namespace {
// Every task run: which task, at what counter value.
std::vector<std::pair<std::string, uint32_t>> gRuns;
THeadlessSystem* gSystem = nullptr;

void RunA() { gRuns.emplace_back("A", timeGetTime()); }
void RunB() { gRuns.emplace_back("B", timeGetTime()); }
void Stop() { Application.Terminate(); }
}  // namespace

class SchedulerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gRuns.clear();
        gSystem = system;
    }
    void TearDown() override {
        timer.reset();
        WindowTest::TearDown();
    }
    // A window with its scheduler, the clock at `start`; the run ends at `start + stopAfter`.
    void Start(uint32_t start, int32_t stopAfter) {
        system->SetClock(start);
        CreateWindow();
        timer = std::make_unique<TMivoTimer>(window);
        system->ScheduleClose(start + uint32_t(stopAfter));
    }
    std::vector<uint32_t> RunsOf(const std::string& name) const {
        std::vector<uint32_t> times;
        for (const auto& run : gRuns)
            if (run.first == name) times.push_back(run.second);
        return times;
    }
    std::unique_ptr<TMivoTimer> timer;
};

TEST_F(SchedulerTest, RunsOnlyOnceTheIntervalIsStrictlyExceededAcrossTheCounterWraps) {
    // Counter values around 2^31 (where signed readings turn negative) and 2^32 (the wrap).
    for (uint32_t start : {1000u, 0x7FFFFFE0u, 0xFFFFFFE0u}) {
        SetUp();
        Start(start, 160);
        timer->AddThread(RunA, 50, "A");
        // A pass at exactly start + 50: an input event wakes the loop then.
        system->AddKey(start + 50, VK_RETURN);
        Application.Run();
        EXPECT_EQ(RunsOf("A"), (std::vector<uint32_t>{start + 51, start + 102, start + 153}))
            << start;
        TearDown();
    }
}

TEST_F(SchedulerTest, WaitsBetweenPassesWithoutMissingOrDelayingATick) {
    Start(0, 1000);
    timer->AddThread(RunA, 50, "A");
    timer->AddThread(RunB, 120, "B");
    Application.Run();
    EXPECT_EQ(RunsOf("A").size(), 19u);  // 51, 102, ... 969
    EXPECT_EQ(RunsOf("B"), (std::vector<uint32_t>{121, 242, 363, 484, 605, 726, 847, 968}));
    // One pass per due time plus the close, not one per millisecond.
    EXPECT_LT(system->WaitCount(), 40);
}

TEST_F(SchedulerTest, PausedAndEmptyTasksNeverRunAndKeepTheirLastTime) {
    Start(0, 300);
    timer->AddThread(RunA, 0, "A");
    timer->AddThread(RunB, -5, "B");
    timer->AddThread(nullptr, 10, "Empty");
    timer->AddThread(Stop, 1000, "Later");  // keeps the loop from ending early
    Application.Run();
    EXPECT_TRUE(gRuns.empty());
    EXPECT_EQ(Threads[0].LastTime, 0);
    EXPECT_EQ(Threads[1].LastTime, 0);
    EXPECT_EQ(Threads[2].LastTime, 0);
}

namespace {
void ResumeA() {
    gRuns.emplace_back("Resume", timeGetTime());
    // After a long pause the task is due at once.
    for (auto& thread : Threads)
        if (thread.Name == "A") thread.Interval = 40;
}
}  // namespace

TEST_F(SchedulerTest, APausedTaskGivenAnIntervalRunsInTheVeryNextPassAfterALongPause) {
    Start(0, 400);
    timer->AddThread(RunA, 0, "A");
    timer->AddThread(ResumeA, 300, "R");
    Application.Run();
    // The change counts in the same pass only for tasks further down: A is above R, so it
    // runs in the next pass, which comes at once since A is long overdue.
    EXPECT_EQ(RunsOf("Resume"), (std::vector<uint32_t>{301}));
    EXPECT_EQ(RunsOf("A"), (std::vector<uint32_t>{301, 342, 383}));
}

TEST_F(SchedulerTest, SetIntervalChangesTheFirstTaskOfThatNameOnly) {
    Start(0, 100);
    timer->AddThread(RunA, 50, "MAIN");
    timer->AddThread(RunB, 50, "MAIN");
    timer->SetInterval("main", 0);  // names are compared exactly
    timer->SetInterval("OTHER", 0);
    EXPECT_EQ(Threads[0].Interval, 50);
    EXPECT_EQ(Threads[1].Interval, 50);
    timer->SetInterval("MAIN", 0);
    EXPECT_EQ(Threads[0].Interval, 0);
    EXPECT_EQ(Threads[1].Interval, 50);
    EXPECT_EQ(Threads[0].LastTime, 0);
    Application.Run();
    EXPECT_TRUE(RunsOf("A").empty());
    EXPECT_EQ(RunsOf("B"), (std::vector<uint32_t>{51}));
}

namespace {
uint32_t gPassNow = 0;
void SlowTask() {
    // Takes 30 ms, and starts another task while the pass is running.
    gPassNow = timeGetTime();
    gRuns.emplace_back("Slow", gPassNow);
    gSystem->SetClock(gPassNow + 30);
    static bool added = false;
    if (!added) {
        added = true;
        Threads.push_back({"Added", RunB, 10, static_cast<int32_t>(gPassNow - 1000)});
    }
}
}  // namespace

TEST_F(SchedulerTest, AllTasksOfAPassUseOneReadingAndTasksAddedInAPassWaitForTheNext) {
    Start(0, 500);
    timer->AddThread(SlowTask, 50, "Slow");
    timer->AddThread(RunA, 50, "A");
    Application.Run();
    // Both due at 51; A runs in the same pass after the slow task, and both take 51 as
    // their last time, not the 81 the clock shows by then.
    ASSERT_GE(gRuns.size(), 2u);
    EXPECT_EQ(gRuns[0], (std::pair<std::string, uint32_t>{"Slow", 51}));
    EXPECT_EQ(gRuns[1], (std::pair<std::string, uint32_t>{"A", 81}));
    // The added task, long overdue, still waits for the next pass (at 81).
    EXPECT_EQ(RunsOf("B").front(), 81u);
    EXPECT_EQ(RunsOf("Slow")[1], 102u);
}

namespace {
int gThrows = 0;
void Throwing() {
    ++gThrows;
    throw std::runtime_error("The task failed.");
}
}  // namespace

TEST_F(SchedulerTest, AnExceptionFromATaskIsReportedAndTheLoopGoesOn) {
    Start(0, 200);
    timer->AddThread(Throwing, 50, "T");
    timer->AddThread(RunA, 50, "A");
    Application.Title = "Zanbolo";
    Application.Run();
    EXPECT_EQ(gThrows, 3);
    EXPECT_EQ(RunsOf("A").size(), 3u);
    ASSERT_EQ(system->MessageBoxes().size(), 3u);
    EXPECT_EQ(system->MessageBoxes()[0].Title, "Zanbolo");
    EXPECT_EQ(system->MessageBoxes()[0].Text, "The task failed.");
    EXPECT_EQ(system->MessageBoxes()[0].Time, 51u);
}

namespace {
void ClearAll() {
    gRuns.emplace_back("Clear", timeGetTime());
    Threads.clear();
}
}  // namespace

TEST_F(SchedulerTest, ATaskThatEmptiesTheListEndsThePassSafelyAndTheLoopKeepsProcessingMessages) {
    Start(0, 500);
    timer->AddThread(ClearAll, 50, "C");
    timer->AddThread(RunA, 50, "A");
    system->AddKey(300, VK_RETURN);
    Application.Run();
    EXPECT_EQ(RunsOf("Clear"), (std::vector<uint32_t>{51}));
    EXPECT_TRUE(RunsOf("A").empty());
    // With no tasks left the loop waits for input and still handles it.
    EXPECT_EQ(HandledKeys(), (std::vector<uint16_t>{VK_RETURN}));
}

TEST_F(SchedulerTest, ASecondSchedulerOnlyBeeps) {
    Start(0, 100);
    timer->AddThread(RunA, 50, "A");
    ClearPostedMessages();
    {
        TMivoTimer second(window);
        EXPECT_EQ(Threads.size(), 1u);
        EXPECT_FALSE(HavePostedMessages());
        EXPECT_TRUE(TimerCreated);
    }
    // Its destruction clears the flag all the same.
    EXPECT_FALSE(TimerCreated);
}

TEST(TimeToNextTask, CountsOnlyActiveTasksAndNeverGoesNegative) {
    Threads.clear();
    EXPECT_EQ(TimeToNextTask(0), TApplication::kWaitForever);
    Threads.push_back({"paused", RunA, 0, 0});
    Threads.push_back({"empty", nullptr, 5, 0});
    EXPECT_EQ(TimeToNextTask(0), TApplication::kWaitForever);
    Threads.push_back({"main", RunA, 50, int32_t(0xFFFFFFF0u)});  // added just before the wrap
    EXPECT_EQ(TimeToNextTask(0xFFFFFFF0u), 51u);
    EXPECT_EQ(TimeToNextTask(20), 15u);
    EXPECT_EQ(TimeToNextTask(100), 0u);
    Threads.clear();
}
