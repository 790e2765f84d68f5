// Arbitrary bytes through the SoundFont cut. The first byte picks the part: even for the rest
// as a SoundFont, cut to a song that reaches melodic presets, a fallback and a kit; odd for
// the rest as a song, which a small font is cut to. A refusal is expected; a crash, a
// sanitizer report or a hang is a finding, and so is a cut that does not cover the songs it
// was made for, or that cut again to them comes out other than it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SoundFileMaker.h"
#include "SoundFont.h"
#include "SoundFontMaker.h"

namespace {

const std::string& FixedSong() {
    using namespace sound_maker;
    static const std::string song =
        Header(0, 1) + Track(B("\x00\xC0\x05\x00\x90\x3C\x64\x00\xB0\x00\x07\x00\xC0\x09\x00\x90\x28\x40"
                               "\x00\x99\x24\x5A\x00\xC9\x04\x00\x99\x26\x5A\x00\x91\x46\x50") +
                             VarLen(960) + B("\xFF\x2F\x00"));
    return song;
}

const std::string& FixedFont() {
    using namespace sf2_maker;
    static const std::string font = [] {
        TFont f;
        f.Samples = {Sine("a", 200, 20), Sine("b", 200, 30)};
        f.Instruments = {{"a", {{{CoarseTune(2)}}, {{KeyRange(0, 59), SampleId(0)}}, {{SampleId(1)}}}}};
        f.Presets = {{"Piano", 0, 0, {{{Instrument(0)}}}}, {"Kit", 0, 128, {{{VelRange(1, 90), Instrument(0)}}}}};
        return Make(f);
    }();
    return font;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void Check(const uint8_t* font, size_t fontSize, const TSongReach& songs) {
    TSoundFontCut cut;
    std::string why;
    if (!cut.Make(font, fontSize, songs, why)) return;
    if (!cut.Covers(songs)) __builtin_trap();
    const std::vector<uint8_t> bytes = cut.Font();
    TSoundFontCut again;
    if (!again.Make(bytes.data(), bytes.size(), songs, why) || again.Font() != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TSongReach songs;
    std::string why;
    if (data[0] & 1) {
        if (!songs.AddSong(data + 1, size - 1, why)) return 0;
        Check(Bytes(FixedFont()), FixedFont().size(), songs);
    } else {
        songs.AddSong(Bytes(FixedSong()), FixedSong().size(), why);
        Check(data + 1, size - 1, songs);
    }
    return 0;
}
