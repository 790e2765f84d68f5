// SIGTERM, SIGINT and SIGHUP (the terminal the game was started from has closed) end the game
// as closing its window does, at any moment, also while a message box is up; SIGPIPE never
// ends it.
//
// SDL's own handlers only note a quit for the next event poll, and nobody polls while a box
// waits for its button. SDL shows a box in a child process (a fork that draws it, or zenity),
// which inherits the handlers: killing only the game would leave the box behind, holding the
// game's standard error. The handler here is installed before SDL starts (SDL leaves a
// handler that is already set alone). It ends the main thread's child processes, so the box
// call returns, makes the next event poll report a close, and wakes an event wait through a
// pipe (SDL's own wait goes back to sleep after a signal). A child process also ends with the
// game, however the game ends, SIGKILL included.
#include "SdlSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "SdlBackend.h"

namespace {

volatile sig_atomic_t gQuitSignal = 0;
volatile sig_atomic_t gQuitTaken = 0;
pid_t gGamePid = 0;  // also the main thread's id
// The pipe the handler writes a byte to: its reading end is readable once a signal came.
int gWake[2] = {-1, -1};

// Writes the decimal digits of value at out; returns the end.
char* AppendNumber(char* out, long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Sends SIGTERM to every child of the main thread; only calls that are safe in a handler.
void EndBoxProcesses() {
    char path[64] = "/proc/";
    char* end = AppendNumber(path + 6, gGamePid);
    const char middle[] = "/task/";
    for (const char* c = middle; *c; ++c) *end++ = *c;
    end = AppendNumber(end, gGamePid);
    const char last[] = "/children";
    for (const char* c = last; *c; ++c) *end++ = *c;
    *end = '\0';
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    char text[4096];
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    long pid = 0;
    for (ssize_t i = 0; i <= got; ++i) {
        if (i < got && text[i] >= '0' && text[i] <= '9') {
            pid = pid * 10 + (text[i] - '0');
        } else {
            if (pid > 0) kill(pid_t(pid), SIGTERM);
            pid = 0;
        }
    }
}

void OnQuitSignal(int sig) {
    // In a box's child process (forked, not yet or never replaced by another program) the
    // signal ends that process alone.
    if (getpid() != gGamePid) _exit(1);
    const int savedErrno = errno;
    gQuitSignal = sig;
    if (gWake[1] >= 0) {
        const char byte = 1;
        (void)!write(gWake[1], &byte, 1);
    }
    EndBoxProcesses();
    // A signal taken by another thread (a sound library's own) would leave the main thread
    // asleep in its event wait; handed on, it interrupts that wait.
    if (pid_t(syscall(SYS_gettid)) != gGamePid) syscall(SYS_tgkill, gGamePid, gGamePid, sig);
    errno = savedErrno;
}

// A box asked for after the signal never shows: its process ends as it starts. A child
// ends when the game does; if the game has already gone, at once.
void InChildAfterFork() {
    if (gQuitSignal) _exit(1);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gGamePid) _exit(1);
}

}  // namespace

void InstallQuitSignals() {
    gGamePid = getpid();
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file reads and writes go on undisturbed
    // A signal the game was started with ignored (SIGINT for a job a script put in the
    // background, SIGHUP under nohup) stays ignored.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before = {};
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    pthread_atfork(nullptr, nullptr, InChildAfterFork);
    // Standard error a pipe nobody reads any more (`zanbolo 2>&1 | head`): a line the game or a
    // library writes there is lost, the game plays on.
    signal(SIGPIPE, SIG_IGN);
}

bool QuitSignalled() { return gQuitSignal != 0; }

bool TakeQuitSignal() {
    if (!gQuitSignal || gQuitTaken) return false;
    gQuitTaken = 1;
    return true;
}

int QuitSignalFd() { return gWake[0]; }
