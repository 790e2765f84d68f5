// What songs reach of a SoundFont, and the fonts the cut refuses to promise anything for.
// (How the cut sounds is tested on FluidSynth itself: tests/sdl/SoundFontCutTest.cpp.)
#include "SoundFont.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SoundFileMaker.h"
#include "SoundFontMaker.h"

using namespace sound_maker;

namespace {

std::string NoteOn(int channel, int key, int velocity, int delta = 0) {
    return VarLen(delta) + char(0x90 | channel) + char(key) + char(velocity);
}
std::string Program(int channel, int number, int delta = 0) {
    return VarLen(delta) + char(0xC0 | channel) + char(number);
}
std::string Bank(int channel, int number, int delta = 0, int controller = 0) {
    return VarLen(delta) + char(0xB0 | channel) + char(controller) + char(number);
}
const std::string GmOn = B("\x00\xF0\x05\x7E\x7F\x09\x01\xF7");

// The song of these tracks, format 1, each ending a second after its last event.
std::string Song(const std::vector<std::string>& tracks) {
    std::string song = Header(1, int(tracks.size()));
    for (const std::string& events : tracks) song += Track(events + VarLen(960) + B("\xFF\x2F\x00"));
    return song;
}

// What a reach holds, one request a line: "bank:program" or "kit program", then each note
// as key/velocity.
std::string Describe(const TSongReach& reach) {
    std::ostringstream out;
    for (const auto& [request, notes] : reach.Requests()) {
        if (request.Drum) {
            out << "kit " << int(request.Program);
        } else {
            out << request.Bank << ":" << int(request.Program);
        }
        for (int key = 0; key < 128; ++key) {
            for (int vel = 1; vel < 128; ++vel) {
                if (notes[NoteBit(key, vel)]) out << " " << key << "/" << vel;
            }
        }
        out << "\n";
    }
    return out.str();
}

std::string Reach(const std::string& song) {
    TSongReach reach;
    std::string why;
    EXPECT_TRUE(reach.AddSong(reinterpret_cast<const uint8_t*>(song.data()), song.size(), why)) << why;
    return Describe(reach);
}

// The preset a note starts under: the channel's last program change before it, with the
// bank selected then. Of two tracks' events at close ticks FluidSynth's player may carry out
// either first, at some sample rate: both count.
TEST(SongReach, EachNoteCountsUnderEveryPresetItMayStartUnder) {
    const struct {
        const char* Name;
        std::string Song;
        const char* Reach;
    } cases[] = {
        {"a program change, then the notes", Song({Program(0, 5) + NoteOn(0, 60, 100) + NoteOn(0, 62, 90)}),
         "0:5 60/100 62/90\n"},
        {"a note before the program change", Song({NoteOn(0, 60, 100) + Program(0, 5, 10) + NoteOn(0, 62, 90)}),
         "0:0 60/100\n0:5 62/90\n"},
        {"velocity 0 ends a note", Song({Program(0, 5) + NoteOn(0, 60, 0)}), ""},
        {"a bank select counts at the next program change",
         Song({Bank(0, 8) + Program(0, 5) + NoteOn(0, 60, 100) + Bank(0, 3, 10) + NoteOn(0, 61, 100) +
               Program(0, 6) + NoteOn(0, 62, 100)}),
         "3:6 62/100\n8:5 60/100 61/100\n"},
        {"the bank's second byte does nothing", Song({Bank(0, 8, 0, 32) + Program(0, 5) + NoteOn(0, 60, 100)}),
         "0:5 60/100\n"},
        {"the drum channel: kits, whatever the bank",
         Song({NoteOn(9, 36, 90) + Bank(9, 8, 10) + Program(9, 3) + NoteOn(9, 38, 90)}),
         "kit 0 36/90\nkit 3 38/90\n"},
        {"program 128 leaves no preset", Song({Program(0, 128) + NoteOn(0, 60, 100)}), ""},
        {"at one tick, an earlier track's program change first",
         Song({Program(0, 5), NoteOn(0, 60, 100)}), "0:5 60/100\n"},
        {"at one tick, a later track's program change after",
         Song({NoteOn(0, 60, 100), Program(0, 5)}), "0:0 60/100\n"},
        {"a later track's program change just before: either",
         Song({NoteOn(0, 60, 100, 5), Program(0, 5, 3)}), "0:0 60/100\n0:5 60/100\n"},
        {"an earlier track's program change just after: either",
         Song({Program(0, 5, 7), NoteOn(0, 60, 100, 5)}), "0:0 60/100\n0:5 60/100\n"},
        {"a program change long before, in a later track",
         Song({NoteOn(0, 60, 100, 480), Program(0, 5)}), "0:5 60/100\n"},
        {"a program change long after, in an earlier track",
         Song({Program(0, 5, 480), NoteOn(0, 60, 100)}), "0:0 60/100\n"},
        {"of two tracks' program changes long before, either may be the last",
         Song({Program(0, 5, 1) + NoteOn(0, 60, 100, 479), Program(0, 6)}),
         "0:5 60/100\n0:6 60/100\n"},
        {"a sysex: every program and bank, melodic and drum, for every note",
         Song({GmOn + Bank(0, 8) + Bank(0, 2, 0, 32) + Program(0, 5) + NoteOn(0, 60, 100)}),
         "0:0 60/100\n0:5 60/100\n2:0 60/100\n2:5 60/100\n8:0 60/100\n8:5 60/100\n"
         "kit 0 60/100\nkit 5 60/100\n"},
    };
    for (const auto& test : cases) EXPECT_EQ(Reach(test.Song), test.Reach) << test.Name;
}

TEST(SongReach, AFileTheGameDoesNotPlayAddsNothing) {
    TSongReach reach;
    std::string why;
    const std::string cut = Song({Program(0, 5) + NoteOn(0, 60, 100)}).substr(0, 30);
    EXPECT_FALSE(reach.AddSong(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), why));
    EXPECT_NE(why, "");
    EXPECT_TRUE(reach.Empty());
}

// A small font: bank 0's piano and program 5, a kit.
sf2_maker::TFont SmallFont() {
    using namespace sf2_maker;
    TFont font;
    font.Samples = {Sine("a", 1000, 20), Sine("b", 1000, 30), Sine("c", 1000, 40)};
    font.Instruments = {{"a", {{{SampleId(0)}}}}, {"b", {{{KeyRange(0, 59), SampleId(1)}}, {{KeyRange(60, 127), SampleId(2)}}}}};
    font.Presets = {{"Piano", 0, 0, {{{Instrument(0)}}}},
                    {"Five", 5, 0, {{{Instrument(1)}}}},
                    {"Kit", 0, 128, {{{Instrument(0)}}}}};
    return font;
}

TSongReach ReachOf(const std::string& song) {
    TSongReach reach;
    std::string why;
    reach.AddSong(reinterpret_cast<const uint8_t*>(song.data()), song.size(), why);
    return reach;
}

bool Cut(const std::string& font, const TSongReach& songs, TSoundFontCut& cut, std::string& why) {
    return cut.Make(reinterpret_cast<const uint8_t*>(font.data()), font.size(), songs, why);
}

// What the cut promises to sound as the whole font does: the notes under the presets kept for
// them; a request that finds no preset in the whole font is silence on both.
TEST(SoundFontCut, CoversWhatItKeepsTheNotesFor) {
    const std::string font = sf2_maker::Make(SmallFont());
    TSoundFontCut cut;
    std::string why;
    ASSERT_TRUE(Cut(font, ReachOf(Song({Program(0, 5) + NoteOn(0, 40, 100) + NoteOn(9, 36, 90)})), cut, why)) << why;
    EXPECT_EQ(cut.SamplesKept(), 2u);  // b's low zone for key 40, a for the kit
    const struct {
        const char* Name;
        std::string Song;
        bool Covered;
    } cases[] = {
        {"the song itself", Song({Program(0, 5) + NoteOn(0, 40, 100)}), true},
        {"another velocity", Song({Program(0, 5) + NoteOn(0, 40, 99)}), false},
        {"another preset", Song({NoteOn(0, 40, 100)}), false},
        {"a missing bank's program 5: bank 0's", Song({Bank(0, 7) + Program(0, 5) + NoteOn(0, 40, 100)}), true},
        {"a missing kit: kit 0", Song({Program(9, 4) + NoteOn(9, 36, 90)}), true},
    };
    for (const auto& test : cases) EXPECT_EQ(cut.Covers(ReachOf(test.Song)), test.Covered) << test.Name;
}

// A font whose cut could sound other than the whole is not cut: the whole font plays.
TEST(SoundFontCut, RefusesWhatItCannotPromise) {
    using namespace sf2_maker;
    const TSongReach songs = ReachOf(Song({Program(0, 5) + NoteOn(0, 40, 100)}));
    auto with = [](auto change) {
        TFont font = SmallFont();
        change(font);
        return Make(font);
    };
    const struct {
        const char* Name;
        std::string Font;
        const char* Why;
    } cases[] = {
        {"not a font", "RIFF\x04\x00\x00\x00WAVE", "not a SoundFont 2 file"},
        {"cut short", Make(SmallFont()).substr(0, 300), "RIFF size"},
        {"compressed", with([](TFont& f) { f.Version = 3; }), "version 2"},
        {"24-bit", with([](TFont& f) { f.Sm24 = true; }), "24-bit"},
        {"two presets alike", with([](TFont& f) { f.Presets.push_back(f.Presets[1]); }), "two presets at bank 0, program 5"},
        {"a kept sample looping outside itself", with([](TFont& f) { f.Samples[1].LoopEnd = 1100; }), "\"b\" loops outside itself"},
        {"a kept sample in ROM", with([](TFont& f) { f.Samples[1].Type = 0x8001; }), "in ROM"},
        {"an instrument that is not there", with([](TFont& f) { f.Presets[1].Zones[0].Gens[0] = Instrument(7); }), "names a part"},
        {"a sample that is not there", with([](TFont& f) { f.Instruments[1].Zones[0].Gens[1] = SampleId(9); }), "names a part"},
    };
    for (const auto& test : cases) {
        TSoundFontCut cut;
        std::string why;
        EXPECT_FALSE(Cut(test.Font, songs, cut, why)) << test.Name;
        EXPECT_NE(why.find(test.Why), std::string::npos) << test.Name << ": " << why;
    }
    // What is not kept may be anything: sample "c" loops outside itself unheard.
    TSoundFontCut cut;
    std::string why;
    EXPECT_TRUE(Cut(with([](TFont& f) { f.Samples[2].LoopEnd = 5000; }), songs, cut, why)) << why;
    EXPECT_FALSE(Cut(Make(SmallFont()), ReachOf(Song({Program(0, 77, 0) + NoteOn(9, 20, 0)})), cut, why));
    EXPECT_EQ(why, "the songs play no note");
}

// A cut is a font the cut reads again, and cutting it to the same songs changes nothing.
TEST(SoundFontCut, ACutCutAgainIsTheSame) {
    const TSongReach songs = ReachOf(Song({Program(0, 5) + NoteOn(0, 40, 100) + NoteOn(0, 70, 100), NoteOn(9, 36, 90)}));
    TSoundFontCut first, second;
    std::string why;
    ASSERT_TRUE(Cut(sf2_maker::Make(SmallFont()), songs, first, why)) << why;
    const std::string bytes(first.Font().begin(), first.Font().end());
    ASSERT_TRUE(Cut(bytes, songs, second, why)) << why;
    EXPECT_EQ(std::string(second.Font().begin(), second.Font().end()), bytes);
    EXPECT_LT(bytes.size(), sf2_maker::Make(SmallFont()).size());
}

}  // namespace
