// The replay tool's storyboard: every page of a story in one picture, played to the end,
// with a caption for each page and for why it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FixtureDat.h"
#include "ReplayRun.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using namespace replay_run;

namespace {

// Whether the storyboard's tile at (left, top) is the frame at half size, each pixel the
// rounded mean of the four it stands for.
bool TileIsFrameReduced(const TPicture& board, int left, int top, const TPicture& frame) {
    // Only the picture part of the tile is compared; the caption below it is left out.
    for (int y = 0; y < frame.Height / 2; ++y) {
        for (int x = 0; x < frame.Width / 2; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int sum = frame.At(2 * x, 2 * y)[c] + frame.At(2 * x + 1, 2 * y)[c] +
                                frame.At(2 * x, 2 * y + 1)[c] + frame.At(2 * x + 1, 2 * y + 1)[c];
                // Adding 2 before dividing rounds to the nearest value with halves going up: a sum
                // of 5 gives 1 and a sum of 6 gives 2.
                if (board.At(left + x, top + y)[c] != (sum + 2) / 4) return false;
            }
        }
    }
    return true;
}

}  // namespace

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
    // Stops a run that printed next to nothing, for which the comparisons of counts below would
    // mean little.
    ASSERT_GT(pages.size(), 10u);
    EXPECT_EQ(tilePages.size(), pages.size()) << "a tile for each page, and no closing tile";
    EXPECT_EQ(Fields(events, "tile", "end").back(), "\"the story ends\"");
    EXPECT_EQ(Fields(events, "lose", "t").size(), 0u);
    // The fixed seed makes the run repeatable, so the number of battles won can be stated exactly.
    EXPECT_EQ(Fields(events, "win", "t").size(), 5u);
    // Each battle's tile names its opponent, in the order they are met.
    std::vector<std::string> named;
    // Tiles of pages without a battle have an empty field here; with those dropped, the rest must
    // match the battle events one for one.
    for (const std::string& enemy : Fields(events, "tile", "enemy"))
        if (!enemy.empty()) named.push_back(enemy);
    EXPECT_EQ(named, Fields(events, "battle", "enemy"));
    EXPECT_EQ(Fields(events, "tile", "t").front(), "51");

    const TPicture picture = ReadPng(board);
    const TPicture first = ReadPng(out.Path() + "/frame-0000001.png");
    ASSERT_EQ(first.Width, 500);
    // Five tiles in a row, each 250 wide with a gap of 8 after it, behind a left margin of 8: 1298
    // pixels.
    ASSERT_EQ(picture.Width, 8 + 5 * (250 + 8));
    // Adding 4 rounds the number of rows up: 11 pages need (11 + 4) / 5 = 3. A row is a picture of
    // 200, a caption of 50 and a gap of 8, so the height is then 782.
    EXPECT_EQ(picture.Height, 8 + int((pages.size() + 4) / 5) * (200 + 50 + 8));
    EXPECT_TRUE(TileIsFrameReduced(picture, 8, 8, first));
}

TEST(Storyboard, WithKeysThatChooseNoHandTheFirstBattleIsLostAndEndsIt) {
    TTempDir out;
    std::string keys;
    // One key press for each virtual second of the first minute. Return is the only key, so pages
    // can be turned but no hand is ever picked.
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
    // One tile more than there are pages: the closing one belongs to no page and so carries the
    // number 0.
    ASSERT_EQ(tilePages.size(), Fields(events, "page", "lines").size() + 1);
    EXPECT_EQ(tilePages.back(), "0");
    // The fields keep their quotes, so substr(1) drops the opening one from the name and leaves
    // the closing one to end the whole caption.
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
            // The bitmap stores blue first and TPicture red first, so the channels are turned
            // round. Going through ScanLine() also leaves out any padding at the end of a row.
            const uint8_t* bgr = gameOver.ScanLine(y) + 3 * x;
            expected.Rgb.insert(expected.Rgb.end(), {bgr[2], bgr[1], bgr[0]});
        }
    }
    ASSERT_EQ(expected.Width, 500);
    // The tile's place follows from its index: 7 is column 2 of row 1, at (8 + 2 * 258, 8 + 258) =
    // (524, 266). The step is 258 both ways, as 250 + 8 equals 200 + 50 + 8.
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
        {nullptr, "", "the game cannot start", 1},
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
        // The data is written first and the story removed afterwards, so that the story is the one
        // thing lacking.
        if (!c.story) fs::remove(fs::path(dir.Path()) / "dat/story.txt");
        const TRun run =
            RunTool(dir.Path(), std::string(c.args) + " --storyboard board.png", "2>/dev/null");
        EXPECT_EQ(run.Status, c.status) << run.Output;
        const auto ends = Fields(Lines(run.Output), "tile", "end");
        // back() on an empty list is undefined, so a run without any tile has to stop here.
        ASSERT_FALSE(ends.empty()) << run.Output;
        EXPECT_EQ(ends.back(), "\"" + std::string(c.end) + "\"") << run.Output;
        // Even a game that could not start must leave a readable picture behind.
        EXPECT_GT(ReadPng(dir.Path() + "/board.png").Width, 0) << run.Output;
    }
}

TEST(Storyboard, MarksThePagesWhoseTextTheCheckerWarnsIsCutOff) {
    TTempDir dir;
    // Three pages with four lines of text. The 13 characters fit, and the blanks after them on the
    // second page cut off nothing visible; the line of 22 characters and the English one lose
    // their ends.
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
    // An empty list is printed as "[]", two characters long, so anything longer names at least one
    // line.
    for (const std::string& list : Fields(Lines(run.Output), "tile", "cut"))
        if (list.size() > 2) cut.push_back(list);
    const std::string lint =
        "'" ZANBOLO_BINARY_DIR "/mivo-lint' '" + dir.Path() + "/dat/story.txt'";
    std::string warned;
    if (FILE* pipe = popen(lint.c_str(), "r")) {
        char buffer[4096];
        // fread() does not terminate the buffer, so just the n bytes it delivered are appended.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) warned.append(buffer, n);
        pclose(pipe);
    }
    const auto lines = Lines(story);
    std::vector<std::string> expected;
    const std::string file = dir.Path() + "/dat/story.txt:";
    for (const std::string& warning : Lines(warned)) {
        if (warning.find(": warning: the text is") == std::string::npos) continue;
        // A warning starts with the file's path and a colon, so the rest starts with the line
        // number, and stoul() stops at the colon after it. A 2 there means lines.at(1).
        const size_t line = std::stoul(warning.substr(file.size()));
        expected.push_back("[\"" + lines.at(line - 1) + "\"]");
    }
    // Without this, two empty lists would agree and the comparison below would pass with nothing
    // tested.
    EXPECT_EQ(expected.size(), 2u) << warned;
    EXPECT_EQ(cut, expected) << run.Output;
}

TEST(Storyboard, APictureThatCannotBeWrittenIsNamed) {
    TTempDir dir;
    fixture::WriteDat(dir.Path(), "a page\n// end\n");
    // The order of the redirections matters: the error output goes to the captured stream first,
    // and only then is the standard output dropped. The other way round both would be lost.
    const TRun run = RunTool(dir.Path(), "--storyboard missing/board.png", "2>&1 >/dev/null");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Output.find("cannot write the picture \"missing/board.png\""), std::string::npos)
        << run.Output;
}
