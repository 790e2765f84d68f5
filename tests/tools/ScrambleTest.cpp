/*
 * Runs the built mivo-scramble program through the shell and checks the files it leaves in a
 * scratch folder. One test scrambles twice and compares bytes, one loads the plain and the
 * scrambled script through TMivoScript and compares the stored lines, and one checks the exit
 * codes for failures. Where output is read back, exit code 0 is asserted first, so a failed run
 * stops the test there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MivoScript.h"
#include "ShiftJis.h"
#include "TempDir.h"

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs mivo-scramble and returns its exit code.
int Scramble(const std::string& in, const std::string& out) {
    // The quotes keep blanks in a path from splitting it, so no path may hold a single quote
    // itself.
    const std::string command = std::string("'") + ZANBOLO_BINARY_DIR + "/mivo-scramble' '" + in +
                                "' '" + out + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // A run killed by a signal has no exit code; -1 matches none of the expected ones.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScrambleTest, TwiceGivesTheOriginalBackByteForByte) {
    TTempDir dir;
    std::string every;
    // 37 is odd, so each round meets all 256 byte values once in mixed order: byte 7 gives 259 &
    // 0xFF = 3 in round 0.
    for (int round = 0; round < 3; ++round)
        for (int byte = 0; byte < 256; ++byte) every += char((byte * 37 + round) & 0xFF);
    const std::string plain = dir.Write("plain.txt", every);
    ASSERT_EQ(Scramble(plain, dir.Path() + "/once.txt"), 0);
    ASSERT_EQ(Scramble(dir.Path() + "/once.txt", dir.Path() + "/twice.txt"), 0);
    const std::string once = ReadBytes(dir.Path() + "/once.txt");
    EXPECT_NE(once, every);
    ASSERT_EQ(once.size(), every.size());
    for (size_t i = 0; i < every.size(); ++i) {
        // Control bytes (line ends, tabs, Ctrl-Z) stay where they are.
        if (static_cast<unsigned char>(every[i]) < 32) {
            EXPECT_EQ(once[i], every[i]) << i;
        }
    }
    EXPECT_EQ(ReadBytes(dir.Path() + "/twice.txt"), every);
}

TEST(ScrambleTest, AScrambledScriptLoadsToTheSameStoredLines) {
    TTempDir dir;
    std::string script;
    for (const char* line : {"// 物語", "#midi hill.mid // 曲", "\t　@表の道　続き", "表示//注", "",
                             "   ", "#goto @表の道", "a//b//c", "最後"})
        script += Utf8ToCp932(line) + "\r\n";
    script += "no line end";
    const std::string plain = dir.Write("plain.txt", script);
    const std::string scrambled = dir.Path() + "/scrambled.txt";
    ASSERT_EQ(Scramble(plain, scrambled), 0);
    const TMivoScript fromPlain(plain, false), fromScrambled(scrambled, true);
    ASSERT_EQ(fromPlain.Units().size(), 1u);
    ASSERT_EQ(fromScrambled.Units().size(), 1u);
    EXPECT_EQ(fromScrambled.Units()[0].Lines, fromPlain.Units()[0].Lines);
    // Nine listed lines and the unended one make ten; the closing copy is the eleventh.
    EXPECT_EQ(fromPlain.Units()[0].Count, 11);
    // Read without descrambling, the comment marks and labels are not found.
    EXPECT_NE(TMivoScript(scrambled, false).Units()[0].Lines, fromPlain.Units()[0].Lines);
}

TEST(ScrambleTest, BadCommandLinesAndMissingFilesFail) {
    TTempDir dir;
    const std::string in = dir.Write("in.txt", "a\n");
    EXPECT_EQ(Scramble(dir.Path() + "/missing.txt", dir.Path() + "/out.txt"), 1);
    EXPECT_EQ(Scramble(in, dir.Path() + "/no/such/folder/out.txt"), 1);
    // Built by hand because Scramble passes two names, and this run must lack the output name.
    const std::string command =
        std::string("'") + ZANBOLO_BINARY_DIR + "/mivo-scramble' '" + in + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
