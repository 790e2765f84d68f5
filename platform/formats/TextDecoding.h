// Text files in two encodings: CP932, the form the engine works in, and UTF-8, which most
// editors save. A file that begins with the UTF-8 byte-order mark (EF BB BF) is UTF-8 and is
// turned into CP932 line by line as it is read, so that nothing after reading can tell it
// from the same text saved as CP932. A file without the mark is CP932 and keeps its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What could not be carried over from a UTF-8 file: the line holds "？" in its place.
struct TTextProblem {
    int32_t Line = 0;  // in the file, from 1
    std::string Text;  // UTF-8, such as: "😀" (U+1F600) has no Shift-JIS (CP932) code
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
    const std::vector<TTextProblem>& Problems() const { return FProblems; }

private:
    int32_t FLine = 0;
    bool FUtf8 = false;
    std::vector<TTextProblem> FProblems;
};

// One message for all of a file's problems, a line each as "FILE:LINE: TEXT", at most
// maxShown of them and then how many more there are; empty when there are none.
std::string DescribeTextProblems(const std::string& fileName,
                                 const std::vector<TTextProblem>& problems, size_t maxShown);
