/*
 * Checks the story checker from its command line inwards: scripts are written to a scratch folder,
 * RunScriptLint runs on them inside the test process with the Zanbolo rules, and its messages and
 * exit code are compared with the expected ones. WriteScript or FDir.Write makes a script, Lint
 * runs the checker, and LintLines does both for a single story.txt. Exit code 0 means that no
 * error was found, 1 that there was at least one, and 2 that the command line itself was refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "Graphics.h"
#include "MyCrypt.h"
#include "RunnerTrace.h"
#include "ScriptLint.h"
#include "ShiftJis.h"
#include "StoryRules.h"
#include "TempDir.h"

namespace {

// The demo data folder's names, as empty files: enough for every check of a file name.
const char* const kDataFiles[] = {
    "hill.mid",   "bell.wav",   "長老.bmp",     "dun.wav",    "kin.wav",
    "zurl.wav",   "break.wav",  "weak.wav",     "右グー.bmp", "右チョキ.bmp",
    "右パー.bmp", "猫グー.bmp", "猫チョキ.bmp", "猫パー.bmp",
};

// Put in front of a script's bytes to mark the file as UTF-8; a script without it is read as
// Shift-JIS.
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// What one run gave back. Output holds all of standard output first and then all of standard
// error, so it does not show how the two streams were interleaved.
struct TLintRun {
    std::string Output;  // with the scratch folder's path taken out
    int ExitCode = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own scratch folder
// and may delete or overwrite files there without touching the next test.
class ScriptLintTest : public testing::Test {
protected:
    // The files must be there before any script is checked, or commands that name them would add
    // missing-file warnings to the expected output. The scripts go into the same folder because
    // names are looked up beside the script.
    void SetUp() override {
        for (const char* name : kDataFiles) FDir.Write(name, "");
    }

    // Writes the UTF-8 lines as a Shift-JIS script with CR LF line ends.
    std::string WriteScript(const std::string& name, const std::vector<std::string>& lines) {
        // The bytes are joined here rather than written line by line so that FDir.Write gets the
        // exact file content. Each line gets a line end, the last one too, so {"a", ""} becomes
        // two lines, the second one empty.
        std::string bytes;
        for (const std::string& line : lines) bytes += Utf8ToCp932(line) + "\r\n";
        return FDir.Write(name, bytes);
    }

    // Runs the checker with the given arguments, options and file names alike, as they would
    // follow the program name. Tests that must tell the two output streams apart call
    // RunScriptLint directly instead.
    TLintRun Lint(std::vector<std::string> args) {
        std::ostringstream out, err;
        TLintRun run;
        run.ExitCode = RunScriptLint(args, ZanboloLintRules(), out, err);
        run.Output = out.str() + err.str();
        const std::string prefix = FDir.Path() + "/";
        // A message can name the folder more than once, for the script and for a missing file, so
        // the search starts again after each cut. It ends because each pass shortens the text. The
        // prefix includes the slash, which leaves "story.txt:1: ..." at the start of a message.
        for (size_t at; (at = run.Output.find(prefix)) != std::string::npos;)
            run.Output.erase(at, prefix.size());
        return run;
    }
    // Writes story.txt anew on each call, so a test may call this several times, but only the
    // latest lines are on disk afterwards.
    TLintRun LintLines(const std::vector<std::string>& lines, bool werror = false) {
        const std::string path = WriteScript("story.txt", lines);
        return Lint(werror ? std::vector<std::string>{"--werror", path}
                           : std::vector<std::string>{path});
    }

    TTempDir FDir;
};

// Table-driven: each case is one whole script with its full output, so an extra message fails the
// test just as a lacking one does. The same script is then compared with the runner's own trace
// and checked again as UTF-8.
TEST_F(ScriptLintTest, ReportsEachMistakeAtItsLine) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string expected;
        int exitCode;
    };
    const Case cases[] = {
        {"a clean story with every command, labels and jumps both ways",
         {"// 試しの物語",
          "#midi hill.mid",
          "#chara 長老",
          "　長老「よく来たな」",
          "#goto @先",
          "@戻り",
          "#WAVE bell.wav",
          "戻ってきた。",
          "#goto @終わり",
          "@先",
          "#battle Bruvenna",
          "#battle Oskaret",
          "勝った！",
          "#goto @戻り",
          "@終わり",
          "#chara",
          "#midi",
          "#wave",
          "#end",
          "// 最後の行は閉じるだけ"},
         "",
         0},
        {"#goto without a label, with a word that is no label, and to a missing label",
         {"@Start", "a", "#goto", "#goto start", "#goto ＠Start", "#goto @start", "#end", ""},
         "story.txt:3: error: #goto needs a label, as in \"#goto @name\"\n"
         "story.txt:4: error: #goto start: a label begins with \"@\"\n"
         "story.txt:4: warning: this line is never reached: the #goto on line 3 stops the "
         "script, and no #goto that runs leads here\n"
         "story.txt:5: error: #goto ＠Start: a label begins with \"@\" (half-width, not "
         "\"＠\")\n"
         "story.txt:6: error: #goto @start: there is no label @start (labels differ by letter "
         "case: @Start is on line 1)\n",
         1},
        {"the only copy of the label is the very next line, which the search passes over",
         {"a", "#goto @x", "@x", "b", "#end", ""},
         "story.txt:2: warning: #goto @x does nothing: its only label is the very next line, "
         "which the search for the label passes over\n",
         0},
        {"with a second copy further down, the jump goes there and skips lines",
         {"a", "#goto @x", "@x", "skipped", "@x", "b", "#end", ""},
         "story.txt:3: warning: this line is never reached: the #goto on line 2 jumps away, "
         "and no #goto that runs leads here\n"
         "story.txt:5: warning: duplicate label @x (also on line 3): a #goto takes the first "
         "copy its search meets, down from two lines below it, then from the top\n",
         0},
        {"a loop without text never ends; a loop with text is a story that goes round",
         {"a", "@loop", "#midi hill.mid", "", "#goto @loop", "@round", "b", "#goto @round", ""},
         "story.txt:5: error: #goto @loop loops forever: the lines it leads to come back here "
         "without any text or #end, and the game stops with an error\n"
         "story.txt:6: warning: this line is never reached: the #goto on line 5 jumps away, "
         "and no #goto that runs leads here\n",
         1},
        {"lines after #end are never reached unless a #goto leads there",
         {"a", "#goto @later", "#end", "", "// a note", "dead text", "@dead", "more", "@later", "b",
          "#end", "after the end", "@never", ""},
         "story.txt:3: warning: this line is never reached: the #goto on line 2 jumps away, "
         "and no #goto that runs leads here\n"
         "story.txt:12: warning: this line is never reached: the script ends at the #end on "
         "line 11, and no #goto that runs leads here\n",
         0},
        {"the last line only closes the script",
         {"a", "#end", "b", "not shown"},
         "story.txt:3: warning: this line is never reached: the script ends at the #end on "
         "line 2, and no #goto that runs leads here\n"
         "story.txt:4: warning: text on the last line is never shown: the last line only "
         "closes the script (end the file with an empty or comment line)\n",
         0},
        {"a command on the last line never runs",
         {"a", "#midi hill.mid"},
         "story.txt:2: warning: #midi on the last line never runs: the last line only closes "
         "the script\n",
         0},
        {"a label on the last line is a fine end to jump to",
         {"a", "#goto @end", "skipped", "@end"},
         "story.txt:3: warning: this line is never reached: the #goto on line 2 jumps away, "
         "and no #goto that runs leads here\n",
         0},
        {"battles: no name, an unknown name, and an opponent whose pictures are missing",
         {"#battle", "#battle oskaret", "#battle Dalvoun", "a", "#end", ""},
         "story.txt:1: error: #battle needs an opponent's name: Oskaret, Dalvoun, Ismerth, "
         "Kaprel or Bruvenna\n"
         "story.txt:2: warning: #battle oskaret: no opponent has that name (Oskaret, Dalvoun, "
         "Ismerth, Kaprel or Bruvenna; letter case counts), so the player wins the battle at "
         "the first hand shown\n",
         1},
        {"files that are missing or lead out of the data folder",
         {"#midi town.mid", "#wave ..\\bell.wav", "#chara ../長老", "#chara 長老.jpg",
          "#wave a\\..\\..\\x.wav", "a", "#end", ""},
         "story.txt:1: warning: #midi town.mid: there is no file town.mid\n"
         "story.txt:2: warning: #wave ..\\bell.wav: the name leads out of the data folder\n"
         "story.txt:3: warning: #chara ../長老: the name leads out of the data folder\n"
         "story.txt:4: warning: #chara 長老.jpg: there is no file 長老.jpg.bmp\n"
         "story.txt:5: warning: #wave a\\..\\..\\x.wav: the name leads out of the data "
         "folder\n",
         0},
        {"a # word that is not a command, and a full-width ＠ label, are shown as text",
         {"#hoge 1", "#MIDI hill.mid", "＃見出し", "＠場面", "a", "#end", ""},
         "story.txt:1: warning: #hoge is not a command: the line is shown as text\n"
         "story.txt:4: warning: ＠場面 is not a label: the line is shown as text (a label "
         "begins with a half-width \"@\")\n",
         0},
    };
    // Each pass overwrites story.txt twice, first as Shift-JIS and then as UTF-8, so the order of
    // the steps below matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TLintRun run = LintLines(c.lines);
        EXPECT_EQ(run.Output, c.expected);
        // One error is enough for exit code 1; warnings alone leave it at 0, as in the case where
        // the #goto does nothing.
        EXPECT_EQ(run.ExitCode, c.exitCode);
        // The lines the checker finds reached are the ones the real runner reads.
        const std::string path = FDir.Path() + "/story.txt";
        std::vector<bool> reached;
        // Called a second time, past the command line, because only this call hands out the
        // reached lines. It has to come before the file is rewritten below, so that the checker
        // and the runner read the same Shift-JIS bytes.
        LintScript(path, false, ZanboloLintRules(), &reached);
        EXPECT_TRUE(ReachAgrees(TraceRunner(path, false, ZanboloLintRules()), reached));
        // Saved as UTF-8 with the byte-order mark, the story reads the same.
        std::string utf8 = kUtf8Mark;
        // The lines end in LF alone here, so the pass also shows that the messages do not depend
        // on CR LF.
        for (const std::string& line : c.lines) utf8 += line + "\n";
        EXPECT_EQ(Lint({FDir.Write("story.txt", utf8)}).Output, c.expected);
    }
}

TEST_F(ScriptLintTest, MessagesComeInLineOrderWithinEachFile) {
    const TLintRun run = LintLines({"#goto @x", "a", "#hoge", "@x", "#end", ""});
    EXPECT_EQ(run.Output,
              "story.txt:2: warning: this line is never reached: the #goto on line 1 jumps "
              "away, and no #goto that runs leads here\n"
              "story.txt:3: warning: #hoge is not a command: the line is shown as text\n");
}

// The option changes both the word in the message and the exit code.
TEST_F(ScriptLintTest, WerrorTurnsWarningsIntoErrors) {
    // The second line is text on the closing line, which is a warning and nothing more: exit code
    // 0 without the option, 1 with it.
    const std::vector<std::string> lines = {"a", "b"};
    EXPECT_EQ(LintLines(lines).ExitCode, 0);
    const TLintRun run = LintLines(lines, true);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Output,
              "story.txt:2: error: text on the last line is never shown: the last line only "
              "closes the script (end the file with an empty or comment line)\n");
    // With nothing to warn about, the option must not make a run fail.
    EXPECT_EQ(LintLines({"a", ""}, true).ExitCode, 0);
}

// Sounds belong to every battle and are reported once, at the first #battle, while pictures are
// checked for each opponent. Kaprel and Ismerth share the same picture prefix, so the one removed
// picture is reported for both.
TEST_F(ScriptLintTest, BattleSoundsAndPicturesAreCheckedInTheDataFolder) {
    // Taken away again after SetUp has made them, so just these three are missing and the other
    // battle files stay quiet.
    for (const char* name : {"kin.wav", "weak.wav", "右パー.bmp"})
        std::filesystem::remove(FDir.Path() + "/" + name);
    const TLintRun run = LintLines({"#battle Kaprel", "#battle Ismerth", "a", "#end", ""});
    EXPECT_EQ(run.Output,
              "story.txt:1: warning: #battle: missing the sounds every battle plays: kin.wav, "
              "weak.wav\n"
              "story.txt:1: warning: #battle Kaprel: there is no file 右パー.bmp\n"
              "story.txt:2: warning: #battle Ismerth: there is no file 右パー.bmp\n");
}

// hill.mid does exist, but one folder above the script, so finding it would mean that the wrong
// folder was searched. The backslash in the first line has to work as a folder separator for the
// other file to be found.
TEST_F(ScriptLintTest, FilesAreLookedUpBesideTheScriptAndNamedAsGiven) {
    // Comes first because opening an ofstream creates a file but not the folders above it.
    std::filesystem::create_directories(FDir.Path() + "/story/sub");
    std::ofstream(FDir.Path() + "/story/sub/町.mid");
    const std::string path =
        WriteScript("story/main.txt", {"#midi sub\\町.mid", "#midi hill.mid", "a", "#end", ""});
    const TLintRun run = Lint({path});
    EXPECT_EQ(run.Output,
              "story/main.txt:2: warning: #midi hill.mid: there is no file story/hill.mid\n");
}

// The expected width is measured here instead of written down, since it depends on the font the
// machine provides.
TEST_F(ScriptLintTest, TextWiderThanTheWindowIsReportedWithItsWidth) {
    TCanvas canvas;
    // Must be the font the checker measures with, or the number in the message would differ from
    // wideWidth.
    canvas.Font = ZanboloLintRules().TextFont;
    const std::string wide = "あいうえおかきくけこさしすせそたちつてとなに";
    const std::string fits = "あいうえおかきくけこさしす";
    const std::string padded = fits + "　　　　　　 \t";
    const int wideWidth = canvas.TextWidth(Utf8ToCp932(wide));
    // These three checks secure what the test rests on: one text too wide, one that fits, and one
    // that is too wide only if its trailing blanks count. Should another font break that, the test
    // stops here rather than failing with a puzzling message.
    ASSERT_GT(wideWidth, 300);
    ASSERT_LE(canvas.TextWidth(Utf8ToCp932(fits)), 300);
    ASSERT_GT(canvas.TextWidth(Utf8ToCp932(padded)), 300);  // the blanks at the end take no room

    const TLintRun run = LintLines({fits, padded, wide, "#end", ""});
    EXPECT_EQ(run.Output, "story.txt:3: warning: the text is " + std::to_string(wideWidth) +
                              " pixels wide, but the text window shows 300: the rest is cut "
                              "off\n");
}

// Byte positions count from 1 within the line, and the text after // is checked as well although
// it is never shown.
TEST_F(ScriptLintTest, BytesThatAreNotShiftJisAreErrors) {
    const std::string path =
        FDir.Write("story.txt", "ok\n\x82\xA0\x82\n" + std::string("a // \x80 in a comment\n") +
                                    "\xE3\x81\x82 UTF-8\n#end\n");
    const TLintRun run = Lint({path});
    EXPECT_EQ(run.Output,
              "story.txt:2: error: bytes that are not valid Shift-JIS (CP932), from byte 3\n"
              "story.txt:3: error: bytes that are not valid Shift-JIS (CP932), from byte 6\n"
              "story.txt:4: error: bytes that are not valid Shift-JIS (CP932), from byte 3 (the "
              "line reads as UTF-8: save the script as UTF-8 with a byte-order mark, or as "
              "Shift-JIS)\n");
    EXPECT_EQ(run.ExitCode, 1);
}

// Two ways a marked file can go wrong: a valid character that CP932 has no code for, named with
// its code point, and bytes that are not UTF-8 at all, named by position. Both are errors, as the
// player would see a replacement mark.
TEST_F(ScriptLintTest, WhatAUtf8StoryCannotSayInShiftJisIsAnError) {
    const std::string path =
        FDir.Write("story.txt", kUtf8Mark + "a😀b\n" + "\x82\xA0 saved as Shift-JIS\n" + "#end\n\n");
    const TLintRun run = Lint({path});
    EXPECT_EQ(run.Output,
              "story.txt:1: error: \"😀\" (U+1F600) has no Shift-JIS (CP932) code and shows as "
              "\"？\"\n"
              "story.txt:2: error: bytes that are not UTF-8 (from byte 1) in a file marked as "
              "UTF-8 show as \"？\"\n");
    EXPECT_EQ(run.ExitCode, 1);
}

TEST_F(ScriptLintTest, AUtf8StoryFullOfProblemsNamesTheFirstFewAndCountsTheRest) {
    std::string bytes = kUtf8Mark;
    // Two characters without a code on each of six lines make twelve problems, two more than are
    // named one by one.
    for (int line = 0; line < 6; ++line) bytes += "😀x😀\n";
    const TLintRun run = Lint({FDir.Write("story.txt", bytes + "// end\n")});
    const std::string named = "error: \"😀\" (U+1F600) has no Shift-JIS (CP932) code";
    std::string expected;
    for (int problem = 0; problem < 10; ++problem)
        expected += "story.txt:" + std::to_string(problem / 2 + 1) + ": " + named +
                    " and shows as \"？\"\n";
    expected += "story.txt:5: error: and 2 more places further on that show as \"？\"\n";
    EXPECT_EQ(run.Output, expected);
    EXPECT_EQ(run.ExitCode, 1);
}

// Read as the game reads it, line by line; the first lone CR is named once.
TEST_F(ScriptLintTest, ALoneCrEndsALineAndTheFirstIsNamed) {
    // Shared by the cases, which put the file name and the line number in front of it.
    const std::string warning =
        ": warning: the line ends with a CR alone (the line end of old Mac editors), and so may "
        "later ones: the game reads it as a line end, other programs may not; a story's usual "
        "line end is CR LF\n";
    struct Case {
        std::string bytes, output;
    };
    const Case cases[] = {
        {"#goto @a\rskipped\r@a\rtext\r// end\r",
         "story.txt:1" + warning +
             "story.txt:2: warning: this line is never reached: the #goto on line 1 jumps away, "
             "and no #goto that runs leads here\n"},
        {"text\r\nmore\r\n\rlast\n// end\r\n", "story.txt:3" + warning},
        {"text\r\n// end\r\n", ""},
        {"text\n// end\r", "story.txt:2" + warning},
    };
    // PrintToString escapes the CRs and LFs, so a failure shows which case it was.
    for (const Case& c : cases) {
        EXPECT_EQ(Lint({FDir.Write("story.txt", c.bytes)}).Output, c.output)
            << testing::PrintToString(c.bytes);
    }
}

TEST_F(ScriptLintTest, AUtf8FileThatEndsAtItsMarkIsAnEmptyScript) {
    // In the second file the 1A byte ends the script. If reading went on past it, the bare #goto
    // would be found and reported, so empty output proves that it was not read.
    for (const std::string& bytes : {kUtf8Mark, kUtf8Mark + "\x1A"
                                                            "#goto\n"}) {
        const TLintRun run = Lint({FDir.Write("story.txt", bytes)});
        EXPECT_EQ(run.Output, "") << testing::PrintToString(bytes);
        EXPECT_EQ(run.ExitCode, 0);
    }
}

// Each LF ends one empty line, so the count of LFs is the count of lines. 9999 is the last allowed
// number and 10000 the first refused, with the error placed at the last line.
TEST_F(ScriptLintTest, AScriptHoldsAtMost9999Lines) {
    EXPECT_EQ(Lint({FDir.Write("story.txt", std::string(9999, '\n'))}).Output, "");
    const TLintRun run = Lint({FDir.Write("story.txt", std::string(10000, '\n'))});
    EXPECT_EQ(run.Output,
              "story.txt:10000: error: the script has 10000 lines, more than the 9999 a script "
              "may hold\n");
    EXPECT_EQ(run.ExitCode, 1);
}

// Messages must quote the readable text and give the same line numbers as for a plain script.
TEST_F(ScriptLintTest, ScrambledScriptsAreCheckedAfterDescrambling) {
    std::string plain;
    for (const char* line : {"#goto @先", "飛ばす", "@先", "#goto", "// 終わり"})
        plain += Utf8ToCp932(line) + "\r\n";
    // Descramble also does the scrambling here, because applying it twice gives the original bytes
    // back.
    const std::string path = FDir.Write("story.dat", Descramble(plain));
    const TLintRun run = Lint({"--scrambled", path});
    EXPECT_EQ(run.Output,
              "story.dat:2: warning: this line is never reached: the #goto on line 1 jumps "
              "away, and no #goto that runs leads here\n"
              "story.dat:4: error: #goto needs a label, as in \"#goto @name\"\n");
    EXPECT_EQ(run.ExitCode, 1);
}

// Covers several files in one run, refused command lines, and the two options that only print
// information.
TEST_F(ScriptLintTest, CommandLine) {
    const std::string good = WriteScript("good.txt", {"a", ""});
    const std::string bad = WriteScript("bad.txt", {"#goto", "a", ""});
    // A FIFO would hold an open for reading until something writes to it.
    const std::string fifo = FDir.Path() + "/fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The good file says nothing, and neither the missing file nor the FIFO keeps the ones after
    // it from being checked. Messages follow the order of the arguments, and the exit code is that
    // of the whole run.
    TLintRun run = Lint({good, FDir.Path() + "/missing.txt", fifo, bad});
    EXPECT_EQ(run.Output,
              "missing.txt: error: file not found\n"
              "fifo.txt: error: not a regular file\n"
              "bad.txt:1: error: #goto needs a label, as in \"#goto @name\"\n"
              "bad.txt:2: warning: this line is never reached: the #goto on line 1 stops the "
              "script, and no #goto that runs leads here\n");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Lint({good}).ExitCode, 0);
    // Each of these refuses the whole run, even where a good file is also named.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } usageErrors[] = {
        {{}, "no script to check"},
        {{"--werror"}, "no script to check"},
        {{"--fast", good}, "unknown option --fast"},
        {{good, ""}, "an empty file name"},
    };
    for (const auto& usage : usageErrors) {
        // Lint is not used from here on because it joins the two streams: a refusal must leave
        // standard output empty and put its text on standard error.
        std::ostringstream out, err;
        EXPECT_EQ(RunScriptLint(usage.args, ZanboloLintRules(), out, err), 2) << usage.message;
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), std::string("mivo-lint: ") + usage.message +
                                 "\nUsage: mivo-lint [--scrambled] [--werror] FILE...\n"
                                 "Try 'mivo-lint --help' for more.\n");
    }
    // --help and --version answer on standard output, whatever else the line holds.
    for (const std::string option : {"--help", "--version"}) {
        std::ostringstream out, err;
        // --fast alone would be refused with exit code 2, yet the option after it still wins and
        // gives 0.
        EXPECT_EQ(RunScriptLint({"--fast", option}, ZanboloLintRules(), out, err), 0);
        EXPECT_EQ(err.str(), "");
        // Only the opening words are compared, so the rest of the help and the version number can
        // change freely.
        const std::string first = option == "--help" ? "Usage: mivo-lint " : "mivo-lint ";
        EXPECT_EQ(out.str().substr(0, first.size()), first) << out.str();
    }
}

}  // namespace
