#include "OpenJTalk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ShiftJis.h"

extern char** environ;

const char* const kOpenJTalkPackages =
    "open-jtalk open-jtalk-mecab-naist-jdic hts-voice-nitech-jp-atr503-m001";

namespace {

constexpr const char* kProgramName = "open_jtalk";
constexpr const char* kDictionary = "/var/lib/mecab/dic/open-jtalk/naist-jdic";
constexpr const char* kVoice =
    "/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice";

// A line of speech is a few hundred kilobytes; what says more is not a line's wave.
constexpr size_t kMaxWaveBytes = 32u << 20;
constexpr size_t kMaxErrorBytes = 4096;

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The program as the shell would find it on the PATH (an empty entry is the current folder).
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(':', at), list.size());
        std::string folder = list.substr(at, end - at);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

std::string Install(const std::string& what) {
    return what + "; install the packages " + kOpenJTalkPackages +
           " (the voice is in Debian's contrib)";
}

struct TPipe {
    int Read = -1, Write = -1;
    bool Open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        Read = ends[0];
        Write = ends[1];
        return true;
    }
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~TPipe() {
        Close(Read);
        Close(Write);
    }
};

// Writes all of text, or gives up when the reader has gone (the program ended early): the
// write then fails with EPIPE, and the SIGPIPE it raises is kept from this thread and taken
// back, so that the game is not ended by it.
void WriteAll(int fd, const std::string& text) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    bool broken = false;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = errno == EPIPE;
            break;
        }
        done += size_t(n);
    }
    if (broken) {
        const timespec none = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Reads the program's standard output and standard error to their ends, each within its cap
// (what goes over is read and dropped, so that the program is never left blocked on a full
// pipe).
void ReadBoth(int out, int err, std::vector<uint8_t>& wave, std::string& errors, bool& tooLong) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    uint8_t buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                continue;
            }
            if (i == 0) {
                if (wave.size() + size_t(n) > kMaxWaveBytes) tooLong = true;
                else wave.insert(wave.end(), buffer, buffer + n);
            } else if (errors.size() < kMaxErrorBytes) {
                errors.append(reinterpret_cast<const char*>(buffer), size_t(n));
            }
        }
    }
}

// The program's first line that says something, for a message.
std::string FirstLine(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // The dictionary's and the voice's warnings about one odd word are no reason.
        if (!line.empty() && line.rfind("WARNING", 0) != 0) return line;
        at = end + 1;
    }
    return {};
}

}  // namespace

bool FindOpenJTalk(TOpenJTalkSetup& setup, std::string& problem) {
    setup.Program = FindOnPath(kProgramName);
    if (setup.Program.empty()) {
        problem = Install(std::string(kProgramName) + " is not on the PATH");
        return false;
    }
    setup.Dictionary = kDictionary;
    if (!IsFolder(setup.Dictionary)) {
        problem = Install("Open JTalk's dictionary " + setup.Dictionary + " is not there");
        return false;
    }
    const char* named = std::getenv("ZANBOLO_VOICE");
    if (named && *named) {
        setup.Voice = named;
        if (!IsFile(setup.Voice)) {
            problem = "ZANBOLO_VOICE names " + setup.Voice + ", which is not a voice file";
            return false;
        }
    } else {
        setup.Voice = kVoice;
        if (!IsFile(setup.Voice)) {
            problem = Install("Open JTalk's voice " + setup.Voice + " is not there");
            return false;
        }
    }
    return true;
}

TOpenJTalk::~TOpenJTalk() {
    if (FSpare.Pid <= 0) return;
    kill(FSpare.Pid, SIGKILL);
    TPipe::Close(FSpare.In);
    TPipe::Close(FSpare.Out);
    TPipe::Close(FSpare.Err);
    while (waitpid(FSpare.Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool TOpenJTalk::Start(TRun& run, std::string& why) {
    TPipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        why = std::string("no pipe to ") + kProgramName + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.Write, 2);
    const char* argv[] = {kProgramName,          "-x", FSetup.Dictionary.c_str(), "-m",
                          FSetup.Voice.c_str(), "-ow", "/dev/stdout",            nullptr};
    const int failed = posix_spawn(&run.Pid, FSetup.Program.c_str(), &actions, nullptr,
                                   const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        run.Pid = 0;
        why = "cannot start " + FSetup.Program + ": " + std::strerror(failed);
        return false;
    }
    std::swap(run.In, in.Write);
    std::swap(run.Out, out.Read);
    std::swap(run.Err, err.Read);
    return true;
}

bool TOpenJTalk::Say(const std::string& utf8, std::vector<uint8_t>& wave, std::string& why,
                     bool& cancelled) {
    wave.clear();
    cancelled = false;
    // The run started ahead has loaded its dictionary and voice already.
    TRun run = FSpare;
    FSpare = TRun();
    if (run.Pid <= 0 && !Start(run, why)) return false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FChild = run.Pid;
        if (FCancelled) kill(FChild, SIGKILL);
    }
    // One line: the program reads its text up to the first line end.
    std::string text = utf8;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    WriteAll(run.In, text + "\n");
    TPipe::Close(run.In);
    std::string errors;
    bool tooLong = false;
    ReadBoth(run.Out, run.Err, wave, errors, tooLong);
    TPipe::Close(run.Out);
    TPipe::Close(run.Err);
    int status = 0;
    // The child is waited for only here, so that until then its number stays its own and
    // Cancel cannot signal another process.
    while (waitpid(run.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        FChild = 0;
        cancelled = FCancelled;
    }
    // The next line's run starts now, so that it is ready when its line comes (a new page's
    // first piece above all); a program that cannot be started is told at that line.
    std::string ignored;
    Start(FSpare, ignored);
    if (cancelled) {
        why = "cut off";
        return false;
    }
    const std::string said = FirstLine(errors);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = kProgramName + std::string(WIFEXITED(status)
                                             ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                             : " was ended by signal " + std::to_string(WTERMSIG(status)));
        if (!said.empty()) why += ": " + said;
        return false;
    }
    if (tooLong) {
        why = std::string(kProgramName) + " gave more than a line's wave";
        return false;
    }
    if (wave.size() < 44 || std::memcmp(wave.data(), "RIFF", 4) != 0) {
        why = std::string(kProgramName) + " gave no wave" + (said.empty() ? "" : ": " + said);
        return false;
    }
    return true;
}

void TOpenJTalk::Reset() {
    std::lock_guard<std::mutex> lock(FLock);
    FCancelled = false;
}

void TOpenJTalk::Cancel() {
    std::lock_guard<std::mutex> lock(FLock);
    FCancelled = true;
    if (FChild > 0) kill(FChild, SIGKILL);
}

namespace {

bool IsHiragana(char32_t c) { return c >= 0x3041 && c <= 0x309F; }
bool IsKanjiOrKatakana(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005 || (c >= 0x30A0 && c <= 0x30FF);
}
bool IsBlank(char32_t c) { return c == ' ' || c == 0x3000; }
bool EndsPhrase(char32_t c) {
    static const char32_t kMarks[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, '!', '?',
                                      ',',    '.',    0x300D, 0x300F, 0xFF09, ')',    0x2026};
    for (char32_t mark : kMarks)
        if (c == mark) return true;
    return IsBlank(c);
}
bool OpensPhrase(char32_t c) { return c == 0x300C || c == 0x300E || c == 0xFF08 || c == '('; }

// Where the first piece of a line ends, in bytes; the whole line when no phrase ends early.
size_t FirstPieceEnd(const std::string& line) {
    std::vector<char32_t> chars;
    std::vector<size_t> ends;  // the byte after each character
    for (size_t at = 0; at < line.size();) {
        char32_t c = 0;
        const size_t length = std::max<size_t>(1, Utf8CharLength(line, at, &c));
        at += length;
        chars.push_back(c);
        ends.push_back(at);
    }
    size_t strong = 0, weak = 0, later = 0;  // in characters; 0 for none
    size_t said = 0;  // characters that are not blanks, so far
    for (size_t b = 1; b < chars.size(); ++b) {
        if (!IsBlank(chars[b - 1])) ++said;
        if (said < 2) continue;
        const bool isStrong = EndsPhrase(chars[b - 1]) || OpensPhrase(chars[b]);
        const bool isWeak = IsHiragana(chars[b - 1]) && IsKanjiOrKatakana(chars[b]);
        if (!isStrong && !isWeak) continue;
        if (b <= kMaxFirstPiece) {
            if (isStrong) strong = b;
            else weak = b;
        } else if (later == 0) {
            later = b;
        }
    }
    const size_t b = strong ? strong : weak ? weak : later;
    return b ? ends[b - 1] : line.size();
}

}  // namespace

std::vector<std::string> SpeechPieces(const std::vector<std::string>& linesUtf8) {
    std::vector<std::string> pieces;
    for (const std::string& line : linesUtf8) {
        if (line.empty()) continue;
        if (pieces.empty()) {
            const size_t end = FirstPieceEnd(line);
            pieces.push_back(line.substr(0, end));
            if (end < line.size()) pieces.push_back(line.substr(end));
        } else {
            pieces.push_back(line);
        }
    }
    return pieces;
}
