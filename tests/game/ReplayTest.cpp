// Whole games through the replay tool: each folder under tests/game/fixtures/ holds a story
// (UTF-8 here, Shift-JIS in the game's dat/), the tool's arguments, perhaps a key script,
// and the trace the run must print. ZANBOLO_RECORD_GOLDEN=1 writes the traces instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "BmpTestFiles.h"
#include "FixtureDat.h"
#include "ReplayRun.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using namespace replay_run;

namespace {

// Runs the zanbolo-replay program as a child process on small stories and checks the text, exit
// status and pictures it leaves behind. Each run gets its own temporary folder: a generated dat/
// goes in first, then the files a case adds, replaces or removes, then the tool starts there
// through RunTool. The fixture tests go through Replay and compare event traces line by line. The
// ReplayTool tests write their stories in the code and look for particular messages, statuses or
// frames. The order matters, because WriteDat puts down the files that the later steps overwrite
// or take away.
const fs::path kFixtures = fs::path(ZANBOLO_SOURCE_DIR) / "tests/game/fixtures";

// Runs the tool in a fresh folder holding the fixture's dat/ and key script; the story is
// saved as Shift-JIS, or as UTF-8 with the byte-order mark.
std::string Replay(const fs::path& fixture, bool utf8 = false) {
    TTempDir dir;
    const std::string story = ReadText(fixture / "story.txt");
    fixture::WriteDat(dir.Path(), story);
    // Overwrites the Shift-JIS story that WriteDat has just stored, so it has to come second. The
    // three bytes in front are the UTF-8 byte-order mark.
    if (utf8) fixture::WriteFile(fs::path(dir.Path()) / "dat/story.txt", "\xEF\xBB\xBF" + story);
    // The script is optional. A fixture that has one must also name it in its args, as keys.txt
    // without a folder, because RunTool changes into the temporary folder before starting the
    // tool.
    if (fs::exists(fixture / "keys.txt")) {
        fs::copy_file(fixture / "keys.txt", fs::path(dir.Path()) / "keys.txt");
    }
    std::string args = ReadText(fixture / "args");
    // A newline left at the end would finish the shell command early and turn the redirection
    // after it into a command of its own. With an empty or missing args file find_last_not_of
    // gives npos, npos + 1 wraps to 0, and the erase leaves an empty string, so the tool runs
    // without arguments.
    args.erase(args.find_last_not_of("\n") + 1);
    return RunTool(dir.Path(), args, "2>/dev/null").Output;
}

// The parameter is the name of a folder under kFixtures, so a new folder there gets both tests
// below without a change here.
class ReplayTest : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ReplayTest, PrintsTheExpectedTrace) {
    const fs::path fixture = kFixtures / GetParam();
    const std::string trace = Replay(fixture);
    const fs::path expectedPath = fixture / "expected.jsonl";
    // Recording replaces the expected trace and returns before anything is compared. The first
    // character must be 1, so a variable that is empty or set to 0 still compares.
    if (const char* record = std::getenv("ZANBOLO_RECORD_GOLDEN"); record && *record == '1') {
        std::ofstream(expectedPath, std::ios::binary) << trace;
        return;
    }
    // ReadText gives an empty string for a file it cannot open, which would look like an expected
    // trace without events; this check says what is really missing.
    ASSERT_TRUE(fs::exists(expectedPath)) << "record it with ZANBOLO_RECORD_GOLDEN=1";
    const auto expected = Lines(ReadText(expectedPath));
    const auto actual = Lines(trace);
    // Running to the longer of the two lengths catches a trace that stops early as well as one
    // that goes on too long. With 5 lines expected and 3 printed, the failure is at event 4, where
    // the output has only the end marker. The ASSERT stops there, since later lines would mostly
    // repeat the same shift.
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(the end of the trace)";
        const std::string got = i < actual.size() ? actual[i] : "(the end of the trace)";
        ASSERT_EQ(got, want) << "event " << i + 1 << " differs first";
    }
}

TEST_P(ReplayTest, TheStorySavedAsUtf8PlaysTheSame) {
    const fs::path fixture = kFixtures / GetParam();
    // Two runs are compared with each other, not with the recorded file, so this holds even while
    // a trace is waiting to be recorded again.
    EXPECT_EQ(Replay(fixture, true), Replay(fixture));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayTest, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             // Each entry becomes a parameter, plain files too, so the directory
                             // should hold nothing but fixture folders.
                             for (const auto& entry : fs::directory_iterator(kFixtures)) {
                                 names.push_back(entry.path().filename().string());
                             }
                             // The order of a directory_iterator is unspecified; sorting keeps the
                             // order of the tests the same on each machine.
                             std::sort(names.begin(), names.end());
                             return names;
                         }()),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: folders a-b and a_b would both
                             // become a_b and clash. The cast keeps isalnum defined for bytes
                             // above 127, which may be negative as char.
                             for (char& c : name) c = std::isalnum((unsigned char)c) ? c : '_';
                             return name;
                         });

TEST(ReplayTool, ABadKeyScriptOrOptionIsNamedAndNothingRuns) {
    struct Case {
        const char* keys;
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"100 Return\nsoon Return\n", "--keys keys.txt", "keys.txt:2: 'soon' is not a time in ms"},
        {"# a comment\n\n100 Space\n", "--keys keys.txt", "keys.txt:3: unknown key 'Space'"},
        {"100\n", "--keys keys.txt", "keys.txt:1: a key name is missing"},
        {"100 Left Right\n", "--keys keys.txt", "keys.txt:1: one key a line"},
        {"100 Ctrl sideways\n", "--keys keys.txt", "keys.txt:1: one key a line, found 'sideways'"},
        {"100 Ctrl down up\n", "--keys keys.txt", "keys.txt:1: one key a line, found 'up'"},
        {"100 close down\n", "--keys keys.txt", "keys.txt:1: one key a line, found 'down'"},
        {"", "--keys missing.txt", "cannot open the key script missing.txt"},
        {"", "--seed -1", "--seed: '-1' is not a whole number"},
        {"", "--frame-at 100", "--frame-at needs --frames"},
        {"", "--speed 2", "unknown option --speed"},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        fixture::WriteDat(dir.Path(), "a page\n// end\n");
        dir.Write("keys.txt", c.keys);
        // The order of the redirections matters: standard error is first joined to the pipe, then
        // standard output alone is thrown away, so Output holds just the complaints.
        const TRun run = RunTool(dir.Path(), c.args, "2>&1 >/dev/null");
        // Status 2 tells a refused command line from a game that ended with 1 for want of a story,
        // and from a run stopped by the time limit.
        EXPECT_EQ(run.Status, 2) << c.args;
        EXPECT_NE(run.Output.find(c.message), std::string::npos) << run.Output;
    }
}

TEST(ReplayTool, WhatShiftJisCannotHoldIsReportedOnceAndTheStoryPlays) {
    TTempDir dir;
    fixture::WriteDat(dir.Path(), "");
    // Written as raw bytes because WriteDat would convert the text. The second line is the bytes
    // 82 and A0, which cannot begin a UTF-8 character; the pair shows as a single mark on the
    // page.
    fixture::WriteFile(fs::path(dir.Path()) / "dat/story.txt",
                       "\xEF\xBB\xBF"
                       "猫😀です\n\x82\xA0\n// end\n");
    const TRun run = RunTool(dir.Path(), "--until 100", "2>/dev/null");
    // Both problems arrive in one error event, joined by an escaped newline, which is why the
    // count below is 1 and not 2.
    const std::string error =
        "{\"t\":0,\"ev\":\"error\",\"message\":\"dat/story.txt:1: \\\"😀\\\" (U+1F600) has no "
        "Shift-JIS (CP932) code and shows as \\\"？\\\"\\ndat/story.txt:2: bytes that are not "
        "UTF-8 (from byte 1) in a file marked as UTF-8 show as \\\"？\\\"\"}";
    const std::string page = "{\"t\":0,\"ev\":\"page\",\"lines\":[\"猫？です\",\"？\"]}";
    const auto events = Lines(run.Output);
    EXPECT_EQ(std::count(events.begin(), events.end(), error), 1) << run.Output;
    EXPECT_LT(std::find(events.begin(), events.end(), error),
              std::find(events.begin(), events.end(), page))
        << run.Output;
    EXPECT_EQ(run.Status, 0);
}

// A page stays on screen without being presented anew, and the frame saved for a time is
// still the one the first tick at or after it shows.
TEST(ReplayTool, AFrameIsTheOneTheFirstTickAtOrAfterItsTimeShows) {
    TTempDir dir;
    fixture::WriteDat(dir.Path(), "one\n\ntwo\n\n// end\n");
    dir.Write("keys.txt", "1000 Return\n");
    // Ticks come every 51 ms, so the picture for 1000 is taken at 1020, after the key at 1000 has
    // turned the page, though its file name keeps the time asked for. The time 3000 lies past the
    // end of the run at 2000 and still gets a file.
    const TRun run =
        RunTool(dir.Path(), "--keys keys.txt --until 2000 --frames f --frame-at 500,1000,1500,3000",
                "2>&1");
    ASSERT_EQ(run.Status, 0) << run.Output;
    const fs::path frames = fs::path(dir.Path()) / "f";
    const std::string at500 = ReadText(frames / "frame-0000500.png");
    const std::string at1000 = ReadText(frames / "frame-0001000.png");
    // A missing file reads as an empty string, which would differ from the second picture and let
    // the next check pass.
    ASSERT_FALSE(at500.empty());
    EXPECT_NE(at500, at1000) << "the first page at 500 ms, the second from the tick after the key";
    EXPECT_EQ(ReadText(frames / "frame-0001500.png"), at1000);
    EXPECT_EQ(ReadText(frames / "frame-0003000.png"), at1000) << "the last frame stays";
}

// Story folders holding what no author meant: files that are not regular files, a story
// without end, a line of 10 MB and NUL bytes. Each is told, naming the file, and the game goes
// on, or without a story ends, as for a missing file: nothing waits, fills the memory or
// loses a page.
TEST(ReplayTool, HostileStoryFoldersAreToldAndTheGameGoesOn) {
    // The old file has to go first, since mkfifo and create_symlink fail on a name that exists.
    // Removing a name that is not there is no error.
    const auto replace = [](const fs::path& path, const std::function<void()>& make) {
        fs::remove(path);
        make();
    };
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A tool
    // that simply opened it would hang until RunTool's time limit.
    const auto fifo = [&](const fs::path& path) {
        replace(path, [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); });
    };
    const std::string story = "// a story\nfirst page\n\n#chara x\nsecond page\n\n#end\n// end\n";
    // Grows by 30 bytes a turn (ten kana of three bytes each) to 10,485,780 bytes, which stays
    // below the 16 MiB a story may have.
    std::string longLine;
    while (longLine.size() < (10u << 20)) longLine += "あいうえおかきくけこ";
    // A story that cannot be read is no story, as for the game, and nothing is played.
    const std::vector<std::string> noStory = {
        R"~({"t":0,"ev":"error","message":"dat/story.txt: there is no story there)~",
        R"~({"t":0,"ev":"exit","status":1})~"};
    struct TCase {
        const char* Name;
        std::string Story;  // UTF-8
        std::function<void(const fs::path& dat)> Alter;
        int Status;
        std::vector<std::string> Told;  // pieces of the output, in order
    };
    // Stories with a NUL are built with an explicit length, because a std::string made from a bare
    // literal would end at the first NUL.
    const TCase cases[] = {
        {"story FIFO",
         story,
         [&](const fs::path& dat) { fifo(dat / "story.txt"); },
         1,
         noStory},
        {"story a link to /dev/zero",
         story,
         [&](const fs::path& dat) {
             // This device never reports an end, so reading it to the end would fill the memory.
             replace(dat / "story.txt",
                     [&] { fs::create_symlink("/dev/zero", dat / "story.txt"); });
         },
         1,
         noStory},
        {"story a folder",
         story,
         [&](const fs::path& dat) {
             replace(dat / "story.txt", [&] { fs::create_directory(dat / "story.txt"); });
         },
         1,
         noStory},
        {"story a dangling link",
         story,
         [&](const fs::path& dat) {
             replace(dat / "story.txt", [&] { fs::create_symlink("nowhere.txt", dat / "story.txt"); });
         },
         1,
         noStory},
        {"story without line ends",
         story,
         [](const fs::path& dat) {
             // One byte more than the limit, 16,777,217, and no newline anywhere.
             fixture::WriteFile(dat / "story.txt", std::string((16u << 20) + 1, 'a'));
         },
         1,
         {R"~("message":"dat/story.txt: larger than 16 MiB (16777216 bytes)")~"}},
        {"picture FIFO",
         story,
         [&](const fs::path& dat) { fifo(dat / "x.bmp"); },
         0,
         {R"~("lines":["first page"])~",
          R"~("message":"Cannot open the picture file \"dat/x.bmp\": not a regular file")~",
          R"~("lines":["second page"])~"}},
        {"pictures past the budget",
         story,
         [](const fs::path& dat) {
             // The background and the game-over picture take 96 MiB; the character would
             // take 48 more.
             const std::vector<uint8_t> big = bmptest::GreyRle8(4096, 4096);
             // At three bytes a pixel, 4096 x 4096 makes 48 MiB a picture. The message counts 97
             // MiB already held, and 97 + 48 = 145 is more than 128.
             for (const char* name : {"back.bmp", "gameover.bmp", "x.bmp"})
                 bmptest::WriteFile((dat / name).string(), big);
         },
         0,
         {R"~("lines":["first page"])~",
          R"~("message":"Cannot load the picture \"dat/x.bmp\": its 4096 x 4096 pixels (48 MiB) and the 97 MiB of the other pictures held are more than the 128 MiB all pictures may take at once")~",
          R"~("lines":["second page"])~"}},
        {"a line of 10 MB",
         "// a story\n" + longLine + "\nnext\n\n#end\n// end\n",
         nullptr,
         0,
         {R"~("lines":[")~" + longLine.substr(0, 30), "next\"]}"}},
        {"NUL at a line's start",
         std::string("// a story\n\0first\nsecond\n\n#end\n// end\n", 37),
         nullptr,
         0,
         {R"~("lines":["\u0000first","second"])~"}},
        {"NUL in a name",
         std::string("// a story\nfirst page\n\n#chara a\0b\nsecond page\n\n#end\n// end\n", 58),
         nullptr,
         0,
         {R"~(Cannot open the picture file \"dat/a\\0b.bmp\": file not found (a file name cannot hold a NUL byte))~",
          R"~("lines":["second page"])~"}},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        fixture::WriteDat(dir.Path(), c.Story);
        // An empty std::function throws when called, so cases that leave the folder as written
        // pass nullptr and are skipped here.
        if (c.Alter) c.Alter(fs::path(dir.Path()) / "dat");
        dir.Write("keys.txt", "1000 Return\n2000 Return\n3000 Return\n");
        // Without --until the run has to come to its own end, by the story's end or for want of a
        // story. Both streams go into one text, so a piece may come from either.
        const TRun run = RunTool(dir.Path(), "--keys keys.txt", "2>&1");
        EXPECT_EQ(run.Status, c.Status) << c.Name;
        size_t at = 0;
        // Each search starts behind the piece found before, which checks the order as well as the
        // presence. A missing piece leaves the position alone, so the rest are still looked for.
        for (const std::string& piece : c.Told) {
            const size_t found = run.Output.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.Name << ": " << piece << " in\n"
                                                << run.Output.substr(0, 2000);
            if (found != std::string::npos) at = found + piece.size();
        }
    }
}

// A picture a story command cannot open is told on standard error with the story line that
// named it; the message box (the trace's error) says what failed, as it always has.
TEST(ReplayTool, APictureThatCannotBeOpenedNamesTheStoryLineOnStandardError) {
    struct TCase {
        const char* Story;
        const char* Missing;  // a fixture file taken away, or nullptr
        const char* Box;
        const char* Line;  // what standard error says
    };
    const TCase cases[] = {
        {"// a story\nfirst page\n\n#chara nobody\nsecond page\n\n#end\n// end\n", nullptr,
         R"~("message":"Cannot open the picture file \"dat/nobody.bmp\": file not found")~",
         "zanbolo: dat/story.txt:4: Cannot open the picture file \"dat/nobody.bmp\": file not "
         "found\n"},
        {"first page\n\n\n#battle Bruvenna\nfight\n\n#end\n// end\n", "猫パー.bmp",
         R"~("message":"Cannot open the picture file \"dat/猫パー.bmp\": file not found")~",
         "zanbolo: dat/story.txt:4: Cannot open the picture file \"dat/猫パー.bmp\": file not "
         "found\n"},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        fixture::WriteDat(dir.Path(), c.Story);
        if (c.Missing) fs::remove(fs::path(dir.Path()) / "dat" / c.Missing);
        dir.Write("keys.txt", "1000 Return\n2000 Return\n");
        // The shell has already changed into the temporary folder, so err.txt lands there, and the
        // trace in Output stays free of standard error.
        const TRun run = RunTool(dir.Path(), "--keys keys.txt", "2>err.txt");
        EXPECT_NE(run.Output.find(c.Box), std::string::npos) << run.Output;
        // The whole file is compared, so a second report of the same picture or any other text on
        // standard error fails the test.
        EXPECT_EQ(ReadText(fs::path(dir.Path()) / "err.txt"), c.Line);
    }
}
