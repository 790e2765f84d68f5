// The reader's keys through the replay tool and a game run in the test: the backlog, skip and
// auto as traces and frames, the clipboard's text, and the voice's say in auto's wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureDat.h"
#include "GameFixture.h"
#include "GameMain.h"
#include "Reading.h"
#include "ReplayRun.h"
#include "ScopedEnv.h"
#include "ScreenLayout.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using namespace replay_run;
using TPng = replay_run::TPicture;  // not the forms' TPicture

namespace {

// Pages: 1 "one" with a character, 2 two lines and a sound, 3 four lines and no character,
// 4 a battle, 5 after it, 6 the last page before the end.
const char* const kStory =
    "// a story to read\n"
    "#midi hill.mid\n"
    "#chara girl\n"
    "one\n"
    "\n"
    "#wave bell.wav\n"
    "second page\n"
    "two lines\n"
    "\n"
    "#chara\n"
    "third page, four lines\n"
    "and more\n"
    "and more\n"
    "and the last\n"
    "\n"
    "#midi battle.mid\n"
    "#battle Oskaret\n"
    "fight\n"
    "\n"
    "#midi bell.mid\n"
    "after the fight\n"
    "\n"
    "the last page\n"
    "#end\n"
    "// end\n";

// The story in a folder of its own, with the state folder (the place) in it too.
class TReadingRun {
public:
    TReadingRun() : FState(FDir.Path() + "/state"), FEnv("XDG_STATE_HOME", FState.c_str()) {
        fixture::WriteDat(FDir.Path(), kStory);
    }
    // The tool's events with these keys (none: no key script) and these further arguments.
    std::vector<std::string> Run(const std::string& keys, const std::string& args) const {
        fixture::WriteFile(fs::path(FDir.Path()) / "keys.txt", keys);
        const TRun run = RunTool(FDir.Path(),
                                 (keys.empty() ? "--seed 1 " : "--seed 1 --keys keys.txt ") + args,
                                 "2>/dev/null");
        EXPECT_EQ(run.Status, 0) << run.Output;
        return Lines(run.Output);
    }
    TPng Frame(const std::string& dir, uint32_t t) const {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%07u.png", t);
        return ReadPng(FDir.Path() + "/" + dir + name);
    }
    void Forget() const { fs::remove_all(FState); }

private:
    TTempDir FDir;
    std::string FState;
    TScopedEnv FEnv;
};

// The times of the page events, and their lines.
std::vector<long> PageTimes(const std::vector<std::string>& events) {
    std::vector<long> times;
    for (const std::string& t : Fields(events, "page", "t")) times.push_back(std::stol(t));
    return times;
}

// Whether the two pictures agree in the rectangle.
bool SameIn(const TPng& a, const TPng& b, int left, int top, int right, int bottom) {
    if (a.Width != kFrameWidth || b.Width != kFrameWidth) return false;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                if (a.At(x, y)[c] != b.At(x, y)[c]) return false;
    return true;
}

bool MarkAt(const TPng& frame, TScreenPoint at, int dx, int dy) {
    const uint8_t* p = frame.At(at.X + dx, at.Y + dy);
    return p[0] == GetRValue(kReadingMarkColor) && p[1] == GetGValue(kReadingMarkColor) &&
           p[2] == GetBValue(kReadingMarkColor);
}
// A pixel inside each mark: the backlog's bar, the first triangle of skip's and auto's.
bool BacklogMark(const TPng& f) { return MarkAt(f, kBacklogMarkAt, 3, kReadingMarkSize / 2 + 2); }
bool AutoMark(const TPng& f) { return MarkAt(f, kAutoMarkAt, 1, kReadingMarkSize / 2); }

}  // namespace

// Page Up from the third page, and back: each case's frame shows the page it names in the
// text window (the picture and everything else stay the third page's) with the mark, or is
// the third page's own frame again; the story never moves.
TEST(Reading, TheBacklogShowsTheEarlierPagesAndGoesBackWhereTheStoryStands) {
    const TReadingRun story;
    const std::string read = "300 Return\n600 Return\n";
    const auto plain = story.Run(read, "--until 2000 --frames pages --frame-at 200,500,800");
    ASSERT_EQ(PageTimes(plain).size(), 3u);
    const TPng pages[] = {story.Frame("pages", 200), story.Frame("pages", 500),
                              story.Frame("pages", 800)};
    ASSERT_FALSE(SameIn(pages[0], pages[2], kAreaLeft, 0, kAreaLeft + kAreaWidth, kAreaHeight))
        << "the third page's picture differs, so that the test sees it stay";

    struct TCase {
        const char* Keys;  // from 1000 on, 100 ms apart
        int Page;          // the page in the text window, from 1
        bool Mark;
    };
    const TCase cases[] = {
        {"PageUp", 2, true},
        {"PageUp PageUp", 1, true},
        {"PageUp PageUp PageUp PageUp", 1, true},  // the oldest page stays
        {"PageUp PageUp PageDown", 2, true},
        {"PageUp PageDown", 3, false},  // past the newest page: the story's own
        {"PageDown", 3, false},
        {"PageUp PageUp Return", 3, false},  // back, without turning the page
        {"PageUp Escape", 3, false},
        {"PageUp PageUp Tab", 3, false},  // skip leaves the backlog (nothing to skip here)
        {"PageUp Left Down Right", 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Keys);
        std::string keys = read;
        uint32_t t = 1000;
        std::istringstream names(c.Keys);
        for (std::string name; names >> name; t += 100) keys += std::to_string(t) + " " + name + "\n";
        const auto events = story.Run(keys, "--until 2000 --frames back --frame-at " +
                                                std::to_string(t + 50));
        EXPECT_EQ(Fields(events, "page", "lines"), Fields(plain, "page", "lines"));
        EXPECT_EQ(Fields(events, "wave", "file"), Fields(plain, "wave", "file"));
        const TPng frame = story.Frame("back", t + 50);
        const TPng& page = pages[c.Page - 1];
        EXPECT_TRUE(SameIn(frame, page, kAreaLeft, kAreaHeight, kAreaLeft + kAreaWidth,
                           kFrameHeight));
        EXPECT_TRUE(SameIn(frame, pages[2], 0, 0, kFrameWidth, kAreaHeight));
        EXPECT_EQ(BacklogMark(frame), c.Mark);
        if (!c.Mark) {
            EXPECT_TRUE(SameIn(frame, pages[2], 0, 0, kFrameWidth, kFrameHeight));
        }
    }
}

// Skip turns a page a tick (20 a second) while the page after it was read before, with each
// page's music and pictures and without its waves, and stops on the furthest page read, at a
// battle, or when let go.
TEST(Reading, SkipTurnsThePagesReadBeforeAndStops) {
    const TReadingRun story;
    // The storyboard reads on through the battle; its pages' times tell when to stop it. The
    // sixth page ends the story, which leaves no page remembered.
    const auto whole = story.Run("", "--storyboard board.png");
    const std::vector<long> times = PageTimes(whole);
    ASSERT_EQ(times.size(), 6u);
    const auto lines = Fields(whole, "page", "lines");

    struct TCase {
        const char* Name;
        int Read;          // the furthest page read before (0: none)
        const char* Keys;  // in the run from the first page
        int Shown;         // pages shown in it
    };
    const TCase cases[] = {
        {"Ctrl held, up to the furthest page read", 3, "300 Ctrl down\n2000 Ctrl up\n", 3},
        {"Tab, up to the battle", 5, "300 Tab\n", 4},
        {"Ctrl let go after one turn", 5, "300 Ctrl down\n330 Ctrl up\n", 2},
        {"Tab twice", 5, "300 Tab\n330 Tab\n", 2},
        {"nothing read before", 0, "300 Tab\n400 Ctrl down\n900 Ctrl up\n", 1},
        {"in the battle", 5, "300 Return\n400 Return\n500 Return\n700 Tab\n800 Ctrl down\n", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        story.Forget();
        if (c.Read > 0)
            story.Run("", "--remember --storyboard board.png --until " +
                              std::to_string(times[c.Read - 1] + 10));
        const auto events = story.Run(c.Keys, "--remember --until 1500");
        const auto shown = Fields(events, "page", "lines");
        ASSERT_EQ(shown.size(), size_t(c.Shown)) << events.back();
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], lines[i]);
        const std::vector<long> at = PageTimes(events);
        if (c.Keys[4] != 'R' && at.size() > 1) {  // a page a tick from the press at 300 on
            EXPECT_LE(at[1], 300 + 51);
            for (size_t i = 2; i < at.size(); ++i) EXPECT_LE(at[i] - at[i - 1], 51);
        }
        // The second page's bell rings when the page is read, not when it is skipped.
        const auto waves = Fields(events, "wave", "file");
        const bool read = std::string(c.Keys).find("Return") != std::string::npos;
        EXPECT_EQ(std::count(waves.begin(), waves.end(), "\"dat/bell.wav\""), read ? 1 : 0);
        // The music is a reading's: the battle's from the battle's page on.
        const auto songs = Fields(events, "midi", "file");
        EXPECT_EQ(std::count(songs.begin(), songs.end(), "\"dat/battle.mid\""), c.Shown >= 4);
    }
}

// Auto waits on each page a base time and a time per character, then turns it; it never
// turns the page of a battle.
TEST(Reading, AutoTurnsEachPageAfterADelayThatGrowsWithItsText) {
    const TReadingRun story;
    const auto events = story.Run("300 A\n", "--until 30000 --frames auto --frame-at 350");
    const std::vector<long> at = PageTimes(events);
    const auto lines = Fields(events, "page", "lines");
    ASSERT_EQ(at.size(), 4u) << "the battle's page is not turned";
    // The wait on the first page starts with A; a turn comes on the first tick after it.
    const long waits[] = {1500 + 100 * 3, 1500 + 100 * 20, 1500 + 100 * 50};
    const long from[] = {300, at[1], at[2]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_GE(at[i + 1] - from[i], waits[i]);
        EXPECT_LE(at[i + 1] - from[i], waits[i] + 51);
    }
    EXPECT_TRUE(AutoMark(story.Frame("auto", 350)));
    // A again switches it off: the second page stays.
    const auto off = story.Run("300 A\n2500 A\n", "--until 10000");
    EXPECT_EQ(PageTimes(off).size(), 2u);
}

// With the voice reading aloud (V), auto turns each page half a second after the voice has
// said it: the headless voice takes a fixed time a character.
TEST(Reading, AutoWaitsForTheVoice) {
    const TReadingRun story;
    const auto events = story.Run("300 V\n400 A\n", "--until 20000");
    const std::vector<long> at = PageTimes(events);
    const auto lines = Fields(events, "page", "lines");
    ASSERT_EQ(at.size(), 4u) << "the battle's page is not turned";
    // Characters said on the first three pages; the first is said from V on.
    const long said[] = {3, 20, 50};
    const long from[] = {300, at[1], at[2]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        const long wait = said[i] * THeadlessAudio::kSpeechMsPerChar + kAutoAfterVoiceMs;
        // The voice's end is seen on a tick, and the turn comes on a tick.
        EXPECT_GE(at[i + 1] - from[i], wait);
        EXPECT_LE(at[i + 1] - from[i], wait + 102);
    }
}

class ReadingGameTest : public GameTest {
protected:
    // The game's own voice query comes back for the tests after these.
    void TearDown() override {
        VoiceState = FVoiceState;
        GameOptions = TGameOptions{};
        GameTest::TearDown();
    }

private:
    const std::function<TVoiceState()> FVoiceState = VoiceState;
};

// With the voice on, auto turns half a second after the voice has finished, however long
// the page.
TEST_F(ReadingGameTest, WithTheVoiceAutoWaitsUntilItHasFinished) {
    uint32_t speakingUntil = 4000;
    VoiceState = [&] {
        return System->Milliseconds() < speakingUntil ? TVoiceState::Speaking
                                                      : TVoiceState::Finished;
    };
    StartGame("one\n\ntwo\n\nthree\n\nfour\n\nfive\n// end\n");
    System->AddKey(100, 'A');
    System->ScheduleClose(6500);
    std::vector<uint32_t> times;  // of the pages after the first
    GameObserver = [&](TGameEvent event, const TStringDynArray&) {
        if (event != TGameEvent::Page) return;
        times.push_back(System->Milliseconds());
        if (times.size() == 1) speakingUntil = times[0] + 200;
    };
    RunUntilClosed();
    ASSERT_GE(times.size(), 2u);
    // The voice's end is seen on a tick, and the turn comes on a tick: up to two late.
    EXPECT_GE(times[0], 4000 + kAutoAfterVoiceMs);
    EXPECT_LE(times[0], 4000 + kAutoAfterVoiceMs + 102);
    EXPECT_GE(times[1] - times[0], 200 + kAutoAfterVoiceMs);
    EXPECT_LE(times[1] - times[0], 200 + kAutoAfterVoiceMs + 102);
}

// The clipboard gets each page's lines after Shift+C (the page on screen at once), and no
// more after Shift+C again; C alone does nothing of the kind.
TEST_F(ReadingGameTest, ShiftCSwitchesTheClipboardTextOut) {
    StartGame("first page\nof two lines\n\nsecond\n\nthird\n\nfourth\n// end\n");
    const auto shiftC = [&](uint32_t t) {
        TBackendEvent shift;
        shift.Key = VK_SHIFT;
        System->AddEvent(t, shift);
        System->AddKey(t, 'C');
        shift.Kind = TBackendEvent::TKind::KeyUp;
        System->AddEvent(t, shift);
    };
    System->AddKey(100, 'C');
    shiftC(200);
    System->AddKey(300, VK_RETURN);
    shiftC(400);
    System->AddKey(500, VK_RETURN);
    System->ScheduleClose(600);
    std::vector<std::string> texts = {""};
    TickObserver = [&] {
        if (System->ClipboardText() != texts.back()) texts.push_back(System->ClipboardText());
    };
    RunUntilClosed();
    EXPECT_EQ(texts, (std::vector<std::string>{"", "first page\nof two lines", "second"}));
    EXPECT_EQ(System->ClipboardCount(), 2);
}
