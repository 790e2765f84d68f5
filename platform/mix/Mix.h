// The game's mix: the music, the effect channels, the player's volume and a limiter, as plain
// code over interleaved 32-bit float stereo frames.
//
// Offers: TMix, which an audio callback asks for each buffer (Render), and which the sound's
// worker tells what to sound (Play, Queue, Stop, SetMusic, StopMusic, SetVolume); the steps it
// is made of (AddClip, Ramp, Limit) as functions over buffers, which the tests call directly;
// and TrimSilence, which cuts a spoken line's silent ends.
// Depends on: the C++ standard library only (no SDL, no synthesiser, no thread of its own).
// Used by: the SDL sound backend (platform/sdl/SdlAudio*.cpp), whose audio callback calls
// Render, and the browser's sound backend, which does the same from its own callback.
//
// Nothing stops on one sample: a clip cut by the next one on its channel or stopped, and the
// music when it stops, fade out over 10 ms from where they are; a change of volume is ramped
// over as long. The sum is not clamped while it is added up: the limiter takes what goes over
// its ceiling (-1 dBFS) down, after the volume, so no sample reaches full scale.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// A sound held whole, as interleaved stereo frames at the mix's rate.
using TClip = std::shared_ptr<const std::vector<float>>;

// The music: rendered on the audio thread, under the mix's lock, while it is the mix's music.
class TMusicSource {
public:
    virtual ~TMusicSource() = default;
    // Writes the next frames of music over stereo (which holds zeros).
    virtual void Render(float* stereo, int frames) = 0;
    // Whether anything of it may still sound (a song still playing, or its reverb dying away).
    virtual bool Sounding() = 0;
};

// The limiter's ceiling (-1 dBFS) and the rate at which its gain comes back up per frame
// (a time constant of about 100 ms at 44.1 kHz).
constexpr float kLimiterCeiling = 0.891f;
constexpr float kLimiterRelease = 1.0f / 4410;

// How long a cut or a change of volume takes: 10 ms at this rate, at least one frame.
int FadeFrames(int rate);

// Adds frames of a clip from its frame `at` into stereo, its gain moving in a straight line
// from gainFrom (the first frame) towards gainTo (the frame after the last one written);
// a looped clip starts again at its end. Moves `at` on; returns the frames added, fewer than
// asked when a clip played once ends.
int AddClip(float* stereo, int frames, const std::vector<float>& clip, size_t& at, bool loop,
            float gainFrom, float gainTo);

// Cuts the frames quieter than `threshold` (on both channels) off the start and the end of
// a clip, keeping leadFrames of them before the first louder frame and tailFrames after the
// last: a speech synthesiser's lines begin and end with long silences. A clip with no louder
// frame becomes empty.
void TrimSilence(std::vector<float>& stereo, float threshold, int leadFrames, int tailFrames);

// Scales frames by a gain that moves from `gain` towards `target` by at most `step` a frame;
// leaves `gain` where it got to.
void Ramp(float* stereo, int frames, float& gain, float target, float step);

// A peak limiter: the gain drops at once to keep a frame under the ceiling and comes back
// slowly, so the music is not pumped by every hit. A frame that is not a number becomes
// silence. `gain` carries over from one buffer to the next.
void Limit(float* stereo, int frames, float& gain);

class TMix {
public:
    // rate: frames a second; effectGain: the level of the effect channels (the music brings
    // its own).
    TMix(int rate, float effectGain);

    // The device's rate, when a device is opened again; what plays keeps playing.
    void SetRate(int rate);

    // Sounds a clip on a channel (0 .. kChannels-1), cutting what the channel sounded.
    void Play(int channel, TClip clip, bool loop);
    // Sounds a clip once on a channel after what it sounds and has queued (at once when it is
    // silent): the lines of a voice, one after the other.
    void Queue(int channel, TClip clip);
    // Cuts what the channel sounds, and drops what is queued on it.
    void Stop(int channel);
    // Whether the channel sounds a clip or has one queued. Takes no lock: any thread may ask.
    bool ChannelSounding(int channel) const;

    // From now on the music is this source's, until StopMusic. The source must have nothing
    // left of a song before (its first frames are heard at once).
    void SetMusic(std::shared_ptr<TMusicSource> music);
    // Takes the source's next 10 ms as a fading tail and lets it go: once this returns, the
    // source is no longer called, and its owner may change it at leisure.
    void StopMusic();

    // The player's volume, 0 (mute) to 1; reached over 10 ms. Takes no lock: any thread may
    // call it at any time.
    void SetVolume(float gain);

    // Whether anything sounds or is about to: the music, a clip, a fade.
    bool Sounding();

    // The next frames of the whole mix, written over stereo. For the audio callback.
    void Render(float* stereo, int frames);

    static constexpr int kChannels = 3;

private:
    struct TVoice {
        TClip Clip;
        size_t At = 0;
        bool Loop = false;
        float Gain = 1;
        int FadeLeft = 0;  // frames to silence; 0 while the voice is not fading
    };
    void Cut(TVoice& voice);
    // Starts a channel's next queued clip once it is silent, and tells ChannelSounding.
    void NextOnChannel(int channel);
    // Adds a voice's next frames; false once it has ended.
    bool AddVoice(float* stereo, int frames, TVoice& voice);

    std::mutex FLock;
    int FRate;
    int FFade;
    const float FEffectGain;
    TVoice FChannels[kChannels];
    std::deque<TClip> FQueued[kChannels];
    std::atomic<bool> FChannelBusy[kChannels] = {};
    std::vector<TVoice> FFading;  // voices cut off, and the music's tail, on their way out
    std::shared_ptr<TMusicSource> FMusic;
    std::atomic<float> FTargetVolume{1};
    float FVolume = 1;
    bool FRendered = false;  // a first buffer has been rendered
    float FLimiterGain = 1;
};
