#pragma once

#include "Headless.h"

// Placeholder until sound lands.
class THeadlessAudio final : public TAudioBackend {
public:
    void MidiLoad(const std::string&) override {}
    void MidiPlay(bool) override {}
    void MidiStop() override {}
    void MidiFree() override {}
    void WavePlay(const std::string&, bool) override {}
    void WaveStop() override {}
    void Beep() override {}
};
