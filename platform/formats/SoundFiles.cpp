#include "SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

bool IsTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

std::string TagText(const uint8_t* p) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += (p[i] >= 0x20 && p[i] < 0x7F) ? char(p[i]) : '?';
    return "'" + text + "'";
}

std::string Bytes(uint64_t count) { return std::to_string(count) + " bytes"; }

std::string CheckFmt(const uint8_t* fmt, uint32_t size) {
    if (size < 16) return "its fmt chunk has " + Bytes(size) + ", at least 16 are needed";
    if (Le16(fmt + 2) == 0) return "it has no channels";
    if (Le32(fmt + 4) == 0) return "its sample rate is 0";
    if (Le16(fmt + 12) == 0) return "its block size is 0";
    return {};
}

constexpr uint32_t kMaxTracks = 127;

constexpr const char* kEventCut = "has an event that runs past its end";

// FluidSynth counts a track's ticks in a signed 32-bit number.
constexpr uint64_t kMaxTrackTicks = 0x7FFFFFFF;

// The length FluidSynth insists on for a meta event of this type, or -1 for any length: with
// any other it refuses the whole song.
int MetaLength(uint8_t type) {
    switch (type) {
        case 0x2F:
            return 0;  // end of track
        case 0x51:
            return 3;  // tempo
        case 0x54:
            return 5;  // SMPTE offset
        case 0x58:
            return 4;  // time signature
        case 0x59:
            return 2;  // key signature
        default:
            return -1;
    }
}

// A tempo event: from this tick on, a quarter note lasts this many microseconds.
struct TTempo {
    uint64_t Tick;
    uint32_t Micros;
};

// Reads the events of one track; returns why it cannot be played (to follow "track N"), or
// empty, its length in ticks and its tempo events added to tempos. Each event read goes to
// sink, when there is one, as event (its Track already set).
std::string CheckTrack(const uint8_t* p, const uint8_t* end, uint64_t& ticks,
                       std::vector<TTempo>& tempos, const TMidiEventSink& sink, TMidiEvent& event) {
    ticks = 0;
    // Running status: the last channel message's status byte, in force until a sysex or a
    // meta event ends it. FluidSynth keeps a sysex's or a meta event's status running
    // instead, and reads the bytes after it as another such event.
    uint8_t status = 0;
    bool cancelled = false;  // by a sysex or meta event
    const char* why = nullptr;
    auto number = [&](uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p == end) return why = kEventCut, false;
            const uint8_t byte = *p++;
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) return true;
        }
        return why = "has a variable-length number of more than four bytes", false;
    };
    auto skip = [&](uint32_t count) {
        if (count > uint64_t(end - p)) return why = kEventCut, false;
        p += count;
        return true;
    };
    while (p < end) {
        uint32_t delta, length;
        if (!number(delta)) return why;
        ticks += delta;
        if (ticks > kMaxTrackTicks)
            return "lasts more than " + std::to_string(kMaxTrackTicks) + " ticks";
        if (p == end) return kEventCut;
        uint8_t byte = *p;
        if (byte & 0x80) {
            ++p;
        } else if (status) {
            byte = status;  // a data byte: the last status holds
        } else if (cancelled) {
            return "has a data byte right after a sysex or meta event, which ends running status";
        } else {
            return "has a data byte before any status byte";
        }
        event.Tick = uint32_t(ticks);
        event.Status = byte;
        if (byte < 0xF0) {
            status = byte;
            const uint32_t count = (byte & 0xE0) == 0xC0 ? 1 : 2;  // program, pressure: one
            if (!skip(count)) return why;
            if (sink) {
                event.Data[0] = p[-int(count)];
                event.Data[1] = count == 2 ? p[-1] : 0;
                sink(event);
            }
            continue;
        }
        status = 0;
        cancelled = true;
        if (byte == 0xF0) {
            if (!number(length) || !skip(length)) return why;
            if (sink) sink(event);
        } else if (byte == 0xFF) {
            if (p == end) return kEventCut;
            const uint8_t type = *p++;
            if (!number(length)) return why;
            const uint8_t* const data = p;
            if (!skip(length)) return why;
            const int wanted = MetaLength(type);
            if (wanted >= 0 && length != uint32_t(wanted)) {
                char text[96];
                std::snprintf(text, sizeof text,
                              "has a meta event 0x%02X of %u bytes, %d are expected", type, length,
                              wanted);
                return text;
            }
            // With no time between ticks the player runs to the song's end and loads it
            // again at every step of the synthesiser.
            if (type == 0x51) {
                const uint32_t micros = uint32_t(data[0]) << 16 | data[1] << 8 | data[2];
                if (micros == 0) return "sets a tempo of 0";
                tempos.push_back({ticks, micros});
                if (sink) {
                    event.Tempo = micros;
                    sink(event);
                }
            }
            if (type == 0x2F) return {};  // end of track; what follows is never read
        } else if (byte == 0xF7) {
            return "holds an escaped sysex event (0xF7), which the synthesiser cannot read";
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "holds the status byte 0x%02X, which no file may",
                          byte);
            return text;
        }
    }
    return "has no end-of-track event";
}

}  // namespace

namespace {

// What the mixer may hold of one wave. It keeps a sound whole, converted to 32-bit float
// stereo at 44.1 kHz (8 bytes a frame) whatever the file holds, so the cost is the sound's
// length, not the file's size: a 1.8 KB file at 1 sample a second lasts half an hour and
// would take 635 MB. 64 MiB is a little over three minutes.
constexpr uint64_t kMixFramesPerSecond = 44100;
constexpr uint64_t kMixBytesPerFrame = 8;
constexpr uint64_t kMaxMixBytes = 64u << 20;

// Where a wave file keeps its two sizes, and what they come to within the bytes it holds.
struct TWaveSizes {
    uint32_t Riff = 0;      // the RIFF size, at offset 4
    size_t DataSizeAt = 0;  // the offset of the data chunk's size
    uint32_t Data = 0;      // the data chunk's size
};

// Walks the chunks as SDL does (the first fmt and the first data chunk count, and the search
// stops when it has both), trusting a size only as far as the file goes: a RIFF or data size
// that claims more than there is (streamed output, a cut-off file, a writer off by 8) stands
// for the bytes present, as SDL reads it. Returns why SDL cannot play the file safely, or
// empty with the sizes that fit.
std::string WalkWave(const uint8_t* data, size_t size, TWaveSizes& sizes) {
    if (size < 12 || !IsTag(data, "RIFF") || !IsTag(data + 8, "WAVE")) {
        return "it is not a RIFF WAVE file";
    }
    const uint64_t held = size - 8;
    const uint32_t riffSize = Le32(data + 4);
    if (riffSize != 0 && riffSize < 4) return "its RIFF size is " + Bytes(riffSize);
    // A RIFF size of 0 is unknown: the chunks go on to the end of the file.
    sizes.Riff = uint32_t(riffSize == 0 ? held : std::min<uint64_t>(riffSize, held));
    const uint64_t end = 8 + uint64_t(sizes.Riff);
    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    bool haveData = false;
    std::string cut;  // the chunk that runs past the end of the file, if one does
    for (uint64_t at = 12; at < end && size - at >= 8 && !(fmt && haveData);) {
        const uint8_t* const p = data + at;
        const uint32_t chunkSize = Le32(p + 4);
        const uint64_t present = std::min<uint64_t>(chunkSize, size - at - 8);
        if (present < chunkSize) {
            cut = "its " + TagText(p) + " chunk says " + Bytes(chunkSize) + ", only " +
                  Bytes(present) + " follow";
        }
        if (IsTag(p, "fmt ") && !fmt) {
            if (haveData) return "its fmt chunk comes after its data chunk";
            fmt = p + 8;
            fmtSize = uint32_t(present);
        } else if (IsTag(p, "data") && !haveData) {
            haveData = true;
            sizes.DataSizeAt = size_t(at + 4);
            sizes.Data = uint32_t(present);
        }
        at += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    if (!fmt) return cut.empty() ? "it has no fmt chunk" : cut;
    if (std::string why = CheckFmt(fmt, fmtSize); !why.empty()) return why;
    if (!haveData) return cut.empty() ? "it has no data chunk" : cut;
    const uint32_t channels = Le16(fmt + 2), rate = Le32(fmt + 4), block = Le16(fmt + 12);
    if (sizes.Data < block) return "its data chunk holds no whole sample";
    // Compressed samples take fewer bits than the 16 they become; the bits a sample takes
    // in the file bound how many there are.
    const uint32_t bits = Le16(fmt + 14);
    if (bits > 0) {
        const uint64_t frames = uint64_t(sizes.Data) * 8 / (uint64_t(channels) * bits);
        const uint64_t mixBytes = frames * kMixFramesPerSecond / rate * kMixBytesPerFrame;
        if (mixBytes > kMaxMixBytes) {
            return "it lasts " + std::to_string(frames / rate) + " s, which the mixer holds in " +
                   std::to_string(mixBytes >> 20) + " MiB, more than the " +
                   std::to_string(kMaxMixBytes >> 20) + " MiB (" +
                   std::to_string(kMaxMixBytes / kMixBytesPerFrame / kMixFramesPerSecond) +
                   " s) a sound may take";
        }
    }
    return {};
}

}  // namespace

std::string CheckWaveFile(const uint8_t* data, size_t size) {
    TWaveSizes sizes;
    return WalkWave(data, size, sizes);
}

void FitWaveSizes(std::vector<uint8_t>& file) {
    TWaveSizes sizes;
    if (!WalkWave(file.data(), file.size(), sizes).empty()) return;
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
    };
    put(4, sizes.Riff);
    put(sizes.DataSizeAt, sizes.Data);
}

std::string CheckMidiFile(const uint8_t* data, size_t size) { return ReadMidiEvents(data, size, {}); }

std::string ReadMidiEvents(const uint8_t* data, size_t size, const TMidiEventSink& sink) {
    if (size == 0) return "it is empty";
    if (size < 8 || !IsTag(data, "MThd")) return "it is not a standard MIDI file";
    const uint32_t headerSize = Be32(data + 4);
    if (headerSize != 6) return "its header has " + Bytes(headerSize) + ", 6 are expected";
    if (size < 14) return "its header runs past the end of the file";
    const uint32_t format = Be16(data + 8), trackCount = Be16(data + 10);
    const uint32_t division = Be16(data + 12);
    if (format > 2) return "its format " + std::to_string(format) + " is not 0, 1 or 2";
    if (trackCount == 0) return "it has no tracks";
    // FluidSynth plays at most 128 tracks, and reads a count of 128 or more as a negative
    // one (or a far larger one), loading no tracks at all: looped, it would start the empty
    // song again and again without end.
    if (trackCount > kMaxTracks) {
        return "it has " + std::to_string(trackCount) + " tracks, more than the " +
               std::to_string(kMaxTracks) + " the synthesiser can read";
    }
    if (division == 0) return "its time division is 0";
    if (division & 0x8000) return "it counts time in SMPTE frames, which is not supported";

    const uint8_t* p = data + 14;
    const uint8_t* const end = data + size;
    uint64_t songTicks = 0;
    std::vector<TTempo> tempos;
    for (uint32_t track = 1; track <= trackCount; ++track) {
        const std::string which = "track " + std::to_string(track);
        if (end - p < 8) {
            return "its header names " + std::to_string(trackCount) + " tracks, the file holds " +
                   std::to_string(track - 1);
        }
        // Chunks of other kinds are allowed in principle, but the synthesiser does not get
        // past them.
        if (!IsTag(p, "MTrk")) return "its " + TagText(p) + " chunk is not a track";
        const uint32_t length = Be32(p + 4);
        if (length > uint64_t(end - p - 8)) {
            return which + " says " + Bytes(length) + ", only " + Bytes(end - p - 8) + " follow";
        }
        uint64_t ticks;
        TMidiEvent event;
        event.Track = track - 1;
        if (std::string why = CheckTrack(p + 8, p + 8 + length, ticks, tempos, sink, event);
            !why.empty()) {
            return which + " " + why;
        }
        songTicks = std::max(songTicks, ticks);
        p += 8 + length;
    }
    // Looped, a song of no length would repeat without end inside one audio buffer.
    if (songTicks == 0) return "the song lasts no time";
    // FluidSynth reads the whole file again each time a looped song ends, inside the audio
    // callback: a 0.9 MB song of an instant took 3.2 s to render 4.6 s of sound. A song
    // that lasts a microsecond for each byte of its file keeps that under a thousandth.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TTempo& a, const TTempo& b) { return a.Tick < b.Tick; });
    uint64_t tick = 0, micros = 500000, quarterMicros = 0;  // ticks x microseconds a quarter
    for (const TTempo& tempo : tempos) {
        if (tempo.Tick >= songTicks) break;
        quarterMicros += (tempo.Tick - tick) * micros;
        tick = tempo.Tick;
        micros = tempo.Micros;
    }
    quarterMicros += (songTicks - tick) * micros;
    const uint64_t songMicros = quarterMicros / division;
    if (songMicros < size) {
        return "the song lasts " + std::to_string(songMicros) + " microseconds, less than one " +
               "for each of its " + Bytes(size) + ": looped, the synthesiser would read it " +
               "again and again";
    }
    return {};
}

std::vector<uint8_t> MakeWaveFile(const std::vector<int16_t>& samples, uint32_t sampleRate) {
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    std::vector<uint8_t> file;
    file.reserve(44 + dataSize);
    auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i) file.push_back(uint8_t(text[i]));
    };
    auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(value >> (8 * i)));
    };
    tag("RIFF");
    le(36 + dataSize, 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(1, 2);  // PCM
    le(1, 2);  // one channel
    le(sampleRate, 4);
    le(sampleRate * 2, 4);  // bytes per second
    le(2, 2);               // block size
    le(16, 2);              // bits per sample
    tag("data");
    le(dataSize, 4);
    for (const int16_t sample : samples) le(uint16_t(sample), 2);
    return file;
}

std::vector<uint8_t> MakeBeepWave() {
    constexpr uint32_t kRate = 22050;
    constexpr int kLength = kRate * 15 / 100;
    constexpr int kEdge = kRate / 200;
    std::vector<int16_t> samples(kLength);
    for (int i = 0; i < kLength; ++i) {
        const double edge = std::min(1.0, std::min(i, kLength - 1 - i) / double(kEdge));
        samples[i] = int16_t(8000 * edge * std::sin(2 * M_PI * 880 * i / kRate));
    }
    return MakeWaveFile(samples, kRate);
}
