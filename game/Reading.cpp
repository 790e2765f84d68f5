#include "Reading.h"

#include <bitset>
#include <cctype>
#include <cstdio>
#include <deque>

#include "Application.h"
#include "Backend.h"
#include "Messages.h"
#include "MivoScript.h"
#include "ShiftJis.h"
#include "StoryPlace.h"
#include "Tell.h"
#include "Time.h"
#include "UnitBattle.h"
#include "UnitBmp.h"
#include "UnitCommon.h"
#include "Voice.h"

// The voice V switches on (Voice.h); tests put a voice of their own in its place.
std::function<TVoiceState()> VoiceState = [] {
    if (!ReadingAloud()) return TVoiceState::Off;
    return VoiceSpeaking() ? TVoiceState::Speaking : TVoiceState::Finished;
};

namespace {

struct TReading {
    TTextOut TextOut;
    std::deque<TStringDynArray> Pages;  // the pages shown in this run, the newest last
    // The page the backlog shows, counted back from the newest; 0: the story's own page.
    size_t Back = 0;
    bool SkipHeld = false;     // Ctrl is down
    bool SkipLatched = false;  // Tab switched skip on
    bool Auto = false;
    uint32_t PageShownAt = 0;  // when auto's wait on this page began
    bool VoiceHeard = false;   // the voice has finished this page ...
    uint32_t VoiceDoneAt = 0;  // ... at this time
    bool ShiftHeld = false;
    std::bitset<256> Taken;  // keys whose press was taken: their character and release too
};
TReading gReading;

// The keys work only while the story can be read on: not in a battle, after a lost one or
// at the story's end.
bool KeysWork() { return Script && !BattleActive && !GameOver && !Script->Finished(); }

std::string PageText(const TStringDynArray& lines, const char* lineEnd) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += lineEnd;
        text += Cp932ToUtf8(lines[i]);
    }
    return text;
}

void PrintPage(const TStringDynArray& lines) {
    // A line a text line, then an empty line.
    const std::string text = PageText(lines, "\n") + (lines.empty() ? "\n" : "\n\n");
    // A reader that has gone away (a closed pipe) costs the page nothing.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool CopyPage(const TStringDynArray& lines) {
    return HaveBackends() && SystemBackend().SetClipboardText(PageText(lines, "\n"));
}

void StartWaiting() {
    gReading.PageShownAt = timeGetTime();
    gReading.VoiceHeard = false;
}

// Shows the page `back` pages before the newest in the text window (0: the story's own).
void ShowBack(size_t back) {
    if (gReading.Pages.empty()) return;
    gReading.Back = back;
    DrawPageText(gReading.Pages[gReading.Pages.size() - 1 - back]);
    // The reader has been away from the page: auto's wait starts again.
    if (back == 0) StartWaiting();
}

void SetSkip(bool held, bool latched) {
    if (held == gReading.SkipHeld && latched == gReading.SkipLatched) return;
    const bool was = Skipping();
    gReading.SkipHeld = held;
    gReading.SkipLatched = latched;
    if (Skipping() != was) InvalidateFrame();
    if (Skipping() && gReading.Back) ShowBack(0);
}

void StopSkip() { SetSkip(false, false); }

// Turns the page as Enter does; false when that raised (the error has been told).
bool TurnPage() {
    try {
        Script->Advance();
        return true;
    } catch (...) {
        Application.HandleException();
        return false;
    }
}

// Whether auto's wait on the page is over.
bool AutoDue(uint32_t now) {
    const TVoiceState voice = VoiceState ? VoiceState() : TVoiceState::Off;
    if (voice == TVoiceState::Off)
        return ElapsedMs(now, gReading.PageShownAt) >=
               int32_t(AutoDelayMs(gReading.Pages.empty() ? TStringDynArray{}
                                                          : gReading.Pages.back()));
    if (voice == TVoiceState::Speaking) {
        gReading.VoiceHeard = false;
        return false;
    }
    if (!gReading.VoiceHeard) {
        gReading.VoiceHeard = true;
        gReading.VoiceDoneAt = now;
    }
    return ElapsedMs(now, gReading.VoiceDoneAt) >= int32_t(kAutoAfterVoiceMs);
}

void SwitchClipboard() {
    gReading.TextOut.Clipboard = !gReading.TextOut.Clipboard;
    if (!gReading.TextOut.Clipboard) {
        Tell("the pages' text no longer goes to the clipboard (Shift+C sends it again)");
        return;
    }
    // The page on screen goes at once, so the reader need not wait for the next one.
    if (!gReading.Pages.empty() && !CopyPage(gReading.Pages.back())) {
        gReading.TextOut.Clipboard = false;
        Tell("there is no clipboard here to put the pages' text into");
        return;
    }
    Tell("each page's text goes to the clipboard (Shift+C stops it)");
}

// Acts on a reader key going down; false for a key that is no reader key now.
bool ActOnKey(uint16_t key, bool repeat) {
    const bool works = KeysWork();
    switch (key) {
        case VK_PRIOR:  // further back, as far as the oldest page kept
            if (works && gReading.Back + 1 < gReading.Pages.size()) ShowBack(gReading.Back + 1);
            return true;
        case VK_NEXT:  // forward again; past the newest page, the story's own
            if (works && gReading.Back > 0) ShowBack(gReading.Back - 1);
            return true;
        case VK_CONTROL:
            if (works && !repeat) SetSkip(true, gReading.SkipLatched);
            return true;
        case VK_TAB:
            if (works && !repeat) SetSkip(gReading.SkipHeld, !gReading.SkipLatched);
            return true;
        case 'A':
            if (works && !repeat) {
                gReading.Auto = !gReading.Auto;
                StartWaiting();
                InvalidateFrame();
            }
            return true;
        case 'C':
            if (!gReading.ShiftHeld) return false;
            if (works && !repeat) SwitchClipboard();
            return true;
        case VK_RETURN:
        case VK_ESCAPE:
            // Back where the story stands, without turning its page.
            if (!gReading.Back) return false;
            ShowBack(0);
            return true;
        default:
            return false;
    }
}

}  // namespace

uint32_t AutoDelayMs(const TStringDynArray& lines) {
    uint32_t characters = 0;
    for (const std::string& line : lines)
        for (size_t pos = 0; pos < line.size(); pos += SjisCharLength(line, pos)) ++characters;
    return kAutoBaseMs + kAutoPerCharacterMs * characters;
}

void StartReading(const TTextOut& textOut) {
    gReading = TReading{};
    gReading.TextOut = textOut;
    Application.ReaderKeys = HandleReadingKey;
}

void StopReading() {
    Application.ReaderKeys = nullptr;
    gReading = TReading{};
}

void ReadingPageShown(const TStringDynArray& lines) {
    gReading.Pages.push_back(lines);
    if (gReading.Pages.size() > kBacklogPages) gReading.Pages.pop_front();
    gReading.Back = 0;  // the story has moved on: its page is the one shown
    StartWaiting();
    if (gReading.TextOut.Stdout) PrintPage(lines);
    if (gReading.TextOut.Clipboard) CopyPage(lines);
}

void ReadingTick() {
    if (!KeysWork()) {
        StopSkip();
        return;
    }
    if (gReading.Back) return;  // the story waits while the reader looks back
    if (Skipping()) {
        // Only a page whose next page was read before is turned, so the skip stops on the
        // furthest page read (the next Enter shows the first page not read before), never
        // turns past the story's last page, and stops at a battle (which ends KeysWork).
        if (Script->Advances() + 1 > FurthestPageRead() || !TurnPage()) StopSkip();
        return;
    }
    if (gReading.Auto && AutoDue(timeGetTime())) {
        if (!TurnPage()) {
            gReading.Auto = false;  // an error at every turn: the reader takes over
            InvalidateFrame();
        }
    }
}

bool HandleReadingKey(const TBackendEvent& event) {
    using TKind = TBackendEvent::TKind;
    if (event.Key == VK_SHIFT && event.Kind != TKind::Char) {
        gReading.ShiftHeld = event.Kind == TKind::KeyDown;
        return false;
    }
    if (event.AltHeld || event.Key >= gReading.Taken.size()) return false;
    switch (event.Kind) {
        case TKind::KeyDown:
            if (!ActOnKey(event.Key, event.Repeat)) return false;
            gReading.Taken.set(event.Key);
            return true;
        case TKind::Char: {
            // A character's key: the letters' keys are their capitals.
            const uint16_t key = uint16_t(std::toupper(event.Key));
            return key < gReading.Taken.size() && gReading.Taken.test(key);
        }
        case TKind::KeyUp:
            if (event.Key == VK_CONTROL) SetSkip(false, gReading.SkipLatched);
            if (!gReading.Taken.test(event.Key)) return false;
            gReading.Taken.reset(event.Key);
            return true;
        default:
            return false;
    }
}

bool BacklogShown() { return gReading.Back > 0; }

bool Skipping() { return gReading.SkipHeld || gReading.SkipLatched; }

bool AutoOn() { return gReading.Auto; }
