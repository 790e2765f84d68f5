// Inside the SDL system backend: what the quit signals (SdlSignals.cpp) left for the event poll.
#pragma once

// True once SIGTERM, SIGINT or SIGHUP has come (InstallQuitSignals in SdlBackend.h).
bool QuitSignalled();
// True the first time it is asked after such a signal: the poll then reports one close.
bool TakeQuitSignal();
// A file descriptor that becomes readable once such a signal has come (-1 when there is none),
// for a wait that must end then.
int QuitSignalFd();
