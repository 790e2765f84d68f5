/*
 * Runs the program's periodic tasks one after another on the thread that handles window messages.
 * Creating the scheduler empties the shared task list and has the window start RunLoop, which
 * alternates between processing messages, running the due tasks and sleeping until the next one or
 * a message, until the application terminates.
 */
#include "MivoTimer.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Application.h"
#include "MessageBeep.h"
#include "Time.h"

std::vector<TMivoThread> Threads;
bool TimerCreated = false;

TMivoTimer::TMivoTimer(TMivoForm* window) {
    if (TimerCreated) {
        MessageBeep(0, "a second frame scheduler was created; it does nothing");
        return;
    }
    TimerCreated = true;
    ClearThreads();
    // StartLoop only posts a message, so the creator can still add tasks before the first pass.
    window->StartLoop(RunLoop);
}

TMivoTimer::~TMivoTimer() { TimerCreated = false; }

void TMivoTimer::AddThread(TProcedure proc, int32_t interval, const std::string& name) {
    // Counting from now makes the first run wait a full interval.
    Threads.push_back({name, proc, interval, static_cast<int32_t>(timeGetTime())});
}

// Changes the first task of that name; an unknown name does nothing. The last run time stays, and
// an interval of 0 or less pauses the task.
void TMivoTimer::SetInterval(const std::string& name, int32_t interval) {
    for (TMivoThread& thread : Threads) {
        if (thread.Name == name) {
            thread.Interval = interval;
            return;
        }
    }
}

void TMivoTimer::ClearThreads() { Threads.clear(); }

namespace {
bool IsDue(const TMivoThread& thread, uint32_t now) {
    return thread.Proc && thread.Interval > 0 &&
           ElapsedMs(now, static_cast<uint32_t>(thread.LastTime)) > thread.Interval;
}

// With ZANBOLO_TICK_TRACE naming a file, every task run writes its name and how late it
// started, in microseconds after the first moment it was due.
FILE* TickTrace() {
    static FILE* trace = [] {
        const char* path = std::getenv("ZANBOLO_TICK_TRACE");
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    return trace;
}

void TraceRun(const TMivoThread& thread) {
    const uint64_t us = timeGetTimeMicroseconds();
    const uint32_t due = static_cast<uint32_t>(thread.LastTime) + uint32_t(thread.Interval) + 1;
    // With a last run at 1000, interval 16 and a clock of 1019250 us, due is 1017 and the result 2
    // * 1000 + 250 = 2250.
    const int64_t lateUs =
        int64_t(ElapsedMs(static_cast<uint32_t>(us / 1000), due)) * 1000 + int64_t(us % 1000);
    std::fprintf(TickTrace(), "%s %lld\n", thread.Name.c_str(), static_cast<long long>(lateUs));
    std::fflush(TickTrace());
}
}  // namespace

uint32_t TimeToNextTask(uint32_t now) {
    int64_t wait = std::numeric_limits<int64_t>::max();
    for (const TMivoThread& thread : Threads) {
        if (!thread.Proc || thread.Interval <= 0) continue;
        // The 1 matches the strict comparison in IsDue: interval 16 with 10 ms elapsed leaves 7.
        // Overdue tasks count as 0.
        const int64_t left =
            int64_t(thread.Interval) + 1 - ElapsedMs(now, static_cast<uint32_t>(thread.LastTime));
        wait = std::min(wait, std::max<int64_t>(left, 0));
    }
    return wait >= int64_t(TApplication::kWaitForever) ? TApplication::kWaitForever
                                                       : static_cast<uint32_t>(wait);
}

void RunLoop() {
    do {
        Application.ProcessMessages();
        const uint32_t now = timeGetTime();
        const size_t count = Threads.size();
        // The list is read afresh at every step: a task may add tasks (they wait for a later
        // pass) or change intervals. One that empties the list ends the pass.
        for (size_t i = 0; i < count && i < Threads.size(); ++i) {
            if (!IsDue(Threads[i], now)) continue;
            if (TickTrace()) TraceRun(Threads[i]);
            try {
                Threads[i].Proc();
            } catch (...) {
                Application.HandleException();
            }
            // Set after a failed run too, and to the pass's start, so missed intervals are not
            // made up.
            if (i < Threads.size()) Threads[i].LastTime = static_cast<int32_t>(now);
        }
        if (!Application.Terminated()) Application.WaitForMessages(TimeToNextTask(timeGetTime()));
    } while (!Application.Terminated());
}
