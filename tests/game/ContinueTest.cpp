// Continuing on the remembered page, through the replay tool: the place a run leaves, what
// starting on it shows and sounds, and a place or a state folder that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FixtureDat.h"
#include "ReplayRun.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using namespace replay_run;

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
    ASSERT_EQ(story.Run("--seed 3 --storyboard board.png --frames start --frame-at " + at).Status,
              0);
    EXPECT_EQ(story.PlaceFile(), fs::path()) << "only --remember and --continue keep a place";

    struct TCase {
        const char* Name;
        std::string Args;  // the run that leaves the place
        size_t Page;       // from 1
        bool Battle;
    };
    const auto until = [&](size_t page) {
        return "--seed 3 --remember --storyboard board.png --until " +
               std::to_string(times[page - 1] + 10);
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
        const TRun next =
            story.Run("--seed 3 --continue --until 500 --frames next --frame-at 1", &errors);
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
    // The place file with its page line (the last) in place of the one remembered.
    const auto withPage = [&](const char* line) {
        return [&place, line](const TContinueRun& run) {
            std::string text = place(run);
            text.replace(text.rfind("page "), std::string::npos, line);
            fixture::WriteFile(run.PlaceFile(), text);
        };
    };
    const TCase cases[] = {
        {"none remembered yet", [](const TContinueRun& run) { fs::remove_all(run.State()); },
         "no place is remembered for dat/story.txt yet; the story starts on its first page"},
        {"torn",
         [&](const TContinueRun& run) {
             const std::string whole = place(run);
             fixture::WriteFile(run.PlaceFile(), whole.substr(0, whole.size() - 2));
         },
         "a place file cut short; the story starts on its first page"},
        {"random bytes",
         [](const TContinueRun& run) {
             std::string noise;
             for (int i = 0; i < 300; ++i) noise += char((i * 7919) % 256);
             fixture::WriteFile(run.PlaceFile(), noise);
         },
         ": not a place file (its first line is not \"zanbolo place 1\"); the story starts"},
        {"malformed",
         [](const TContinueRun& run) {
             fixture::WriteFile(run.PlaceFile(), "zanbolo place 1\nstory 0123\npage 3\n");
         },
         "a damaged place file: its second line is not the story's checksum"},
        {"a page that is no number",
         withPage("page -3\n"),
         "a damaged place file: its third line is not a page number"},
        {"a page no reading gets to",
         withPage("page 999999999999\n"),
         "a damaged place file: page 999999999999 is more than any reading turns"},
        {"a page the story does not have",
         withPage("page 19999\n"),
         "zanbolo: dat/story.txt ends before page 19999, the remembered one; the story starts "
         "on its first page\n"},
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
    EXPECT_EQ(errors,
              "zanbolo: dat/story.txt was read to its end; the story starts on its first page\n");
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

// The place is the furthest page: a later reading from the first page that stops sooner
// keeps it, one that goes further moves it on, and a run continued from it goes on from there.
TEST(Continue, AShorterReadingKeepsTheFurthestPage) {
    TContinueRun story;
    const auto page = [&] {
        const std::string text = ReadText(story.PlaceFile());
        return text.substr(text.rfind("page ") + 5);
    };
    fixture::WriteFile(fs::path(story.Path()) / "one.txt", "1000 Return\n");
    fixture::WriteFile(fs::path(story.Path()) / "two.txt", "1000 Return\n2000 Return\n");
    ASSERT_EQ(story.Run("--remember --keys two.txt --until 60000").Status, 0);
    EXPECT_EQ(page(), "3\n") << "the lost battle's page";
    ASSERT_EQ(story.Run("--remember --keys one.txt --until 1500").Status, 0);
    EXPECT_EQ(page(), "3\n");
    // Continued on page 3, the storyboard wins the battle and reads on to page 5.
    const TRun next = story.Run("--continue --storyboard board.png --until 5000");
    EXPECT_EQ(Fields(Lines(next.Output), "page", "lines").front(), "[\"fight one\"]");
    EXPECT_EQ(page(), "5\n") << next.Output;
}
