#include "SdlBackend.h"

namespace {
// Placeholder until sound lands: silence.
class TSdlAudio final : public TAudioBackend {
public:
    void MidiLoad(const std::string&) override {}
    void MidiPlay(bool) override {}
    void MidiStop() override {}
    void MidiFree() override {}
    void WavePlay(const std::string&, bool) override {}
    void WaveStop() override {}
    void Beep() override {}
};
}  // namespace

std::unique_ptr<TAudioBackend> CreateSdlAudio() { return std::make_unique<TSdlAudio>(); }
