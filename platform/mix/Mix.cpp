/*
 * Sums interleaved stereo voices into a caller's buffer, then applies the volume and the limiter.
 * Control calls change the channels, queues and music under FLock, and Render holds the same lock
 * while it mixes, so a change falls between two buffers. A voice that is cut moves from its
 * channel to FFading, where Render plays it out while the channel already sounds something else.
 * Volume and the busy flags are atomics, so setting the one and asking for the other never waits
 * for a buffer.
 */
#include "Mix.h"

#include <algorithm>
#include <cmath>

// At 44100 this gives 441 frames. The minimum of one matters because AddVoice and Render divide by
// the result.
int FadeFrames(int rate) { return std::max(1, rate / 100); }

int AddClip(float* stereo, int frames, const std::vector<float>& clip, size_t& at, bool loop,
            float gainFrom, float gainTo) {
    const size_t clipFrames = clip.size() / 2;
    if (clipFrames == 0 || frames <= 0) return 0;
    const float step = (gainTo - gainFrom) / frames;
    int done = 0;
    while (done < frames) {
        // Tested before each run, so a looped clip left exactly at its end by the last buffer
        // wraps here, and a clip played once adds nothing more.
        if (at >= clipFrames) {
            if (!loop) break;
            at = 0;
        }
        const int run = int(std::min<size_t>(frames - done, clipFrames - at));
        const float* from = clip.data() + 2 * at;
        float* to = stereo + 2 * done;
        for (int i = 0; i < run; ++i) {
            // Counted from the start of the call, not of the run, so the gain does not jump where
            // a loop wraps.
            const float gain = gainFrom + step * float(done + i);
            to[2 * i] += from[2 * i] * gain;
            to[2 * i + 1] += from[2 * i + 1] * gain;
        }
        done += run;
        at += size_t(run);
    }
    return done;
}

void TrimSilence(std::vector<float>& stereo, float threshold, int leadFrames, int tailFrames) {
    const size_t frames = stereo.size() / 2;
    auto loud = [&](size_t frame) {
        return std::fabs(stereo[2 * frame]) > threshold ||
               std::fabs(stereo[2 * frame + 1]) > threshold;
    };
    size_t first = 0;
    while (first < frames && !loud(first)) ++first;
    if (first == frames) {
        stereo.clear();
        return;
    }
    // Needs no lower bound: a loud frame exists at `first`, so the search stops there at the
    // latest.
    size_t last = frames - 1;
    while (!loud(last)) --last;
    const size_t from = first > size_t(leadFrames) ? first - size_t(leadFrames) : 0;
    // With 1000 frames, loud from 300 to 700, a lead of 100 and a tail of 200, frames 200 up to
    // but not including 901 are kept.
    const size_t to = std::min(frames, last + 1 + size_t(std::max(0, tailFrames)));
    // The end goes first, while `to` still counts from the original start.
    stereo.erase(stereo.begin() + 2 * to, stereo.end());
    stereo.erase(stereo.begin(), stereo.begin() + 2 * from);
}

void Ramp(float* stereo, int frames, float& gain, float target, float step) {
    if (gain == target) {
        if (gain == 1) return;
        for (int i = 0; i < 2 * frames; ++i) stereo[i] *= gain;
        return;
    }
    for (int i = 0; i < frames; ++i) {
        // The min and max land exactly on the target, which is what lets the equality test above
        // end the ramp.
        gain = gain < target ? std::min(target, gain + step) : std::max(target, gain - step);
        stereo[2 * i] *= gain;
        stereo[2 * i + 1] *= gain;
    }
}

void Limit(float* stereo, int frames, float& gain) {
    for (int i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        if (!(peak == peak)) {  // NaN
            left = right = 0;
            continue;
        }
        // The release comes before the ceiling check, so the recovered gain is still held down for
        // this very frame: a peak of 2.0 leaves a gain of about 0.4455.
        gain += (1 - gain) * kLimiterRelease;
        if (peak * gain > kLimiterCeiling) gain = kLimiterCeiling / peak;
        left *= gain;
        right *= gain;
    }
}

TMix::TMix(int rate, float effectGain)
    : FRate(rate), FFade(FadeFrames(rate)), FEffectGain(effectGain) {}

void TMix::SetRate(int rate) {
    std::lock_guard<std::mutex> lock(FLock);
    FRate = rate;
    FFade = FadeFrames(rate);
}

// The caller holds FLock. The fading voice keeps its position, loop and gain, so it carries on
// from the frame it had reached.
void TMix::Cut(TVoice& voice) {
    if (voice.Clip) {
        voice.FadeLeft = FFade;
        FFading.push_back(std::move(voice));
    }
    voice = TVoice();
}

void TMix::Play(int channel, TClip clip, bool loop) {
    if (channel < 0 || channel >= kChannels || !clip) return;
    std::lock_guard<std::mutex> lock(FLock);
    Cut(FChannels[channel]);
    FQueued[channel].clear();
    FChannels[channel] = {std::move(clip), 0, loop, FEffectGain, 0};
    FChannelBusy[channel] = true;
}

void TMix::Queue(int channel, TClip clip) {
    if (channel < 0 || channel >= kChannels || !clip) return;
    std::lock_guard<std::mutex> lock(FLock);
    FQueued[channel].push_back(std::move(clip));
    NextOnChannel(channel);
}

void TMix::Stop(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    std::lock_guard<std::mutex> lock(FLock);
    Cut(FChannels[channel]);
    FQueued[channel].clear();
    FChannelBusy[channel] = false;
}

bool TMix::ChannelSounding(int channel) const {
    return channel >= 0 && channel < kChannels && FChannelBusy[channel];
}

// The caller holds FLock. Afterwards a queue can hold clips only behind a sounding one, so the
// voice alone decides the busy flag, and Sounding need not look at the queues.
void TMix::NextOnChannel(int channel) {
    TVoice& voice = FChannels[channel];
    if (!voice.Clip && !FQueued[channel].empty()) {
        voice = {std::move(FQueued[channel].front()), 0, false, FEffectGain, 0};
        FQueued[channel].pop_front();
    }
    FChannelBusy[channel] = bool(voice.Clip);
}

void TMix::SetMusic(std::shared_ptr<TMusicSource> music) {
    std::lock_guard<std::mutex> lock(FLock);
    FMusic = std::move(music);
}

void TMix::StopMusic() {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FMusic) return;
    // Exactly as long as the fade, so the tail and its fade end together.
    auto tail = std::make_shared<std::vector<float>>(2 * size_t(FFade), 0.0f);
    FMusic->Render(tail->data(), FFade);
    FMusic.reset();
    TVoice voice{std::move(tail), 0, false, 1, 0};
    Cut(voice);
}

void TMix::SetVolume(float gain) {
    // The self-comparison turns a NaN into full volume, as clamp would let it through.
    FTargetVolume = std::clamp(gain == gain ? gain : 1.0f, 0.0f, 1.0f);
}

bool TMix::Sounding() {
    std::lock_guard<std::mutex> lock(FLock);
    if (FMusic && FMusic->Sounding()) return true;
    if (!FFading.empty()) return true;
    for (const TVoice& voice : FChannels) {
        if (voice.Clip) return true;
    }
    return false;
}

bool TMix::AddVoice(float* stereo, int frames, TVoice& voice) {
    if (voice.FadeLeft == 0) {
        return AddClip(stereo, frames, *voice.Clip, voice.At, voice.Loop, voice.Gain,
                       voice.Gain) == frames;
    }
    // With a fade of 441 frames and buffers of 256, a voice of gain 1 goes from 1 to 185/441
    // (about 0.42) in the first buffer, then to 0 over 185 frames of the second.
    const int run = std::min(frames, voice.FadeLeft);
    const float from = voice.Gain * float(voice.FadeLeft) / float(FFade);
    voice.FadeLeft -= run;
    const float to = voice.Gain * float(voice.FadeLeft) / float(FFade);
    return AddClip(stereo, run, *voice.Clip, voice.At, voice.Loop, from, to) == run &&
           voice.FadeLeft > 0;
}

void TMix::Render(float* stereo, int frames) {
    std::fill(stereo, stereo + 2 * size_t(frames), 0.0f);
    std::lock_guard<std::mutex> lock(FLock);
    // Before the first buffer and over silence a change of volume has nothing to ramp from:
    // it takes effect at once, so that what sounds next (the first song, at a start with the
    // volume remembered low) starts at the new level.
    if (!FRendered || (!FMusic && FFading.empty() &&
                       std::none_of(std::begin(FChannels), std::end(FChannels),
                                    [](const TVoice& voice) { return bool(voice.Clip); })))
        FVolume = FTargetVolume;
    FRendered = true;
    // Music comes first because a source writes over the buffer, while the voices after it add to
    // what is there.
    if (FMusic) FMusic->Render(stereo, frames);
    for (int channel = 0; channel < kChannels; ++channel) {
        TVoice& voice = FChannels[channel];
        if (!voice.Clip) continue;
        // A clip played once to its last frame has ended too: what is queued after it starts
        // with the next buffer.
        if (!AddVoice(stereo, frames, voice) ||
            (!voice.Loop && voice.FadeLeft == 0 && voice.At >= voice.Clip->size() / 2)) {
            voice = TVoice();
            NextOnChannel(channel);
        }
    }
    // The predicate also does the mixing: it adds each fading voice to the buffer, and those whose
    // fade or clip has ended are dropped.
    FFading.erase(std::remove_if(FFading.begin(), FFading.end(),
                                 [&](TVoice& voice) { return !AddVoice(stereo, frames, voice); }),
                  FFading.end());
    Ramp(stereo, frames, FVolume, FTargetVolume, 1.0f / float(FFade));
    Limit(stereo, frames, FLimiterGain);
}
