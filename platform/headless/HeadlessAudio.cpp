#include "HeadlessAudio.h"

std::unique_ptr<THeadlessAudio> CreateHeadlessAudio() { return std::make_unique<THeadlessAudio>(); }

void THeadlessAudio::Record(THeadlessAudioEvent::TKind kind, const std::string& file, bool loop,
                            float gain) {
    Events.push_back({kind, file, loop, gain});
    if (OnEvent) OnEvent(Events.back());
}

void THeadlessAudio::MidiLoad(const std::string& nativePath) {
    FSong = nativePath;
    Record(THeadlessAudioEvent::TKind::MidiLoad, nativePath);
}

void THeadlessAudio::MidiPlay(bool loop) {
    Record(THeadlessAudioEvent::TKind::MidiPlay, FSong, loop);
}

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
