#include "Voice.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Backend.h"
#include "ShiftJis.h"
#include "Tell.h"

namespace {

bool gOn = false;
TStringDynArray gPage;  // the page shown last, as the story has it

// The page's lines as the voice says them; lines of blanks alone are left out.
std::vector<std::string> SpokenLines(const TStringDynArray& page) {
    std::vector<std::string> lines;
    for (const std::string& line : page) {
        if (TrimBlanks(line).empty()) continue;
        lines.push_back(SpokenText(Cp932ToUtf8(line)));
    }
    return lines;
}

void SayPage() {
    if (!HaveBackends()) return;
    const std::vector<std::string> lines = SpokenLines(gPage);
    if (lines.empty()) {
        AudioBackend().StopSpeaking();
    } else {
        AudioBackend().Speak(lines);
    }
}

}  // namespace

void StartVoice() {
    gOn = false;
    gPage.clear();
}

bool HandleVoiceKey(const TBackendEvent& event) {
    if (event.AltHeld) return false;
    using TKind = TBackendEvent::TKind;
    switch (event.Kind) {
        case TKind::Char:
            return event.Key == 'v' || event.Key == 'V';
        case TKind::KeyUp:
            return event.Key == 'V';
        case TKind::KeyDown:
            if (event.Key != 'V') return false;
            break;
        default:
            return false;
    }
    if (event.Repeat) return true;
    if (gOn) {
        gOn = false;
        if (HaveBackends()) AudioBackend().StopSpeaking();
        Tell("reading aloud off");
        return true;
    }
    const std::string problem = HaveBackends() ? AudioBackend().VoiceProblem() : "no sound";
    if (!problem.empty()) {
        Tell("cannot read aloud: " + problem);
        return true;
    }
    gOn = true;
    Tell("reading aloud (V stops)");
    SayPage();
    return true;
}

void ReadPageAloud(const TStringDynArray& lines) {
    gPage = lines;
    if (gOn) SayPage();
}

bool ReadingAloud() { return gOn; }

bool VoiceSpeaking() { return gOn && HaveBackends() && AudioBackend().Speaking(); }

std::string SpokenText(const std::string& utf8) {
    // What the story's marks stand for. The arrows name the keys of the battle's hands
    // ("←がグー" is "the left one is rock"); the wave dash draws a vowel out as the long
    // mark does; the long dash is a pause.
    static const std::pair<const char*, const char*> kNames[] = {
        {"\xE2\x86\x90", "\xE3\x81\xB2\xE3\x81\xA0\xE3\x82\x8A"},  // ← ひだり
        {"\xE2\x86\x92", "\xE3\x81\xBF\xE3\x81\x8E"},              // → みぎ
        {"\xE2\x86\x91", "\xE3\x81\x86\xE3\x81\x88"},              // ↑ うえ
        {"\xE2\x86\x93", "\xE3\x81\x97\xE3\x81\x9F"},              // ↓ した
        {"\xEF\xBD\x9E", "\xE3\x83\xBC"},                          // ～ ー
        {"\xE3\x80\x9C", "\xE3\x83\xBC"},                          // 〜 ー
        {"\xE2\x80\x95", "\xE3\x80\x81"},                          // ― 、
        {"\xE2\x80\x94", "\xE3\x80\x81"},                          // — 、
    };
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        bool named = false;
        for (const auto& name : kNames) {
            const std::string mark = name.first;
            if (utf8.compare(at, mark.size(), mark) == 0) {
                // A run of long dashes is one pause.
                const std::string word = name.second;
                if (!(word == "\xE3\x80\x81" && out.size() >= word.size() &&
                      out.compare(out.size() - word.size(), word.size(), word) == 0))
                    out += word;
                at += mark.size();
                named = true;
                break;
            }
        }
        if (named) continue;
        const size_t length = std::max<size_t>(1, Utf8CharLength(utf8, at));
        out.append(utf8, at, length);
        at += length;
    }
    return out;
}
