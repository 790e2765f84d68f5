#include "MivoScript.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "Application.h"
#include "Exceptions.h"
#include "Files.h"
#include "MessageBeep.h"
#include "MivoUtility.h"
#include "MyCrypt.h"
#include "ShiftJis.h"

namespace {

// Whether SplitWords of the line would give a label as its first word: the first character
// after the leading blanks (bytes up to 32 and full-width spaces) is "@". Loading asks this
// of every line, so it answers without splitting.
bool StartsWithLabel(const std::string& line) {
    size_t pos = 0;
    while (pos < line.size()) {
        if (static_cast<unsigned char>(line[pos]) <= 32) {
            ++pos;
        } else if (line.compare(pos, 2, kWideSpace) == 0) {
            pos += 2;
        } else {
            break;
        }
    }
    return pos < line.size() && line[pos] == '@';
}

}  // namespace

int32_t TScriptUnit::FileLine(int32_t index) const {
    return std::min(index + 1, std::max(Count - 1, 1));
}

TMivoScript::TMivoScript(const std::string& fileName, bool scrambled) {
    ClearUnits();
    LoadFromFile(fileName, scrambled);
}

TMivoScript::~TMivoScript() = default;

bool TMivoScript::LoadFromFile(const std::string& fileName, bool scrambled) {
    const std::string path = NativePath(fileName);
    // A file that is not a regular file (a FIFO, a device, a folder) counts as missing.
    std::optional<TTextFileReader> file;
    try {
        file.emplace(path, TScriptUnit::MaxFileBytes);
    } catch (const EFOpenError& missing) {
        MessageBeep(0, missing.what());
        return false;
    }
    FUnits.emplace_back();
    FUnits.back().FileName = path;
    TTextLineDecoder decoder;
    std::string line;
    while (!file->Eof()) {
        // A slow disk can make a large story take its time; a quit signal does not wait for it.
        if (Application.QuitRequested()) {
            FUnits.pop_back();
            return false;
        }
        file->ReadLine(line);
        if (scrambled) line = Descramble(line);
        if (!decoder.Decode(line, file->LineEnded())) {
            line.clear();
            break;
        }
        // The comment cut keeps the text before the first "//": element 0 of Split(line, "//").
        const size_t comment = SjisFind(line, "//");
        if (comment != std::string::npos) line.resize(comment);
        // Only a label line is normalised; every other line keeps its blanks.
        if (StartsWithLabel(line)) line = SplitWords(line)[0];
        AppendLine(line);
    }
    // The closing copy: the runner's end test stops one line before the last stored line.
    AppendLine(line);
    FUnits.back().Utf8 = decoder.Utf8();
    FUnits.back().TextProblems = decoder.TakeProblems();
    return true;
}

void TMivoScript::ClearUnits() { FUnits.clear(); }

void TMivoScript::AppendLine(const std::string& line) {
    TScriptUnit& unit = FUnits.back();
    if (unit.Count >= TScriptUnit::Capacity) {
        throw ERangeError(unit.FileName + ": too many lines (a script holds at most " +
                          std::to_string(TScriptUnit::Capacity - 1) + ")");
    }
    unit.Lines.push_back(line);
    ++unit.Count;
}

TStringDynArray TMivoScript::SplitWords(const std::string& line) {
    std::string text = SjisReplaceAll(line, kWideSpace, " ");
    std::replace(text.begin(), text.end(), '\t', ' ');
    while (SjisFind(text, "  ") != std::string::npos) text = SjisReplaceAll(text, "  ", " ");
    return Split(TrimBlanks(text), " ");
}

bool TMivoScript::IsLabel(const std::string& text, int index) {
    if (index < 1 || static_cast<size_t>(index) > text.size()) return false;
    const size_t wanted = static_cast<size_t>(index) - 1;
    size_t pos = 0;
    while (pos < wanted) pos += SjisCharLength(text, pos);
    return pos == wanted && text[pos] == '@';
}

void TMivoScript::SetLinesPerPage(int32_t n) { FLinesPerPage = n; }

void TMivoScript::SetPageHandler(TPageProc handler) {
    FPageMode = true;
    FOnPage = handler;
}

void TMivoScript::SetTextHandler(TTextProc handler) { FOnText = handler; }

void TMivoScript::SetPageBreakHandler(TScriptProc handler) { FOnPageBreak = handler; }

void TMivoScript::AddCommand(const std::string& name, TWordsProc handler) {
    TCommandIndex command;
    command.Name = name;
    command.Kind = 1;
    command.WordsProc = handler;
    FCommands.push_back(command);
}

void TMivoScript::Advance() {
    ++FAdvances;
    if (FPageMode) {
        const TStringDynArray page = NextPage();
        if (FOnPage) FOnPage(page);
    } else {
        const std::string text = NextText();
        if (FOnText) FOnText(text);
    }
}

TStringDynArray TMivoScript::NextPage() {
    TStringDynArray page;
    while (!FFinished) {
        std::string text = Step();
        if (FPageFull) break;
        // On the Advance in which the script ends, the empty result goes on the page too.
        page.push_back(std::move(text));
    }
    return page;
}

std::string TMivoScript::NextText() {
    while (!FFinished) {
        std::string text = Step();
        if (!FPageFull) return text;
        // With no room for a line on any page, every page closes before reading: hand an
        // empty line instead of opening pages forever.
        if (FLinesPerPage <= 0) break;
    }
    return std::string();
}

std::string TMivoScript::Step() {
    if (FFinished) return std::string();
    if (FPageFull) {
        if (!FPageMode && FOnPageBreak) FOnPageBreak();
        FLineCount = 0;
        FPageFull = false;
        FPageTextStart = -1;
    }
    if (FLineCount >= FLinesPerPage) {
        FPageFull = true;
        return std::string();
    }
    // The jump targets reached in this Step. Nothing but a jump moves the position back, so
    // reaching one a second time means the script would jump around forever.
    std::unordered_set<int32_t> targets;
    size_t targetsUnit = FUnits.size();
    for (;;) {
        const std::string line = ReadLine();
        // The line that reaches the end is not interpreted: the file's last line only closes
        // the script.
        if (AtEnd()) {
            Finish();
            return std::string();
        }
        if (line.empty() || IsLabel(line, 1)) {
            if (FLineCount == 0) continue;
            FPageFull = true;
            return std::string();
        }
        TStringDynArray words;
        if (IsCommand(line, "#end", words)) {
            Finish();
            return std::string();
        }
        if (SameCommandWord(words[0], "#goto")) {
            const int32_t gotoLine = FUnits.back().Position - 1;
            if (words.size() < 2) {
                throw ERangeError(FUnits.back().Where(gotoLine) +
                                  "#goto needs a label, as in \"#goto @name\"");
            }
            if (!JumpTo(words[1])) continue;
            if (targetsUnit != FUnits.size()) {  // a handler loaded another file
                targets.clear();
                targetsUnit = FUnits.size();
            }
            if (!targets.insert(FUnits.back().Position).second) {
                throw EScriptError(FUnits.back().Where(gotoLine) + "#goto " +
                                   Cp932ToUtf8(words[1]) +
                                   " jumps around forever without reaching text, a page "
                                   "break or the end of the script");
            }
            continue;
        }
        const auto command = std::find_if(FCommands.begin(), FCommands.end(), [&](const auto& c) {
            return SameCommandWord(words[0], c.Name);
        });
        if (command != FCommands.end()) {
            // Copied first: a handler may register further commands.
            const TCommandIndex run = *command;
            if (run.Kind == 1 && run.WordsProc) run.WordsProc(words);
            continue;
        }
        if (FLineCount++ == 0) FPageTextStart = FUnits.back().Position - 1;
        return line;
    }
}

std::string TMivoScript::ReadLine() {
    if (FUnits.empty()) return "#end";
    TScriptUnit& unit = FUnits.back();
    if (unit.Position >= unit.Count) return "#end";
    return unit.Lines[unit.Position++];
}

bool TMivoScript::AtEnd() const {
    return FUnits.empty() || FUnits.back().Position >= FUnits.back().Count - 1;
}

bool TMivoScript::JumpTo(const std::string& label) {
    if (!IsLabel(label, 1) || FUnits.empty()) return false;
    TScriptUnit& unit = FUnits.back();
    const int32_t target = unit.FindLabel(label, unit.Position);
    if (target < 0) return false;
    unit.Position = target;
    return true;
}

void TMivoScript::Finish() {
    Application.Terminate();
    FFinished = true;
}

void TMivoScript::Rewind() {
    if (!FUnits.empty()) FUnits.back().Position = 0;
    FLineCount = 0;
    FFinished = false;
    FPageFull = false;
    FPageTextStart = -1;
    FAdvances = 0;
}

bool TMivoScript::IsCommand(const std::string& line, const std::string& name,
                            TStringDynArray& words) const {
    words = SplitWords(line);
    return SameCommandWord(words[0], name);
}

std::string TScriptUnit::Where(int32_t index) const {
    return FileName + ":" + std::to_string(FileLine(index)) + ": ";
}

int32_t TScriptUnit::FindLabel(const std::string& label, int32_t position) const {
    for (int32_t i = position + 1; i < Count; ++i) {
        if (Lines[i] == label) return i;
    }
    for (int32_t i = 0; i < position && i < Count; ++i) {
        if (Lines[i] == label) return i;
    }
    return -1;
}
