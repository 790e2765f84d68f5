// The frame scheduler: named periodic tasks, polled by one loop on the GUI thread.
//
// The loop keeps the pass of the original design (every pending message, one clock reading,
// the tasks in list order, a strict "more than the interval" test, no catch-up), but between
// passes it waits for the next input or the next due task, whichever comes first, instead of
// spinning: the same ticks without a busy processor core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MivoForm.h"

// One task. Not a thread: a record the loop polls.
struct TMivoThread {
    std::string Name;           // compared exactly; duplicates allowed
    TProcedure Proc = nullptr;  // empty: never runs
    int32_t Interval = 0;       // ms that must be exceeded between runs; 0 or less pauses
    int32_t LastTime = 0;       // the counter when the task last ran or was added
};

// The tasks in the order they were added.
extern std::vector<TMivoThread> Threads;
// Set while a scheduler exists.
extern bool TimerCreated;

class TMivoTimer {
public:
    // Clears the tasks and asks the window to start RunLoop. A second scheduler while one
    // exists only sounds the message beep and does nothing else.
    explicit TMivoTimer(TMivoForm* window);
    // Clears TimerCreated only; the tasks stay.
    virtual ~TMivoTimer();
    TMivoTimer(const TMivoTimer&) = delete;
    TMivoTimer& operator=(const TMivoTimer&) = delete;

    // Appends a task; its first run comes once more than `interval` ms have passed from now.
    void AddThread(TProcedure proc, int32_t interval, const std::string& name);
    // Changes the interval of the first task with that name; LastTime stays.
    void SetInterval(const std::string& name, int32_t interval);
    void ClearThreads();
};

// The loop procedure, handed to the window's StartLoop. Returns once the application
// terminates (tested at the end of each pass). An exception from a task is reported by the
// application's default report and the loop goes on.
void RunLoop();

// How long the loop may wait after a pass whose clock reading was `now`: until the first
// active task is due (0 when one already is), or kWaitForever without one.
uint32_t TimeToNextTask(uint32_t now);
