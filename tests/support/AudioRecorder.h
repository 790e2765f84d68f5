// Makes the headless backends the active ones and shows the recorded sounds as JSON lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HeadlessAudio.h"
#include "HeadlessSystem.h"

class TAudioRecorder {
public:
    TAudioRecorder() {
        auto audio = CreateHeadlessAudio();
        FAudio = audio.get();
        SetBackends(CreateHeadlessSystem(), std::move(audio));
    }

    // The events recorded since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        for (const THeadlessAudioEvent& event : FAudio->Events) lines.push_back(ToJson(event));
        FAudio->Events.clear();
        return lines;
    }

    THeadlessAudio& Audio() { return *FAudio; }

private:
    THeadlessAudio* FAudio;
};
