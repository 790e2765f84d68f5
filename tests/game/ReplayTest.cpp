// Whole games through the replay tool: each folder under tests/game/fixtures/ holds a story
// (UTF-8 here, Shift-JIS in the game's dat/), the tool's arguments, perhaps a key script,
// and the trace the run must print. ZANBOLO_RECORD_GOLDEN=1 writes the traces instead.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FixtureDat.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(ZANBOLO_SOURCE_DIR) / "tests/game/fixtures";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct TRun {
    std::string Output;
    int Status = -1;
};

TRun RunTool(const std::string& dir, const std::string& args, const char* redirect) {
    // The time limit makes a run that hangs fail instead of stopping the suite.
    const std::string command = "cd '" + dir +
                                "' && timeout 120 '" ZANBOLO_BINARY_DIR "/zanbolo-replay' " + args +
                                " " + redirect;
    TRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.Output.append(buffer, n);
        const int status = pclose(pipe);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// Runs the tool in a fresh folder holding the fixture's dat/ and key script; the story is
// saved as Shift-JIS, or as UTF-8 with the byte-order mark.
std::string Replay(const fs::path& fixture, bool utf8 = false) {
    TTempDir dir;
    const std::string story = ReadText(fixture / "story.txt");
    fixture::WriteDat(dir.Path(), story);
    if (utf8) fixture::WriteFile(fs::path(dir.Path()) / "dat/story.txt", "\xEF\xBB\xBF" + story);
    if (fs::exists(fixture / "keys.txt")) {
        fs::copy_file(fixture / "keys.txt", fs::path(dir.Path()) / "keys.txt");
    }
    std::string args = ReadText(fixture / "args");
    args.erase(args.find_last_not_of("\n") + 1);
    return RunTool(dir.Path(), args, "2>/dev/null").Output;
}

class ReplayTest : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ReplayTest, PrintsTheExpectedTrace) {
    const fs::path fixture = kFixtures / GetParam();
    const std::string trace = Replay(fixture);
    const fs::path expectedPath = fixture / "expected.jsonl";
    if (const char* record = std::getenv("ZANBOLO_RECORD_GOLDEN"); record && *record == '1') {
        std::ofstream(expectedPath, std::ios::binary) << trace;
        return;
    }
    ASSERT_TRUE(fs::exists(expectedPath)) << "record it with ZANBOLO_RECORD_GOLDEN=1";
    const auto expected = Lines(ReadText(expectedPath));
    const auto actual = Lines(trace);
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(the end of the trace)";
        const std::string got = i < actual.size() ? actual[i] : "(the end of the trace)";
        ASSERT_EQ(got, want) << "event " << i + 1 << " differs first";
    }
}

TEST_P(ReplayTest, TheStorySavedAsUtf8PlaysTheSame) {
    const fs::path fixture = kFixtures / GetParam();
    EXPECT_EQ(Replay(fixture, true), Replay(fixture));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayTest, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const auto& entry : fs::directory_iterator(kFixtures)) {
                                 names.push_back(entry.path().filename().string());
                             }
                             std::sort(names.begin(), names.end());
                             return names;
                         }()),
                         [](const auto& info) {
                             std::string name = info.param;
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
        {"", "--keys missing.txt", "cannot open the key script missing.txt"},
        {"", "--seed -1", "--seed: '-1' is not a whole number"},
        {"", "--frame-at 100", "--frame-at needs --frames"},
        {"", "--speed 2", "unknown option --speed"},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        fixture::WriteDat(dir.Path(), "a page\n// end\n");
        dir.Write("keys.txt", c.keys);
        const TRun run = RunTool(dir.Path(), c.args, "2>&1 >/dev/null");
        EXPECT_EQ(run.Status, 2) << c.args;
        EXPECT_NE(run.Output.find(c.message), std::string::npos) << run.Output;
    }
}

TEST(ReplayTool, WhatShiftJisCannotHoldIsReportedOnceAndTheStoryPlays) {
    TTempDir dir;
    fixture::WriteDat(dir.Path(), "");
    fixture::WriteFile(fs::path(dir.Path()) / "dat/story.txt",
                       "\xEF\xBB\xBF"
                       "猫😀です\n\x82\xA0\n// end\n");
    const TRun run = RunTool(dir.Path(), "--until 100", "2>/dev/null");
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
    const TRun run =
        RunTool(dir.Path(), "--keys keys.txt --until 2000 --frames f --frame-at 500,1000,1500,3000",
                "2>&1");
    ASSERT_EQ(run.Status, 0) << run.Output;
    const fs::path frames = fs::path(dir.Path()) / "f";
    const std::string at500 = ReadText(frames / "frame-0000500.png");
    const std::string at1000 = ReadText(frames / "frame-0001000.png");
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
    const auto replace = [](const fs::path& path, const std::function<void()>& make) {
        fs::remove(path);
        make();
    };
    const auto fifo = [&](const fs::path& path) {
        replace(path, [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); });
    };
    const std::string story = "// a story\nfirst page\n\n#chara x\nsecond page\n\n#end\n// end\n";
    std::string longLine;
    while (longLine.size() < (10u << 20)) longLine += "あいうえおかきくけこ";
    struct TCase {
        const char* Name;
        std::string Story;  // UTF-8
        std::function<void(const fs::path& dat)> Alter;
        int Status;
        std::vector<std::string> Told;  // pieces of the output, in order
    };
    const TCase cases[] = {
        {"story FIFO",
         story,
         [&](const fs::path& dat) { fifo(dat / "story.txt"); },
         0,
         {"dat/story.txt: not a regular file", R"~("ev":"beep")~", R"~("lines":[""])~"}},
        {"story a link to /dev/zero",
         story,
         [&](const fs::path& dat) {
             replace(dat / "story.txt",
                     [&] { fs::create_symlink("/dev/zero", dat / "story.txt"); });
         },
         0,
         {"dat/story.txt: not a regular file", R"~("ev":"beep")~"}},
        {"story a folder",
         story,
         [&](const fs::path& dat) {
             replace(dat / "story.txt", [&] { fs::create_directory(dat / "story.txt"); });
         },
         0,
         {"dat/story.txt: not a regular file"}},
        {"story without line ends",
         story,
         [](const fs::path& dat) {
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
        if (c.Alter) c.Alter(fs::path(dir.Path()) / "dat");
        dir.Write("keys.txt", "1000 Return\n2000 Return\n3000 Return\n");
        const TRun run = RunTool(dir.Path(), "--keys keys.txt", "2>&1");
        EXPECT_EQ(run.Status, c.Status) << c.Name;
        size_t at = 0;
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
        const TRun run = RunTool(dir.Path(), "--keys keys.txt", "2>err.txt");
        EXPECT_NE(run.Output.find(c.Box), std::string::npos) << run.Output;
        EXPECT_EQ(ReadText(fs::path(dir.Path()) / "err.txt"), c.Line);
    }
}

// ---- The storyboard

// A PNG as rows of red, green and blue bytes.
struct TPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * Width + x) * 3]; }
};

TPicture ReadPng(const std::string& path) {
    TPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr)) {
        picture.Width = int(image.width);
        picture.Height = int(image.height);
    }
    return picture;
}

// Whether the storyboard's tile at (left, top) is the frame at half size, each pixel the
// rounded mean of the four it stands for.
bool TileIsFrameReduced(const TPicture& board, int left, int top, const TPicture& frame) {
    for (int y = 0; y < frame.Height / 2; ++y) {
        for (int x = 0; x < frame.Width / 2; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int sum = frame.At(2 * x, 2 * y)[c] + frame.At(2 * x + 1, 2 * y)[c] +
                                frame.At(2 * x, 2 * y + 1)[c] + frame.At(2 * x + 1, 2 * y + 1)[c];
                if (board.At(left + x, top + y)[c] != (sum + 2) / 4) return false;
            }
        }
    }
    return true;
}

// The value of a field of a JSON event line as written (a quoted string, a number or a
// list), or "" where the event has no such field.
std::string Field(const std::string& event, const std::string& field) {
    const std::string key = "\"" + field + "\":";
    const size_t start = event.find(key);
    if (start == std::string::npos) return "";
    // The value ends at the first comma or brace outside quotes and brackets.
    size_t end = start + key.size();
    int depth = 0;
    bool quoted = false;
    for (; end < event.size(); ++end) {
        const char c = event[end];
        if (quoted) {
            if (c == '\\') {
                ++end;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if ((c == ',' || c == '}') && depth == 0) {
            break;
        }
    }
    return event.substr(start + key.size(), end - start - key.size());
}

// That field of every event of a kind, in order.
std::vector<std::string> Fields(const std::vector<std::string>& events, const std::string& kind,
                                const std::string& field) {
    std::vector<std::string> values;
    for (const std::string& event : events) {
        if (event.find("\"ev\":\"" + kind + "\"") != std::string::npos)
            values.push_back(Field(event, field));
    }
    return values;
}

TEST(Storyboard, TheBundledStoryIsPlayedToItsEndWithEveryBattleWon) {
    TTempDir out;
    const std::string board = out.Path() + "/board.png";
    // The first frame the game draws comes one tick after the start, at 51 ms.
    const TRun run =
        RunTool(ZANBOLO_SOURCE_DIR,
                "--seed 7 --storyboard '" + board + "' --frames '" + out.Path() + "' --frame-at 1",
                "2>/dev/null");
    ASSERT_EQ(run.Status, 0) << run.Output;
    const auto events = Lines(run.Output);
    const auto pages = Fields(events, "page", "lines");
    const auto tilePages = Fields(events, "tile", "page");
    ASSERT_GT(pages.size(), 10u);
    EXPECT_EQ(tilePages.size(), pages.size()) << "a tile for each page, and no closing tile";
    EXPECT_EQ(Fields(events, "tile", "end").back(), "\"the story ends\"");
    EXPECT_EQ(Fields(events, "lose", "t").size(), 0u);
    EXPECT_EQ(Fields(events, "win", "t").size(), 5u);
    // Each battle's tile names its opponent, in the order they are met.
    std::vector<std::string> named;
    for (const std::string& enemy : Fields(events, "tile", "enemy"))
        if (!enemy.empty()) named.push_back(enemy);
    EXPECT_EQ(named, Fields(events, "battle", "enemy"));
    EXPECT_EQ(Fields(events, "tile", "t").front(), "51");

    const TPicture picture = ReadPng(board);
    const TPicture first = ReadPng(out.Path() + "/frame-0000001.png");
    ASSERT_EQ(first.Width, 500);
    ASSERT_EQ(picture.Width, 8 + 5 * (250 + 8));
    EXPECT_EQ(picture.Height, 8 + int((pages.size() + 4) / 5) * (200 + 50 + 8));
    EXPECT_TRUE(TileIsFrameReduced(picture, 8, 8, first));
}

TEST(Storyboard, WithKeysThatChooseNoHandTheFirstBattleIsLostAndEndsIt) {
    TTempDir out;
    std::string keys;
    for (int t = 1000; t <= 60000; t += 1000) keys += std::to_string(t) + " Return\n";
    out.Write("keys.txt", keys);
    const std::string board = out.Path() + "/board.png";
    const TRun run =
        RunTool(ZANBOLO_SOURCE_DIR,
                "--seed 7 --keys '" + out.Path() + "/keys.txt' --storyboard '" + board + "'",
                "2>/dev/null");
    const auto events = Lines(run.Output);
    const auto battles = Fields(events, "battle", "enemy");
    ASSERT_EQ(battles.size(), 1u) << run.Output;
    EXPECT_EQ(Fields(events, "lose", "t").size(), 1u);
    const auto tilePages = Fields(events, "tile", "page");
    ASSERT_EQ(tilePages.size(), Fields(events, "page", "lines").size() + 1);
    EXPECT_EQ(tilePages.back(), "0");
    EXPECT_EQ(Fields(events, "tile", "end").back(),
              "\"game over: lost the battle with " + battles[0].substr(1));
    // The closing tile is the game-over picture, the last frame shown.
    const std::string bytes = ReadText(fs::path(ZANBOLO_SOURCE_DIR) / "dat/gameover.bmp");
    TBitmap gameOver;
    gameOver.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            "gameover.bmp");
    TPicture expected;
    expected.Width = gameOver.Width();
    expected.Height = gameOver.Height();
    for (int y = 0; y < expected.Height; ++y) {
        for (int x = 0; x < expected.Width; ++x) {
            const uint8_t* bgr = gameOver.ScanLine(y) + 3 * x;
            expected.Rgb.insert(expected.Rgb.end(), {bgr[2], bgr[1], bgr[0]});
        }
    }
    ASSERT_EQ(expected.Width, 500);
    const int index = int(tilePages.size()) - 1;
    EXPECT_TRUE(
        TileIsFrameReduced(ReadPng(board), 8 + (index % 5) * 258, 8 + (index / 5) * 258, expected));
}

TEST(Storyboard, TheLastTileSaysWhyTheStoryboardEnds) {
    struct Case {
        const char* story;  // none: there is no story file
        const char* args;
        const char* end;  // the last tile's caption
        int status;
    };
    const Case cases[] = {
        {nullptr, "", "the story ends", 0},
        {"@top\nround and round\n#goto @top\n// end\n", "",
         "ten virtual minutes have passed and the story has not ended", 0},
        {"a page\n\n@a\n#goto @a\nnever\n// end\n", "",
         "the story cannot go on: dat/story.txt:4: #goto @a jumps around forever without "
         "reaching text, a page break or the end of the script",
         0},
        {"#battle\nno opponent\n// end\n", "", "the game cannot start", 1},
        {"a page\n\nanother\n// end\n", "--until 1000", "stopped at 1000 ms (--until)", 0},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        fixture::WriteDat(dir.Path(), c.story ? c.story : "");
        if (!c.story) fs::remove(fs::path(dir.Path()) / "dat/story.txt");
        const TRun run =
            RunTool(dir.Path(), std::string(c.args) + " --storyboard board.png", "2>/dev/null");
        EXPECT_EQ(run.Status, c.status) << run.Output;
        const auto ends = Fields(Lines(run.Output), "tile", "end");
        ASSERT_FALSE(ends.empty()) << run.Output;
        EXPECT_EQ(ends.back(), "\"" + std::string(c.end) + "\"") << run.Output;
        EXPECT_GT(ReadPng(dir.Path() + "/board.png").Width, 0) << run.Output;
    }
}

TEST(Storyboard, MarksThePagesWhoseTextTheCheckerWarnsIsCutOff) {
    TTempDir dir;
    const std::string story =
        "あいうえおかきくけこさしす\n"
        "あいうえおかきくけこさしすせそたちつてとなに\n"
        "\n"
        "あいうえおかきくけこさしす　　　　　　 \t\n"
        "\n"
        "The quick brown fox jumps over the lazy dog, and again.\n"
        "#end\n"
        "// end\n";
    fixture::WriteDat(dir.Path(), story);
    const TRun run = RunTool(dir.Path(), "--storyboard board.png", "2>/dev/null");
    std::vector<std::string> cut;
    for (const std::string& list : Fields(Lines(run.Output), "tile", "cut"))
        if (list.size() > 2) cut.push_back(list);
    const std::string lint =
        "'" ZANBOLO_BINARY_DIR "/mivo-lint' '" + dir.Path() + "/dat/story.txt'";
    std::string warned;
    if (FILE* pipe = popen(lint.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) warned.append(buffer, n);
        pclose(pipe);
    }
    const auto lines = Lines(story);
    std::vector<std::string> expected;
    const std::string file = dir.Path() + "/dat/story.txt:";
    for (const std::string& warning : Lines(warned)) {
        if (warning.find(": warning: the text is") == std::string::npos) continue;
        const size_t line = std::stoul(warning.substr(file.size()));
        expected.push_back("[\"" + lines.at(line - 1) + "\"]");
    }
    EXPECT_EQ(expected.size(), 2u) << warned;
    EXPECT_EQ(cut, expected) << run.Output;
}

TEST(Storyboard, APictureThatCannotBeWrittenIsNamed) {
    TTempDir dir;
    fixture::WriteDat(dir.Path(), "a page\n// end\n");
    const TRun run = RunTool(dir.Path(), "--storyboard missing/board.png", "2>&1 >/dev/null");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Output.find("cannot write the picture \"missing/board.png\""), std::string::npos)
        << run.Output;
}

// ---- Continuing on the remembered page

namespace {

// Pages: 1 music and a character, 2 a sound, 3 the first battle, 4 after it (other music, no
// character, then a jump), 5 the music stopped, 6 the second battle, 7 the end.
const char* const kContinueStory =
    "// a story to continue\n"
    "#midi hill.mid\n"
    "#chara girl\n"
    "page one\n"
    "\n"
    "page two\n"
    "#wave bell.wav\n"
    "\n"
    "#midi battle.mid\n"
    "#battle Oskaret\n"
    "fight one\n"
    "\n"
    "#midi bell.mid\n"
    "#chara\n"
    "won one\n"
    "#goto @later\n"
    "never shown\n"
    "@later\n"
    "#midi\n"
    "page five, in silence\n"
    "\n"
    "#midi battle.mid\n"
    "#battle Kaprel\n"
    "fight two\n"
    "\n"
    "the end page\n"
    "#end\n"
    "// end\n";

// A folder with the story, where the tool runs with $XDG_STATE_HOME in a folder of its own.
class TContinueRun {
public:
    TContinueRun() : FState(FDir.Path() + "/state"), FEnv("XDG_STATE_HOME", FState.c_str()) {
        fixture::WriteDat(FDir.Path(), kContinueStory);
    }
    // Output and standard error apart.
    TRun Run(const std::string& args, std::string* errors = nullptr) const {
        TRun run = RunTool(FDir.Path(), args, "2>err.txt");
        if (errors) *errors = ReadText(fs::path(FDir.Path()) / "err.txt");
        return run;
    }
    // The one place file there is (empty when there is none).
    fs::path PlaceFile() const {
        const fs::path folder = fs::path(FState) / "zanbolo";
        if (!fs::is_directory(folder)) return {};
        for (const auto& entry : fs::directory_iterator(folder)) return entry.path();
        return {};
    }
    const std::string& Path() const { return FDir.Path(); }
    const std::string& State() const { return FState; }

private:
    TTempDir FDir;
    std::string FState;
    TScopedEnv FEnv;
};

// The last "midi" event at or before time t, as printed without its time.
std::string MusicAt(const std::vector<std::string>& events, long t) {
    std::string music = "(none)";
    for (const std::string& event : events) {
        if (event.find("\"ev\":\"midi\"") == std::string::npos) continue;
        if (std::stol(Field(event, "t")) > t) break;
        music = event.substr(event.find(",\"ev\""));
    }
    return music;
}

bool SamePixels(const TPicture& a, const TPicture& b) {
    return a.Width > 0 && a.Width == b.Width && a.Height == b.Height && a.Rgb == b.Rgb;
}

}  // namespace

// The whole story read from its first page (the storyboard wins every battle) gives each
// page's time, lines, frame and music; a run stopped on a page, or losing a battle, leaves
// that page as the place, and continuing starts on it with the same lines, frame and music,
// without the sounds and battles before it.
TEST(Continue, StartsOnTheRememberedPageAsItIsReadFromTheStart) {
    TContinueRun story;
    // Read from the start, with the frame of every page's first tick (each page's time).
    const TRun whole = story.Run("--seed 3 --storyboard board.png");
    ASSERT_EQ(whole.Status, 0) << whole.Output;
    const auto events = Lines(whole.Output);
    // The first page is on screen from the first tick on, at 51 ms.
    std::vector<long> times;
    for (const std::string& event : events)
        if (event.find("\"ev\":\"page\"") != std::string::npos)
            times.push_back(std::max(1l, std::stol(Field(event, "t"))));
    const auto pages = Fields(events, "page", "lines");
    ASSERT_EQ(pages.size(), 7u) << whole.Output;
    std::string at;
    for (long t : times) at += (at.empty() ? "" : ",") + std::to_string(t);
    ASSERT_EQ(story.Run("--seed 3 --storyboard board.png --frames start --frame-at " + at).Status, 0);
    EXPECT_EQ(story.PlaceFile(), fs::path()) << "only --remember and --continue keep a place";

    struct TCase {
        const char* Name;
        std::string Args;  // the run that leaves the place
        size_t Page;       // from 1
        bool Battle;
    };
    const auto until = [&](size_t page) {
        return "--seed 3 --remember --storyboard board.png --until " + std::to_string(times[page - 1] + 10);
    };
    const TCase cases[] = {
        {"the first page", until(1), 1, false},
        {"a page with a sound", until(2), 2, false},
        {"a battle's page, closed in the battle", until(3), 3, true},
        {"the page a won battle turns to, with a jump", until(4), 4, false},
        {"a page that stops the music", until(5), 5, false},
        {"the second battle's page", until(6), 6, true},
        {"the first battle lost", "--seed 3 --remember --keys keys.txt --until 60000", 3, true},
    };
    fixture::WriteFile(fs::path(story.Path()) / "keys.txt", "1000 Return\n2000 Return\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(story.State());
        const TRun left = story.Run(c.Args);
        ASSERT_EQ(left.Status, 0) << left.Output;
        if (c.Name == std::string("the first battle lost")) {
            ASSERT_EQ(Fields(Lines(left.Output), "lose", "t").size(), 1u) << left.Output;
        }
        std::string errors;
        const TRun next = story.Run("--seed 3 --continue --until 500 --frames next --frame-at 1", &errors);
        ASSERT_EQ(next.Status, 0) << next.Output;
        EXPECT_EQ(errors, "");
        const auto shown = Lines(next.Output);
        const auto lines = Fields(shown, "page", "lines");
        ASSERT_FALSE(lines.empty()) << next.Output;
        EXPECT_EQ(lines[0], pages[c.Page - 1]) << next.Output;
        EXPECT_EQ(MusicAt(shown, 0), MusicAt(events, times[c.Page - 1])) << next.Output;
        EXPECT_EQ(Fields(shown, "battle", "enemy").size(), c.Battle ? 1u : 0u) << next.Output;
        // Only the page's own sound: page 2's bell, nothing from the pages before.
        const auto waves = Fields(shown, "wave", "file");
        const bool bell = std::count(waves.begin(), waves.end(), "\"dat/bell.wav\"") > 0;
        EXPECT_EQ(bell, c.Page == 2) << next.Output;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%07ld.png", times[c.Page - 1]);
        EXPECT_TRUE(SamePixels(ReadPng(story.Path() + "/next/frame-0000001.png"),
                               ReadPng(story.Path() + "/start" + name)));
    }
}

// A place file that cannot be used is one line on standard error, and the story starts on
// its first page; a place that cannot be written is told once, and the story plays on.
TEST(Continue, APlaceThatCannotBeUsedIsToldOnceAndTheStoryStartsOnItsFirstPage) {
    struct TCase {
        const char* Name;
        std::function<void(const TContinueRun&)> Spoil;  // after a run that left page 3
        const char* Told;
    };
    const auto place = [](const TContinueRun& run) { return ReadText(run.PlaceFile()); };
    const TCase cases[] = {
        {"none remembered yet", [](const TContinueRun& run) { fs::remove_all(run.State()); },
         "no place is remembered for dat/story.txt yet; the story starts on its first page"},
        {"torn",
         [&](const TContinueRun& run) {
             const std::string whole = place(run);
             fixture::WriteFile(run.PlaceFile(), whole.substr(0, whole.size() - 2));
         },
         "not a remembered place (it is cut short); the story starts on its first page"},
        {"malformed",
         [](const TContinueRun& run) {
             fixture::WriteFile(run.PlaceFile(), "zanbolo place 1\nstory 0123\npage 3\n");
         },
         "not a remembered place (its second line is not the story's checksum)"},
        {"a page that is no number",
         [&](const TContinueRun& run) {
             std::string text = place(run);
             text.replace(text.rfind("page "), std::string::npos, "page -3\n");
             fixture::WriteFile(run.PlaceFile(), text);
         },
         "not a remembered place (its third line is not a page number)"},
        {"the story changed",
         [](const TContinueRun& run) {
             std::string story = ReadText(fs::path(run.Path()) / "dat/story.txt");
             story.replace(story.find("page two"), 8, "page 2!!");
             fixture::WriteFile(fs::path(run.Path()) / "dat/story.txt", story);
         },
         "dat/story.txt has changed since its place was remembered; the story starts on its "
         "first page"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TContinueRun story;
        fixture::WriteFile(fs::path(story.Path()) / "keys.txt", "1000 Return\n2000 Return\n");
        ASSERT_EQ(story.Run("--remember --keys keys.txt --until 3000").Status, 0);
        ASSERT_NE(place(story).find("\npage 3\n"), std::string::npos) << place(story);
        c.Spoil(story);
        std::string errors;
        const TRun run = story.Run("--continue --until 100", &errors);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(c.Told), std::string::npos) << errors;
        const auto pages = Fields(Lines(run.Output), "page", "lines");
        ASSERT_FALSE(pages.empty()) << run.Output;
        EXPECT_EQ(pages[0], "[\"page one\"]");
    }

    // A story read to its end starts on its first page again.
    TContinueRun story;
    ASSERT_EQ(story.Run("--remember --storyboard board.png").Status, 0);
    EXPECT_NE(ReadText(story.PlaceFile()).find("\npage ended\n"), std::string::npos);
    std::string errors;
    const TRun again = story.Run("--continue --until 100", &errors);
    EXPECT_EQ(errors, "zanbolo: dat/story.txt was read to its end; the story starts on its first page\n");
    EXPECT_EQ(Fields(Lines(again.Output), "page", "lines").at(0), "[\"page one\"]");
}

TEST(Continue, AStateFolderThatCannotBeWrittenIsToldOnceAndTheStoryPlaysOn) {
    TContinueRun story;
    // A file where the state folder should be: no folder can be made under it, also for root.
    fixture::WriteFile(story.State(), "a file");
    std::string errors;
    const TRun run = story.Run("--remember --storyboard board.png", &errors);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(Fields(Lines(run.Output), "page", "lines").size(), 7u) << run.Output;
    EXPECT_EQ(errors, "zanbolo: " + story.State() +
                          "/zanbolo: cannot make the folder: Not a directory; the place in the "
                          "story is not remembered\n");
    EXPECT_EQ(ReadText(story.State()), "a file");
}
