#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Exceptions.h"
#include "Files.h"
#include "TempDir.h"

namespace {

constexpr size_t kCap = 1 << 20;

// The file's lines; ends, when given, gets how each ended: 'n' LF, 'w' CR LF, 'r' CR, '.' none.
std::vector<std::string> ReadAllLines(const std::string& path, size_t cap = kCap,
                                      std::string* ends = nullptr) {
    TTextFileReader reader(path, cap);
    std::vector<std::string> lines;
    std::string line;
    while (!reader.Eof()) {
        reader.ReadLine(line);
        lines.push_back(line);
        if (ends) *ends += ".nwr"[static_cast<int>(reader.LineEnd())];
    }
    return lines;
}

template <typename Exception, typename Body>
std::string MessageOf(Body body) {
    try {
        body();
    } catch (const Exception& error) {
        return error.what();
    }
    return "no exception";
}

TEST(TextFileReader, SplitsLinesAsATextFile) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::string ends;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"a", {"a"}, "."},
        {"a\n", {"a"}, "n"},
        {"a\r\nb", {"a", "b"}, "w."},
        {"a\n\nb\n", {"a", "", "b"}, "nnn"},
        {"\r\n", {""}, "w"},
        {"a\rb\rc\r", {"a", "b", "c"}, "rrr"},                  // an old Mac editor's
        {"a\rb\r\n\rc\nd", {"a", "b", "", "c", "d"}, "rwrn."},  // mixed
        {"a\r\r\nb", {"a", "", "b"}, "rw."},
        {"a\n\r", {"a", ""}, "nr"},
        {"a\n\x1A"
         "b\nc\n",
         {"a"},
         "n"},  // Ctrl-Z at the start of a line ends the file
        {"a\r\x1A"
         "b\rc\r",
         {"a"},
         "r"},
        {"\x1A", {}, ""},
        {"a\x1A"
         "b\n\x1A",
         {"a\x1A"
          "b"},
         "n"},  // inside a line it is just a byte
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}, "n."},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        std::string ends;
        EXPECT_EQ(ReadAllLines(dir.Write("t.txt", c.bytes), kCap, &ends), c.lines)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(ends, c.ends) << testing::PrintToString(c.bytes);
    }
}

TEST(TextFileReader, ReadsLinesLongerThanItsBuffer) {
    TTempDir dir;
    const std::string longLine(300000, 'x');
    const std::string crLine = std::string(70000, 'y') + "\r" + std::string(70000, 'z');
    const auto lines = ReadAllLines(dir.Write("t.txt", longLine + "\r\n" + crLine + "\nend"));
    EXPECT_EQ(lines, (std::vector<std::string>{longLine, std::string(70000, 'y'),
                                               std::string(70000, 'z'), "end"}));
    // A CR LF or a lone CR around the edge of the reader's 64 KiB buffer.
    for (size_t length = 65533; length <= 65537; ++length) {
        const std::string line(length, 'a');
        for (const char* end : {"\r\n", "\r", "\n"}) {
            std::string ends;
            const auto read = ReadAllLines(dir.Write("t.txt", line + end + "b"), kCap, &ends);
            EXPECT_EQ(read, (std::vector<std::string>{line, "b"})) << length << " " << end;
            EXPECT_EQ(ends, std::string(end[1] ? "w" : end[0] == '\r' ? "r" : "n") + ".");
        }
    }
}

// Nothing that is not a regular file is read, and nothing makes the open wait: a FIFO
// without a writer would block an open for reading for ever. Each counts as missing.
TEST(Files, OnlyRegularFilesAreOpened) {
    TTempDir dir;
    const std::string fifo = dir.Path() + "/story.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.Path() + "/zero.txt";
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(dir.Path() + "/folder.wav");
    const std::string nul = dir.Write("a", "") + std::string(1, '\0') + ".bmp";
    struct Case {
        std::string Path, Message;
    };
    const Case cases[] = {
        {fifo, fifo + ": not a regular file"},
        {zero, zero + ": not a regular file"},
        {dir.Path() + "/folder.wav", dir.Path() + "/folder.wav: not a regular file"},
        {dir.Path() + "/missing.mid", dir.Path() + "/missing.mid: file not found"},
        {dir.Path() + "/x.txt/y", dir.Path() + "/x.txt/y: file not found"},
        // Cut at the NUL, the name would open the file "a".
        {nul, dir.Path() + "/a\\0.bmp: file not found (a file name cannot hold a NUL byte)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf<EFOpenError>([&] { TInputFile file(c.Path); }), c.Message);
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(c.Path, 100); }), c.Message);
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadAllLines(c.Path); }), c.Message);
        EXPECT_FALSE(FileExists(c.Path)) << c.Path;
    }
    EXPECT_EQ(
        MessageOf<EFOpenError>([&] { ReadPictureFile(std::string("dat\\x\0.bmp", 10), 100); }),
        "Cannot open the picture file \"dat/x\\0.bmp\": file not found (a file name cannot "
        "hold a NUL byte)");
}

TEST(TextFileReader, AFileOverItsCapIsAnErrorNamingFileAndCap) {
    TTempDir dir;
    const std::string path = dir.Write("story.txt", std::string(kCap, 'x') + "\n");
    EXPECT_EQ(MessageOf<EInOutError>([&] { ReadAllLines(path); }),
              path + ": larger than 1 MiB (1048576 bytes)");
    EXPECT_EQ(ReadAllLines(path, kCap + 1).size(), 1u);
}

TEST(Files, FileExistsIsTrueForRegularFilesOnly) {
    TTempDir dir;
    EXPECT_TRUE(FileExists(dir.Write("a.txt", "")));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path() + "/b.txt"));
    EXPECT_FALSE(FileExists(""));
}

TEST(Files, ReadFileBytesReadsWholeFilesUpToTheCap) {
    TTempDir dir;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string path = dir.Write("data.bin", bytes);
    const std::vector<uint8_t> read = ReadFileBytes(path, bytes.size());
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);

    EXPECT_NE(MessageOf<EInOutError>([&] { ReadFileBytes(path, bytes.size() - 1); }).find(path),
              std::string::npos);
    const std::string missing = dir.Path() + "/missing.bmp";
    EXPECT_TRUE(ReadFileBytes(dir.Write("empty", ""), 0).empty());
}

TEST(Files, NativePathTurnsDataNamesIntoPathsToOpen) {
    TTempDir dir;
    const std::string hyouUtf8 = "表";
    const std::string hyouSjis = "\x95\x5C";
    std::filesystem::create_directory(dir.Path() + "/dat");
    dir.Write("dat/" + hyouUtf8 + ".bmp", "");   // stored under its UTF-8 name
    dir.Write("dat/" + hyouSjis + "2.bmp", "");  // stored under its raw CP932 bytes
    const std::string root = dir.Path() + "\\dat\\";
    const std::string base = dir.Path() + "/dat/";
    struct Case {
        std::string sjisName, expected;
    };
    const Case cases[] = {
        {root + hyouSjis + ".bmp", base + hyouUtf8 + ".bmp"},    // '\' inside 表 stays
        {root + hyouSjis + "2.bmp", base + hyouSjis + "2.bmp"},  // only the raw name exists
        {root + hyouSjis + "3.bmp", base + hyouUtf8 + "3.bmp"},  // neither: the UTF-8 name
        {root + "\x80x.bmp", base + "\x80x.bmp"},                // not CP932: the raw bytes
        {"dat\\story.txt", "dat/story.txt"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NativePath(c.sjisName), c.expected);
    EXPECT_TRUE(FileExists(NativePath(root + hyouSjis + ".bmp")));
    EXPECT_TRUE(FileExists(NativePath(root + hyouSjis + "2.bmp")));
}

// Messages show the story's names with "/" and in UTF-8, whether or not the file exists.
TEST(Files, ShownNameUsesSlashesAndUtf8) {
    EXPECT_EQ(ShownName("dat\\back.bmp"), "dat/back.bmp");
    EXPECT_EQ(ShownName("dat\\\x95\x5C.bmp"), "dat/表.bmp");  // the '\' inside 表 stays
}

}  // namespace
