// The browser build converts CP932 with tables made from this machine's iconv; here every
// code is checked against the desktop's own conversion (iconv), both ways.
#include <gtest/gtest.h>

#include <string>

#include "Cp932Table.h"
#include "ShiftJis.h"

namespace {

std::string Utf8Of(char32_t code) {
    std::string out;
    AppendUtf8(code, out);
    return out;
}

// What the table makes of bytes that are one character at most: its UTF-8, or empty.
std::string TableText(const std::string& bytes, size_t& taken) {
    std::string out;
    taken = Cp932TableToUtf8(bytes, 0, out);
    return out;
}

TEST(Cp932Table, EveryByteAndPairDecodesAsTheDesktopDoes) {
    int characters = 0;
    for (int lead = 0; lead < 256; ++lead) {
        const std::string one(1, char(lead));
        std::string desktop;
        size_t taken = 0;
        const std::string table = TableText(one, taken);
        if (Cp932ToUtf8Strict(one, desktop)) {
            EXPECT_EQ(taken, 1u) << std::hex << lead;
            EXPECT_EQ(table, desktop) << std::hex << lead;
            ++characters;
            continue;
        }
        EXPECT_EQ(taken, 0u) << std::hex << lead;
        for (int trail = 0; trail < 256; ++trail) {
            const std::string two = one + char(trail);
            desktop.clear();
            // The first byte alone is no character, so a valid pair is one character.
            const bool valid = Cp932ToUtf8Strict(two, desktop);
            const std::string pair = TableText(two, taken);
            EXPECT_EQ(taken, valid ? 2u : 0u) << std::hex << lead << ' ' << trail;
            if (valid) {
                EXPECT_EQ(pair, desktop) << std::hex << lead << ' ' << trail;
                ++characters;
            }
        }
    }
    // ASCII, the half-width katakana and the double-byte codes: the code page is all there.
    EXPECT_GT(characters, 9000);
}

TEST(Cp932Table, EveryCodePointEncodesAsTheDesktopDoes) {
    constexpr uint16_t kNone = 0xFFFF;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const std::string desktop = Utf8ToCp932(Utf8Of(code));
        const uint16_t table = Cp932TableCode(code, kNone);
        std::string bytes;
        if (table > 0xFF && table != kNone) bytes += char(table >> 8);
        if (table != kNone) bytes += char(table & 0xFF);
        // The desktop marks a character without a code with '?' and drops the tag characters.
        if (table == kNone)
            ASSERT_TRUE(desktop == "?" || desktop.empty()) << std::hex << uint32_t(code);
        else
            ASSERT_EQ(bytes, desktop) << std::hex << uint32_t(code);
    }
}

}  // namespace
