#include "ShiftJis.h"

#include <errno.h>
#ifdef ZANBOLO_CP932_TABLE
#include "cp932/Cp932Table.h"
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Exceptions.h"

size_t SjisFind(const std::string& text, const std::string& pattern, size_t from) {
    if (pattern.empty()) return from <= text.size() ? from : std::string::npos;
    // Most lines hold no '/' at all where the comment mark is searched: no need to walk them.
    if (from >= text.size() || !std::memchr(text.data() + from, pattern[0], text.size() - from))
        return std::string::npos;
    const size_t last = text.size() < pattern.size() ? 0 : text.size() - pattern.size() + 1;
    const char first = pattern[0];
    for (size_t pos = from; pos < last; pos += SjisCharLength(text, pos)) {
        if (text[pos] == first && text.compare(pos, pattern.size(), pattern) == 0) return pos;
    }
    return std::string::npos;
}

std::string SjisReplaceAll(const std::string& text, const std::string& pattern,
                           const std::string& replacement) {
    if (pattern.empty()) return text;
    std::string result;
    size_t start = 0;
    for (size_t found; (found = SjisFind(text, pattern, start)) != std::string::npos;
         start = found + pattern.size()) {
        result.append(text, start, found - start).append(replacement);
    }
    return result.append(text, start, std::string::npos);
}

TStringDynArray SjisSplit(const std::string& text, const std::string& separator) {
    TStringDynArray pieces;
    if (separator.empty()) return pieces;
    size_t start = 0;
    for (size_t found; (found = SjisFind(text, separator, start)) != std::string::npos;
         start = found + separator.size()) {
        pieces.emplace_back(text, start, found - start);
    }
    pieces.emplace_back(text, start, std::string::npos);
    return pieces;
}

std::string TrimBlanks(const std::string& text) {
    // No byte of 32 or less is ever the second byte of a double-byte character, so the ends
    // can be cut byte by byte.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
    return text.substr(first, last - first);
}

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameCommandWord(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t pos = 0; pos < a.size();) {
        const size_t length = SjisCharLength(a, pos);
        if (length == 2) {
            if (a.compare(pos, 2, b, pos, 2) != 0) return false;
        } else if (FoldAscii(a[pos]) != FoldAscii(b[pos]) || SjisCharLength(b, pos) != 1) {
            return false;
        }
        pos += length;
    }
    return true;
}

namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD

#ifdef ZANBOLO_CP932_TABLE
// A C library without CP932 (the browser's): each character goes through the tables made
// from the build machine's iconv, which give what iconv gives here.
class TTableConverter {
public:
    using TStep = size_t (*)(const std::string& text, size_t pos, std::string& out);
    explicit TTableConverter(TStep step) : FStep(step) {}

    // As TIconv::Convert below.
    template <typename OnBad>
    size_t Convert(const std::string& text, std::string& out, OnBad onBad) {
        size_t pos = 0;
        while (pos < text.size()) {
            if (const size_t taken = FStep(text, pos, out)) {
                pos += taken;
                continue;
            }
            const auto [skip, replacement] = onBad(pos);
            if (skip == 0) break;
            out += replacement;
            pos += skip;
        }
        return pos;
    }

private:
    TStep FStep;
};

TTableConverter& FromCp932() {
    static TTableConverter converter(Cp932TableToUtf8);
    return converter;
}

#else
// One iconv conversion direction, opened once per thread.
class TIconv {
public:
    TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1)) {
            throw Exception(std::string("text conversion from ") + from + " to " + to +
                            " is not available: " + std::strerror(errno));
        }
    }
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts text, appending to out. At each character it cannot convert it asks
    // onBad(pos) for the bytes to skip and the replacement to write; a skip of 0 stops the
    // conversion there. Returns the offset where it stopped (text.size() when it went through).
    template <typename OnBad>
    size_t Convert(const std::string& text, std::string& out, OnBad onBad) {
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        // Every input byte gives at most 3 output bytes in both directions used here, and a
        // replacement is never longer than the bytes it stands for times 3.
        const size_t start = out.size();
        out.resize(start + text.size() * 3 + 4);
        char* outPtr = &out[start];
        size_t outLeft = out.size() - start;
        size_t pos = 0;
        while (pos < text.size()) {
            char* inPtr = const_cast<char*>(text.data()) + pos;
            size_t inLeft = text.size() - pos;
            const size_t result = iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft);
            pos = text.size() - inLeft;
            if (result != static_cast<size_t>(-1)) break;
            const auto [skip, replacement] = onBad(pos);
            if (skip == 0) break;
            const size_t length = std::strlen(replacement);
            std::memcpy(outPtr, replacement, length);
            outPtr += length;
            outLeft -= length;
            pos += skip;
        }
        out.resize(out.size() - outLeft);
        return pos;
    }

private:
    iconv_t FHandle;
};

TIconv& FromCp932() {
    static thread_local TIconv converter("UTF-8", "CP932");
    return converter;
}

#endif

bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The length of the bad CP932 character at pos: a lead byte takes a valid second byte with it.
size_t BadCp932Length(const std::string& text, size_t pos) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
                      IsTrailByte(static_cast<unsigned char>(text[pos + 1]));
    return pair ? 2 : 1;
}

}  // namespace

size_t FindInvalidCp932(const std::string& text) {
    std::string ignored;
    const size_t stop = FromCp932().Convert(
        text, ignored, [](size_t) { return std::pair<size_t, const char*>(0, ""); });
    return stop == text.size() ? std::string::npos : stop;
}

std::string Cp932ToUtf8(const std::string& text) {
    std::string out;
    FromCp932().Convert(text, out, [&text](size_t pos) {
        return std::pair<size_t, const char*>(BadCp932Length(text, pos), kReplacementUtf8);
    });
    return out;
}

bool Cp932ToUtf8Strict(const std::string& text, std::string& out) {
    std::string converted;
    const size_t stop = FromCp932().Convert(
        text, converted, [](size_t) { return std::pair<size_t, const char*>(0, ""); });
    if (stop != text.size()) return false;
    out = std::move(converted);
    return true;
}

namespace {

// Utf8CharLength, where the conversion can have it inlined; unrolled, as it runs for every
// character of a story saved as UTF-8.
inline size_t ReadUtf8(const char* text, size_t size, size_t pos, char32_t& codePoint) {
    if (pos >= size) return 0;
    const size_t left = size - pos;
    const auto* p = reinterpret_cast<const unsigned char*>(text) + pos;
    const unsigned lead = p[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    auto follows = [](unsigned c) { return (c & 0xC0) == 0x80; };
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) {
        if (left < 2 || !follows(p[1])) return 0;
        codePoint = (lead & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (lead < 0xF0) {
        if (left < 3 || !follows(p[1]) || !follows(p[2])) return 0;
        const char32_t code = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        codePoint = code;
        return 3;
    }
    if (lead > 0xF4 || left < 4 || !follows(p[1]) || !follows(p[2]) || !follows(p[3])) return 0;
    const char32_t code =
        (lead & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    if (code < 0x10000 || code > 0x10FFFF) return 0;
    codePoint = code;
    return 4;
}

}  // namespace

size_t Utf8CharLength(const std::string& text, size_t pos, char32_t* codePoint) {
    char32_t code = 0;
    const size_t length = ReadUtf8(text.data(), text.size(), pos, code);
    if (length && codePoint) *codePoint = code;
    return length;
}

bool IsUtf8(const std::string& text) {
    for (size_t pos = 0, length; pos < text.size(); pos += length) {
        length = Utf8CharLength(text, pos);
        if (length == 0) return false;
    }
    return true;
}

void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

namespace {

constexpr uint16_t kNoCode = 0xFFFF;

// The CP932 code of every character of the Basic Multilingual Plane, as iconv converts it
// (its one-way mappings included, such as U+301C WAVE DASH to 0x8160): a byte below 0x100,
// lead byte * 256 + second byte above, kNoCode where there is none. Asking iconv once per
// character here, once per process, lets a conversion go through text of any size in one
// pass: iconv itself restarts its conversion at each character it cannot convert, and redoes
// work at every restart.
const std::vector<uint16_t>& Cp932Codes() {
#ifdef ZANBOLO_CP932_TABLE
    // Without CP932 in the C library, from the tables made from the build machine's iconv.
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> table(0x10000, kNoCode);
        for (char32_t code = 0; code < 0x10000; ++code)
            if (!(code >= 0xD800 && code <= 0xDFFF)) table[code] = Cp932TableCode(code, kNoCode);
        return table;
    }();
#else
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> table(0x10000, kNoCode);
        const iconv_t handle = iconv_open("CP932", "UTF-32LE");
        if (handle == reinterpret_cast<iconv_t>(-1)) {
            throw Exception(std::string("text conversion from UTF-8 to CP932 is not available: ") +
                            std::strerror(errno));
        }
        for (char32_t code = 0; code < 0x10000; ++code) {
            if (code >= 0xD800 && code <= 0xDFFF) continue;
            char in[4] = {char(code & 0xFF), char(code >> 8), 0, 0};
            unsigned char out[4];
            char* inPtr = in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = sizeof in, outLeft = sizeof out;
            if (iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
                continue;
            const size_t length = sizeof out - outLeft;
            if (length == 1) table[code] = out[0];
            if (length == 2) table[code] = uint16_t(out[0] << 8 | out[1]);
        }
        iconv_close(handle);
        return table;
    }();
#endif
    return codes;
}

// UTF-8 -> CP932 in one pass. Each character without a CP932 code, and each byte that is not
// UTF-8 (each run of them, with joinInvalid), is written as mark (at most 2 bytes) and
// counted in flawCount; the first maxFlaws of them go to flaws.
std::string ConvertUtf8(const std::string& text, bool joinInvalid, const std::string& mark,
                        std::vector<TUtf8Flaw>* flaws, size_t maxFlaws, size_t& flawCount) {
    const uint16_t* const codes = Cp932Codes().data();
    // Locals throughout: every byte written to the buffer could alias a member or a reference.
    const char* const data = text.data();
    const size_t size = text.size();
    const char mark0 = mark[0], mark1 = mark.size() > 1 ? mark[1] : 0;
    const bool markPair = mark.size() > 1;
    size_t count = 0;
    std::string out;
    out.reserve(size);
    // Written through a small buffer: appending to the string byte by byte would cost more
    // than the conversion itself.
    char chunk[4096];
    size_t used = 0;
    for (size_t pos = 0; pos < size;) {
        if (used + 2 > sizeof chunk) {
            out.append(chunk, used);
            used = 0;
        }
        char32_t codePoint;
        const size_t length = ReadUtf8(data, size, pos, codePoint);
        if (length > 0 && codePoint < 0x10000) {
            const uint16_t code = codes[codePoint];
            if (code != kNoCode) {
                if (code >= 0x100) chunk[used++] = char(code >> 8);
                chunk[used++] = char(code & 0xFF);
                pos += length;
                continue;
            }
        } else if (length > 0 && codePoint >= 0xE0000 && codePoint <= 0xE007F) {
            // Above the plane iconv gives CP932 nothing but the invisible tag characters,
            // which it drops.
            pos += length;
            continue;
        }
        size_t flawLength = length;
        if (length == 0) {
            flawLength = 1;
            while (joinInvalid && pos + flawLength < size &&
                   ReadUtf8(data, size, pos + flawLength, codePoint) == 0)
                ++flawLength;
        }
        chunk[used++] = mark0;
        if (markPair) chunk[used++] = mark1;
        if (count++ < maxFlaws) {
            TUtf8Flaw flaw;
            flaw.Offset = pos;
            flaw.Length = flawLength;
            flaw.Invalid = length == 0;
            flaw.CodePoint = length == 0 ? 0 : codePoint;
            flaws->push_back(flaw);
        }
        pos += flawLength;
    }
    flawCount += count;
    return out.append(chunk, used);
}

}  // namespace

std::string Utf8ToCp932(const std::string& text) {
    size_t flawCount = 0;
    return ConvertUtf8(text, false, "?", nullptr, 0, flawCount);
}

std::string Utf8ToCp932Marked(const std::string& text, std::vector<TUtf8Flaw>& flaws,
                              size_t maxFlaws, size_t& flawCount) {
    return ConvertUtf8(text, true, kWideQuestionMark, &flaws, maxFlaws, flawCount);
}
