// Open JTalk, the Japanese speech synthesiser, run as a program: found on the PATH when the
// player switches the voice on, with its dictionary and a voice where Debian's packages put
// them (ZANBOLO_VOICE names another .htsvoice file).
//
// Offers: FindOpenJTalk, which says what is missing in one line naming the packages to
// install; TOpenJTalk, which makes one line's wave (Say) and can be cut off from another
// thread (Cancel); and SpeechPieces, how a page is cut into what is said one after another.
// Depends on: POSIX (posix_spawn, pipes, poll), nothing of SDL.
// Used by: the desktop's voice (SdlVoice.cpp).
//
// Each line is one run of the program: the text goes to its standard input and the wave comes
// back on its standard output. It is never started through a shell, and no text from the
// story is ever on its command line.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

struct TOpenJTalkSetup {
    std::string Program;     // the program, found on the PATH
    std::string Dictionary;  // the dictionary's folder
    std::string Voice;       // the .htsvoice file
};

// Finds the program, the dictionary and the voice; false with a one-line problem (what is
// missing, and the packages to install) when one of them is not there.
bool FindOpenJTalk(TOpenJTalkSetup& setup, std::string& problem);

// The Debian packages the voice needs.
extern const char* const kOpenJTalkPackages;

class TOpenJTalk {
public:
    explicit TOpenJTalk(TOpenJTalkSetup setup) : FSetup(std::move(setup)) {}
    // Ends the run started ahead.
    ~TOpenJTalk();
    TOpenJTalk(const TOpenJTalk&) = delete;
    TOpenJTalk& operator=(const TOpenJTalk&) = delete;

    // Says one line (UTF-8) into a RIFF WAVE file's bytes; from one thread at a time. Each
    // run of the program is started one line ahead and waits for its line, so that loading
    // the dictionary and the voice is done before the line comes. False with the reason (the
    // program's own first line on standard error, or how it ended) when it made none, also
    // when it was cancelled (cancelled is then true).
    bool Say(const std::string& utf8, std::vector<uint8_t>& wave, std::string& why,
             bool& cancelled);
    // Ends the run in progress at once, and every run of a Say until Reset; from any thread.
    void Cancel();
    void Reset();

private:
    struct TRun {
        pid_t Pid = 0;
        int In = -1, Out = -1, Err = -1;  // its standard input, output and error
    };
    bool Start(TRun& run, std::string& why);

    const TOpenJTalkSetup FSetup;
    TRun FSpare;  // the next line's run, started ahead (Say's thread only)
    std::mutex FLock;
    pid_t FChild = 0;  // the run in progress, not yet waited for
    bool FCancelled = false;
};

// What a page is said as, piece by piece: each line is a piece, but the first line's first
// phrase is said on its own before the rest of it, so that the voice starts soon (a line of
// fourteen characters takes the synthesiser about twice as long as a phrase of four). A
// phrase ends after a comma, a full stop, a closing bracket or a blank, before an opening
// bracket, or where a run of hiragana (a particle) meets a kanji or katakana; the first piece
// is the longest such start of at most kMaxFirstPiece characters, or the first line whole.
constexpr size_t kMaxFirstPiece = 6;
std::vector<std::string> SpeechPieces(const std::vector<std::string>& linesUtf8);
