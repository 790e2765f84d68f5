// Writes the CP932 tables the browser build converts text with, as C++ source, from this
// machine's own iconv: the same conversion the desktop game makes, code for code.
//   make-cp932-table OUTPUT
// The C library the browser build links has no CP932 of its own.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The code point iconv gives for the bytes, or -1 when they are not one whole character.
long Decode(iconv_t cd, const unsigned char* bytes, size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, bytes, length);
    char* inPtr = in;
    size_t inLeft = length;
    uint32_t out[2];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0 ||
        outLeft != sizeof out - 4)
        return -1;
    return long(out[0]);
}

// The CP932 bytes iconv gives for the code point (1 or 2, as one number), 0 for none (iconv
// drops a few characters, the tag characters), or -1 when it has no code for it.
long Encode(iconv_t cd, uint32_t code) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = reinterpret_cast<char*>(&code);
    size_t inLeft = 4;
    unsigned char out[4];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) return -1;
    const size_t length = sizeof out - outLeft;
    if (length == 0) return 0;
    if (length == 1) return out[0];
    if (length == 2) return long(out[0]) << 8 | out[1];
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-cp932-table OUTPUT\n");
        return 2;
    }
    iconv_t from = iconv_open("UCS-4LE", "CP932");
    iconv_t to = iconv_open("CP932", "UCS-4LE");
    if (from == iconv_t(-1) || to == iconv_t(-1)) {
        std::fprintf(stderr, "make-cp932-table: this C library has no CP932: %s\n", std::strerror(errno));
        return 1;
    }
    // Bytes to code points: the single bytes, then each lead byte's 256 second bytes.
    std::vector<long> single(256, -1);
    std::vector<long> pairs(256 * 256, -1);
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char one[1] = {static_cast<unsigned char>(b)};
        single[b] = Decode(from, one, 1);
        for (unsigned t = 0; t < 256; ++t) {
            const unsigned char two[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(t)};
            // A single byte followed by anything is that byte's character, not a pair.
            if (single[b] < 0) pairs[b * 256 + t] = Decode(from, two, 2);
        }
    }
    // Code points to bytes, for every code point iconv has bytes for (not only the ones the
    // bytes above give back: several code points share a code).
    std::vector<std::pair<uint32_t, long>> encodings;
    for (uint32_t code = 0x80; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const long bytes = Encode(to, code);
        if (bytes >= 0) encodings.emplace_back(code, bytes);
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "make-cp932-table: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "// Made by make-cp932-table from the build machine's iconv; not edited by hand.\n");
    std::fprintf(out, "// kSingle[b]: the code point of byte b alone; 0xFFFFFFFF where b is a lead byte or no character.\n");
    std::fprintf(out, "static const uint32_t kSingle[256] = {");
    for (unsigned b = 0; b < 256; ++b)
        std::fprintf(out, "%s0x%lX,", b % 8 ? " " : "\n    ", single[b] < 0 ? 0xFFFFFFFFul : single[b]);
    std::fprintf(out, "\n};\n");
    // Pairs: only lead bytes have them; each lead byte's row is 256 code points wide (0 where
    // the pair is no character: no pair of CP932 gives U+0000).
    std::fprintf(out, "// kPairs[(lead - 0x80) * 256 + trail]: a lead byte and its second byte.\n");
    std::fprintf(out, "static const uint16_t kPairs[128 * 256] = {");
    for (unsigned i = 0x80 * 256; i < 256 * 256; ++i) {
        const long code = pairs[i];
        if (code > 0xFFFF) {
            std::fprintf(stderr, "make-cp932-table: a code past U+FFFF\n");
            return 1;
        }
        std::fprintf(out, "%s0x%lX,", i % 16 ? " " : "\n    ", code < 0 ? 0l : code);
    }
    std::fprintf(out, "\n};\n");
    for (unsigned i = 0; i < 0x80 * 256; ++i)
        if (pairs[i] >= 0) {
            std::fprintf(stderr, "make-cp932-table: a pair with a lead byte below 0x80\n");
            return 1;
        }
    std::fprintf(out, "// The code points above U+007F that iconv takes, in order, and their bytes (0: none).\n");
    std::fprintf(out, "static const uint32_t kEncodedCodes[%zu] = {", encodings.size());
    for (size_t i = 0; i < encodings.size(); ++i)
        std::fprintf(out, "%s0x%X,", i % 8 ? " " : "\n    ", encodings[i].first);
    std::fprintf(out, "\n};\nstatic const uint16_t kEncodedBytes[%zu] = {", encodings.size());
    for (size_t i = 0; i < encodings.size(); ++i)
        std::fprintf(out, "%s0x%lX,", i % 8 ? " " : "\n    ", encodings[i].second);
    std::fprintf(out, "\n};\n");
    for (unsigned b = 0; b < 0x80; ++b)
        if (single[b] != long(b) || Encode(to, b) != long(b)) {
            std::fprintf(stderr, "make-cp932-table: byte 0x%X is not ASCII\n", b);
            return 1;
        }
    iconv_close(from);
    iconv_close(to);
    return std::fclose(out) == 0 ? 0 : 1;
}
