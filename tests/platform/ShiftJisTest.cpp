#include <gtest/gtest.h>
#include <iconv.h>

#include "ShiftJis.h"

namespace {

// CP932 bytes of a few characters the tests need.
const std::string kHyou = "\x95\x5C";         // 表: its second byte is '\'
const std::string kSo = "\x83\x5C";           // ソ: likewise
const std::string kWideAt = "\x81\x97";       // ＠
const std::string kGuu = "\x83\x4F\x81\x5B";  // グー

TEST(ShiftJis, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(c)), lead) << c;
    }
}

TEST(ShiftJis, FindNeverMatchesInsideADoubleByteCharacter) {
    struct Case {
        std::string text, pattern;
        size_t expected;
    };
    const Case cases[] = {
        {"a\\b", "\\", 1},
        {kHyou + kSo, "\\", std::string::npos},
        {kHyou + "\\", "\\", 2},
        {kWideSpace + "@", "@", 2},
        {"x" + kWideSpace, "@", std::string::npos},
        {"a//b//", "//", 1},
        {"ab\x81", "\x81", 2},  // a lone lead byte at the end is a character of its own
        {"ab", "abc", std::string::npos},
        {"", "//", std::string::npos},
        {"abc", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SjisFind(c.text, c.pattern), c.expected) << c.text;
    EXPECT_EQ(SjisFind("a/a/a", "a", 1), 2u);
}

TEST(ShiftJis, ReplaceAllLeavesDoubleByteCharactersAlone) {
    EXPECT_EQ(SjisReplaceAll("a" + kWideSpace + "b" + kWideSpace, kWideSpace, " "), "a b ");
    EXPECT_EQ(SjisReplaceAll(kHyou + "\\", "\\", "/"), kHyou + "/");
    EXPECT_EQ(SjisReplaceAll(kWideSpace + "@", "@", "#"), kWideSpace + "#");
    EXPECT_EQ(SjisReplaceAll("    ", "  ", " "), "  ");  // no rescan of what was replaced
    EXPECT_EQ(SjisReplaceAll("abc", "", "x"), "abc");
}

TEST(ShiftJis, SplitKeepsEmptyPieces) {
    struct Case {
        std::string text, separator;
        TStringDynArray expected;
    };
    const Case cases[] = {
        {"a//b//", "//", {"a", "b", ""}},
        {"", "//", {""}},
        {"a//b//c", "//", {"a", "b", "c"}},
        {"no comment", "//", {"no comment"}},
        {kHyou + " x", " ", {kHyou, "x"}},
        {"x" + kWideSpace + "y", "@", {"x" + kWideSpace + "y"}},
        {"ab\x81", "//", {"ab\x81"}},  // a lone lead byte at the end stays in the last piece
        {"a", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SjisSplit(c.text, c.separator), c.expected) << c.text;
}

TEST(ShiftJis, TrimBlanksCutsEveryByteUpTo32AtBothEnds) {
    EXPECT_EQ(TrimBlanks(" \t\x01 a b\x1F\r "), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks(""), "");
    EXPECT_EQ(TrimBlanks(kWideSpace), kWideSpace);  // the caller turns it into a space first
}

TEST(ShiftJis, CommandWordsFoldOnlyAsciiLetters) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"#goto", "#GOTO", true},
        {"#Midi", "#midi", true},
        {"#midi", "#midi2", false},
        {"\x81\x94goto", "#goto", false},                 // ＃goto
        {"\x82\x6C\x82\x68", "\x82\x8D\x82\x89", false},  // ＭＩ / ｍｉ
        {"\x83\x41", "\x83\x61", false},  // ア / ヂ: second bytes 'A' / 'a' are not letters here
        {"#" + kGuu, "#" + kGuu, true},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameCommandWord(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(ShiftJis, ConvertsToUtf8AndBack) {
    struct Case {
        std::string cp932, utf8;
    };
    const Case cases[] = {
        {kGuu, "グー"},
        {kHyou + kSo, "表ソ"},
        {"dat\\x~", "dat\\x~"},  // 0x5C stays a backslash and 0x7E a tilde
        {kWideSpace + kWideAt, "　＠"},
        {"\xB1\xDF", "ｱﾟ"},  // half-width katakana
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
        std::string strict;
        EXPECT_TRUE(Cp932ToUtf8Strict(c.cp932, strict));
        EXPECT_EQ(strict, c.utf8);
        EXPECT_TRUE(IsValidCp932(c.cp932));
    }
}

TEST(ShiftJis, InvalidCp932IsReplacedFoundAndRefusedWhenStrict) {
    struct Case {
        std::string cp932, display;
        size_t firstInvalid;
    };
    const Case cases[] = {
        {"a\x80z", "a\uFFFDz", 1},
        {"a\xFF", "a\uFFFD", 1},
        {"ab\x81", "ab\uFFFD", 2},               // a lone lead byte at the end
        {"\x81\x20x", "\uFFFD x", 0},            // a lead byte before a byte that cannot follow
        {"\x85\x40x" + kGuu, "\uFFFDxグー", 0},  // a pair that maps to no character
        {std::string("a\0b", 3), std::string("a\0b", 3), std::string::npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.display) << c.display;
        EXPECT_EQ(FindInvalidCp932(c.cp932), c.firstInvalid) << c.display;
        std::string strict = "unchanged";
        EXPECT_EQ(Cp932ToUtf8Strict(c.cp932, strict), c.firstInvalid == std::string::npos);
        if (c.firstInvalid != std::string::npos) {
            EXPECT_EQ(strict, "unchanged");
        }
    }
}

TEST(ShiftJis, Utf8WithoutACp932CodeBecomesAQuestionMark) {
    EXPECT_EQ(Utf8ToCp932("\xF0\x9F\x98\x80"
                          "a"),
              "?a");                        // an emoji
    EXPECT_EQ(Utf8ToCp932("a\xC3"), "a?");  // a cut sequence
    EXPECT_EQ(Utf8ToCp932("\x80\x80x"), "??x");
}

// The conversion goes through text without asking iconv; it must give what iconv gives, one-way
// mappings (U+301C WAVE DASH to 0x8160) and the tag characters it drops (U+E0000) included.
TEST(ShiftJis, Utf8ToCp932AgreesWithIconvOnEveryCharacter) {
    const iconv_t iconv932 = iconv_open("CP932", "UTF-8");
    ASSERT_NE(iconv932, reinterpret_cast<iconv_t>(-1));
    size_t converted = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        std::string utf8;
        AppendUtf8(code, utf8);
        char out[8];
        char* in = utf8.data();
        char* outPtr = out;
        size_t inLeft = utf8.size(), outLeft = sizeof out;
        iconv(iconv932, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(iconv932, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        const std::string expected = ok ? std::string(out, outPtr) : "?";
        converted += ok;
        // Checked with neighbours: the conversion carries no state from one character on.
        if (Utf8ToCp932("a" + utf8 + "b") != "a" + expected + "b") {
            ADD_FAILURE() << "U+" << std::hex << unsigned(code) << ": "
                          << testing::PrintToString(Utf8ToCp932(utf8)) << ", iconv "
                          << testing::PrintToString(expected);
        }
    }
    iconv_close(iconv932);
    EXPECT_GT(converted, 7000u);
}

}  // namespace

TEST(ShiftJis, Utf8CharLengthTakesOnlyWellFormedCharacters) {
    struct Case {
        std::string bytes;
        size_t length;
        char32_t code;
    };
    const Case cases[] = {
        {"a", 1, U'a'},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xE3\x81\x82", 3, U'\u3042'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"\xC0\xAF", 0, 0},          // an overlong '/'
        {"\xE0\x80\xAF", 0, 0},      // and again in three bytes
        {"\xED\xA0\x80", 0, 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xE3\x81", 0, 0},          // cut
        {"\x80", 0, 0},              // a stray continuation byte
        {"\x82\xA0", 0, 0},          // Shift-JIS
    };
    for (const Case& c : cases) {
        char32_t code = 0;
        EXPECT_EQ(Utf8CharLength(c.bytes, 0, &code), c.length) << testing::PrintToString(c.bytes);
        if (c.length) {
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST(ShiftJis, IsUtf8TakesTheWholeText) {
    EXPECT_TRUE(IsUtf8(""));
    EXPECT_TRUE(IsUtf8("dat/a.mid"));
    EXPECT_TRUE(IsUtf8("dat/\xE5\x8F\xB3.bmp"));  // dat/右.bmp
    EXPECT_FALSE(IsUtf8("dat/\x89\x45.bmp"));     // the same name in Shift-JIS
    EXPECT_FALSE(IsUtf8("ok\xE5\x8F"));           // a character cut at the end
}
