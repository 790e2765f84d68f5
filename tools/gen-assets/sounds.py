"""The wave effects, synthesised sample by sample (16-bit mono PCM, 22050 Hz).

Noise comes from a small fixed linear congruential generator, so every run writes the
same bytes.
"""

import math
import struct
import wave

RATE = 22050


class Noise:
    """White noise in -1..1 from a 32-bit LCG with a fixed seed."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def _samples(seconds):
    return range(int(seconds * RATE))


def _envelope(t, attack, decay):
    """A fast linear rise over attack seconds, then an exponential fall with time constant decay."""
    rise = min(1.0, t / attack) if attack > 0 else 1.0
    return rise * math.exp(-t / decay)


def hit():
    """dun: a heavy blow, a falling low thump with a short crack of noise."""
    noise = Noise(11)
    out, phase = [], 0.0
    for n in _samples(0.32):
        t = n / RATE
        phase += 2 * math.pi * (45 + 140 * math.exp(-t / 0.04)) / RATE
        thump = math.sin(phase) * _envelope(t, 0.002, 0.09)
        crack = noise.next() * _envelope(t, 0.001, 0.015)
        out.append(0.9 * thump + 0.5 * crack)
    return out


def clink():
    """kin: two blades meeting, a bright metallic ring with inharmonic partials."""
    partials = ((1870, 1.0, 0.18), (2630, 0.6, 0.12), (4120, 0.4, 0.07), (5480, 0.25, 0.05))
    noise = Noise(23)
    out = []
    for n in _samples(0.45):
        t = n / RATE
        ring = sum(a * math.sin(2 * math.pi * f * t) * math.exp(-t / d) for f, a, d in partials)
        out.append(0.35 * ring + 0.3 * noise.next() * _envelope(t, 0.0005, 0.004))
    return out


def _saw(phase, harmonics=12):
    """A band-limited sawtooth: a sum of harmonics, so the slide does not alias."""
    return sum(math.sin(k * phase) / k for k in range(1, harmonics + 1)) * 0.6


def slip():
    """zurl: the player takes a hit, a buzzy wobbling slide downwards."""
    out, phase = [], 0.0
    length = 0.42
    for n in _samples(length):
        t = n / RATE
        freq = 520 * (1 - t / length) + 110 + 30 * math.sin(2 * math.pi * 22 * t)
        phase += 2 * math.pi * freq / RATE
        level = min(1.0, t / 0.01) * (1 - t / length)
        out.append(0.55 * level * (_saw(phase) * 0.7 + math.sin(phase * 0.5) * 0.3))
    return out


def shatter():
    """break: the opponent's guard breaks, a boom and a spray of glassy fragments."""
    noise = Noise(37)
    shards = Noise(41)
    pieces = []
    for _ in range(18):
        start = 0.02 + (shards.next() + 1) * 0.3
        freq = 2500 + (shards.next() + 1) * 2500
        pieces.append((start, freq))
    out, phase = [], 0.0
    for n in _samples(1.0):
        t = n / RATE
        phase += 2 * math.pi * (60 + 120 * math.exp(-t / 0.08)) / RATE
        value = 0.7 * math.sin(phase) * _envelope(t, 0.002, 0.2)
        value += 0.45 * noise.next() * _envelope(t, 0.001, 0.12)
        for start, freq in pieces:
            if t >= start:
                u = t - start
                value += 0.18 * math.sin(2 * math.pi * freq * u) * math.exp(-u / 0.05)
        out.append(value)
    return out


def _tone(freq, seconds, level, decay):
    return [level * math.exp(-n / RATE / decay) * (math.sin(2 * math.pi * freq * n / RATE)
                                                   + 0.3 * math.sin(4 * math.pi * freq * n / RATE))
            for n in _samples(seconds)]


def faint():
    """weak: the player falls, three slow notes sinking to a low drone."""
    out = []
    for freq, seconds in ((392.0, 0.3), (349.2, 0.3), (311.1, 0.3), (233.1, 1.0)):
        note = _tone(freq, seconds, 0.5, seconds * 0.7)
        fade = int(0.01 * RATE)
        for i in range(fade):
            note[i] *= i / fade
            note[-1 - i] *= i / fade
        out.extend(note)
    return out


def bell():
    """The great bell of the hill: a low strike with the bell's ringing, beating partials."""
    base = 196.0
    partials = ((0.5, 0.5, 3.0), (1.0, 1.0, 2.2), (1.19, 0.6, 1.6), (1.5, 0.45, 1.3),
                (2.0, 0.5, 1.0), (2.51, 0.25, 0.6), (3.0, 0.2, 0.4), (1.003, 0.5, 2.0))
    out = []
    for n in _samples(3.2):
        t = n / RATE
        value = sum(a * math.sin(2 * math.pi * base * r * t) * math.exp(-t / d)
                    for r, a, d in partials)
        out.append(0.26 * value * min(1.0, t / 0.003))
    return out


def meow():
    """The cat: a voiced sweep up and down through a nasal 'nya-o'."""
    out, phase = [], 0.0
    length = 0.7
    for n in _samples(length):
        t = n / RATE
        x = t / length
        pitch = 520 + 380 * math.sin(math.pi * min(1.0, x * 1.3))
        phase += 2 * math.pi * pitch / RATE
        bright = 0.5 + 0.5 * math.sin(math.pi * x)
        voice = sum((bright ** (k - 1)) * math.sin(k * phase) / k for k in range(1, 7))
        level = min(1.0, t / 0.04) * min(1.0, (length - t) / 0.15)
        out.append(0.4 * level * voice)
    return out


def _smooth_steps(noise, seconds, shortest, longest, ranges):
    """A slowly wandering level, one value per sample: random targets shortest..longest
    seconds apart, joined by cosine curves. Each target is drawn from the next of ranges
    (low, high) in turn, so that alternating ranges make lulls and gusts."""
    def pick(low, high):
        return low + (high - low) * (noise.next() + 1) / 2

    total = int(seconds * RATE)
    out, level, step = [], pick(*ranges[0]), 0
    while len(out) < total:
        step += 1
        target = pick(*ranges[step % len(ranges)])
        span = int(pick(shortest, longest) * RATE)
        out.extend(level + (target - level) * (1 - math.cos(math.pi * i / span)) / 2
                   for i in range(span))
        level = target
    return out[:total]


WIND_SECONDS = 12.0
WIND_PEAK = 0.3  # about -10 dB: the wind sits well under the music and the other effects


def wind():
    """wind: the lonely hilltop, a low roar under a hollow, wandering howl, both rising and
    falling in slow gusts. It fades in and out, so it starts and ends in silence."""
    noise = Noise(53)
    gusts = _smooth_steps(Noise(59), WIND_SECONDS, 1.0, 2.2, ((0.3, 0.5), (0.7, 1.0)))
    wander = _smooth_steps(Noise(61), WIND_SECONDS, 0.8, 1.8, ((-1.0, 1.0),))
    fade_in, fade_out = 1.5, 3.0
    roar = [0.0, 0.0]
    dull = [0.0, 0.0]
    low = band = lift = last = 0.0
    out = []
    for n, gust in enumerate(gusts):
        t = n / RATE
        white = noise.next()
        # The roar: two one-pole low passes near 200 Hz.
        roar[0] += 0.055 * (white - roar[0])
        roar[1] += 0.055 * (roar[0] - roar[1])
        # The howl: a narrow band pass whose centre climbs with the gust and wanders a little.
        centre = 260 + 560 * gust + 80 * wander[n]
        tune = 2 * math.sin(math.pi * centre / RATE)
        high = white - low - 0.12 * band
        band += tune * high
        low += tune * band
        value = gust * gust * (2.0 * roar[1] + 0.12 * band)
        # Two low passes near 1.5 kHz take the hiss off; a high pass near 70 Hz keeps out
        # what no speaker plays.
        dull[0] += 0.35 * (value - dull[0])
        dull[1] += 0.35 * (dull[0] - dull[1])
        lift = 0.98 * (lift + dull[1] - last)
        last = dull[1]
        edge = min(1.0, t / fade_in, (WIND_SECONDS - t) / fade_out)
        out.append(lift * (1 - math.cos(math.pi * max(0.0, edge))) / 2)
    peak = max(abs(v) for v in out)
    return [v * WIND_PEAK / peak for v in out]


def save_wav(samples, path):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.89 / peak if peak > 0.89 else 1.0
    frames = b"".join(struct.pack("<h", round(max(-1.0, min(1.0, s * scale)) * 32767))
                      for s in samples)
    with open(path, "wb") as file, wave.open(file, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


# File name -> sound.
SOUNDS = {
    "dun.wav": hit,
    "kin.wav": clink,
    "zurl.wav": slip,
    "break.wav": shatter,
    "weak.wav": faint,
    "bell.wav": bell,
    "nyaa.wav": meow,
    "wind.wav": wind,
}
