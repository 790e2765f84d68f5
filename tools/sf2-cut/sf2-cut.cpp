// sf2-cut: writes a SoundFont cut to what some songs can make FluidSynth play.
//
//   sf2-cut FONT OUT SONG...
//
// The web page's SoundFont is the game's (TimGM6mb) cut to the story's songs: every song
// plays on it sample for sample as on the whole font (SoundFont.h says what is kept).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "ProgramOptions.h"
#include "SoundFont.h"

namespace {

const TProgramInfo kProgram = {
    "sf2-cut", "Usage: sf2-cut [--skip-others] FONT OUT SONG...\n",
    "Writes to OUT the SoundFont 2 file FONT cut to the presets, zones and samples that the\n"
    "standard MIDI files SONG can make FluidSynth play, so that each of them sounds on OUT\n"
    "sample for sample as on FONT. A song the game would not play is an error.\n"
    "\n"
    "  --skip-others  pass over the files named that are no MIDI file, and leave out, with\n"
    "                 a line each, those the game would not play (to name a story's\n"
    "                 whole folder)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"};

// A SoundFont or a song larger than this is not one.
constexpr size_t kMaxFontBytes = size_t(1) << 30;
// 16 << 20 is 16777216 bytes, the limit handed to ReadFileBytes for each song.
constexpr size_t kMaxSongBytes = size_t(16) << 20;

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Comes before the operands are counted, so asking for help or the version needs no FONT, OUT
    // or SONG.
    if (AnswerHelpOrVersion(kProgram, args, std::cout)) return 0;
    bool skipOthers = false;
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            // After "--" the rest is taken as operands unread, so a file whose name starts with a
            // dash can be named. The + 1 leaves out the "--" itself.
            operands.insert(operands.end(), args.begin() + long(i) + 1, args.end());
            break;
        }
        if (args[i] == "--skip-others") {
            // The flag is only noted here and used after the loop, so it may stand before, between
            // or after the operands.
            skipOthers = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return UsageError(kProgram, "unknown option " + args[i], std::cerr);
        } else {
            operands.push_back(args[i]);
        }
    }
    if (operands.size() < 3) return UsageError(kProgram, "FONT, OUT and a SONG are needed", std::cerr);
    const std::string& fontPath = operands[0];
    const std::string& outPath = operands[1];

    // One reach gathers what all the accepted songs need, so the font is cut once for their union.
    TSongReach songs;
    size_t played = 0;
    // The try stands outside the song loop: an Exception on one file ends the whole run with
    // status 1, even with --skip-others.
    try {
        for (size_t i = 2; i < operands.size(); ++i) {
            const std::vector<uint8_t> song = ReadFileBytes(operands[i], kMaxSongBytes);
            // The size is tested first so that memcmp never reads past the end of a file shorter
            // than 4 bytes.
            const bool midi = song.size() >= 4 && std::memcmp(song.data(), "MThd", 4) == 0;
            // Passed over without a message. Without --skip-others such a file still goes to
            // AddSong, whose refusal ends the run.
            if (skipOthers && !midi) continue;
            std::string why;
            if (songs.AddSong(song.data(), song.size(), why)) {
                ++played;
            } else if (skipOthers) {
                std::fprintf(stderr, "sf2-cut: %s: left out, %s\n", operands[i].c_str(), why.c_str());
            } else {
                std::fprintf(stderr, "sf2-cut: %s: %s\n", operands[i].c_str(), why.c_str());
                return 1;
            }
        }
        // Reached with nothing played only under --skip-others, since otherwise the first refused
        // song has already returned.
        if (played == 0) {
            std::fprintf(stderr, "sf2-cut: none of the files named is a song\n");
            return 1;
        }
        const std::vector<uint8_t> font = ReadFileBytes(fontPath, kMaxFontBytes);
        TSoundFontCut cut;
        std::string why;
        if (!cut.Make(font.data(), font.size(), songs, why)) {
            std::fprintf(stderr, "sf2-cut: %s: cannot be cut: %s\n", fontPath.c_str(), why.c_str());
            return 1;
        }
        // OUT is opened, and so emptied, only once the cut is complete in memory; an earlier
        // failure leaves an existing OUT as it was.
        std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(cut.Font().data()), std::streamsize(cut.Font().size()));
        // Closing flushes what is still buffered, so the one test below catches a failed open,
        // write or flush.
        out.close();
        if (!out) {
            std::fprintf(stderr, "sf2-cut: %s: cannot write\n", outPath.c_str());
            return 1;
        }
        std::printf("sf2-cut: %s: %zu songs, %zu presets and %zu samples kept, %zu of %zu bytes\n",
                    outPath.c_str(), played, cut.PresetsKept(), cut.SamplesKept(), cut.Font().size(),
                    font.size());
    } catch (const Exception& error) {
        std::fprintf(stderr, "sf2-cut: %s\n", error.what());
        return 1;
    }
    return 0;
}
