// Shift-JIS (code page 932) byte strings.
//
// Engine strings are CP932 bytes throughout. Every search here walks the text character by
// character, so a match never starts on the second byte of a double-byte character: 0x5C is
// the second byte of "表" and 0x40 ('@') the second byte of the full-width space.
// Conversion to and from UTF-8 happens only at the edges (drawing text, opening files).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Types.h"

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The length in bytes of the character starting at text[pos]: 2 for a lead byte with a
// byte after it, otherwise 1 (a lone lead byte at the very end counts as one character).
inline size_t SjisCharLength(const std::string& text, size_t pos) {
    return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// The byte offset of the first occurrence of pattern at or after from (which must be a
// character start), or std::string::npos. An empty pattern is found at from.
size_t SjisFind(const std::string& text, const std::string& pattern, size_t from = 0);

// Replaces every occurrence of pattern, left to right, without rescanning replaced text.
// An empty pattern leaves the text as it is.
std::string SjisReplaceAll(const std::string& text, const std::string& pattern,
                           const std::string& replacement);

// The pieces between the occurrences of separator, left to right, empty pieces included;
// the piece after the last separator is the last element, so the result is never empty.
// An empty separator gives an empty list.
TStringDynArray SjisSplit(const std::string& text, const std::string& separator);

// Removes every byte of value 32 or less from both ends (blanks and control bytes).
std::string TrimBlanks(const std::string& text);

// Compares two command words, ignoring the case of the ASCII letters A-Z only: full-width
// and half-width forms stay different, and the bytes of double-byte characters compare
// exactly.
bool SameCommandWord(const std::string& a, const std::string& b);

// The byte offset of the first byte that does not start a valid CP932 character (a byte
// 0x80, 0xA0 or 0xFD-0xFF, a lead byte without a valid second byte, or a code that maps to
// no character), or std::string::npos when the whole text is valid.
size_t FindInvalidCp932(const std::string& text);
inline bool IsValidCp932(const std::string& text) {
    return FindInvalidCp932(text) == std::string::npos;
}

// CP932 -> UTF-8 for display. Each invalid character becomes U+FFFD (a lead byte and its
// second byte together count as one character), so any bytes convert without failing.
std::string Cp932ToUtf8(const std::string& text);

// CP932 -> UTF-8 without replacement: false (and out unchanged) when the text holds any
// invalid byte. For file names, where a guess would open the wrong file.
bool Cp932ToUtf8Strict(const std::string& text, std::string& out);

// UTF-8 -> CP932. A character CP932 has no code for, and any invalid UTF-8 byte, becomes '?'.
std::string Utf8ToCp932(const std::string& text);

// The length of the well-formed UTF-8 character at text[pos] (1 to 4), or 0 where the bytes
// there are not one: a stray or cut sequence, an overlong form, a surrogate, or a code past
// U+10FFFF. codePoint, when given, gets the character.
size_t Utf8CharLength(const std::string& text, size_t pos, char32_t* codePoint = nullptr);
// Whether the whole text is well-formed UTF-8 (ASCII text is).
bool IsUtf8(const std::string& text);
// Appends the UTF-8 form of a code point up to U+10FFFF (1 to 4 bytes) to out.
void AppendUtf8(char32_t code, std::string& out);

// A place in UTF-8 text that has no CP932 form.
struct TUtf8Flaw {
    size_t Offset = 0;       // byte offset in the UTF-8 text
    size_t Length = 0;       // bytes
    bool Invalid = false;    // bytes that are not UTF-8 (otherwise one character)
    char32_t CodePoint = 0;  // the character, when not Invalid
};

// The full-width space "　" (its second byte is '@'), a blank where a script line is split
// into words.
inline const std::string kWideSpace = "\x81\x40";

// The full-width question mark "？", which stands in for what UTF-8 text cannot give in CP932.
inline const std::string kWideQuestionMark = "\x81\x48";

// UTF-8 -> CP932 for text an author wrote: each character CP932 has no code for, and each run
// of bytes that are not UTF-8, becomes one kWideQuestionMark. flawCount is raised by the
// number of these places, and the first maxFlaws of them are added to flaws, in order. The
// time is linear in the text, however many flaws it holds.
std::string Utf8ToCp932Marked(const std::string& text, std::vector<TUtf8Flaw>& flaws,
                              size_t maxFlaws, size_t& flawCount);
