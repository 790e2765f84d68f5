// A page gets no POSIX signals: the browser ends it by closing the tab. The SDL system
// backend asks for them all the same.
#include "SdlBackend.h"
#include "SdlSignals.h"

void InstallQuitSignals() {}
bool QuitSignalled() { return false; }
bool TakeQuitSignal() { return false; }
