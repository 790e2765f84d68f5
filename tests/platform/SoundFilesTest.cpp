#include <gtest/gtest.h>

#include <filesystem>

#include "Files.h"
#include "SoundFileMaker.h"
#include "SoundFiles.h"

using namespace sound_maker;

namespace {

std::string Check(std::string (*check)(const uint8_t*, size_t), const std::string& file) {
    return check(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

struct TCase {
    const char* Name;
    std::string File;
    const char* Why;  // a piece of the reason given
};

uint32_t Le32Of(const std::vector<uint8_t>& file, size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}
std::string Tracks(int count, const std::string& events) { return Repeat(Track(events), count); }

TEST(SoundFiles, WaveFilesTheMixerCannotPlaySafelyAreRefused) {
    const std::string fmt = Chunk("fmt ", Fmt(1, 22050, 2));
    const std::string data = Chunk("data", std::string(100, '\x10'));
    const TCase cases[] = {
        {"empty", "", "not a RIFF WAVE"},
        {"another RIFF kind", "RIFF" + Le(4, 4) + "AVI ", "not a RIFF WAVE"},
        {"RIFF size 2", "RIFF" + Le(2, 4) + "WAVE" + fmt + data, "RIFF size is 2"},
        {"fmt under 16", Riff(Chunk("fmt ", Fmt(1, 22050, 2).substr(0, 14)) + data), "at least 16"},
        {"fmt cut off", Riff(fmt).substr(0, 30), "fmt chunk has 10 bytes"},
        {"no channels", Riff(Chunk("fmt ", Fmt(0, 22050, 2)) + data), "no channels"},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 0, 2)) + data), "sample rate is 0"},
        {"block 0", Riff(Chunk("fmt ", Fmt(1, 22050, 0)) + data), "block size is 0"},
        {"no fmt", Riff(data), "no fmt chunk"},
        {"no data", Riff(fmt), "no data chunk"},
        {"fmt after data", Riff(data + fmt), "fmt chunk comes after its data chunk"},
        {"data of one byte", Riff(fmt + Chunk("data", "a")), "no whole sample"},
        {"a chunk past the end before the data", Riff(fmt + "LIST" + Le(1000, 4) + "INFO" + data),
         "'LIST' chunk says 1000 bytes"},
        // The mixer holds a sound whole as float stereo at 44.1 kHz: 100 KB at 10 samples a
        // second would be 2.8 hours, and 1.7 GB; 1.8 KB at one a second half an hour, 635 MB;
        // 191 bytes at one a second are a little over the 64 MiB a sound may take.
        {"hours long", Riff(Chunk("fmt ", Fmt(1, 10, 2)) + Chunk("data", std::string(100000, 'a'))),
         "lasts 5000 s, which the mixer holds in 1682 MiB, more than the 64 MiB (190 s)"},
        {"1.8 KB at 1 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 1, 1, 8)) + Chunk("data", std::string(1799, '\x80'))),
         "lasts 1799 s, which the mixer holds in 605 MiB"},
        {"191 s at 1 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 1, 1, 8)) + Chunk("data", std::string(191, '\x80'))),
         "lasts 191 s"},
    };
    for (const TCase& c : cases) {
        EXPECT_NE(Check(CheckWaveFile, c.File).find(c.Why), std::string::npos)
            << c.Name << ": " << Check(CheckWaveFile, c.File);
    }
}

// Sizes that claim more than the file holds stand for the bytes present, and the copy handed
// to the mixer says so; a size within the file stays.
TEST(SoundFiles, WaveSizesAreCutToTheBytesPresent) {
    const std::string tone = Tone(0.1, 440, 0.5);  // 44 + 4410 bytes
    const uint32_t samples = uint32_t(tone.size() - 44);
    struct TFit {
        const char* Name;
        std::string File;
        uint32_t Riff, Data;  // after FitWaveSizes
    };
    const TFit cases[] = {
        {"as written", tone, 36 + samples, samples},
        {"streamed (sox to a pipe)",
         tone.substr(0, 4) + Le(0x7FFFF024, 4) + tone.substr(8, 32) + Le(0x7FFFF000, 4) +
             tone.substr(44),
         36 + samples, samples},
        {"cut off mid-sample", tone.substr(0, tone.size() - 101), 36 + samples - 101,
         samples - 101},
        {"RIFF size off by 8", tone.substr(0, 4) + Le(tone.size(), 4) + tone.substr(8),
         36 + samples, samples},
        {"RIFF size 0", tone.substr(0, 4) + Le(0, 4) + tone.substr(8), 36 + samples, samples},
        {"trailing bytes", tone + "junk", 36 + samples, samples},
    };
    for (const TFit& c : cases) {
        EXPECT_EQ(Check(CheckWaveFile, c.File), "") << c.Name;
        std::vector<uint8_t> file(c.File.begin(), c.File.end());
        FitWaveSizes(file);
        EXPECT_EQ(Le32Of(file, 4), c.Riff) << c.Name;
        EXPECT_EQ(Le32Of(file, 40), c.Data) << c.Name;
        EXPECT_EQ(file.size(), c.File.size()) << c.Name;
    }
    // A file the check refuses is left as it is.
    std::vector<uint8_t> refused(tone.begin(), tone.begin() + 36);
    const std::vector<uint8_t> before = refused;
    FitWaveSizes(refused);
    EXPECT_EQ(refused, before);
}

TEST(SoundFiles, WaveFilesWithOtherChunksOddSizesAndTrailingBytesPass) {
    EXPECT_EQ(Check(CheckWaveFile, Tone(0.01, 440, 0.5)), "");
    const std::string fmt = Chunk("fmt ", Fmt(1, 22050, 2));
    // An odd-sized chunk is padded to an even length; the last one may lack its pad byte.
    EXPECT_EQ(Check(CheckWaveFile, Riff(Chunk("LIST", "abc") + std::string(1, '\0') + fmt +
                                        Chunk("data", std::string(3, '\x10')))),
              "");
    // Bytes after the RIFF chunk are not part of it.
    EXPECT_EQ(Check(CheckWaveFile, Riff(fmt + Chunk("data", "ab")) + "junk"), "");
    // As long a sound as the mixer may hold: 190 s at one sample a second.
    EXPECT_EQ(Check(CheckWaveFile, Riff(Chunk("fmt ", Fmt(1, 1, 1, 1, 8)) +
                                        Chunk("data", std::string(190, '\x80')))),
              "");
}

TEST(SoundFiles, MidiFilesThatCouldHangTheSynthesiserAreRefused) {
    const std::string notes = Notes(2, 240);
    const TCase cases[] = {
        {"empty", "", "empty"},
        {"not MIDI", "RIFF1234RMID", "not a standard MIDI file"},
        {"header cut", Header(0, 1).substr(0, 10), "runs past the end"},
        {"header length 8", Header(0, 1, 480, 8) + Track(notes + EndOfTrack), "6 are expected"},
        {"format 3", Header(3, 1) + Track(notes + EndOfTrack), "format 3"},
        {"zero tracks", Header(1, 0), "no tracks"},
        {"division 0", Header(0, 1, 0) + Track(notes + EndOfTrack), "division is 0"},
        {"SMPTE", Header(0, 1, 0xE728) + Track(notes + EndOfTrack), "SMPTE"},
        {"more tracks than present", Header(1, 3) + Track(notes + EndOfTrack), "the file holds 1"},
        {"track past the end", Header(0, 1) + "MTrk" + Be(100000, 4) + notes + EndOfTrack, "only"},
        {"other chunk",
         Header(1, 2) + "XFIH" + Be(2, 4) + "ab" + Track(notes + EndOfTrack) +
             Track(notes + EndOfTrack),
         "'XFIH' chunk"},
        {"five-byte number",
         Header(0, 1) + Track("\x81\x81\x81\x81\x01\x90\x3C\x40" + notes + EndOfTrack),
         "more than four bytes"},
        {"no end of track", Header(0, 1) + Track(notes), "no end-of-track"},
        {"event cut", Header(0, 1) + Track(notes + B("\x00\x90\x3C")), "runs past its end"},
        {"meta cut", Header(0, 1) + Track(notes + B("\x00\xFF\x51\x03\x07")), "runs past its end"},
        {"sysex cut", Header(0, 1) + Track(notes + B("\x00\xF0\x7F\x01")), "runs past its end"},
        {"data before status", Header(0, 1) + Track(B("\x00\x3C\x40") + EndOfTrack),
         "before any status"},
        {"system status", Header(0, 1) + Track(B("\x00\xF1\x00") + EndOfTrack), "0xF1"},
        {"no time",
         Header(1, 2) + Track(EndOfTrack) +
             Track(B("\x00\x90\x3C\x40\x00\x80\x3C\x00") + EndOfTrack),
         "lasts no time"},
        // What FluidSynth cannot load, or loads as nothing: a looped song it cannot load is
        // loaded again without end inside the audio callback.
        {"128 tracks", Header(1, 128) + Tracks(128, notes + EndOfTrack),
         "128 tracks, more than the 127"},
        {"1000 tracks", Header(1, 1000) + Tracks(1000, EndOfTrack), "1000 tracks"},
        {"65535 tracks", Header(1, 65535), "65535 tracks"},
        {"running status after a sysex",
         Header(0, 1) + Track(B("\x00\x90\x3C\x40\x00\xF0\x01\xF7\x60\x3C\x00") + EndOfTrack),
         "right after a sysex or meta event"},
        {"running status after a meta event",
         Header(0, 1) + Track(B("\x00\x90\x3C\x40\x00\xFF\x01\x01x\x60\x3C\x00") + EndOfTrack),
         "right after a sysex or meta event"},
        {"escaped sysex", Header(0, 1) + Track(notes + B("\x00\xF7\x01\x7F") + EndOfTrack), "0xF7"},
        {"end of track with data", Header(0, 1) + Track(notes + B("\x00\xFF\x2F\x01\x00")),
         "0x2F of 1 bytes, 0 are expected"},
        {"tempo of two bytes",
         Header(0, 1) + Track(B("\x00\xFF\x51\x02\x07\xA1") + notes + EndOfTrack),
         "0x51 of 2 bytes, 3 are expected"},
        {"time signature of three bytes",
         Header(0, 1) + Track(B("\x00\xFF\x58\x03\x04\x02\x18") + notes + EndOfTrack),
         "0x58 of 3 bytes, 4"},
        {"key signature of one byte",
         Header(0, 1) + Track(B("\x00\xFF\x59\x01\x00") + notes + EndOfTrack),
         "0x59 of 1 bytes, 2"},
        {"SMPTE offset of four bytes",
         Header(0, 1) + Track(B("\x00\xFF\x54\x04\x00\x00\x00\x00") + notes + EndOfTrack),
         "0x54 of 4 bytes, 5"},
        {"tempo 0", Header(0, 1) + Track(B("\x00\xFF\x51\x03\x00\x00\x00") + notes + EndOfTrack),
         "tempo of 0"},
        // Looped, FluidSynth reads the file again each time the song ends.
        {"an instant for its size",
         Header(0, 1, 32767) + Track(B("\x00\xFF\x51\x03\x00\x00\x01") +
                                     Repeat(B("\x00\xFF\x06\x03"
                                              "abc"),
                                            300) +
                                     notes + EndOfTrack),
         "less than one for each of its"},
        {"2^31 ticks",
         Header(0, 1) +
             Track(notes + Repeat(VarLen(0x0FFFFFFF) + B("\xFF\x06\x00"), 8) + EndOfTrack),
         "more than 2147483647 ticks"},
    };
    for (const TCase& c : cases) {
        EXPECT_NE(Check(CheckMidiFile, c.File).find(c.Why), std::string::npos)
            << c.Name << ": " << Check(CheckMidiFile, c.File);
    }
}

TEST(SoundFiles, WellFormedMidiFilesPass) {
    // Running status, a conductor track that ends at once, a rest at the end, trailing
    // bytes after the last track, and everything after an end-of-track are all fine.
    const std::string runningStatus = B("\x00\x90\x3C\x40\x60\x3C\x00\x00\x3E\x40\x60\x3E\x00");
    const std::string tempo = B("\x00\xFF\x51\x03\x07\xA1\x20");
    EXPECT_EQ(Check(CheckMidiFile, Song(4, 120)), "");
    EXPECT_EQ(Check(CheckMidiFile, Song(0, 0, 480)), "");
    EXPECT_EQ(Check(CheckMidiFile, Header(1, 2) + Track(tempo + EndOfTrack) +
                                       Track(runningStatus + EndOfTrack) + "trailing"),
              "");
    EXPECT_EQ(Check(CheckMidiFile, Header(0, 1) + Track(Notes(2, 60) + EndOfTrack + "\x99")), "");
    // The most tracks FluidSynth reads; a new status after a sysex, meta events of any length
    // where it does not care, and a tempo that is only slow.
    EXPECT_EQ(Check(CheckMidiFile, Header(1, 127) + Tracks(127, Notes(1, 60) + EndOfTrack)), "");
    // A tempo change halfway counts from its own tick: a quarter note (480 ticks) at 1 ms and
    // one at half a second last 501 ms, enough for a file of 501,000 bytes.
    const std::string halves = B("\x00\xFF\x51\x03\x00\x03\xE8") + Notes(1, 480) +
                               B("\x00\xFF\x51\x03\x07\xA1\x20") + Notes(1, 480);
    const std::string song = Header(0, 1) + Track(halves + EndOfTrack);
    EXPECT_EQ(Check(CheckMidiFile, song + std::string(501000 - song.size(), '\0')), "");
    EXPECT_NE(Check(CheckMidiFile, song + std::string(501001 - song.size(), '\0')), "");
    EXPECT_EQ(Check(CheckMidiFile,
                    Header(0, 1) + Track(B("\x00\xF0\x02\x7F\xF7\x00\xFF\x01\x00\x00\xFF\x03"
                                           "\x03"
                                           "abc\x00\xFF\x51\x03\xFF\xFF\xFF") +
                                         Notes(2, 60) + EndOfTrack)),
              "");
}

TEST(SoundFiles, TheDemoDataPasses) {
    const std::filesystem::path dat = std::filesystem::path(ZANBOLO_SOURCE_DIR) / "dat";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dat)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".mid" && ext != ".wav") continue;
        const std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string(), 1u << 26);
        const std::string why = ext == ".mid" ? CheckMidiFile(bytes.data(), bytes.size())
                                              : CheckWaveFile(bytes.data(), bytes.size());
        EXPECT_EQ(why, "") << entry.path();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
