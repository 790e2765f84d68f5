// Builds small SoundFont 2 files for the tests of the SoundFont cut, record by record.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sf2_maker {

// Turns a plain description of presets, instruments and samples into the bytes of a SoundFont 2
// file. Make takes a TFont, writes the sample points and their headers, has Zones flatten the
// nested zones of presets and instruments into the flat tables of the format, and wraps the
// results with Chunk. TWriter does the little-endian writing underneath. References between the
// parts are plain indices into the font's vectors, and nothing checks them, so a test may also
// describe a broken font.
struct TGen {
    uint16_t Id;
    uint16_t Amount;  // a range: low byte, then high byte
};
// The shift binds tighter than the or, so KeyRange(36, 96) gives 36 + 96 * 256 = 24612, the low
// key in the first byte of the file.
inline TGen KeyRange(int lo, int hi) { return {43, uint16_t(lo | hi << 8)}; }
inline TGen VelRange(int lo, int hi) { return {44, uint16_t(lo | hi << 8)}; }
inline TGen Instrument(int index) { return {41, uint16_t(index)}; }
inline TGen SampleId(int index) { return {53, uint16_t(index)}; }
// Negative amounts are stored as two's complement: -12 semitones becomes 65524.
inline TGen CoarseTune(int semitones) { return {51, uint16_t(int16_t(semitones))}; }
inline TGen Pan(int amount) { return {17, uint16_t(int16_t(amount))}; }
inline TGen SampleModes(int modes) { return {54, uint16_t(modes)}; }

// A zone's generators in file order (the instrument or sample one last, none for a global
// zone) and its modulators (source, destination, amount, amount source, transform).
struct TZone {
    std::vector<TGen> Gens;
    std::vector<std::array<uint16_t, 5>> Mods = {};
};
struct TPreset {
    std::string Name;
    uint16_t Program, Bank;
    std::vector<TZone> Zones;
};
struct TInstrument {
    std::string Name;
    std::vector<TZone> Zones;
};
struct TSample {
    std::string Name;
    std::vector<int16_t> Points;
    uint32_t LoopStart = 0, LoopEnd = 0;  // from the sample's first point
    uint16_t Type = 1;                    // mono
    uint16_t Link = 0;
};
// Order matters: Instrument(i) in a preset zone means Instruments[i], and SampleId(i) in an
// instrument zone means Samples[i].
struct TFont {
    std::vector<TPreset> Presets;
    std::vector<TInstrument> Instruments;
    std::vector<TSample> Samples;
    uint16_t Version = 2;
    bool Sm24 = false;
};

// A sine of `points` points, `period` points long, looped over its whole periods.
inline TSample Sine(const std::string& name, int points, double period, double amplitude = 0.5) {
    TSample sample{name, {}};
    for (int i = 0; i < points; ++i) {
        sample.Points.push_back(int16_t(32767 * amplitude * std::sin(2 * M_PI * i / period)));
    }
    // The loop skips the first period: 100 points of period 30 loop from 30 to 90. Fewer than two
    // whole periods leave no loop, as the end is then not past the start. A fractional period is
    // cut to whole points at both ends.
    sample.LoopStart = uint32_t(period);
    sample.LoopEnd = uint32_t(std::floor(points / period) * period);
    return sample;
}

class TWriter {
public:
    std::string Bytes;
    void U8(uint32_t v) { Bytes += char(v & 0xFF); }
    void U16(uint32_t v) { U8(v), U8(v >> 8); }
    void U32(uint32_t v) { U16(v), U16(v >> 16); }
    // Always 20 bytes: at most 19 characters, then zeros, so at least one zero ends the name.
    void Name(const std::string& name) { Bytes += name.substr(0, 19) + std::string(20 - std::min<size_t>(name.size(), 19), '\0'); }
};

inline std::string Chunk(const std::string& tag, const std::string& body) {
    TWriter w;
    w.Bytes = tag;
    w.U32(uint32_t(body.size()));
    // An odd body gets a zero byte to keep the next chunk on an even offset, but the size field
    // leaves that byte out.
    return w.Bytes + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The bags, generators and modulators of parts' zones; each part's first bag in firsts.
template <class TPart>
void Zones(const std::vector<TPart>& parts, std::string& bags, std::string& gens, std::string& mods,
           std::vector<uint16_t>& firsts) {
    TWriter b, g, m;
    size_t genCount = 0, modCount = 0, zoneCount = 0;
    for (const TPart& part : parts) {
        // Indices count records, not bytes. Parts with 2 and 1 zones give firsts 0, 2 and, from
        // the closing push, 3. The vector must come in empty, since it is appended to.
        firsts.push_back(uint16_t(zoneCount));
        for (const TZone& zone : part.Zones) {
            b.U16(uint32_t(genCount)), b.U16(uint32_t(modCount));
            for (const TGen& gen : zone.Gens) g.U16(gen.Id), g.U16(gen.Amount);
            for (const auto& mod : zone.Mods) {
                for (const uint16_t v : mod) m.U16(v);
            }
            genCount += zone.Gens.size(), modCount += zone.Mods.size(), ++zoneCount;
        }
    }
    firsts.push_back(uint16_t(zoneCount));
    // A closing bag, generator and modulator end the tables; a reader finds where a zone stops
    // from the start of the next one.
    b.U16(uint32_t(genCount)), b.U16(uint32_t(modCount));
    g.U32(0);
    for (int i = 0; i < 5; ++i) m.U16(0);
    bags = b.Bytes, gens = g.Bytes, mods = m.Bytes;
}

inline std::string Make(const TFont& font) {
    TWriter info;
    info.Bytes = "INFO" + Chunk("ifil", std::string{char(font.Version), 0, 1, 0}) +
                 Chunk("INAM", std::string("Test font\0", 10));
    TWriter points, headers;
    for (const TSample& sample : font.Samples) {
        const uint32_t start = uint32_t(points.Bytes.size() / 2);
        for (const int16_t p : sample.Points) points.U16(uint16_t(p));
        // The format asks for 46 zero points after each sample. They count in the next start:
        // after a first sample of 100 points, the second begins at 146.
        for (int i = 0; i < 46; ++i) points.U16(0);
        headers.Name(sample.Name);
        headers.U32(start), headers.U32(start + uint32_t(sample.Points.size()));
        headers.U32(start + sample.LoopStart), headers.U32(start + sample.LoopEnd);
        headers.U32(22050), headers.U8(60), headers.U8(0), headers.U16(sample.Link),
            headers.U16(sample.Type);
    }
    headers.Name("EOS");
    // With the 20-byte name this fills one 46-byte sample header, the closing record.
    for (int i = 0; i < 26; ++i) headers.U8(0);
    std::string sdta = "sdta" + Chunk("smpl", points.Bytes);
    // One low byte for each 16-bit point, hence half the size of smpl.
    if (font.Sm24) sdta += Chunk("sm24", std::string(points.Bytes.size() / 2, '\0'));

    std::string pbag, pgen, pmod, ibag, igen, imod;
    std::vector<uint16_t> presetFirsts, instrumentFirsts;
    Zones(font.Presets, pbag, pgen, pmod, presetFirsts);
    Zones(font.Instruments, ibag, igen, imod, instrumentFirsts);
    TWriter phdr, inst;
    // Runs one past the last preset to write the closing record, whose first bag is the extra
    // entry Zones pushed.
    for (size_t i = 0; i <= font.Presets.size(); ++i) {
        const bool end = i == font.Presets.size();
        phdr.Name(end ? "EOP" : font.Presets[i].Name);
        phdr.U16(end ? 0 : font.Presets[i].Program), phdr.U16(end ? 0 : font.Presets[i].Bank);
        phdr.U16(presetFirsts[i]), phdr.U32(0), phdr.U32(0), phdr.U32(0);
    }
    for (size_t i = 0; i <= font.Instruments.size(); ++i) {
        inst.Name(i == font.Instruments.size() ? "EOI" : font.Instruments[i].Name);
        inst.U16(instrumentFirsts[i]);
    }
    const std::string pdta = "pdta" + Chunk("phdr", phdr.Bytes) + Chunk("pbag", pbag) +
                             Chunk("pmod", pmod) + Chunk("pgen", pgen) + Chunk("inst", inst.Bytes) +
                             Chunk("ibag", ibag) + Chunk("imod", imod) + Chunk("igen", igen) +
                             Chunk("shdr", headers.Bytes);
    return Chunk("RIFF", "sfbk" + Chunk("LIST", info.Bytes) + Chunk("LIST", sdta) +
                             Chunk("LIST", pdta));
}

}  // namespace sf2_maker
