#include "SoundFont.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "SoundFiles.h"

namespace {

// ---- What songs reach

// FluidSynth's percussion channel (channel 10) and bank.
constexpr int kDrumChannel = 9;
constexpr uint16_t kDrumBank = 128;
// A program change to 128 leaves the channel without a preset.
constexpr int kNoProgram = 128;

// An event of one channel where it stands in its song.
struct TPlaced {
    uint32_t Track = 0, Index = 0, Tick = 0;
    int Value = 0;
};

// The order FluidSynth's player carries events out in. At every step of the synthesiser
// (64 frames) it sends each track's events up to the song's tick then, track after track: of
// two events of different tracks, the earlier track's goes first when both fall in one step,
// and a step spans more or fewer ticks with the sample rate. Window is the most ticks a step
// can span, at the lowest rate FluidSynth runs at and the song's fastest tempo.
class TPlayerOrder {
public:
    explicit TPlayerOrder(uint32_t window) : FWindow(window) {}

    // Whether a is carried out before b at every sample rate.
    bool Before(const TPlaced& a, const TPlaced& b) const {
        if (a.Track == b.Track) return a.Index < b.Index;
        if (a.Tick == b.Tick) return a.Track < b.Track;
        return a.Tick < b.Tick && (a.Track < b.Track || b.Tick - a.Tick > FWindow);
    }

    // Where each track's events begin in events (sorted by track, then index), and the end.
    static std::vector<size_t> Runs(const std::vector<TPlaced>& events) {
        std::vector<size_t> runs;
        for (size_t i = 0; i < events.size(); ++i) {
            if (i == 0 || events[i].Track != events[i - 1].Track) runs.push_back(i);
        }
        runs.push_back(events.size());
        return runs;
    }

    // The events of events (sorted by track, then index; runs: Runs(events)) that may be the
    // last of them carried out before at; -1 stands for none, the channel's state after a
    // reset.
    std::vector<int> LastBefore(const std::vector<TPlaced>& events, const std::vector<size_t>& runs,
                                const TPlaced& at) const {
        std::vector<int> last, unsure;  // each track's last one before at; those that may be
        for (size_t run = 0; run + 1 < runs.size(); ++run) {
            const auto first = events.begin() + long(runs[run]), stop = events.begin() + long(runs[run + 1]);
            const auto sure = std::partition_point(
                first, stop, [&](const TPlaced& e) { return Before(e, at); });
            const auto maybe = std::partition_point(
                sure, stop, [&](const TPlaced& e) { return !Before(at, e); });
            if (sure != first) last.push_back(int(sure - events.begin()) - 1);
            for (auto e = sure; e != maybe; ++e) unsure.push_back(int(e - events.begin()));
        }
        if (last.empty()) unsure.push_back(-1);
        // One that another track's last one surely follows is never the last.
        for (const int candidate : last) {
            const bool followed = std::any_of(last.begin(), last.end(), [&](int other) {
                return other != candidate && Before(events[candidate], events[other]);
            });
            if (!followed) unsure.push_back(candidate);
        }
        return unsure;
    }

private:
    uint32_t FWindow;
};

// The most ticks one step of the synthesiser spans: 64 frames at 8 kHz, FluidSynth's lowest
// rate, are 8 ms, a millisecond more for the player's rounding of the time to milliseconds,
// and a tick more for its rounding of the time to ticks.
uint32_t StepWindow(uint32_t division, uint32_t fastestTempo) {
    const uint64_t ticks = (9000ull * division + fastestTempo - 1) / fastestTempo + 1;
    return uint32_t(std::min<uint64_t>(ticks, 0x7FFFFFFF));
}

struct TChannelEvents {
    std::vector<TPlaced> Programs, Banks, BanksLsb, Notes;  // Notes: key * 128 + velocity
};

// Past this many program changes or bank selects on a channel, or tracks they come from, the
// orders are not followed: every one counts for every note, as after a sysex.
constexpr size_t kMaxOrderedEvents = 256;
constexpr size_t kMaxOrderedTracks = 16;

bool FollowsOrders(const TChannelEvents& channel) {
    if (channel.Programs.size() > kMaxOrderedEvents || channel.Banks.size() > kMaxOrderedEvents) {
        return false;
    }
    std::set<uint32_t> tracks;
    for (const TPlaced& e : channel.Programs) tracks.insert(e.Track);
    for (const TPlaced& e : channel.Banks) tracks.insert(e.Track);
    return tracks.size() <= kMaxOrderedTracks;
}

}  // namespace

bool TSongReach::AddSong(const uint8_t* data, size_t size, std::string& why) {
    std::array<TChannelEvents, 16> channels;
    bool sysex = false;
    uint32_t fastest = 500000;  // the default tempo
    uint32_t track = 0, index = 0;
    why = ReadMidiEvents(data, size, [&](const TMidiEvent& event) {
        if (event.Track != track) track = event.Track, index = 0;
        const auto placed = [&](int value) { return TPlaced{event.Track, index, event.Tick, value}; };
        TChannelEvents& channel = channels[event.Status & 0x0F];
        const uint8_t first = event.Data[0], second = event.Data[1];
        // What FluidSynth refuses (a data byte of 128 or more) changes nothing.
        switch (event.Status & 0xF0) {
            case 0xF0:
                if (event.Status == 0xF0) sysex = true;
                if (event.Status == 0xFF) fastest = std::min(fastest, event.Tempo);
                break;
            case 0xB0:
                if (second > 127) break;
                if (first == 0) channel.Banks.push_back(placed(second));
                if (first == 32) channel.BanksLsb.push_back(placed(second));
                break;
            case 0xC0:
                if (first <= kNoProgram) channel.Programs.push_back(placed(first));
                break;
            case 0x90:
                if (first <= 127 && second >= 1 && second <= 127) {
                    channel.Notes.push_back(placed(int(NoteBit(first, second))));
                }
                break;
            default:
                break;
        }
        ++index;
    });
    if (!why.empty()) return false;

    const TPlayerOrder order(StepWindow(uint32_t(data[12]) << 8 | data[13], fastest));
    for (int c = 0; c < 16; ++c) {
        const TChannelEvents& channel = channels[c];
        if (channel.Notes.empty()) continue;
        if (sysex || !FollowsOrders(channel)) {
            // A sysex may reset the synthesiser into another way of selecting banks (XG's takes
            // the bank's second byte) and make any channel a drum channel or a melodic one; the
            // same holds more than any order of the events of a channel too busy to follow.
            std::set<int> banks{0}, programs{0};
            for (const TPlaced& e : channel.Banks) banks.insert(e.Value);
            for (const TPlaced& e : channel.BanksLsb) banks.insert(e.Value);
            for (const TPlaced& e : channel.Programs) {
                if (e.Value != kNoProgram) programs.insert(e.Value);
            }
            TNoteSet notes;
            for (const TPlaced& note : channel.Notes) notes.set(size_t(note.Value));
            for (const int program : programs) {
                FNotes[{true, kDrumBank, uint8_t(program)}] |= notes;
                for (const int bank : banks) FNotes[{false, uint16_t(bank), uint8_t(program)}] |= notes;
            }
            continue;
        }
        // The bank selected (a drum channel's is the drum bank) as each program change comes;
        // a bank select alone changes no preset.
        const bool drum = c == kDrumChannel;
        const std::vector<size_t> bankRuns = TPlayerOrder::Runs(channel.Banks);
        const std::vector<size_t> programRuns = TPlayerOrder::Runs(channel.Programs);
        std::vector<std::vector<uint16_t>> banks(channel.Programs.size());
        for (size_t i = 0; i < channel.Programs.size(); ++i) {
            if (drum) {
                banks[i] = {kDrumBank};
                continue;
            }
            for (const int last : order.LastBefore(channel.Banks, bankRuns, channel.Programs[i])) {
                banks[i].push_back(last < 0 ? 0 : uint16_t(channel.Banks[last].Value));
            }
        }
        for (const TPlaced& note : channel.Notes) {
            for (const int last : order.LastBefore(channel.Programs, programRuns, note)) {
                if (last < 0) {
                    FNotes[{drum, drum ? kDrumBank : uint16_t(0), 0}].set(size_t(note.Value));
                    continue;
                }
                const int program = channel.Programs[last].Value;
                if (program == kNoProgram) continue;
                for (const uint16_t bank : banks[last]) {
                    FNotes[{drum, bank, uint8_t(program)}].set(size_t(note.Value));
                }
            }
        }
    }
    return true;
}

void TSongReach::Add(const TSongReach& other) {
    for (const auto& [request, notes] : other.FNotes) FNotes[request] |= notes;
}

// ---- The SoundFont file

namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
bool IsTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Generators that end a zone: the instrument of a preset's, the sample of an instrument's.
constexpr uint16_t kKeyRange = 43, kVelRange = 44, kInstrument = 41, kSampleId = 53;
// Record sizes.
constexpr size_t kPresetHeader = 38, kInstrumentHeader = 22, kSampleHeader = 46, kBag = 4,
                 kGenerator = 4, kModulator = 10;
// Sample types: in ROM, or compressed (SoundFont 3).
constexpr uint32_t kRomSample = 0x8000, kVorbisSample = 0x10;
// The zeros the format wants after each sample's points.
constexpr uint32_t kSamplePad = 46;

struct TZone {
    const uint8_t* Generators = nullptr;  // up to and with the one that ends the zone
    size_t GeneratorCount = 0;
    const uint8_t* Modulators = nullptr;
    size_t ModulatorCount = 0;
    int Target = -1;  // the instrument or sample the zone ends with; -1: a zone without
    // Its ranges as FluidSynth reads them: a key range only as the first generator, a
    // velocity range only first or right after it.
    int KeyLo = 0, KeyHi = 127, VelLo = 0, VelHi = 127;
};

struct TPart {  // a preset or an instrument
    const uint8_t* Header = nullptr;
    std::vector<TZone> Zones;
};

struct TFont {
    const uint8_t* Info = nullptr;  // the INFO list, "LIST" to its end
    size_t InfoSize = 0;
    const uint8_t* Samples = nullptr;  // the smpl chunk's points
    uint32_t SamplePoints = 0;
    std::vector<TPart> Presets, Instruments;
    const uint8_t* SampleHeaders = nullptr;
    size_t SampleCount = 0;  // without the terminal record
    // The terminal records.
    const uint8_t *PresetEnd = nullptr, *InstrumentEnd = nullptr, *SampleEnd = nullptr;
};

// A chunk: its tag, body and size, within [at, end).
struct TChunk {
    const uint8_t* Tag;
    const uint8_t* Body;
    uint32_t Size;
};

bool NextChunk(const uint8_t*& at, const uint8_t* end, TChunk& chunk) {
    if (end - at < 8) return false;
    chunk = {at, at + 8, Le32(at + 4)};
    if (chunk.Size > uint64_t(end - at - 8)) return false;
    at += 8 + uint64_t(chunk.Size) + (chunk.Size & 1);
    if (at > end) at = end;
    return true;
}

std::string Name(const uint8_t* header) {
    std::string name(reinterpret_cast<const char*>(header), 20);
    name.resize(std::strlen(name.c_str()));
    for (char& c : name) {
        if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) c = '?';
    }
    return "\"" + name + "\"";
}

// The zones of presets or instruments: headers of headerSize bytes with their first bag at
// bagAt, the last a terminal record; bags, generators and modulators as in the file.
std::string ReadParts(const TChunk& headers, size_t headerSize, size_t bagAt, const TChunk& bags,
                      const TChunk& generators, const TChunk& modulators, uint16_t ending,
                      size_t targets, const char* kind, std::vector<TPart>& parts,
                      const uint8_t*& terminal) {
    if (headers.Size % headerSize || headers.Size == 0 || bags.Size % kBag || bags.Size == 0 ||
        generators.Size % kGenerator || modulators.Size % kModulator) {
        return std::string("its ") + kind + " chunks have sizes no whole number of records";
    }
    const size_t count = headers.Size / headerSize - 1, bagCount = bags.Size / kBag;
    const size_t generatorCount = generators.Size / kGenerator;
    const size_t modulatorCount = modulators.Size / kModulator;
    terminal = headers.Body + count * headerSize;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* header = headers.Body + i * headerSize;
        const size_t first = Le16(header + bagAt), last = Le16(header + headerSize + bagAt);
        if (first > last || last >= bagCount) {
            return std::string("its ") + kind + " " + Name(header) + " has zones it does not hold";
        }
        TPart part{header, {}};
        for (size_t b = first; b < last; ++b) {
            const uint8_t* bag = bags.Body + b * kBag;
            const size_t g0 = Le16(bag), g1 = Le16(bag + kBag), m0 = Le16(bag + 2),
                         m1 = Le16(bag + kBag + 2);
            if (g0 > g1 || g1 > generatorCount || m0 > m1 || m1 > modulatorCount) {
                return std::string("its ") + kind + " " + Name(header) +
                       " has a zone with generators or modulators it does not hold";
            }
            TZone zone;
            zone.Generators = generators.Body + g0 * kGenerator;
            zone.Modulators = modulators.Body + m0 * kModulator;
            zone.ModulatorCount = m1 - m0;
            int level = 0;  // FluidSynth's: 1 after a key range, 2 after any other generator
            for (size_t g = g0; g < g1; ++g) {
                const uint8_t* gen = generators.Body + g * kGenerator;
                ++zone.GeneratorCount;
                const uint16_t id = uint16_t(Le16(gen));
                if (id == ending) {
                    zone.Target = int(Le16(gen + 2));
                    if (size_t(zone.Target) >= targets) {
                        return std::string("its ") + kind + " " + Name(header) +
                               " names a part the font does not have";
                    }
                    break;  // what follows, FluidSynth drops
                }
                if (id == kKeyRange && level == 0) {
                    zone.KeyLo = gen[2], zone.KeyHi = gen[3], level = 1;
                } else if (id == kVelRange && level <= 1) {
                    zone.VelLo = gen[2], zone.VelHi = gen[3], level = 2;
                } else if (id != kKeyRange && id != kVelRange) {
                    level = 2;
                }
            }
            part.Zones.push_back(zone);
        }
        parts.push_back(std::move(part));
    }
    return {};
}

std::string ReadFont(const uint8_t* data, size_t size, TFont& font) {
    if (size < 12 || !IsTag(data, "RIFF") || !IsTag(data + 8, "sfbk")) {
        return "it is not a SoundFont 2 file";
    }
    if (Le32(data + 4) != size - 8) return "its RIFF size is not the file's";
    const uint8_t* at = data + 12;
    const uint8_t* const end = data + size;
    TChunk lists[3];
    const char* listNames[3] = {"INFO", "sdta", "pdta"};
    for (int i = 0; i < 3; ++i) {
        const uint8_t* const start = at;
        if (!NextChunk(at, end, lists[i]) || !IsTag(lists[i].Tag, "LIST") || lists[i].Size < 4 ||
            !IsTag(lists[i].Body, listNames[i])) {
            return std::string("its ") + listNames[i] + " list is missing or cut short";
        }
        if (i == 0) font.Info = start, font.InfoSize = 8 + lists[i].Size;
    }
    // Within INFO: the version, 2 (3 is compressed).
    {
        const uint8_t* p = lists[0].Body + 4;
        TChunk chunk;
        bool version = false;
        while (NextChunk(p, lists[0].Body + lists[0].Size, chunk)) {
            if (IsTag(chunk.Tag, "ifil") && chunk.Size >= 4) {
                version = true;
                if (Le16(chunk.Body) != 2) return "it is not of SoundFont version 2";
            }
        }
        if (!version) return "it names no SoundFont version";
    }
    {
        const uint8_t* p = lists[1].Body + 4;
        TChunk chunk;
        while (NextChunk(p, lists[1].Body + lists[1].Size, chunk)) {
            if (IsTag(chunk.Tag, "smpl")) {
                font.Samples = chunk.Body, font.SamplePoints = chunk.Size / 2;
            } else if (IsTag(chunk.Tag, "sm24")) {
                return "it has 24-bit samples";
            }
        }
        if (!font.Samples) return "it has no samples";
    }
    const char* names[9] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
    TChunk pdta[9];
    const uint8_t* p = lists[2].Body + 4;
    for (int i = 0; i < 9; ++i) {
        if (!NextChunk(p, lists[2].Body + lists[2].Size, pdta[i]) || !IsTag(pdta[i].Tag, names[i])) {
            return std::string("its preset data has no ") + names[i] + " chunk where it belongs";
        }
    }
    if (pdta[8].Size % kSampleHeader || pdta[8].Size == 0) {
        return "its sample headers are no whole number of records";
    }
    font.SampleHeaders = pdta[8].Body;
    font.SampleCount = pdta[8].Size / kSampleHeader - 1;
    font.SampleEnd = font.SampleHeaders + font.SampleCount * kSampleHeader;
    const size_t instruments = pdta[4].Size / kInstrumentHeader;
    if (std::string why = ReadParts(pdta[4], kInstrumentHeader, 20, pdta[5], pdta[7], pdta[6],
                                    kSampleId, font.SampleCount, "instrument", font.Instruments,
                                    font.InstrumentEnd);
        !why.empty()) {
        return why;
    }
    return ReadParts(pdta[0], kPresetHeader, 24, pdta[1], pdta[3], pdta[2], kInstrument,
                     instruments ? instruments - 1 : 0, "preset", font.Presets, font.PresetEnd);
}

bool Holds(const TZone& zone, const TNoteSet& notes, const TZone& within) {
    const int keyLo = std::max({zone.KeyLo, within.KeyLo, 0});
    const int keyHi = std::min({zone.KeyHi, within.KeyHi, 127});
    const int velLo = std::max({zone.VelLo, within.VelLo, 1});
    const int velHi = std::min({zone.VelHi, within.VelHi, 127});
    for (int key = keyLo; key <= keyHi; ++key) {
        for (int vel = velLo; vel <= velHi; ++vel) {
            if (notes[NoteBit(key, vel)]) return true;
        }
    }
    return false;
}

// Why a sample cannot be kept: FluidSynth reads a loop outside its sample against the whole
// font's sample data, which the cut changes.
std::string CheckSample(const uint8_t* header, uint32_t points) {
    const uint32_t start = Le32(header + 20), end = Le32(header + 24);
    const uint32_t loopStart = Le32(header + 28), loopEnd = Le32(header + 32);
    const uint32_t type = Le16(header + 44);
    if (type & (kRomSample | kVorbisSample)) return "is in ROM or compressed";
    if (start + 2 > end || end > points) return "lies outside the sample data";
    if (loopStart < start || loopStart > loopEnd || loopEnd > end) return "loops outside itself";
    return {};
}

class TWriter {
public:
    std::vector<uint8_t> Bytes;

    void Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        Bytes.insert(Bytes.end(), p, p + size);
    }
    void Put16(uint32_t v) { Put8(v), Put8(v >> 8); }
    void Put32(uint32_t v) { Put16(v), Put16(v >> 16); }
    void Put8(uint32_t v) { Bytes.push_back(uint8_t(v)); }
    void Tag(const char* tag) { Put(tag, 4); }
    // Opens a chunk, returning where its size goes; Close writes it.
    size_t Open(const char* tag) {
        Tag(tag);
        Put32(0);
        return Bytes.size();
    }
    void Close(size_t body) {
        const uint32_t size = uint32_t(Bytes.size() - body);
        for (int i = 0; i < 4; ++i) Bytes[body - 4 + i] = uint8_t(size >> (8 * i));
        if (size & 1) Put8(0);
    }
    void Set16(size_t at, uint32_t v) { Bytes[at] = uint8_t(v), Bytes[at + 1] = uint8_t(v >> 8); }
    void Set32(size_t at, uint32_t v) { Set16(at, v), Set16(at + 2, v >> 16); }
};

// The records of kept presets or instruments and of their kept zones.
struct TPartsOut {
    TWriter Headers, Bags, Generators, Modulators;
    size_t Zones = 0;

    // A part's header with its first bag, then its zones, with each zone's target through map.
    void Add(const uint8_t* header, size_t headerSize, size_t bagAt, const std::vector<const TZone*>& zones,
             const std::vector<int>& map) {
        const size_t at = Headers.Bytes.size();
        Headers.Put(header, headerSize);
        Headers.Set16(at + bagAt, uint32_t(Zones));
        for (const TZone* zone : zones) {
            Bags.Put16(uint32_t(Generators.Bytes.size() / kGenerator));
            Bags.Put16(uint32_t(Modulators.Bytes.size() / kModulator));
            Generators.Put(zone->Generators, zone->GeneratorCount * kGenerator);
            if (zone->Target >= 0) {
                Generators.Set16(Generators.Bytes.size() - 2, uint32_t(map[size_t(zone->Target)]));
            }
            Modulators.Put(zone->Modulators, zone->ModulatorCount * kModulator);
            ++Zones;
        }
    }
    // The terminal records.
    void Finish(const uint8_t* terminal, size_t headerSize, size_t bagAt) {
        const size_t at = Headers.Bytes.size();
        Headers.Put(terminal, headerSize);
        Headers.Set16(at + bagAt, uint32_t(Zones));
        Bags.Put16(uint32_t(Generators.Bytes.size() / kGenerator));
        Bags.Put16(uint32_t(Modulators.Bytes.size() / kModulator));
        Generators.Put32(0);
        const uint8_t none[kModulator] = {};
        Modulators.Put(none, sizeof none);
    }
};

void PutChunk(TWriter& out, const char* tag, const TWriter& body) {
    const size_t at = out.Open(tag);
    out.Put(body.Bytes.data(), body.Bytes.size());
    out.Close(at);
}

}  // namespace

bool TSoundFontCut::Make(const uint8_t* data, size_t size, const TSongReach& songs,
                         std::string& why) {
    *this = TSoundFontCut();
    TFont font;
    why = ReadFont(data, size, font);
    if (!why.empty()) return false;
    for (size_t i = 0; i < font.Presets.size(); ++i) {
        const uint8_t* header = font.Presets[i].Header;
        // FluidSynth sorts its presets, and which of two alike it finds first is its own.
        if (!FPresets.emplace(std::make_pair(int(Le16(header + 22)), int(Le16(header + 20))), int(i))
                 .second) {
            why = "it has two presets at bank " + std::to_string(Le16(header + 22)) +
                  ", program " + std::to_string(Le16(header + 20));
            return false;
        }
    }
    for (const auto& [request, notes] : songs.Requests()) {
        const int preset = Resolve(request);
        if (preset >= 0) FKept[preset] |= notes;
    }
    if (FKept.empty()) {
        why = "the songs play no note";
        return false;
    }

    // Which zones sound: of each kept preset's, those that hold a note it plays and whose
    // instrument has a zone with a sample that holds it too, and those zones.
    std::vector<std::vector<bool>> instrumentZones(font.Instruments.size());
    for (size_t i = 0; i < font.Instruments.size(); ++i) {
        instrumentZones[i].assign(font.Instruments[i].Zones.size(), false);
    }
    std::map<int, std::vector<bool>> presetZones;
    for (const auto& [preset, notes] : FKept) {
        const TPart& part = font.Presets[size_t(preset)];
        std::vector<bool>& kept = presetZones[preset];
        kept.assign(part.Zones.size(), false);
        for (size_t z = 0; z < part.Zones.size(); ++z) {
            const TZone& zone = part.Zones[z];
            if (zone.Target < 0) continue;
            const TPart& instrument = font.Instruments[size_t(zone.Target)];
            for (size_t iz = 0; iz < instrument.Zones.size(); ++iz) {
                const TZone& inner = instrument.Zones[iz];
                if (inner.Target < 0 || !Holds(inner, notes, zone)) continue;
                instrumentZones[size_t(zone.Target)][iz] = true;
                kept[z] = true;
            }
        }
    }

    // The instruments and samples kept, numbered anew in the font's order.
    std::vector<int> instrumentMap(font.Instruments.size(), -1);
    std::vector<int> sampleMap(font.SampleCount, -1);
    int instrumentsKept = 0;
    for (size_t i = 0; i < font.Instruments.size(); ++i) {
        for (size_t z = 0; z < instrumentZones[i].size(); ++z) {
            if (!instrumentZones[i][z]) continue;
            if (instrumentMap[i] < 0) instrumentMap[i] = instrumentsKept++;
            sampleMap[size_t(font.Instruments[i].Zones[z].Target)] = 0;
        }
    }
    TWriter samples, sampleHeaders;
    for (size_t s = 0; s < font.SampleCount; ++s) {
        if (sampleMap[s] < 0) continue;
        const uint8_t* header = font.SampleHeaders + s * kSampleHeader;
        if (std::string trouble = CheckSample(header, font.SamplePoints); !trouble.empty()) {
            why = "its sample " + Name(header) + " " + trouble;
            return false;
        }
        sampleMap[s] = int(FSamplesKept++);
        const uint32_t start = Le32(header + 20), end = Le32(header + 24);
        const uint32_t at = uint32_t(samples.Bytes.size() / 2);
        samples.Put(font.Samples + size_t(start) * 2, size_t(end - start) * 2);
        samples.Bytes.resize(samples.Bytes.size() + kSamplePad * 2, 0);
        const size_t out = sampleHeaders.Bytes.size();
        sampleHeaders.Put(header, kSampleHeader);
        for (const size_t field : {20, 24, 28, 32}) {
            sampleHeaders.Set32(out + field, Le32(header + field) - start + at);
        }
    }
    // A linked sample's partner keeps its link only when it is kept too.
    for (size_t s = 0, out = 0; s < font.SampleCount; ++s) {
        if (sampleMap[s] < 0) continue;
        const uint32_t link = Le16(font.SampleHeaders + s * kSampleHeader + 42);
        const int kept = link < font.SampleCount ? sampleMap[link] : -1;
        sampleHeaders.Set16(out * kSampleHeader + 42, uint32_t(std::max(kept, 0)));
        ++out;
    }
    sampleHeaders.Put(font.SampleEnd, kSampleHeader);

    // Zones without a target (a global zone, or one FluidSynth drops) are kept as they are,
    // so that FluidSynth makes the same one the global zone.
    auto zonesKept = [](const TPart& part, const std::vector<bool>& kept) {
        std::vector<const TZone*> zones;
        const bool any = std::find(kept.begin(), kept.end(), true) != kept.end();
        for (size_t z = 0; z < part.Zones.size() && any; ++z) {
            if (kept[z] || part.Zones[z].Target < 0) zones.push_back(&part.Zones[z]);
        }
        return zones;
    };
    TPartsOut instruments;
    for (size_t i = 0; i < font.Instruments.size(); ++i) {
        if (instrumentMap[i] < 0) continue;
        instruments.Add(font.Instruments[i].Header, kInstrumentHeader, 20,
                        zonesKept(font.Instruments[i], instrumentZones[i]), sampleMap);
    }
    instruments.Finish(font.InstrumentEnd, kInstrumentHeader, 20);
    // The presets a load selects: bank 0's program 0 on every channel, the drum bank's kit 0
    // on the drum channel; silent where nothing sounds with them, added where the font has
    // none (a request that falls back on them finds nothing in the whole font, silence too).
    TPartsOut presets;
    for (const int bank : {0, int(kDrumBank)}) {
        if (FPresets.count({bank, 0})) continue;
        uint8_t silence[kPresetHeader] = "Silence";
        silence[22] = uint8_t(bank);
        presets.Add(silence, kPresetHeader, 24, {}, instrumentMap);
    }
    for (size_t p = 0; p < font.Presets.size(); ++p) {
        const auto kept = presetZones.find(int(p));
        const uint8_t* header = font.Presets[p].Header;
        if (kept != presetZones.end()) {
            presets.Add(header, kPresetHeader, 24, zonesKept(font.Presets[p], kept->second),
                        instrumentMap);
        } else if (Le16(header + 20) == 0 && (Le16(header + 22) == 0 || Le16(header + 22) == kDrumBank)) {
            presets.Add(header, kPresetHeader, 24, {}, instrumentMap);
        }
    }
    presets.Finish(font.PresetEnd, kPresetHeader, 24);

    TWriter out;
    const size_t riff = out.Open("RIFF");
    out.Tag("sfbk");
    out.Put(font.Info, font.InfoSize);
    if (font.InfoSize & 1) out.Put8(0);
    const size_t sdta = out.Open("LIST");
    out.Tag("sdta");
    PutChunk(out, "smpl", samples);
    out.Close(sdta);
    const size_t pdta = out.Open("LIST");
    out.Tag("pdta");
    PutChunk(out, "phdr", presets.Headers);
    PutChunk(out, "pbag", presets.Bags);
    PutChunk(out, "pmod", presets.Modulators);
    PutChunk(out, "pgen", presets.Generators);
    PutChunk(out, "inst", instruments.Headers);
    PutChunk(out, "ibag", instruments.Bags);
    PutChunk(out, "imod", instruments.Modulators);
    PutChunk(out, "igen", instruments.Generators);
    PutChunk(out, "shdr", sampleHeaders);
    out.Close(pdta);
    out.Close(riff);
    FFont = std::move(out.Bytes);
    return true;
}

int TSoundFontCut::Resolve(const TPresetRequest& request) const {
    auto find = [&](int bank, int program) {
        const auto it = FPresets.find({bank, program});
        return it == FPresets.end() ? -1 : it->second;
    };
    // FluidSynth's fallbacks at a program change.
    if (request.Drum) {
        const int kit = find(kDrumBank, request.Program);
        return kit >= 0 ? kit : find(kDrumBank, 0);
    }
    int preset = find(request.Bank, request.Program);
    if (preset < 0) preset = find(0, request.Program);
    if (preset < 0) preset = find(0, 0);
    return preset;
}

bool TSoundFontCut::Covers(const TSongReach& song) const {
    for (const auto& [request, notes] : song.Requests()) {
        const int preset = Resolve(request);
        if (preset < 0) continue;  // silent on either font
        const auto kept = FKept.find(preset);
        if (kept == FKept.end() || (notes & ~kept->second).any()) return false;
    }
    return true;
}
