// The story checker: loading a script as the game does and checking what each line names
// (files, opponents, the width of its text, its bytes), and the checker's command line. The
// checks that follow the runner from line to line are in ScriptFlow.cpp.
#include "ScriptLint.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "Exceptions.h"
#include "Files.h"
#include "MivoScript.h"
#include "MyCrypt.h"
#include "ProgramOptions.h"
#include "ScriptChecker.h"
#include "ShiftJis.h"

namespace {

// The line as it is drawn, without the blanks at its end, which take no room on screen.
std::string WithoutTrailingBlanks(const std::string& line) {
    // Marks where the last non-blank character ends, so "ab  " gives 2 and a line of blanks alone
    // gives the empty string. The walk goes forward by whole characters because, read from the
    // back, the second byte of a two-byte character could not be told from a character of its own.
    size_t end = 0;
    for (size_t pos = 0; pos < line.size();) {
        const size_t length = SjisCharLength(line, pos);
        const bool blank = length == 1 ? line[pos] == ' ' || line[pos] == '\t'
                                       : line.compare(pos, 2, kWideSpace) == 0;
        pos += length;
        if (!blank) end = pos;
    }
    return line.substr(0, end);
}

// A data name with every '\' that is a character of its own turned into '/'.
std::string Slashed(const std::string& name) { return SjisReplaceAll(name, "\\", "/"); }

// Whether a name joined to the data folder climbs out of it through "..".
bool LeadsOut(const std::string& slashedName) {
    // Counts how many folders deep the path is below the data folder. "a/../b" goes 1, 0, 1 and
    // stays inside; "a/../../b" goes 1, 0, -1 and leaves. The test sits inside the loop because a
    // later folder can bring the count back up: "../x" ends at 0.
    int depth = 0;
    for (const std::string& piece : SjisSplit(slashedName, "/")) {
        if (piece.empty() || piece == ".") continue;
        depth += piece == ".." ? -1 : 1;
        if (depth < 0) return true;
    }
    return false;
}

// True for text that holds characters beyond ASCII and is well-formed UTF-8: a script
// saved as UTF-8 without the byte-order mark that would have told.
bool LooksLikeUtf8(const std::string& text) {
    // Plain ASCII is also well-formed UTF-8, so at least one byte with the high bit set is
    // required.
    const bool beyondAscii =
        std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    return beyondAscii && IsUtf8(text);
}

}  // namespace

namespace lint {

// Load fills the line tables that the passes index, and Classify must have set every line's Kind
// before CheckLine switches on it. The messages are moved out at the end, so a checker serves for
// one Run.
std::vector<TLintMessage> TScriptChecker::Run(std::vector<bool>* reached) {
    if (Load()) {
        for (int32_t i = 0; i < FFileLines; ++i) Classify(i);
        CheckBytes();
        FollowLines();
        CheckLabels();
        // Stops before the last line, which never reaches the per-line checks; an empty file gives
        // no turn at all.
        for (int32_t i = 0; i + 1 < FFileLines; ++i) CheckLine(i);
        CheckLastLine();
        CheckLoops();
        CheckReach();
    }
    // Done after a failed Load too, so the caller's vector is overwritten in either case.
    if (reached) *reached = FReached;
    std::stable_sort(FMessages.begin(), FMessages.end(),
                     [](const TLintMessage& a, const TLintMessage& b) { return a.Line < b.Line; });
    return std::move(FMessages);
}

// Reads the file's lines as they are, then loads it as the game does. False when there
// is nothing more to check.
bool TScriptChecker::Load() {
    // The native form of the path is used to open files, the form the user typed to show them.
    // "story/a.txt" shows its files under "story/"; a bare "a.txt" looks in "." but shows no
    // folder.
    const std::string path = NativePath(FFileName);
    const std::filesystem::path native(path), given(FFileName);
    FDataFolder = native.has_parent_path() ? native.parent_path().string() : ".";
    FShownFolder = given.has_parent_path() ? given.parent_path().string() + "/" : "";
    try {
        TTextFileReader file(path, TScriptUnit::MaxFileBytes);
        TTextLineDecoder decoder;
        std::string line;
        size_t count = 0;  // past the limit the lines are only counted
        int32_t firstLoneCr = 0;
        for (; !file.Eof(); ++count) {
            file.ReadLine(line);
            // Holds a line number from 1, with 0 for none yet, so only the first such line is
            // reported.
            if (!firstLoneCr && file.LineEnd() == TTextFileReader::TLineEnd::Cr)
                firstLoneCr = static_cast<int32_t>(count + 1);
            if (count >= TScriptUnit::Capacity) continue;
            // Unscrambling comes first, since the decoder has to see the text's real bytes.
            if (FScrambled) line = Descramble(line);
            // When the decoder refuses a line, the break skips ++count as well, so the line is
            // neither kept nor counted.
            if (!decoder.Decode(line, file.LineEnded())) break;
            FRawLines.push_back(line);
        }
        if (firstLoneCr) {
            Report(firstLoneCr, false,
                   "the line ends with a CR alone (the line end of old Mac editors), and so "
                   "may later ones: the game reads it as a line end, other programs may not; "
                   "a story's usual line end is CR LF");
        }
        const TTextProblems& problems = decoder.Problems();
        for (const TTextProblem& problem : problems.First) Report(problem.Line, true, problem.Text);
        if (problems.Count > problems.First.size()) {
            // After the last one named, so that it follows it in the sorted messages.
            Report(problems.First.back().Line, true,
                   "and " + std::to_string(problems.Count - problems.First.size()) +
                       " more places further on that show as \"？\"");
        }
        // A count equal to Capacity is already too many, although all of those lines were kept.
        if (count >= TScriptUnit::Capacity) {
            Report(TScriptUnit::Capacity, true,
                   "the script has " + std::to_string(count) +
                       " lines, more than the 9999 a script may hold");
            return false;
        }
    } catch (const EFOpenError& missing) {
        Report(0, true, missing.Reason());
        return false;
    } catch (const Exception& error) {
        Report(0, true, error.what());
        return false;
    }
    FFileLines = static_cast<int32_t>(FRawLines.size());
    try {
        // The second read goes through the game's own loader, so the checks work on the lines the
        // runner would get.
        TMivoScript script(FFileName, FScrambled);
        if (script.Units().empty()) {
            Report(0, true, "file not found");
            return false;
        }
        FUnit = script.Units().back();
        // The loaded unit holds one line more than the file: 12 raw lines must give 13 stored
        // ones. Any other size means that the two reads saw different contents, and one index
        // would no longer name the same line in FRawLines and FStored.
        if (FStored.size() != FRawLines.size() + 1) {
            Report(0, true, "the file changed while it was being read");
            return false;
        }
    } catch (const Exception& error) {
        Report(0, true, error.what());
        return false;
    }
    // Both tables get one entry for each file line, without the extra stored one. Each FNext entry
    // starts as kStop.
    FLines.resize(FFileLines);
    FNext.assign(FFileLines, kStop);
    return true;
}

// Sorts line i, counted from 0, into a kind. An empty line keeps the default Kind, and a label
// returns before its words are split, so Words stays empty for both.
void TScriptChecker::Classify(int32_t i) {
    TLine& line = FLines[i];
    const std::string& text = FStored[i];
    if (text.empty()) return;
    if (TMivoScript::IsLabel(text, 1)) {
        line.Kind = kLabel;
        return;
    }
    line.Words = TMivoScript::SplitWords(text);
    const std::string& word = line.Words[0];
    // The runner's own words are tested before the registered commands, so a registered name equal
    // to one of them would never be matched here.
    if (SameCommandWord(word, "#end")) {
        line.Kind = kEnd;
    } else if (SameCommandWord(word, "#goto")) {
        line.Kind = kGoto;
    } else {
        for (const TLintRules::TCommand& command : FRules.Commands) {
            if (SameCommandWord(word, command.Name)) {
                line.Kind = kCommand;
                // Points into FRules.Commands, which must not change while the checker runs.
                line.Command = &command;
                return;
            }
        }
        // An unregistered word that begins with "#" lands here too; CheckText warns about it.
        line.Kind = kText;
    }
}

void TScriptChecker::CheckBytes() {
    for (int32_t i = 0; i < FFileLines; ++i) {
        // Only the first bad byte of each line is reported. The position counts from 0 and is
        // shown from 1, so 4 reads as "from byte 5".
        const size_t bad = FindInvalidCp932(FRawLines[i]);
        if (bad == std::string::npos) continue;
        Report(i + 1, true,
               "bytes that are not valid Shift-JIS (CP932), from byte " + std::to_string(bad + 1) +
                   (LooksLikeUtf8(FRawLines[i])
                        ? " (the line reads as UTF-8: save the script as UTF-8 with a "
                          "byte-order mark, or as Shift-JIS)"
                        : ""));
    }
}

void TScriptChecker::CheckLine(int32_t i) {
    const TLine& line = FLines[i];
    switch (line.Kind) {
        case kGoto:
            CheckGoto(i);
            break;
        case kCommand:
            // The file name is optional, so a command without word 1 passes. With the suffix
            // ".bmp", the word "anna" is looked up as "anna.bmp".
            if (line.Command->Argument == TLintRules::argFile && line.Words.size() > 1) {
                CheckFile(i, Cp932ToUtf8(line.Words[0] + " " + line.Words[1]),
                          line.Words[1] + line.Command->Suffix);
            } else if (line.Command->Argument == TLintRules::argOpponent) {
                CheckBattle(i);
            }
            break;
        case kText:
            CheckText(i);
            break;
        default:
            break;
    }
}

void TScriptChecker::CheckBattle(int32_t i) {
    const TStringDynArray& words = FLines[i].Words;
    const std::string command = Cp932ToUtf8(words[0]);
    std::string names;
    for (size_t k = 0; k < FRules.Opponents.size(); ++k) {
        // Builds "A, B or C". The test for the first name comes before the one for the last, so a
        // single opponent gets no " or ".
        names += (k == 0                             ? ""
                  : k + 1 == FRules.Opponents.size() ? " or "
                                                     : ", ") +
                 Cp932ToUtf8(FRules.Opponents[k].Name);
    }
    if (words.size() < 2) {
        Report(i + 1, true, command + " needs an opponent's name: " + names);
        // Leaves before the sounds are checked, so FBattleFilesChecked stays unset and the next
        // battle line that has a name does that check.
        return;
    }
    // Done once for each script, so missing sounds give one warning and not one at every battle.
    if (!FBattleFilesChecked) {
        FBattleFilesChecked = true;
        std::string missing;
        for (const std::string& file : FRules.BattleFiles) {
            if (!DataFileExists(Slashed(file)))
                missing += (missing.empty() ? "" : ", ") + Shown(file);
        }
        if (!missing.empty())
            Report(i + 1, false, command + ": missing the sounds every battle plays: " + missing);
    }
    const std::string& name = words[1];
    // Compares the exact CP932 bytes, unlike command words, which go through SameCommandWord.
    const auto opponent =
        std::find_if(FRules.Opponents.begin(), FRules.Opponents.end(),
                     [&](const TLintRules::TOpponent& o) { return o.Name == name; });
    const std::string shown = command + " " + Cp932ToUtf8(name);
    if (opponent == FRules.Opponents.end()) {
        Report(i + 1, false,
               shown + ": no opponent has that name (" + names +
                   "; letter case counts), so the player wins the battle at the first "
                   "hand shown");
        return;
    }
    // Every picture is checked on its own, so each missing one gets its own warning.
    for (const std::string& suffix : FRules.OpponentPictureSuffixes) {
        CheckFile(i, shown, opponent->ImageName + suffix);
    }
}

void TScriptChecker::CheckText(int32_t i) {
    const TLine& line = FLines[i];
    if (line.Words[0].compare(0, 1, "#") == 0) {
        Report(i + 1, false,
               Cp932ToUtf8(line.Words[0]) + " is not a command: the line is shown as text");
    } else if (line.Words[0].compare(0, 2, kWideAt) == 0) {
        Report(i + 1, false,
               Cp932ToUtf8(line.Words[0]) +
                   " is not a label: the line is shown as text (a label begins with a "
                   "half-width \"@\")");
    }
    // After one failure to measure, the remaining text lines skip the width check, but still get
    // the warnings above.
    if (FCannotMeasure) return;
    int width = 0;
    try {
        width = ShownTextWidth(FRules, FStored[i]);
    } catch (const std::exception& error) {
        FCannotMeasure = true;
        Report(0, true, std::string("cannot measure the text: ") + error.what());
        return;
    }
    // A width equal to the window's still fits: with a window of 300, 300 passes and 301 is
    // reported.
    if (width > FRules.TextWindowWidth) {
        Report(i + 1, false,
               "the text is " + std::to_string(width) +
                   " pixels wide, but the text window "
                   "shows " +
                   std::to_string(FRules.TextWindowWidth) + ": the rest is cut off");
    }
}

// A file that a command on line i names (a data name, CP932): it must stay inside the
// data folder and exist there.
void TScriptChecker::CheckFile(int32_t i, const std::string& what, const std::string& name) {
    const std::string slashed = Slashed(name);
    // Tested before the file is looked for, so a name that climbs out is reported even when such a
    // file exists.
    if (LeadsOut(slashed)) {
        Report(i + 1, false, what + ": the name leads out of the data folder");
    } else if (!DataFileExists(slashed)) {
        Report(i + 1, false, what + ": there is no file " + Shown(name));
    }
}

// Whether the data folder holds the file, found as the game finds it: under its UTF-8
// name, or else under its raw bytes.
bool TScriptChecker::DataFileExists(const std::string& slashed) const {
    std::string utf8;
    // The strict conversion fails on bytes that have no UTF-8 form; the raw name below is then the
    // only one tried.
    if (Cp932ToUtf8Strict(slashed, utf8) && FileExists(FDataFolder + "/" + utf8)) return true;
    return FileExists(FDataFolder + "/" + slashed);
}

// A data name as the user sees it: beside the script as named on the command line.
std::string TScriptChecker::Shown(const std::string& name) const {
    // The slashes are replaced while the name is still CP932, as SjisReplaceAll steps by Shift-JIS
    // characters.
    return FShownFolder + Cp932ToUtf8(Slashed(name));
}

}  // namespace lint

int ShownTextWidth(const TLintRules& rules, const std::string& line) {
    TCanvas canvas;
    canvas.Font = rules.TextFont;
    return canvas.TextWidth(WithoutTrailingBlanks(line));
}

bool IsTextCut(const TLintRules& rules, const std::string& line) {
    // A line much wider than the window is cut within its first few hundred characters; the
    // whole of it (megabytes, maybe) is measured only when they fit.
    constexpr size_t kHeadBytes = 1024;
    // Advances by whole characters so that the cut never splits one; from 1023, a two-byte
    // character takes it to 1025.
    size_t head = 0;
    while (head < line.size() && head < kHeadBytes) head += SjisCharLength(line, head);
    // A start that is already too wide settles the answer. One that fits, for instance because it
    // is mostly trailing blanks, says nothing about the rest, so the whole line is measured below.
    if (head < line.size() && ShownTextWidth(rules, line.substr(0, head)) > rules.TextWindowWidth)
        return true;
    return ShownTextWidth(rules, line) > rules.TextWindowWidth;
}

std::vector<TLintMessage> LintScript(const std::string& fileName, bool scrambled,
                                     const TLintRules& rules, std::vector<bool>* reached) {
    // A new checker for each script, so the once-only flags do not carry over from one file to the
    // next.
    return lint::TScriptChecker(fileName, scrambled, rules).Run(reached);
}

std::string FormatLintMessage(const std::string& fileName, const TLintMessage& message,
                              bool werror) {
    std::string text = fileName + ":";
    if (message.Line > 0) text += std::to_string(message.Line) + ":";
    text += message.Error || werror ? " error: " : " warning: ";
    return text + message.Text;
}

namespace {

const TProgramInfo kLintProgram = {
    "mivo-lint", "Usage: mivo-lint [--scrambled] [--werror] FILE...\n",
    "Checks story scripts without playing them: each mistake is one line,\n"
    "FILE:LINE: error: MESSAGE or FILE:LINE: warning: MESSAGE. The exit status is 1 when\n"
    "there is an error (with --werror also a warning), otherwise 0.\n"
    "\n"
    "  --scrambled   the scripts are scrambled (as mivo-scramble writes them)\n"
    "  --werror      count warnings as errors\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"};

}  // namespace

int RunScriptLint(const std::vector<std::string>& args, const TLintRules& rules, std::ostream& out,
                  std::ostream& err) {
    if (AnswerHelpOrVersion(kLintProgram, args, out)) return 0;
    bool scrambled = false, werror = false;
    std::vector<std::string> files;
    // The files are only collected here, so an option counts for all of them, even those named
    // before it.
    for (const std::string& arg : args) {
        if (arg == "--scrambled") {
            scrambled = true;
        } else if (arg == "--werror") {
            werror = true;
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            return UsageError(kLintProgram,
                              (arg.empty() ? "an empty file name" : "unknown option " + arg), err);
        }
    }
    if (files.empty()) return UsageError(kLintProgram, "no script to check", err);
    bool failed = false;
    for (const std::string& file : files) {
        for (const TLintMessage& message : LintScript(file, scrambled, rules)) {
            out << FormatLintMessage(file, message, werror) << '\n';
            // Only ever turns failed on, and the loop goes on, so every file is checked whatever
            // the earlier ones gave.
            failed |= message.Error || werror;
        }
    }
    return failed ? 1 : 0;
}
