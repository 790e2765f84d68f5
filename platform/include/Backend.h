// The seam between the platform stand-ins and the machine underneath.
//
// Everything the platform layer needs from the outside world goes through these two
// small interfaces. There are three sets of implementations: platform/sdl/ (a real window,
// real sound), platform/web/ (the same in a browser's page) and platform/headless/ (a
// virtual clock, scripted keys, recorded output). The program picks one at start; nothing
// above platform/ ever sees a backend type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One input event, already in the platform's terms (virtual-key codes).
struct TBackendEvent {
    enum class TKind : uint8_t {
        KeyDown,    // a key went down, or an auto-repeat of a held key
        KeyUp,
        Char,       // a character typed (code in Key)
        Close,      // the user asked to close the window
        Expose,     // the window needs its last picture again
    };
    TKind Kind = TKind::KeyDown;
    uint16_t Key = 0;      // virtual-key code (VK_RETURN 0x0D, VK_LEFT 0x25 ...) or character
    bool AltHeld = false;  // Alt was held (the platform picks the system forms from this)
    bool Repeat = false;   // an auto-repeat of a held key
};

// A line of the text the window shows, where it lies: the top-left of its first character
// cell and its width, in client pixels.
struct TShownTextLine {
    std::string Utf8;
    int X = 0, Y = 0, Width = 0;
};

// Clock, input, the one window and message boxes.
class TSystemBackend {
public:
    virtual ~TSystemBackend() = default;

    // The millisecond counter. It wraps at 2^32; callers take unsigned differences.
    virtual uint32_t Milliseconds() = 0;
    // The same clock to the microsecond, for measuring lateness; Milliseconds() is its
    // value / 1000 taken modulo 2^32.
    virtual uint64_t Microseconds() { return uint64_t(Milliseconds()) * 1000; }

    // Takes the next pending event without waiting; false when none is pending.
    virtual bool PollEvent(TBackendEvent& event) = 0;

    // Blocks until an event is pending or timeoutMs have passed, whichever is first.
    // The headless backend moves its virtual clock forward instead of sleeping.
    virtual void WaitEvent(uint32_t timeoutMs) = 0;

    // The window. Created hidden with the given title and client size; false (with a
    // message on standard error) when no display can be opened.
    virtual bool CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight) = 0;
    virtual void ShowWindow() = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetWindowPosition(int left, int top) = 0;   // outer frame's top-left
    // The frame around the client area as the window manager reports it (0 without one).
    virtual void GetBorders(int& left, int& top, int& right, int& bottom) = 0;
    virtual void GetScreenSize(int& width, int& height) = 0;

    // Shows the client area: rows of blue, green, red bytes, top row first.
    virtual void PresentClient(const uint8_t* bgr, int width, int height, int stride) = 0;

    // A modal message box (the default exception report).
    virtual void ShowMessageBox(const std::string& titleUtf8, const std::string& textUtf8) = 0;

    // The text the client area now shows in its text window, for what reads text rather than
    // pixels (a web page's screen readers, dictionaries and copying): its lines in the font
    // the game draws them in, cellHeight pixels tall, bold or not. A backend with no such
    // readers ignores it.
    virtual void ShowText(const std::vector<TShownTextLine>& lines, int cellHeight, bool bold) {
        (void)lines, (void)cellHeight, (void)bold;
    }

    // Puts the text into the clipboard and, where the system has one, the primary selection
    // (what a middle click pastes); false for a backend without a clipboard.
    virtual bool SetClipboardText(const std::string& textUtf8) {
        (void)textUtf8;
        return false;
    }

    // Whether the user has asked from outside the program for it to end (a quit signal): the
    // next PollEvent gives the Close it stands for. Long work that polls no events (loading a
    // story) asks this to stop early. Cheap enough to ask often.
    virtual bool QuitRequested() { return false; }
};

// Music, wave effects and the message beep. Every call returns at once; playback runs in
// the background. A file that cannot be played is silence, never an error.
class TAudioBackend {
public:
    virtual ~TAudioBackend() = default;
    virtual void MidiLoad(const std::string& nativePath) = 0;   // becomes the next song
    virtual void MidiPlay(bool loop) = 0;
    virtual void MidiStop() = 0;
    virtual void MidiFree() = 0;
    // The songs the story names, before the first is loaded: a backend may get ready for
    // them (the SDL one loads only what of its SoundFont they need). Ignored by default.
    virtual void MidiSongs(const std::vector<std::string>& nativePaths) { (void)nativePaths; }
    virtual void WavePlay(const std::string& nativePath, bool loop) = 0;  // cuts the last one
    virtual void WaveStop() = 0;
    virtual void Beep() = 0;
    // The player's volume: a factor on everything the game sounds, from 0 (mute) to 1 (the
    // game's own level, the loudest). It takes effect at once, also on what is playing. A
    // backend without a volume of its own ignores it.
    virtual void SetVolume(float gain) { (void)gain; }

    // Reading aloud. VoiceProblem says in one line why this backend cannot speak (what to
    // install), or is empty when it can; it may look for programs and files, so it is asked
    // when the player switches the voice on, not every page. Speak says the lines (UTF-8, its
    // symbols already given spoken names) one after the other, through the game's sound and
    // at the player's volume, cutting what was being said; StopSpeaking cuts it. Speaking
    // tells whether anything of the last Speak is still to be heard; it is cheap and takes
    // no wait.
    virtual std::string VoiceProblem() { return "this build of the game has no voice"; }
    virtual void Speak(const std::vector<std::string>& linesUtf8) { (void)linesUtf8; }
    virtual void StopSpeaking() {}
    virtual bool Speaking() { return false; }
};

// The active backend. SetBackends takes ownership; the program sets them once at start,
// tests set them per fixture.
TSystemBackend& SystemBackend();
TAudioBackend& AudioBackend();
void SetBackends(std::unique_ptr<TSystemBackend> system, std::unique_ptr<TAudioBackend> audio);
bool HaveBackends();
