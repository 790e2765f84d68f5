#include "MixExecutor.h"

namespace {

// A spoken piece is cut down to its sound: a synthesiser's wave begins and ends with long
// silences (a third of a second and more). A little is kept before the first sound, so that
// it starts softly, and a pause after the last, between one piece and the next.
constexpr float kSilenceLevel = 0.01f;  // -40 dBFS
constexpr int kLeadMs = 10;
constexpr int kPauseMs = 120;

}  // namespace

TMixExecutor::TMixExecutor(TSoundWorker& worker, std::unique_ptr<TAudioDevice> device,
                           std::unique_ptr<TSongSource> songs, std::unique_ptr<TSoundFiles> files,
                           float effectGain)
    : FWorker(worker),
      FDevice(std::move(device)),
      FSongs(std::move(songs)),
      FFiles(std::move(files)),
      FMix(std::make_shared<TMix>(44100, effectGain)) {}

void TMixExecutor::Start() { FSoundOn = FDevice->Start(FMix); }

void TMixExecutor::Do(const TSoundCommand& command) {
    if (!FSoundOn) return;
    switch (command.Kind) {
        case TSoundCommand::kLoad:
            StopSong();
            FSongBytes.clear();
            FSongPath.clear();
            if (FFiles->ReadSong(command.Path, FSongBytes)) FSongPath = command.Path;
            break;
        case TSoundCommand::kPlay: PlaySong(command.Loop); break;
        case TSoundCommand::kStop: StopSong(); break;
        case TSoundCommand::kFree:
            StopSong();
            FSongBytes.clear();
            FSongPath.clear();
            break;
        case TSoundCommand::kWave: PlayWave(command.Path, command.Loop); break;
        case TSoundCommand::kWaveStop: StopWave(); break;
        case TSoundCommand::kBeep: {
            if (!DeviceReady()) break;
            std::string why;
            if (TClip beep = ClipOf("", FFiles->BeepWave(), why)) {
                FWorker.Timed([&] { FMix->Play(kBeepChannel, std::move(beep), false); });
            }
            break;
        }
        case TSoundCommand::kVoice: SayPiece(command.Wave); break;
        case TSoundCommand::kVoiceStop:
            FWorker.Timed([this] { FMix->Stop(kVoiceChannel); });
            break;
        case TSoundCommand::kSongs: FSongs->Prepare(command.Paths); break;
        case TSoundCommand::kQuit: break;
    }
}

bool TMixExecutor::DeviceOpen() { return FDevice->IsOpen(); }

void TMixExecutor::Idle() {
    bool sounds = false;
    FWorker.Timed([&] { sounds = FMix->Sounding(); });
    if (sounds) {
        FSilentSince = TClock::time_point();
    } else if (FSilentSince == TClock::time_point()) {
        FSilentSince = TClock::now();
    } else if (TClock::now() - FSilentSince >= kSilenceBeforeClosing) {
        FDevice->Close();
    }
}

void TMixExecutor::Finish() {
    if (FFinished) return;
    FFinished = true;
    StopSong();
    FDevice->Shutdown();
}

void TMixExecutor::LeftBehind() { FDevice->LeftBehind(); }

void TMixExecutor::SetVolume(float gain) { FMix->SetVolume(gain); }

// Before a sound starts; false when the device cannot be opened again.
bool TMixExecutor::DeviceReady() {
    if (!FDevice->IsOpen()) {
        FSilentSince = TClock::time_point();
        if (!FDevice->Open()) FSoundOn = false;
    }
    return FSoundOn;
}

// Each play is the song from its start.
void TMixExecutor::PlaySong(bool loop) {
    if (FSongPath.empty() || !DeviceReady() || !FSongs->Ready(FDevice->Rate())) return;
    StopSong();
    FSongs->ReadyFor(FSongBytes);
    // A synthesiser may read the song's events as it starts: a very large song takes long,
    // and counts as a wait, so that the end does not wait for it without a bound.
    std::shared_ptr<TMusicSource> music;
    FWorker.Timed([&] { music = FSongs->Start(FSongPath, FSongBytes, loop); });
    if (!music) return;
    FWorker.Timed([&] { FMix->SetMusic(std::move(music)); });
    FPlaying = true;
}

// The mix takes the song's last moment as a fade; then the song is the synthesiser's again.
void TMixExecutor::StopSong() {
    if (!FPlaying) return;
    FWorker.Timed([this] { FMix->StopMusic(); });
    FSongs->Stop();
    FPlaying = false;
}

// A file that cannot be played still cuts the sound before it off.
void TMixExecutor::PlayWave(const std::string& path, bool loop) {
    std::vector<uint8_t> bytes;
    if (!FFiles->ReadWave(path, bytes) || !DeviceReady()) return StopWave();
    std::string why;
    TClip clip = ClipOf(path, bytes, why);
    if (!clip) {
        FFiles->Report(path, "not played, " + why);
        return StopWave();
    }
    FWorker.Timed([&] { FMix->Play(kWaveChannel, std::move(clip), loop); });
}

void TMixExecutor::StopWave() {
    FWorker.Timed([this] { FMix->Stop(kWaveChannel); });
}

bool TMixExecutor::VoiceSounding() const { return FMix->ChannelSounding(kVoiceChannel); }

// Each piece is heard once: converted, cut down to its sound and queued after the one before.
void TMixExecutor::SayPiece(const std::vector<uint8_t>& wave) {
    if (!DeviceReady()) return;
    std::string why;
    TClip clip;
    FWorker.Timed([&] { clip = FDevice->LoadClip(wave, why); });
    if (!clip) {
        FFiles->Report("reading aloud", "a piece of the voice is not played, " + why);
        return;
    }
    auto piece = std::make_shared<std::vector<float>>(*clip);
    const int rate = FDevice->Rate();
    TrimSilence(*piece, kSilenceLevel, rate * kLeadMs / 1000, rate * kPauseMs / 1000);
    if (piece->empty()) return;
    FWorker.Timed([&] { FMix->Queue(kVoiceChannel, std::move(piece)); });
}

TClip TMixExecutor::ClipOf(const std::string& key, const std::vector<uint8_t>& file,
                           std::string& why) {
    if (FClipsRate != FDevice->Rate()) {
        FClips.clear();
        FSamplesKept = 0;
        FClipsRate = FDevice->Rate();
    }
    const auto kept = FClips.find(key);
    if (kept != FClips.end() && kept->second.File == file) return kept->second.Clip;
    if (kept != FClips.end()) {
        FSamplesKept -= kept->second.Clip->size();
        FClips.erase(kept);
    }
    // Converting to the device's format can take long (a low rate made high).
    TClip clip;
    FWorker.Timed([&] { clip = FDevice->LoadClip(file, why); });
    if (clip && FSamplesKept + clip->size() <= kMaxSamplesKept) {
        FSamplesKept += clip->size();
        FClips[key] = {file, clip};
    }
    return clip;
}
