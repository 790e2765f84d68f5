// The one sound executor: the game's sound commands carried out on the mix, over what each
// backend supplies (a device that plays the mix, a synthesiser for the songs, and the story's
// sound files read and checked).
//
// Offers: TAudioDevice, TSongSource and TSoundFiles, which a backend implements, and
//   TMixExecutor, the TSoundExecutor a backend's worker runs over them.
// Depends on: the mix and the worker (Mix.h, SoundWorker.h); the C++ standard library only.
// Used by: the SDL sound backend (platform/sdl/SdlAudio.cpp) and the browser's
//   (platform/web/WebAudio.cpp).
//
// Waves share one channel, so a new one cuts the one before off; the beep has its own, and so
// has the voice that reads the pages aloud, whose pieces follow one another. Each
// wave file is read and checked at every play (a file gone since is told as at the first), but
// converted to the device's format once while its bytes and the device's rate stay the same:
// a battle sounds the same few waves at every hit.
//
// Silence costs nothing: once nothing has sounded for a while the device is closed, and the
// next sound opens it again before it starts.
//
// Every call that may wait for the audio thread (the mix's lock), or take as long as such a
// wait may (converting a wave, starting a song), goes through the worker's Timed.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Mix.h"
#include "SoundWorker.h"

// The device the mix plays on. Called from the worker's thread only.
class TAudioDevice {
public:
    virtual ~TAudioDevice() = default;
    // Starts the sound and opens the device a first time, with the mix as the one thing it
    // plays; false, said in one line, when there is no sound at all.
    virtual bool Start(const std::shared_ptr<TMix>& mix) = 0;
    // Opens the device again after a Close (false, said, when it cannot be), or closes it.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The frames a second of the device last opened.
    virtual int Rate() const = 0;
    // A RIFF WAVE file as a clip of the mix's frames at the device's rate; null, with the
    // reason in `why`, when it cannot be converted. The device is open.
    virtual TClip LoadClip(const std::vector<uint8_t>& file, std::string& why) = 0;
    // Closes the device and the sound, for good.
    virtual void Shutdown() = 0;
    // Instead of Shutdown, as the worker's thread ends after the game gave it up: lets go of
    // what that thread holds, and of nothing the audio thread may still use.
    virtual void LeftBehind() {}
};

// The songs' synthesiser. Called from the worker's thread only; the music it gives is the
// audio thread's from the mix's SetMusic to its StopMusic.
class TSongSource {
public:
    virtual ~TSongSource() = default;
    // Whether songs can sound: makes the synthesiser at the first call, for this rate; false
    // from then on, said once, when there is none.
    virtual bool Ready(int rate) = 0;
    // The song (its file, and the bytes read from it) from its start, as the music for the
    // mix; null when the synthesiser refuses it.
    virtual std::shared_ptr<TMusicSource> Start(const std::string& path,
                                                const std::vector<uint8_t>& bytes, bool loop) = 0;
    // Lets the song go, once the mix has let go of its music.
    virtual void Stop() = 0;
    // The songs the story names (their files), before the first is played: a source may get
    // ready for just those. Ignored by default.
    virtual void Prepare(const std::vector<std::string>& paths) { (void)paths; }
    // Before the song starts, with nothing playing: a source may load what more it needs for
    // this one (the SDL one, the whole SoundFont for a song the cut it holds leaves out), which
    // may take long. Nothing by default.
    virtual void ReadyFor(const std::vector<uint8_t>& bytes) { (void)bytes; }
};

// The story's sound files: each read whole within its cap and checked; a file that cannot be
// played is told once (for each file and trouble) and gives false.
class TSoundFiles {
public:
    virtual ~TSoundFiles() = default;
    virtual bool ReadSong(const std::string& path, std::vector<uint8_t>& bytes) = 0;
    // A wave's sizes come back fitted to the bytes it holds.
    virtual bool ReadWave(const std::string& path, std::vector<uint8_t>& bytes) = 0;
    virtual void Report(const std::string& path, const std::string& what) = 0;
    // The beep, as a wave file.
    virtual std::vector<uint8_t> BeepWave() = 0;
};

class TMixExecutor final : public TSoundExecutor {
public:
    // effectGain: the level of the effect channels (the synthesiser brings the music's own).
    TMixExecutor(TSoundWorker& worker, std::unique_ptr<TAudioDevice> device,
                 std::unique_ptr<TSongSource> songs, std::unique_ptr<TSoundFiles> files,
                 float effectGain);

    void Start() override;
    void Do(const TSoundCommand& command) override;
    bool DeviceOpen() override;
    void Idle() override;
    void Finish() override;
    void LeftBehind() override;

    // The player's volume; takes no lock (the mix reads it at its next buffer).
    void SetVolume(float gain);
    // Whether the voice sounds a piece or has one queued; takes no lock.
    bool VoiceSounding() const;

    // How long the device stays open with nothing to play.
    static constexpr std::chrono::seconds kSilenceBeforeClosing{2};
    // The converted waves kept, in samples (a story names a few dozen short ones).
    static constexpr size_t kMaxSamplesKept = 16u << 20;

private:
    using TClock = std::chrono::steady_clock;
    enum TChannel { kWaveChannel, kBeepChannel, kVoiceChannel };

    bool DeviceReady();
    void PlaySong(bool loop);
    void StopSong();
    void PlayWave(const std::string& path, bool loop);
    void StopWave();
    void SayPiece(const std::vector<uint8_t>& wave);
    // The clip of a wave file (key: its path, or "" for the beep), converted again only when
    // its bytes or the device's rate have changed; null, with the reason, when it cannot be.
    TClip ClipOf(const std::string& key, const std::vector<uint8_t>& file, std::string& why);

    TSoundWorker& FWorker;
    const std::unique_ptr<TAudioDevice> FDevice;
    const std::unique_ptr<TSongSource> FSongs;
    const std::unique_ptr<TSoundFiles> FFiles;
    const std::shared_ptr<TMix> FMix;
    bool FSoundOn = false;  // commands are carried out: a device could be opened
    bool FFinished = false;
    TClock::time_point FSilentSince;
    std::string FSongPath;  // the song loaded, and its bytes
    std::vector<uint8_t> FSongBytes;
    bool FPlaying = false;  // the song's music is the mix's

    struct TKept {
        std::vector<uint8_t> File;
        TClip Clip;
    };
    std::map<std::string, TKept> FClips;
    int FClipsRate = 0;  // the device's rate the kept clips were made at
    size_t FSamplesKept = 0;
};
