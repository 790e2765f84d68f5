// The sound's worker: carries out the game's sound commands in their order, away from the
// game's thread, and tells when the sound has stopped answering.
//
// Offers: TSoundCommand, TSoundExecutor (what a backend implements to carry commands out) and
// TSoundWorker (the queue, and the thread that empties it).
// Depends on: the C++ standard library only (no SDL).
// Used by: the SDL sound backend (platform/sdl/SdlAudio.cpp), and the browser's sound
// backend, which has no threads.
//
// Threaded (the desktop): the game's thread only queues; the worker's thread carries out each
// command, and every call it makes that may wait for the audio thread goes through Timed, so
// that a wait longer than the limit counts as a hang: the game then goes on silently with one
// message, and at the end the worker is left to its wait rather than waited for.
// Inline (a build without threads: construct with TThreading::Inline): Give carries the
// command out at once on the caller's thread, Finish closes at once, and the caller calls
// Poll now and then (from its frame loop) for the check for silence a thread would make every
// half second. Nothing waits there, so nothing can hang.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TSoundCommand {
    enum TKind { kLoad, kPlay, kStop, kFree, kWave, kWaveStop, kBeep, kVoice, kVoiceStop, kSongs, kQuit };
    TKind Kind;
    std::string Path;  // kLoad, kWave: the file
    bool Loop = false;  // kPlay, kWave
    std::vector<uint8_t> Wave{};  // kVoice: a spoken piece, as a RIFF WAVE file
    std::vector<std::string> Paths{};  // kSongs: the songs the story names
};

// What carries the commands out; every call comes from one thread at a time.
class TSoundExecutor {
public:
    virtual ~TSoundExecutor() = default;
    // First thing: finds out whether there is sound at all (opens the device).
    virtual void Start() = 0;
    virtual void Do(const TSoundCommand& command) = 0;
    // Whether the device is open: then Idle is called every half second with nothing to do.
    virtual bool DeviceOpen() = 0;
    // Closes the device once nothing has sounded for a while.
    virtual void Idle() = 0;
    // Closes everything, for good.
    virtual void Finish() = 0;
    // Instead of Finish, on the worker's thread as it ends after the game gave it up: lets go
    // of what the thread itself holds, and of nothing the audio thread may still use.
    virtual void LeftBehind() {}
};

// How long a wait for the audio thread may take before the sound counts as hung:
// ZANBOLO_SOUND_WAIT_MS, or 2000 (with a line on standard error when it is not a number of
// milliseconds from 1 to 600000).
int SoundWaitLimitMs();

class TSoundWorker {
public:
    enum class TThreading { Thread, Inline };
    explicit TSoundWorker(TThreading threading);
    TSoundWorker(const TSoundWorker&) = delete;
    TSoundWorker& operator=(const TSoundWorker&) = delete;
    ~TSoundWorker();

    // Starts carrying out commands with this executor (which may keep a reference to this
    // worker, for Timed): on the worker's own thread, which holds `self` (this worker, in
    // the shared_ptr it lives in) until it ends, or inline here.
    void Run(std::shared_ptr<TSoundWorker> self, std::shared_ptr<TSoundExecutor> executor);

    // The game's side. Queues a command, first dropping those it makes moot: a load or a free
    // every song command before it, a stop the plays still waiting (so that nothing starts
    // after it), a wave or a wave stop the waves still waiting (each would be cut at once),
    // a voice stop the voice's pieces still waiting.
    // Nothing is queued once the sound has stopped answering.
    void Give(TSoundCommand command);
    // Drops what is still queued, asks the executor to close everything and waits for it,
    // unless it is stuck behind the audio thread: then the worker is left to it.
    void Finish();

    // For an executor's calls that may wait for the audio thread, or take as long as such a
    // wait may (converting a wave, reading a song's events): the wait is timed.
    template <typename F>
    void Timed(F call) {
        SetWaiting(true);
        call();
        SetWaiting(false);
    }

    // Whether the game has given the worker up: what it closes then must not be freed, the
    // program is ending around it.
    bool Abandoned();
    // Whether the sound has stopped answering (a wait for the audio thread went past the
    // limit): nothing queued is carried out any more.
    bool Hung();

    // Inline only: the check for silence, when half a second has passed since the last.
    void Poll();

    // Whether commands are still to be carried out (or the device is still being opened);
    // and a wait until there are none.
    bool Pending();
    void WaitUntilIdle();

private:
    using TClock = std::chrono::steady_clock;
    void Work();
    bool Serve();
    bool HungLocked();
    void SetWaiting(bool waiting);

    const bool FThreaded;
    const int FWaitLimitMs;
    std::shared_ptr<TSoundExecutor> FExecutor;
    std::thread FThread;
    TClock::time_point FLastPoll;

    // FLock guards the rest.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TSoundCommand> FCommands;
    bool FBusy = true;        // the worker is opening the device or carrying out a command
    bool FFinished = false;   // the executor has closed everything
    bool FAbandoned = false;  // the game has given the worker up
    bool FHung = false;
    TClock::time_point FWaitingSince;  // when the worker began to wait for the audio thread
};
