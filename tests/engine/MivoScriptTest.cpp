// Running scripts: pages, text lines and page breaks, labels and #goto, commands, the end.
#include "ScriptFixture.h"

namespace {

// A #goto searches from the second line below it and wraps to the start of the file. In "#goto
// @x", "@x", "a", "@x", "b" the copy right below is passed over, so the next page holds b. A
// target that is not found changes nothing, and the script runs on with the next line.
TEST_F(MivoScriptTest, PagesFollowTextBreaksLabelsJumpsAndTheEnd) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> pages;  // the log of five Advances
    };
    // Joined puts | between lines, so "page:c|" is c followed by an empty line. Reaching the end
    // adds that empty line; a blank line, a label or a full page does not. The spare line after
    // #end keeps #end from being the file's last line, which would close the script whatever it
    // said.
    const Case cases[] = {
        {"a page break, then #end",
         {"a", "b", "", "c", "#end", "x"},
         {"page:a|b", "page:c|", "page:", "page:", "page:"}},
        {"the last line only closes the script",
         {"a", "b"},
         {"page:a|", "page:", "page:", "page:", "page:"}},
        {"a full page",
         {"1", "2", "3", "4", "5", "#end", "y"},
         {"page:1|2|3|4", "page:5|", "page:", "page:", "page:"}},
        {"blank lines on an empty page are skipped",
         {"", "", "a", "", "// c", "", "b", "#END", "z"},
         {"page:a", "page:b|", "page:", "page:", "page:"}},
        {"a label ends a page",
         {"a", "@l", "b", "#end", "z"},
         {"page:a", "page:b|", "page:", "page:", "page:"}},
        {"blank-only lines are text",
         {"   ", "  // note", kWideSpace, "#end", "z"},
         {"page:   |  |" + kWideSpace + "|", "page:", "page:", "page:", "page:"}},
        {"a full-width at sign is text",
         {kWideAt + "x", "#end", "z"},
         {"page:" + kWideAt + "x|", "page:", "page:", "page:", "page:"}},
        {"unregistered # words are text",
         {"#midi a", "#ende", "#end", "z"},
         {"page:#midi a|#ende|", "page:", "page:", "page:", "page:"}},
        {"#GOTO folds case",
         {"#GOTO @x", "a", "b", "@x", "c", "#end", "z"},
         {"page:c|", "page:", "page:", "page:", "page:"}},
        {"labels compare exactly",
         {"#goto @X", "a", "@x", "c", "#end", "z"},
         {"page:a", "page:c|", "page:", "page:", "page:"}},
        {"a target without @ does nothing",
         {"#goto x", "a", "x", "#end", "z"},
         {"page:a|x|", "page:", "page:", "page:", "page:"}},
        {"a label not found does nothing",
         {"#goto @nowhere", "a", "#end", "z"},
         {"page:a|", "page:", "page:", "page:", "page:"}},
        {"the line right after #goto is not searched",
         {"#goto @x", "@x", "a", "#end", "z"},
         {"page:a|", "page:", "page:", "page:", "page:"}},
        {"so a later copy wins",
         {"#goto @x", "@x", "a", "@x", "b", "#end", "z"},
         {"page:b|", "page:", "page:", "page:", "page:"}},
        {"the search wraps to the start",
         {"@top", "a", "b", "#goto @top", "#end", "z"},
         {"page:a|b", "page:a|b", "page:a|b", "page:a|b", "page:a|b"}},
        {"a backward jump after a full page",
         {"@t", "1", "2", "3", "4", "#goto @t", "z"},
         {"page:1|2|3|4", "page:1|2|3|4", "page:1|2|3|4", "page:1|2|3|4", "page:1|2|3|4"}},
        {"a jump to the last line ends the script",
         {"#goto @end", "a", "@end"},
         {"page:", "page:", "page:", "page:", "page:"}},
        {"an empty file", {}, {"page:", "page:", "page:", "page:", "page:"}},
    };
    for (const Case& c : cases) {
        // Run returns the whole Log, so each case has to start with an empty one.
        SetUp();
        auto script = Load(c.lines);
        EXPECT_EQ(Run(*script, 5), c.pages) << c.what;
    }
}

TEST_F(MivoScriptTest, TheEndAsksTheApplicationToTerminate) {
    auto script = Load({"a", "b", "", "c", "#end", "x"});
    // The blank line ends the first page before the end is reached. The second Advance takes "c"
    // and then meets #end.
    script->Advance();
    EXPECT_FALSE(Application.Terminated());
    EXPECT_FALSE(script->Finished());
    script->Advance();
    EXPECT_TRUE(Application.Terminated());
    EXPECT_TRUE(script->Finished());
    // Position is the index of the next line to read, and #end stands at index 4.
    EXPECT_EQ(script->Units()[0].Position, 5);  // "x" is never read
}

TEST_F(MivoScriptTest, AnEmptyPageIsStillHandedOn) {
    // An empty file finishes on the first Advance with one empty line on the page.
    auto script = LoadBytes("");
    // Both pages are logged as "page:", although the first holds one empty line and the second
    // holds none. Only comparing NextPage directly, as below, tells them apart.
    EXPECT_EQ(Run(*script, 2), (std::vector<std::string>{"page:", "page:"}));
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(script->NextPage(), TStringDynArray{});

    Log.clear();
    auto empty = Load({"a"});
    // The file's only line is also its last, so it closes the script and "a" is not shown.
    EXPECT_EQ(empty->NextPage(), TStringDynArray{""});
}

TEST_F(MivoScriptTest, AScriptWithoutAUnitRunsLikeAnEmptyOne) {
    testing::internal::CaptureStderr();
    TMivoScript script(FDir.Path() + "/missing.txt", false);
    testing::internal::GetCapturedStderr();
    script.SetLinesPerPage(4);
    // The first call ends the script and returns one empty line. The later call finds it finished
    // and returns an array with no elements.
    EXPECT_EQ(script.NextPage(), TStringDynArray{""});
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(script.NextPage(), TStringDynArray{});
    EXPECT_FALSE(script.JumpTo("@x"));
}

TEST_F(MivoScriptTest, PageSizeZeroReadsNothing) {
    // A page without room for a line counts as full before anything is read, so the position stays
    // at 0 and the end is not reached however often Advance is called.
    auto script = Load({"a", "b", "#end", "z"}, 0);
    EXPECT_EQ(Run(*script, 3), (std::vector<std::string>{"page:", "page:", "page:"}));
    EXPECT_EQ(script->Units()[0].Position, 0);
    EXPECT_FALSE(Application.Terminated());
}

TEST_F(MivoScriptTest, CommandsRunWhereTheyStandWithTheirWords) {
    // Commands take no room on the page, so four text lines still fit around #midi. Names match in
    // either case, but the handler gets the words as written, hence "#MIDI" in the log. The blank
    // line after #wave ends the second page, so two Advances stop short of the bare #goto, which
    // would throw.
    auto script = Load({"a", "#midi a.mid // music", "b", "c", "d", "#MIDI x.mid",
                        kWideSpace + "#chara\thero.bmp", "e", "#wave  w.wav", "", "#goto", "#end"});
    script->AddCommand("#midi", RecordCommand);
    script->AddCommand("#chara", RecordCommand);
    script->AddCommand("#midi", RecordOther);  // only the first registration runs
    script->AddCommand("#end", RecordOther);   // the runner's own words cannot be taken
    script->AddCommand("#goto", RecordOther);
    script->AddCommand("#wave", RecordCommand);
    // A command in the middle of a page runs while it is collected; one after a full page
    // runs when the page is turned, before the next page's first line.
    EXPECT_EQ(Run(*script, 2),
              (std::vector<std::string>{"cmd:#midi|a.mid", "page:a|b|c|d", "cmd:#MIDI|x.mid",
                                        "cmd:#chara|hero.bmp", "cmd:#wave|w.wav", "page:e"}));
}

// Reaching the file's last line closes the script instead of running that line, so no "cmd:" entry
// appears although #midi has a handler.
TEST_F(MivoScriptTest, ACommandOnTheLastLineNeverRuns) {
    auto script = Load({"a", "#midi last.mid"});
    script->AddCommand("#midi", RecordCommand);
    EXPECT_EQ(Run(*script, 2), (std::vector<std::string>{"page:a|", "page:"}));
}

TEST_F(MivoScriptTest, AGotoWithoutALabelNamesTheFileAndLine) {
    auto script = Load({"a", "", "#goto", "b", "#end", "z"});
    // This Advance stops at the blank second line, so the error has to come from the next one.
    script->Advance();
    try {
        script->Advance();
        FAIL() << "no error";
    } catch (const ERangeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  FDir.Path() + "/story.txt:3: #goto needs a label, as in \"#goto @name\"");
    }
    // The position has already moved past the faulty line when the error is thrown: index 3 is
    // "b".
    EXPECT_EQ(script->Units()[0].Position, 3);
}

TEST_F(MivoScriptTest, AGotoLoopThatReachesNothingIsAnError) {
    // The second script circles through @p, #goto @q, @q, #midi and #goto @p. A command runs on
    // every round, but it puts no text on the page, so the loop still counts as reaching nothing.
    const std::vector<std::string> loops[] = {
        {"@a", "#goto @a", "text", "#end", "z"},
        {"a", "", "@p", "#goto @q", "x", "@q", "#midi m", "#goto @p", "#end", "z"},
    };
    for (const auto& lines : loops) {
        SetUp();
        auto script = Load(lines);
        script->AddCommand("#midi", RecordCommand);
        try {
            // The second script hands page "a" first and enters its loop only on the second
            // Advance.
            Run(*script, 2);
            FAIL() << "no error";
        } catch (const EScriptError& error) {
            EXPECT_NE(std::string(error.what()).find("story.txt:"), std::string::npos);
            EXPECT_NE(std::string(error.what()).find("#goto @"), std::string::npos) << error.what();
        }
    }
    // Jumping back over text is no loop: every pass hands a page.
    SetUp();
    auto script = Load({"@a", "#goto @b", "@b", "t", "#goto @a", "z"});
    EXPECT_EQ(Run(*script, 3), (std::vector<std::string>{"page:t", "page:t", "page:t"}));
}

TEST_F(MivoScriptTest, LineModeHandsOneLineAndReportsPageBreaks) {
    TMivoScript script(FDir.Write("story.txt", JoinLines({"a", "b", "", "c", "#end", "x"})), false);
    script.SetLinesPerPage(4);
    script.SetTextHandler(RecordText);
    script.SetPageBreakHandler(RecordBreak);
    // With a text handler and no page handler, each Advance hands one line. The blank line adds
    // "break" without using up an Advance, so five Advances log six entries. The two empty texts
    // come from #end and from the call after it.
    EXPECT_EQ(Run(script, 5),
              (std::vector<std::string>{"text:a", "text:b", "break", "text:c", "text:", "text:"}));
    EXPECT_TRUE(Application.Terminated());

    // Missing handlers are not called; a page size of 0 hands empty lines without hanging.
    SetUp();
    TMivoScript quiet(FDir.Write("story.txt", JoinLines({"a", "", "b", "c"})), false);
    quiet.SetLinesPerPage(1);
    for (int i = 0; i < 4; ++i) quiet.Advance();
    EXPECT_TRUE(quiet.Finished());
    // SetLinesPerPage is not called here, so the page size is 0. Such a page is full after every
    // line handed, which puts a break between each two of them.
    TMivoScript zero(FDir.Write("story.txt", JoinLines({"a", "b"})), false);
    zero.SetTextHandler(RecordText);
    zero.SetPageBreakHandler(RecordBreak);
    EXPECT_EQ(Run(zero, 3),
              (std::vector<std::string>{"text:", "break", "text:", "break", "text:"}));
}

}  // namespace
