// Loading scripts: the stored lines, comments, labels, line ends, the line cap, scrambled and
// UTF-8 files; and the word and string helpers the loader uses.
#include "ScriptFixture.h"

namespace {

// The loader stores the file's last line twice, so a file of n lines gives n + 1 entries: "a\nb"
// becomes a, b, b. An empty file gives a single empty entry.
TEST_F(MivoScriptTest, LoadingStoresLinesWithCommentsCutAndLabelsReduced) {
    struct Case {
        std::string bytes;
        std::vector<std::string> stored;
    };
    // A comment is cut from the first // on, but blanks before it stay, and a comment-only line is
    // kept as an empty entry, so later lines keep their index. LF followed by CR is two line ends:
    // "c\n\rd" has an empty line between c and d. A line whose first word starts with @ loses its
    // leading blanks and whatever follows that word; other lines keep their blanks.
    const Case cases[] = {
        {"", {""}},
        {"a\nb", {"a", "b", "b"}},
        {"a\r\nb\r\n", {"a", "b", "b"}},
        {"a\rb\r", {"a", "b", "b"}},
        {"a\r\nb\rc\n\rd", {"a", "b", "c", "", "d", "d"}},
        {"text // note\n", {"text ", "text "}},
        {"// note\nx", {"", "x", "x"}},
        {"a//b//c\n", {"a", "a"}},
        {"@scene2 // start\n", {"@scene2", "@scene2"}},
        {kWideSpace + "@scene2" + kWideSpace + "extra\n", {"@scene2", "@scene2"}},
        {"\t @x\x01 y\n", {"@x\x01", "@x\x01"}},
        {"@\n", {"@", "@"}},
        {"   \n", {"   ", "   "}},
        {kWideSpace + " a\t\n", {kWideSpace + " a\t", kWideSpace + " a\t"}},
        {kWideAt + "x\n", {kWideAt + "x", kWideAt + "x"}},
        {kHyou + "//" + kHyou + "\n", {kHyou, kHyou}},
        // NUL bytes and a lone lead byte at the end are kept; the next line is not lost.
        {std::string("a\0b", 3) + "//c\nd\x81\ne\n", {std::string("a\0b", 3), "d\x81", "e", "e"}},
    };
    for (const Case& c : cases) {
        // PrintToString escapes control bytes, which would be unreadable in a failure message.
        EXPECT_EQ(StoredLines(c.bytes), c.stored) << testing::PrintToString(c.bytes);
    }
}

// An old Mac editor ends lines with CR alone; the story plays as with any other line ends.
TEST_F(MivoScriptTest, EveryKindOfLineEndGivesTheSamePages) {
    const std::string story = "#midi a.mid\none\ntwo\n\n@next\nthree\n// end\n";
    std::vector<std::string> expected;
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        // Run returns the whole Log, so without this reset the second round would also hold the
        // pages of the first.
        SetUp();
        auto script = LoadBytes(SjisReplaceAll(story, "\n", end));
        // A # word without a handler is shown as text, so the first page would otherwise begin
        // with "#midi a.mid".
        script->AddCommand("#midi", RecordCommand);
        const std::vector<std::string> pages = Run(*script, 3);
        // The LF round sets the pages for the other two. The literal list after the loop then
        // checks that they are right and not merely alike.
        if (expected.empty()) expected = pages;
        EXPECT_EQ(pages, expected) << testing::PrintToString(end);
    }
    // The comment is the file's last line, so it closes the script and adds the empty line after
    // "three". The third Advance comes after the end and hands an empty page.
    EXPECT_EQ(expected, (std::vector<std::string>{"cmd:#midi|a.mid", "page:one|two", "page:three|",
                                                  "page:"}));
}

TEST_F(MivoScriptTest, AFileHoldsAtMost9999Lines) {
    std::string lines;
    for (int i = 0; i < 9999; ++i) lines += "line " + std::to_string(i) + "\n";
    // The 9999 lines plus the repeated last one.
    EXPECT_EQ(StoredLines(lines).size(), 10000u);

    const std::string path = FDir.Write("story.txt", lines + "one more\n");
    try {
        // One line over the cap makes the constructor throw instead of cutting the story short.
        // FAIL is reached only if nothing was thrown.
        TMivoScript script(path, false);
        FAIL() << "a 10000-line file loaded";
    } catch (const ERangeError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

// A file that cannot be found is reported on the error output and not thrown, so the object stays
// usable and a later LoadFromFile can still add a unit.
TEST_F(MivoScriptTest, AMissingFileBeepsAndAddsNoUnit) {
    const std::string missing = FDir.Path() + "/missing.txt";
    testing::internal::CaptureStderr();
    TMivoScript script(missing, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(script.Units().empty());
    EXPECT_NE(said.find(missing + ": file not found"), std::string::npos) << said;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.LoadFromFile(FDir.Path(), false));  // a folder is no script either
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(script.LoadFromFile(FDir.Write("b.txt", "x\n"), false));
    // The two failed loads left nothing behind, so the good one is the only unit.
    EXPECT_EQ(script.Units().size(), 1u);
}

TEST_F(MivoScriptTest, AQuitRequestStopsTheLoadAndTheScriptRunsAsEmpty) {
    UseHeadlessBackends().RequestQuit();
    const std::string path = FDir.Write("story.txt", "#midi a.mid\npage\n// end\n");
    testing::internal::CaptureStderr();
    auto script = LoadBytes("#midi a.mid\npage\n// end\n");
    script->AddCommand("#midi", RecordCommand);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no beep: nothing is missing
    EXPECT_TRUE(script->Units().empty());
    // The file exists here too; the pending quit alone makes the load return false.
    EXPECT_FALSE(script->LoadFromFile(path, false));
    script->Advance();
    EXPECT_TRUE(script->Finished());
    // There is no "cmd:" entry, since the #midi line was never stored. The single Advance hands
    // one empty page and finishes.
    EXPECT_EQ(Log, (std::vector<std::string>{"page:"}));
    UseHeadlessBackends();  // the request ends with this test
}

TEST_F(MivoScriptTest, ScrambledFilesLoadLikeTheirPlainText) {
    const std::vector<std::string> lines = {"\x83\x4F\x81\x5B " + kHyou + " // note",
                                            "@label" + kWideSpace + "x", "", "#midi a.mid",
                                            "\tend"};
    std::string scrambled;
    // Descramble is its own inverse, so it also produces the scrambled text. Adding the line ends
    // outside it makes no difference, because control bytes pass through unchanged.
    for (const std::string& line : lines) scrambled += Descramble(line) + "\r\n";
    EXPECT_EQ(StoredLines(scrambled, true), StoredLines(JoinLines(lines)));
}

// The same story saved three ways. Marked UTF-8 (plain or scrambled, LF or CR LF) must load
// into exactly the lines of the CP932 file; unmarked UTF-8 keeps its bytes, as any file
// without the mark does.
TEST_F(MivoScriptTest, AStoryMarkedAsUtf8LoadsLikeTheSameTextInCp932) {
    const std::string kMark = "\xEF\xBB\xBF";
    // The empty list leaves a file with nothing but the mark, which must load as an empty file,
    // while {""} is one bare line end. If the mark stayed in front of "@start", that line would
    // not count as a label and the #goto would not find it.
    const std::vector<std::vector<std::string>> stories = {
        {},
        {""},
        {"@start // the mark must not hide the first label", "text", "#goto @start", "x"},
        {"#midi a.mid", "　長老「表示ソ」 // 0x5C as second bytes", "@場面２　余り",
         "#goto @場面２"},
        {"波〜ダッシュ－と‖と¬", "ｱｲｳ half-width", "①㈱♪", "\t 　タブ\t", "// 終"},
        {"ＡＢＣ", "", "", "@x", "#END", "最後"},
    };
    for (const std::vector<std::string>& story : stories) {
        SetUp();
        std::string utf8, cp932;
        for (const std::string& line : story) {
            utf8 += line + "\r\n";
            cp932 += Utf8ToCp932(line) + "\r\n";
        }
        const std::string what = testing::PrintToString(utf8);
        // The expected lines come from loading the CP932 text the ordinary way, so the stories
        // need no second, hand-written list of bytes.
        const std::vector<std::string> expected = StoredLines(cp932);
        EXPECT_EQ(StoredLines(kMark + utf8), expected) << what;
        EXPECT_EQ(StoredLines(SjisReplaceAll(kMark + utf8, "\r\n", "\n")), expected) << what;
        // The mark is scrambled along with the text, so it can be recognised only after
        // descrambling.
        EXPECT_EQ(StoredLines(Descramble(kMark + utf8), true), expected) << what;

        const std::string path = FDir.Write("story.txt", kMark + utf8);
        TMivoScript marked(path, false);
        EXPECT_TRUE(marked.Units().back().Utf8);
        // Each character in these stories has a CP932 code, so no replacement may be noted.
        EXPECT_TRUE(marked.Units().back().TextProblems.Empty()) << what;
        Log.clear();
        auto a = LoadBytes(cp932);
        const std::vector<std::string> pages = Run(*a, 4);
        // Without this second clearing, the pages of the first script would stand in front of
        // those of the second.
        Log.clear();
        auto b = LoadBytes(kMark + utf8);
        EXPECT_EQ(Run(*b, 4), pages) << what;
    }
    // A Ctrl-Z ends the file right after the mark as it does at the start of any file.
    const std::string ctrlZ = "\x1A";
    EXPECT_EQ(StoredLines(kMark + ctrlZ + "a\nb\n"), StoredLines(ctrlZ + "a\nb\n"));
    EXPECT_EQ(StoredLines(kMark + "a\n" + ctrlZ + "b\n"), StoredLines("a\n" + ctrlZ + "b\n"));
    // Unmarked, UTF-8 bytes are taken as CP932 bytes like any others, as they always were.
    EXPECT_EQ(StoredLines("　長老 // c\n"), (std::vector<std::string>{"　長老 ", "　長老 "}));
    // The mark counts only at the very start of a file. On a later line its three bytes are kept
    // as they are.
    EXPECT_EQ(StoredLines("x\n" + kMark + "@a\n"),
              (std::vector<std::string>{"x", kMark + "@a", kMark + "@a"}));
}

TEST_F(MivoScriptTest, WhatCp932CannotHoldBecomesAQuestionMarkNamedByItsLine) {
    const std::string kMark = "\xEF\xBB\xBF";
    const std::string q = "\x81\x48";  // ？
    // Line 1 begins at byte 4 of the file (after the mark); line 3 is Shift-JIS by mistake.
    const std::string bytes = kMark + "\xE3\x81\x82\xF0\x9F\x98\x80\r\n" + "ok 𠮷 and 😀\r\n" +
                              "\x82\xA0\x82\xA2 sjis \x82\xA4\r\n" +
                              "\xED\xA0\x80\xC0\xAF"
                              "end\r\n" +
                              "// 終\r\n";
    TMivoScript script(FDir.Write("story.txt", bytes), false);
    const TScriptUnit& unit = script.Units().back();
    // A run of bad bytes becomes one ？ whatever its length: the four before " sjis " give one, and
    // so do the five before "end". The last empty entry repeats the comment line.
    EXPECT_EQ(unit.Lines, (std::vector<std::string>{"\x82\xA0" + q, "ok " + q + " and " + q,
                                                    q + " sjis " + q, q + "end", "", ""}));
    std::vector<std::string> problems;
    for (const TTextProblem& p : unit.TextProblems.First) {
        problems.push_back(std::to_string(p.Line) + ": " + p.Text);
    }
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "1: \"😀\" (U+1F600) has no Shift-JIS (CP932) code and shows as \"？\"",
                            "2: \"𠮷\" (U+20BB7) has no Shift-JIS (CP932) code and shows as \"？\"",
                            "2: \"😀\" (U+1F600) has no Shift-JIS (CP932) code and shows as \"？\"",
                            "3: bytes that are not UTF-8 (from byte 1) in a file marked as UTF-8 "
                            "show as \"？\"",
                            "3: bytes that are not UTF-8 (from byte 11) in a file marked as UTF-8 "
                            "show as \"？\"",
                            "4: bytes that are not UTF-8 (from byte 1) in a file marked as UTF-8 "
                            "show as \"？\"",
                        }));
    EXPECT_EQ(unit.TextProblems.Count, 6u);
    const std::string message = DescribeTextProblems(unit.FileName, unit.TextProblems);
    EXPECT_EQ(message.substr(0, message.find('\n')),
              unit.FileName + ":1: " + unit.TextProblems.First[0].Text);
    // Six problems are joined by five newlines, with none at the end.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 5);
}

// A story with a problem at every character keeps the first few to show and counts the rest.
TEST_F(MivoScriptTest, ProblemsBeyondTheFirstFewAreOnlyCounted) {
    std::string bytes = "\xEF\xBB\xBF";
    // Each line has four problems: the two neighbouring 😀 count separately, the stray byte is the
    // third and the last 😀 the fourth. Forty lines make 160.
    for (int line = 0; line < 40; ++line) bytes += "a😀😀\x80😀\n";
    TMivoScript script(FDir.Write("story.txt", bytes + "// end\n"), false);
    const TTextProblems& problems = script.Units().back().TextProblems;
    EXPECT_EQ(problems.Count, 160u);
    // This must stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_EQ(problems.First.size(), TTextProblems::Kept);
    EXPECT_EQ(problems.First.back().Line, 3);
    EXPECT_NE(problems.First.back().Text.find("😀"), std::string::npos);
    const std::string message = DescribeTextProblems("s.txt", problems);
    // 160 found less 10 kept leaves 150. The ten kept rows and this closing one are separated by
    // ten newlines.
    EXPECT_EQ(message.substr(message.rfind('\n')), "\n(and 150 more)");
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 10);
}

TEST(MyCrypt, DescrambleIsItsOwnInverseAndKeepsControlBytes) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string once = Descramble(all);
    EXPECT_LT(kScrambleKey, 32);
    EXPECT_EQ(Descramble(once), all);
    EXPECT_NE(once, all);
    for (int c = 0; c < 256; ++c) {
        // Bytes below 32 stay below it and no other byte lands among them. Scrambling can
        // therefore neither create nor hide a CR, LF or tab, and a scrambled file splits into the
        // same lines as its plain text.
        EXPECT_EQ(static_cast<unsigned char>(once[c]) >= 32, c >= 32) << c;
        if (c < 32) {
            EXPECT_EQ(once[c], all[c]);
        }
    }
    EXPECT_EQ(Descramble(""), "");
}

// A separator at the end gives a trailing empty part, and an empty text gives one empty part. An
// empty separator gives no parts at all, so a caller that reads element 0 must rule that out.
TEST(MivoUtility, Split) {
    EXPECT_EQ(Split("a//b//", "//"), (TStringDynArray{"a", "b", ""}));
    EXPECT_EQ(Split("", "//"), (TStringDynArray{""}));
    EXPECT_EQ(Split("a", ""), TStringDynArray{});
}

TEST(MivoScriptWords, SplitWordsAndIsLabel) {
    struct Case {
        std::string line;
        TStringDynArray words;
    };
    // Words are separated by runs of spaces, tabs and full-width spaces, and blanks at either end
    // add no empty words. A blank line still gives one empty word, so element 0 exists in each
    // case here. The // is an ordinary word, because comments are cut earlier, when the file is
    // loaded. A control byte at the end of the line is dropped: "c\x02" gives c.
    const Case cases[] = {
        {kWideSpace + "#chara\tx   ", {"#chara", "x"}},
        {"", {""}},
        {" \t" + kWideSpace, {""}},
        {"#midi  a.mid // x", {"#midi", "a.mid", "//", "x"}},
        {"a\x01"
         "b c\x02",
         {"a\x01"
          "b",
          "c"}},  // control bytes other than tabs stay in words
        {"x" + kWideSpace + kWideSpace + "y", {"x", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TMivoScript::SplitWords(c.line), c.words) << c.line;

    // The position counts from 1. The full-width space is the bytes 81 40 in Shift-JIS, and 40 is
    // also the code of @, so a plain byte comparison at position 2 would take it for a label.
    EXPECT_TRUE(TMivoScript::IsLabel("@x", 1));
    EXPECT_TRUE(TMivoScript::IsLabel("a@", 2));
    EXPECT_FALSE(TMivoScript::IsLabel(kWideAt + "x", 1));
    EXPECT_FALSE(TMivoScript::IsLabel(kWideSpace, 2));  // the second byte of a character
    EXPECT_FALSE(TMivoScript::IsLabel("", 1));
    EXPECT_FALSE(TMivoScript::IsLabel("x", 1));
}

}  // namespace
