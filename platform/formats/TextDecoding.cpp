/*
 * Turns a text file's lines into CP932, one call to a line, and words what could not be converted.
 * The first call settles FUtf8 for the rest, so a decoder serves one file and must get its lines
 * in order. Problems gather in FProblems over the calls, and DescribeTextProblems joins such a
 * list into one message.
 */
#include "TextDecoding.h"

#include <cstdio>

#include "ShiftJis.h"

namespace {

const std::string kByteOrderMark = "\xEF\xBB\xBF";

std::string CharacterName(char32_t code) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

}  // namespace

bool TTextLineDecoder::Decode(std::string& line, bool lineEnded) {
    if (++FLine == 1 && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        FUtf8 = true;
        line.erase(0, kByteOrderMark.size());
        // The mark alone, or the mark and then the Ctrl-Z that ends a text file: no line, as
        // for the same file without the mark.
        if ((line.empty() && !lineEnded) || line.compare(0, 1, "\x1A") == 0) return false;
    }
    if (!FUtf8) return true;
    // The UTF-8 is kept apart from the result because the flaws' offsets are applied to it below.
    const std::string utf8 = std::move(line);
    std::vector<TUtf8Flaw> flaws;
    // The third argument is the room left in First: with 7 kept, 10 - 7 = 3. It is unsigned, so
    // First must not grow past Kept.
    line = Utf8ToCp932Marked(utf8, flaws, TTextProblems::Kept - FProblems.First.size(),
                             FProblems.Count);
    for (const TUtf8Flaw& flaw : flaws) {
        if (flaw.Invalid) {
            // Bytes are counted as the file holds them, the mark included.
            const size_t byte = flaw.Offset + 1 + (FLine == 1 ? kByteOrderMark.size() : 0);
            FProblems.First.push_back({FLine, "bytes that are not UTF-8 (from byte " +
                                                  std::to_string(byte) +
                                                  ") in a file marked as UTF-8 show as \"？\""});
        } else {
            FProblems.First.push_back(
                {FLine, "\"" + utf8.substr(flaw.Offset, flaw.Length) + "\" (" +
                            CharacterName(flaw.CodePoint) +
                            ") has no Shift-JIS (CP932) code and shows as \"？\""});
        }
    }
    return true;
}

std::string DescribeTextProblems(const std::string& fileName, const TTextProblems& problems) {
    std::string text;
    for (const TTextProblem& problem : problems.First) {
        text += (text.empty() ? "" : "\n") + fileName + ":" + std::to_string(problem.Line) + ": " +
                problem.Text;
    }
    // A Count of 25 with 10 kept adds "(and 15 more)".
    if (problems.Count > problems.First.size()) {
        text += "\n(and " + std::to_string(problems.Count - problems.First.size()) + " more)";
    }
    return text;
}
