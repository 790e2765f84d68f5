// The story script engine: loads script files into units of stored lines and interprets the
// newest unit page by page (text lines, page breaks, "@" labels, #goto, #end, and the
// commands the game registers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "TextDecoding.h"
#include "Types.h"

// A script that cannot go on: a #goto loop that never reaches text, a page break or the end.
class EScriptError : public Exception {
public:
    using Exception::Exception;
};

using TScriptProc = void (*)();
using TWordsProc = void (*)(const TStringDynArray& words);
using TPageProc = void (*)(const TStringDynArray& page);
using TTextProc = void (*)(const std::string& text);

// The stored lines of one loaded file.
struct TScriptUnit {
    // A unit holds at most this many stored lines: a file's lines and the closing copy of its
    // last line, so a script file has at most 9999 lines.
    static constexpr int32_t Capacity = 10000;
    // A script file holds at most this many bytes: far more than any story needs, and it
    // keeps a file without line ends (a link to /dev/zero) from filling the memory.
    static constexpr size_t MaxFileBytes = size_t(16) << 20;

    std::vector<std::string> Lines;  // the stored lines in file order, Lines.size() == Count
    int32_t Count = 0;               // number of stored lines
    int32_t Position = 0;            // index of the next line the runner reads
    std::string FileName;            // the file's native path, for messages
    bool Utf8 = false;               // the file is marked as UTF-8 and was read into CP932
    // What a UTF-8 file held that CP932 cannot: each is "？" in the stored lines.
    TTextProblems TextProblems;

    // The line number in the file (from 1) of a stored line: stored line i is file line
    // i + 1, and the closing copy repeats the file's last line.
    int32_t FileLine(int32_t index) const;
    // "file:line: " for the stored line at index, to start a message about it with.
    std::string Where(int32_t index) const;
    // The stored line a #goto to label lands on, or -1 when none does. position is where the
    // runner stands when it jumps, the line after the #goto; the search starts one line
    // further, goes down to the closing copy and then from the top down to the #goto, so the
    // line right after a #goto is the one line it never finds. The runner and the story
    // checker both jump through this.
    int32_t FindLabel(const std::string& label, int32_t position) const;
};

// One registered command. AddCommand registers every command with Kind 1 and its WordsProc,
// which gets the line's word list; a command without words (Proc) is never registered, so the
// runner has no call for it.
struct TCommandIndex {
    std::string Name;  // the command word as registered, such as "#midi"
    uint8_t Kind = 0;
    TScriptProc Proc = nullptr;
    TWordsProc WordsProc = nullptr;
};

class TMivoScript {
public:
    // Loads the file (a CP932 data name such as "dat\story.txt"). A missing file still
    // gives a script, with no unit; it then runs like an empty script.
    TMivoScript(const std::string& fileName, bool scrambled);
    ~TMivoScript();
    TMivoScript(const TMivoScript&) = delete;
    TMivoScript& operator=(const TMivoScript&) = delete;

    // --- Loading

    // Adds the file as the newest unit and returns true; a missing file beeps, adds nothing
    // and returns false. A quit request (Application.QuitRequested) during the load stops it:
    // nothing is added, and the result is false. A file that cannot be read raises
    // EInOutError, and one of more than 9999 lines ERangeError. A file that begins with the UTF-8
    // byte-order mark is read as UTF-8 into the CP932 lines the same text saved as CP932 gives;
    // what CP932 cannot hold is stored as "？" and listed in the unit's TextProblems, for the
    // caller to report.
    bool LoadFromFile(const std::string& fileName, bool scrambled);
    void ClearUnits();
    // Stores a line at the end of the newest unit.
    void AppendLine(const std::string& line);

    // The line's words: full-width spaces and tabs count as spaces, runs of spaces as one,
    // and blanks and control bytes are cut from both ends. Never empty: a blank line gives
    // one empty word.
    static TStringDynArray SplitWords(const std::string& line);
    // True if the character at index (counted from 1) is a single-byte "@".
    static bool IsLabel(const std::string& text, int index);

    // --- Running

    void SetLinesPerPage(int32_t n);
    // Switches to page mode: every Advance hands a page to handler.
    void SetPageHandler(TPageProc handler);
    // The handlers of line mode, where every Advance hands one text line. A handler that is
    // not set is not called.
    void SetTextHandler(TTextProc handler);
    void SetPageBreakHandler(TScriptProc handler);
    void AddCommand(const std::string& name, TWordsProc handler);

    // Produces the next page (page mode) or text line (line mode) and hands it to the handler,
    // also after the end, when the page or line is empty.
    void Advance();
    TStringDynArray NextPage();
    std::string NextText();
    // Interprets lines until one text line, a page end or the end of the script; returns the
    // text line, or an empty string. Raises ERangeError for a #goto without a label and
    // EScriptError for a #goto loop that never reaches text, a page break or the end.
    std::string Step();
    // The line at the newest unit's position, after which the position moves on; "#end" past
    // the stored lines or when there is no unit.
    std::string ReadLine();
    // The end test: the position has reached the closing copy (always true with no unit).
    bool AtEnd() const;
    // Moves the newest unit's position to the label's line (TScriptUnit::FindLabel). Returns
    // whether it moved: not for a word that is no label, nor a label the search misses.
    bool JumpTo(const std::string& label);
    // Ends the script and asks the application to terminate.
    void Finish();
    // Goes back to the first line of the newest unit, as it was loaded: nothing read, no page
    // open, not finished, no Advance counted. (The application's terminate request that the
    // end made, if any, is the caller's to take back.)
    void Rewind();
    // Whether the line's first word is name (ASCII letters compared without case); words
    // gets the line's word list.
    bool IsCommand(const std::string& line, const std::string& name, TStringDynArray& words) const;

    // --- State, for the tools

    const std::vector<TScriptUnit>& Units() const { return FUnits; }
    bool Finished() const { return FFinished; }
    // The index in the newest unit of the current page's first text line; -1 while the page
    // has none.
    int32_t PageTextStart() const { return FPageTextStart; }
    // How many Advance calls have begun, the one running included (also one that raised):
    // the number of the page being read, counted in reading order from 1.
    int64_t Advances() const { return FAdvances; }

private:
    std::vector<TScriptUnit> FUnits;
    int32_t FLinesPerPage = 0;
    bool FPageMode = false;
    TTextProc FOnText = nullptr;
    TScriptProc FOnPageBreak = nullptr;
    TPageProc FOnPage = nullptr;
    std::vector<TCommandIndex> FCommands;
    int32_t FLineCount = 0;
    bool FFinished = false;
    bool FPageFull = false;
    int32_t FPageTextStart = -1;
    int64_t FAdvances = 0;
};
