// The headless audio backend: plays nothing and records every call in order, for tests and
// the replay tool.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Headless.h"

struct THeadlessAudioEvent {
    enum class TKind : uint8_t {
        MidiLoad,
        MidiPlay,
        MidiStop,
        MidiFree,
        WavePlay,
        WaveStop,
        Beep,
        Volume,  // the player's volume changed (SetVolume); never at the game's own level
        Speak,      // lines read aloud (File holds them, one a line)
        SpeakStop,  // what was being read cut off
    };
    TKind Kind = TKind::Beep;
    // The file as the game named it, mapped to a native path ('/' separators, UTF-8).
    // For MidiPlay, the song loaded last (empty when none is loaded).
    std::string File;
    bool Loop = false;  // MidiPlay and WavePlay
    float Gain = 1;     // Volume

    bool operator==(const THeadlessAudioEvent& other) const {
        return Kind == other.Kind && File == other.File && Loop == other.Loop &&
               Gain == other.Gain;
    }
};

// A recorded sound call as one JSON object, such as
// {"ev":"midi","op":"play","file":"dat/hill.mid","loop":true}, {"ev":"wave","op":"stop"} or
// {"ev":"beep"}, as the replay tool prints it and the tests compare it. The file is written
// as the call named it.
std::string ToJson(const THeadlessAudioEvent& event);

class THeadlessAudio final : public TAudioBackend {
public:
    void MidiLoad(const std::string& nativePath) override;
    void MidiPlay(bool loop) override;
    void MidiStop() override;
    void MidiFree() override;
    void WavePlay(const std::string& nativePath, bool loop) override;
    void WaveStop() override;
    void Beep() override;
    void SetVolume(float gain) override;
    // A voice that is always there, and that says a line in kSpeechMsPerChar of the virtual
    // clock for each of its characters, so that "still speaking" is the same in every run.
    std::string VoiceProblem() override { return {}; }
    void Speak(const std::vector<std::string>& linesUtf8) override;
    void StopSpeaking() override;
    bool Speaking() override;
    static constexpr uint32_t kSpeechMsPerChar = 150;

    // Every call so far, oldest first.
    std::vector<THeadlessAudioEvent> Events;
    // Called with each event as it is recorded (the replay tool prints them).
    std::function<void(const THeadlessAudioEvent&)> OnEvent;

private:
    void Record(THeadlessAudioEvent::TKind kind, const std::string& file = {}, bool loop = false,
                float gain = 1);

    std::string FSong;  // the song loaded last
    bool FSpeaking = false;
    uint32_t FSpeechStart = 0, FSpeechLength = 0;  // on the virtual clock
};
