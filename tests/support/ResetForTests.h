// The one reset of the program's global state between tests (and runs of a benchmark or a
// fuzz target): several games run in one process.
#pragma once

#include <new>

#include "Application.h"
#include "Messages.h"
#include "MivoMidi.h"
#include "MivoTimer.h"
#include "MivoWave.h"
#include "Volume.h"

// Destroys the forms and starts a fresh application object (no title, not terminated),
// empties the message queue and the scheduler's tasks, and lets each single-instance engine
// service be made again.
inline void ResetForTests() {
    Application.~TApplication();  // destroys the forms
    new (&Application) TApplication();
    ClearPostedMessages();
    Threads.clear();
    MidiCreated = false;
    WaveCreated = false;
    TimerCreated = false;
    RememberVolume = false;
    StartVolume();  // the game's own level again
}
