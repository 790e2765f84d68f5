// Waves of every format the game plays, converted to the mix's frames at the device's rates:
// each conversion's samples, hashed, are those the game's sound has always made of the file
// (recorded once from the earlier converter), bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SdlAudioDevice.h"
#include "SoundFileMaker.h"

using namespace sound_maker;

namespace {

// FNV-1a over the samples' bytes.
uint64_t Hash(const std::vector<float>& samples) {
    // The hash runs over the floats' raw bytes in the host's order, so a difference in the last
    // bit of one sample, or 0.0 against -0.0, gives another value. An empty clip hashes to this
    // starting value.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    for (size_t i = 0; i < samples.size() * sizeof(float); ++i) {
        // The xor comes before the multiply, as FNV-1a has it; the other order is FNV-1 and would
        // match none of the recorded hashes. The product wraps modulo 2^64.
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    return hash;
}

// The test signal: a sweep under a little noise, -1 to 1, different on each channel.
double Signal(int frame, int channel, int rate) {
    const double t = double(frame) / rate;
    // The noise comes from the frame and channel alone, in unsigned arithmetic that wraps, so each
    // run makes the same file.
    uint32_t noise = uint32_t(frame * 2654435761u + channel * 40503u);
    noise ^= noise >> 13;
    // The parts add up to at most 0.8 + 0.15 = 0.95 either way. Frame 0 of channel 0 has no sine
    // and no noise bits: 0 + 0.15 * (0 - 1) = -0.15. The channel shifts the sine's phase by one
    // radian each, so swapped or merged channels change the hash.
    return 0.8 * std::sin(2 * M_PI * (200 + 3000 * t) * t + channel) +
           0.15 * (double(noise % 2001) / 1000 - 1);
}

// A PCM or float wave of `frames` frames; bits 8, 16, 24 or 32 (PCM) or -32 (float).
std::string PcmWave(int channels, int rate, int bits, int frames, bool extensible = false) {
    const int bytes = std::abs(bits) / 8;
    std::string data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double v = std::clamp(Signal(f, c, rate), -1.0, 1.0);
            // The float's bit pattern is stored, not its value turned into an integer.
            if (bits == -32) {
                const float s = float(v);
                uint32_t u;
                std::memcpy(&u, &s, 4);
                data += Le(u, 4);
            } else if (bits == 8) {
                // 8-bit PCM is unsigned with silence at 128: -0.15 gives 128 - 19 = 109.
                data += Le(uint8_t(128 + std::lround(v * 127)), 1);
            } else {
                // The largest positive sample, 32767 for 16 bits; taken as a double, so 32 bits
                // don't overflow an int.
                const double full = std::ldexp(1.0, bits - 1) - 1;
                // Going through int64_t to uint32_t keeps negative samples in two's complement:
                // -0.15 at 16 bits is -4915, or 0xFFFFECCD, whose low two bytes are the sample.
                data += Le(uint32_t(int64_t(std::llround(v * full))), bytes);
            }
        }
    }
    const int block = channels * bytes;
    // The format tag: 3 is IEEE float, 1 is integer PCM.
    const int tag = bits == -32 ? 3 : 1;
    std::string fmt = Fmt(channels, rate, block, extensible ? 0xFFFE : tag, std::abs(bits));
    // An extensible header hides the real tag behind 0xFFFE and carries it in the first two bytes
    // of the sub-format GUID. The extension's 22 bytes are 2 of valid bits, 4 of speaker mask and
    // 16 of GUID; mask 3 is front left and right, 4 the front centre.
    if (extensible) {
        const std::string guid = Le(tag, 2) + B("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71");
        fmt += Le(22, 2) + Le(std::abs(bits), 2) + Le(channels == 2 ? 3 : 4, 4) + guid;
    }
    return Riff(Chunk("fmt ", fmt) + Chunk("data", data));
}

// mu-law (tag 7) or A-law (tag 6) bytes of the signal; the bytes themselves are arbitrary.
std::string LawWave(int tag, int channels, int rate, int frames) {
    std::string data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Maps -1 to 1 onto 0 to 255, so -0.15 becomes 108. No law encoding is done: the
            // converter reads the byte as a code, and what it decodes is not the sweep.
            data += char(std::lround((Signal(f, c, rate) + 1) * 127.5));
        }
    }
    return Riff(Chunk("fmt ", Fmt(channels, rate, channels, tag, 8)) + Chunk("fact", Le(frames, 4)) +
                Chunk("data", data));
}

// IMA ADPCM (tag 0x11): blocks of 256 bytes a channel, each a 4-byte header and nibbles.
std::string ImaWave(int channels, int rate, int blocks) {
    const int blockAlign = 256 * channels;
    // Two samples a byte for one channel, plus the one in the header: (256 - 4) * 2 + 1 = 505, for
    // mono and stereo alike.
    const int perBlock = (blockAlign - 4 * channels) * 8 / (4 * channels) + 1;
    std::string data;
    for (int b = 0; b < blocks; ++b) {
        // Each channel's header holds its first sample, the step index 32 (the format allows 0 to
        // 88) and a zero byte. All the headers come before the block's nibbles.
        for (int c = 0; c < channels; ++c) data += Le(uint16_t(int16_t(b * 700 - 9000 + c)), 2) + B("\x20\x00");
        for (int i = 0; i < blockAlign - 4 * channels; ++i) data += char((i * 37 + b * 11) & 0xFF);
    }
    const std::string fmt = Fmt(channels, rate, blockAlign, 0x11, 4) + Le(2, 2) + Le(perBlock, 2);
    return Riff(Chunk("fmt ", fmt) + Chunk("fact", Le(perBlock * blocks, 4)) + Chunk("data", data));
}

// Microsoft ADPCM (tag 2) with its standard seven coefficient pairs.
std::string MsAdpcmWave(int channels, int rate, int blocks) {
    const int blockAlign = 256 * channels;
    // The 7-byte header of each channel holds two whole samples, hence the + 2: (256 - 7) * 2 + 2
    // = 500.
    const int perBlock = (blockAlign - 7 * channels) * 8 / (4 * channels) + 2;
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}};
    // The extension is 2 + 2 + 7 * 4 = 32 bytes; its size, written before it in the format chunk,
    // is taken from the string, so the two agree.
    std::string extra = Le(perBlock, 2) + Le(7, 2);
    for (const auto& pair : coefficients) extra += Le(uint16_t(pair[0]), 2) + Le(uint16_t(pair[1]), 2);
    std::string data;
    for (int b = 0; b < blocks; ++b) {
        // The header goes field by field, not channel by channel: every channel's predictor, then
        // the deltas, then the newer samples, then the older ones. The remainder keeps the
        // predictor an index into the seven pairs, and the ten mono blocks use each of them.
        for (int c = 0; c < channels; ++c) data += char((b + c) % 7);
        for (int c = 0; c < channels; ++c) data += Le(uint16_t(16 + b), 2);
        for (int c = 0; c < channels; ++c) data += Le(uint16_t(int16_t(b * 300 - 4000)), 2);
        for (int c = 0; c < channels; ++c) data += Le(uint16_t(int16_t(1000 - b * 50)), 2);
        for (int i = 0; i < blockAlign - 7 * channels; ++i) data += char((i * 53 + b * 7) & 0xFF);
    }
    const std::string fmt = Fmt(channels, rate, blockAlign, 2, 4) + Le(uint16_t(extra.size()), 2) + extra;
    return Riff(Chunk("fmt ", fmt) + Chunk("fact", Le(perBlock * blocks, 4)) + Chunk("data", data));
}

// The hashes belong to the exact bytes of File: a change to a maker or to Signal alters them even
// when the converter is the same.
struct TCase {
    const char* Name;
    std::string File;
    uint64_t At44100;  // the hash of the clip at a device of 44100 frames a second
    uint64_t At48000;
};

// The rates lie below, at and above the device's, so clips are stretched, kept and shrunk. A new
// entry needs a hash for both rates.
std::vector<TCase> Cases() {
    return {
        {"8-bit mono 11025", PcmWave(1, 11025, 8, 3000),
         0x9f9b74e6c9565979ull, 0x8796f98ad9c0c961ull},
        {"8-bit stereo 22050", PcmWave(2, 22050, 8, 3000),
         0x73e35f795b8d839dull, 0xf899fbc034d1d2c6ull},
        {"16-bit mono 8000", PcmWave(1, 8000, 16, 2000),
         0xae6c99f72329cc31ull, 0x87d998f31a61cf55ull},
        {"16-bit mono 22050", PcmWave(1, 22050, 16, 3000),
         0x63036e25e560f299ull, 0x72c0eb0325bd32b1ull},
        {"16-bit stereo 44100", PcmWave(2, 44100, 16, 3000),
         0x5faa0f986374a434ull, 0x04d9b7215fd8678aull},
        {"16-bit stereo 48000", PcmWave(2, 48000, 16, 3000),
         0x0e1fef5bf1fef981ull, 0xc6b5ae1ea50d6566ull},
        {"16-bit stereo 96000", PcmWave(2, 96000, 16, 5000),
         0x1842d6380d27d25eull, 0xb4b4a969c38af559ull},
        // An odd count of frames of 3 channels, of which the converter has always cut some.
        {"16-bit 3 channels 22050", PcmWave(3, 22050, 16, 3001),
         0xc1b8714953680052ull, 0x9a5a377a2f2135d1ull},
        {"16-bit 4 channels 44100", PcmWave(4, 44100, 16, 3000),
         0x11be25d6e01335c9ull, 0xeb8062344d64c66eull},
        {"16-bit 6 channels 48000", PcmWave(6, 48000, 16, 3000),
         0x4e5311b4e2ec65f5ull, 0x3e55bd09fc325765ull},
        {"16-bit stereo extensible 32000", PcmWave(2, 32000, 16, 3000, true),
         0x8e8ed8638ae5e235ull, 0xd8830b5d0f8e4abcull},
        {"24-bit mono 44100", PcmWave(1, 44100, 24, 3000),
         0xe32cbc4cfb602105ull, 0x6a3287b9478def75ull},
        {"24-bit stereo 96000", PcmWave(2, 96000, 24, 4000),
         0x367330295f6b3a90ull, 0xbfbb7fb4bfc225b8ull},
        {"32-bit mono 22050", PcmWave(1, 22050, 32, 3000),
         0xbed02e49e6094a9dull, 0xdec29e49497eaa11ull},
        {"32-bit stereo 48000", PcmWave(2, 48000, 32, 3000),
         0xe327faf551811b75ull, 0x3b45db040fe81e26ull},
        {"float mono 44100", PcmWave(1, 44100, -32, 3000),
         0xdc4351c3bd6f6839ull, 0x743cdf0c1ce3f2e5ull},
        {"float stereo 22050", PcmWave(2, 22050, -32, 3000),
         0x7db56bdc5dfd1432ull, 0x0df9b3086bb904fbull},
        {"float extensible stereo 48000", PcmWave(2, 48000, -32, 3000, true),
         0xa7ea390e9cbed3e3ull, 0x40fa27152ae53e00ull},
        {"IMA ADPCM mono 22050", ImaWave(1, 22050, 12),
         0x76cd4f7dc5818c89ull, 0xbceae5803d1979e1ull},
        {"IMA ADPCM stereo 44100", ImaWave(2, 44100, 8),
         0x76aa4f9b3586b385ull, 0x72fc30b985360c55ull},
        {"MS ADPCM mono 11025", MsAdpcmWave(1, 11025, 10),
         0x8207d952a1f47a31ull, 0x623f7f085dd660c5ull},
        {"MS ADPCM stereo 22050", MsAdpcmWave(2, 22050, 8),
         0xf30d4b09052c463bull, 0x33b720548d46cc8bull},
        {"mu-law mono 8000", LawWave(7, 1, 8000, 2000),
         0x0b892a5e1469af69ull, 0x9a311590641a9af5ull},
        {"mu-law stereo 22050", LawWave(7, 2, 22050, 3000),
         0x57a6f2f4f5063e57ull, 0x5b4fdfa8090ef461ull},
        {"A-law mono 8000", LawWave(6, 1, 8000, 2000),
         0xce3dc03a0bc20325ull, 0x34e4669bda4d157dull},
        {"A-law stereo 44100", LawWave(6, 2, 44100, 3000),
         0x9d28330ee67d689cull, 0x0198664848139d3bull},
    };
}

}  // namespace

TEST(SdlWaveClip, EveryFormatConvertsAsItAlwaysHas) {
    for (const TCase& c : Cases()) {
        const std::vector<uint8_t> file(c.File.begin(), c.File.end());
        // An empty string means the file is accepted. Checking this first tells a badly made file
        // from a failed conversion.
        ASSERT_EQ(CheckWaveFile(file.data(), file.size()), "") << c.Name;
        // The choice of hash below knows just these two rates; a third would be compared with
        // At48000.
        for (const int rate : {44100, 48000}) {
            std::string why;
            const TClip clip = WaveClip(file, rate, why);
            // Asserted, as the clip is dereferenced next; a failure here ends the whole test,
            // while a wrong hash lets the remaining cases run.
            ASSERT_TRUE(clip) << c.Name << " at " << rate << ": " << why;
            EXPECT_EQ(Hash(*clip), rate == 44100 ? c.At44100 : c.At48000) << c.Name << " at " << rate;
        }
    }
}
