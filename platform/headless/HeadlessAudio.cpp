#include "HeadlessAudio.h"

#include <cstdio>

std::unique_ptr<THeadlessAudio> CreateHeadlessAudio() { return std::make_unique<THeadlessAudio>(); }

namespace {

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string ToJson(const THeadlessAudioEvent& event) {
    struct TShape {
        const char* Head;  // the fixed start of the object
        bool HasFile, HasLoop;
    };
    // In the order of THeadlessAudioEvent::Kind.
    static const TShape kShapes[] = {
        {"{\"ev\":\"midi\",\"op\":\"load\"", true, false},
        {"{\"ev\":\"midi\",\"op\":\"play\"", true, true},
        {"{\"ev\":\"midi\",\"op\":\"stop\"", false, false},
        {"{\"ev\":\"midi\",\"op\":\"free\"", false, false},
        {"{\"ev\":\"wave\",\"op\":\"play\"", true, true},
        {"{\"ev\":\"wave\",\"op\":\"stop\"", false, false},
        {"{\"ev\":\"beep\"", false, false},
    };
    const TShape& shape = kShapes[static_cast<size_t>(event.Kind_)];
    std::string out = shape.Head;
    if (shape.HasFile) {
        out += ",\"file\":";
        AppendJsonString(out, event.File);
    }
    if (shape.HasLoop) out += event.Loop ? ",\"loop\":true" : ",\"loop\":false";
    return out + '}';
}

void THeadlessAudio::Record(THeadlessAudioEvent::Kind kind, const std::string& file, bool loop) {
    Events.push_back({kind, file, loop});
    if (OnEvent) OnEvent(Events.back());
}

void THeadlessAudio::MidiLoad(const std::string& nativePath) {
    FSong = nativePath;
    Record(THeadlessAudioEvent::Kind::MidiLoad, nativePath);
}

void THeadlessAudio::MidiPlay(bool loop) {
    Record(THeadlessAudioEvent::Kind::MidiPlay, FSong, loop);
}

void THeadlessAudio::MidiStop() { Record(THeadlessAudioEvent::Kind::MidiStop); }

void THeadlessAudio::MidiFree() {
    FSong.clear();
    Record(THeadlessAudioEvent::Kind::MidiFree);
}

void THeadlessAudio::WavePlay(const std::string& nativePath, bool loop) {
    Record(THeadlessAudioEvent::Kind::WavePlay, nativePath, loop);
}

void THeadlessAudio::WaveStop() { Record(THeadlessAudioEvent::Kind::WaveStop); }

void THeadlessAudio::Beep() { Record(THeadlessAudioEvent::Kind::Beep); }
