// Text files in two encodings: CP932, the form the engine works in, and UTF-8, which most
// editors save. A file that begins with the UTF-8 byte-order mark (EF BB BF) is UTF-8 and is
// turned into CP932 line by line as it is read, so that nothing after reading can tell it
// from the same text saved as CP932. A file without the mark is CP932 and keeps its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What could not be carried over from a UTF-8 file: the line holds "？" in its place.
struct TTextProblem {
    int32_t Line = 0;  // in the file, from 1
    std::string Text;  // UTF-8, such as: "😀" (U+1F600) has no Shift-JIS (CP932) code
};

// A file's problems as far as anyone reads them: the first few, and how many there are. A
// story in a script Shift-JIS lacks has one at every character, millions in a large file.
struct TTextProblems {
    static constexpr size_t Kept = 10;
    std::vector<TTextProblem> First;  // the first Kept of them, in file order
    size_t Count = 0;                 // all of them
    bool Empty() const { return Count == 0; }
};

class TTextLineDecoder {
public:
    // Takes the file's lines in order, as plain text (a scrambled line after descrambling,
    // since the mark is scrambled with it), and turns each into CP932 in place. The first
    // line decides the encoding and loses the mark. Returns false where the file ends at
    // the mark (nothing after it, or the Ctrl-Z that ends a text file): like an empty file,
    // it holds no line.
    bool Decode(std::string& line, bool lineEnded);

    bool Utf8() const { return FUtf8; }
    const TTextProblems& Problems() const { return FProblems; }
    TTextProblems TakeProblems() { return std::move(FProblems); }

private:
    int32_t FLine = 0;
    bool FUtf8 = false;
    TTextProblems FProblems;
};

// One message for a file's problems: a line for each kept one as "FILE:LINE: TEXT", then
// how many more there are; empty when there are none.
std::string DescribeTextProblems(const std::string& fileName, const TTextProblems& problems);
