#include "HeadlessAudio.h"

std::unique_ptr<THeadlessAudio> CreateHeadlessAudio() { return std::make_unique<THeadlessAudio>(); }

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
