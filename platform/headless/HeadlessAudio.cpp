/*
 * Answers the calls that play, stop or set the volume by appending an event to Events and showing
 * it to OnEvent, so that a run's sound can be compared as data. MidiPlay is given no path, so
 * FSong carries it over from MidiLoad. Speech also has a length: Speak notes its start on the
 * system backend's clock, and Speaking measures against that clock. ToJson turns one event into
 * text.
 */
#include "HeadlessAudio.h"

#include <algorithm>
#include <cstdio>

#include "EventWriter.h"
#include "ShiftJis.h"

std::unique_ptr<THeadlessAudio> CreateHeadlessAudio() { return std::make_unique<THeadlessAudio>(); }

void THeadlessAudio::Record(THeadlessAudioEvent::TKind kind, const std::string& file, bool loop,
                            float gain) {
    Events.push_back({kind, file, loop, gain});
    // The event is stored before the hook runs, and the hook gets a reference into Events. A later
    // push_back can move the elements, so a listener must copy what it wants to keep.
    if (OnEvent) OnEvent(Events.back());
}

void THeadlessAudio::MidiLoad(const std::string& nativePath) {
    FSong = nativePath;
    Record(THeadlessAudioEvent::TKind::MidiLoad, nativePath);
}

void THeadlessAudio::MidiPlay(bool loop) {
    Record(THeadlessAudioEvent::TKind::MidiPlay, FSong, loop);
}

// FSong stays set, so a MidiPlay after a stop names the same song again.
void THeadlessAudio::MidiStop() { Record(THeadlessAudioEvent::TKind::MidiStop); }

void THeadlessAudio::MidiFree() {
    FSong.clear();
    Record(THeadlessAudioEvent::TKind::MidiFree);
}

void THeadlessAudio::WavePlay(const std::string& nativePath, bool loop) {
    Record(THeadlessAudioEvent::TKind::WavePlay, nativePath, loop);
}

void THeadlessAudio::WaveStop() { Record(THeadlessAudioEvent::TKind::WaveStop); }

void THeadlessAudio::Beep() { Record(THeadlessAudioEvent::TKind::Beep); }

// Only called when the player changes the volume, or starts at a level other than the game's
// own, so a run at the game's own level records what it always has.
void THeadlessAudio::SetVolume(float gain) {
    Record(THeadlessAudioEvent::TKind::Volume, {}, false, gain);
}

void THeadlessAudio::Speak(const std::vector<std::string>& linesUtf8) {
    std::string text;
    uint32_t characters = 0;
    for (const std::string& line : linesUtf8) {
        text += (text.empty() ? "" : "\n") + line;
        // Counts characters, not bytes. The step is at least 1, so a length of 0 cannot keep the
        // loop in place.
        for (size_t at = 0; at < line.size(); ++characters)
            at += std::max<size_t>(1, Utf8CharLength(line, at));
    }
    FSpeaking = true;
    FSpeechStart = HaveBackends() ? SystemBackend().Milliseconds() : 0;
    // Ten characters take 1500 ms; no characters give 0, which Speaking finds over at once when
    // there is a clock.
    FSpeechLength = characters * kSpeechMsPerChar;
    Record(THeadlessAudioEvent::TKind::Speak, text);
}

void THeadlessAudio::StopSpeaking() {
    FSpeaking = false;
    Record(THeadlessAudioEvent::TKind::SpeakStop);
}

bool THeadlessAudio::Speaking() {
    // The unsigned difference holds across the clock's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
    // Speech that runs out is noticed only here and records no SpeakStop. Without backends it
    // lasts until StopSpeaking.
    if (FSpeaking && HaveBackends() &&
        SystemBackend().Milliseconds() - FSpeechStart >= FSpeechLength)
        FSpeaking = false;
    return FSpeaking;
}

std::string ToJson(const THeadlessAudioEvent& event) {
    struct TShape {
        const char* Head;  // the fixed start of the object
        bool HasFile, HasLoop;
    };
    // In the order of THeadlessAudioEvent::TKind.
    static const TShape kShapes[] = {
        {"{\"ev\":\"midi\",\"op\":\"load\"", true, false},
        {"{\"ev\":\"midi\",\"op\":\"play\"", true, true},
        {"{\"ev\":\"midi\",\"op\":\"stop\"", false, false},
        {"{\"ev\":\"midi\",\"op\":\"free\"", false, false},
        {"{\"ev\":\"wave\",\"op\":\"play\"", true, true},
        {"{\"ev\":\"wave\",\"op\":\"stop\"", false, false},
        {"{\"ev\":\"beep\"", false, false},
        {"{\"ev\":\"volume\"", false, false},
        {"{\"ev\":\"voice\",\"op\":\"speak\"", false, false},
        {"{\"ev\":\"voice\",\"op\":\"stop\"", false, false},
    };
    // The kind is the row number, so a new kind needs its row at the same place in the table.
    const TShape& shape = kShapes[static_cast<size_t>(event.Kind)];
    std::string out = shape.Head;
    if (shape.HasFile) {
        out += ",\"file\":" + JsonString(event.File);
    }
    if (shape.HasLoop) out += event.Loop ? ",\"loop\":true" : ",\"loop\":false";
    // Speak's row has HasFile false because its File holds spoken text, which goes under "text"
    // instead.
    if (event.Kind == THeadlessAudioEvent::TKind::Speak) out += ",\"text\":" + JsonString(event.File);
    if (event.Kind == THeadlessAudioEvent::TKind::Volume) {
        char gain[32];
        std::snprintf(gain, sizeof gain, ",\"gain\":%.4f", double(event.Gain));
        out += gain;
    }
    return out + '}';
}
