/*
 * Checks where state and configuration files go, how a file is replaced without leaving
 * half-written copies, and the checksum text. The folder test changes environment variables; the
 * write tests work on real files in a temporary folder, with a real lock standing for a second
 * writer.
 */
#include "Storage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "Exceptions.h"
#include "Files.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {
std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path.string(), 4096);
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

// The base folder counts only as an absolute path; otherwise the folder lies under $HOME.
TEST(Storage, TheFoldersFollowTheBaseDirectoryRules) {
    struct TCase {
        TStoreKind Kind;
        const char* Base;  // the XDG variable, nullptr for unset
        const char* Home;
        const char* Folder;
    };
    const TCase cases[] = {
        {TStoreKind::State, "/s", "/h", "/s/zanbolo"},
        {TStoreKind::State, nullptr, "/h", "/h/.local/state/zanbolo"},
        {TStoreKind::State, "", "/h", "/h/.local/state/zanbolo"},
        {TStoreKind::State, "relative/s", "/h", "/h/.local/state/zanbolo"},
        {TStoreKind::Config, "/c", "/h", "/c/zanbolo"},
        {TStoreKind::Config, nullptr, "/h", "/h/.config/zanbolo"},
        {TStoreKind::Config, "./c", "/h", "/h/.config/zanbolo"},
    };
    for (const TCase& c : cases) {
        const bool state = c.Kind == TStoreKind::State;
        // Both variables are held by named objects so that they last until StoreFolder has read
        // them; the settings of whoever runs the test must not decide the result.
        TScopedEnv base(state ? "XDG_STATE_HOME" : "XDG_CONFIG_HOME", c.Base);
        TScopedEnv home("HOME", c.Home);
        EXPECT_EQ(StoreFolder(c.Kind), c.Folder) << (c.Base ? c.Base : "(unset)");
    }
}

TEST(Storage, AFileIsReplacedWholeAndAFailedWriteLeavesTheOldOneAndNoOther) {
    TTempDir dir;
    // Neither a nor b exists yet: the first write has to create both.
    const fs::path file = fs::path(dir.Path()) / "a/b/place";
    WriteFileAtomically(file.string(), "first\n");
    EXPECT_EQ(ReadText(file), "first\n");
    // The mask leaves the read, write and execute bits, so this asks for exactly 0700: nobody but
    // the owner may enter.
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    WriteFileAtomically(file.string(), "second\n");
    EXPECT_EQ(ReadText(file), "second\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1)
        << "no copy is left beside it";

    // A folder where the file should go: the new copy cannot replace it and is removed.
    const fs::path folder = fs::path(dir.Path()) / "a/b/folder";
    fs::create_directory(folder);
    // Caught by hand instead of with EXPECT_THROW, because the message has to name the path and
    // the system's reason.
    try {
        WriteFileAtomically(folder.string(), "x");
        ADD_FAILURE() << "a folder was replaced";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), folder.string() + ": cannot replace the file: Is a directory");
    }
    EXPECT_TRUE(fs::is_directory(folder));
    // The two entries are place and folder; a third would be the copy left by the failed write.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              2);
    // A file where a folder should be.
    EXPECT_THROW(WriteFileAtomically((file / "under").string(), "x"), EInOutError);
}

// A write removes the copies a killed writer left beside the file, but not the copy another
// writer holds (locked) or has just made, nor other files.
TEST(Storage, AWriteRemovesTheCopiesKilledWritersLeft) {
    TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "place";
    const auto make = [&](const std::string& name, bool old) {
        const fs::path path = fs::path(dir.Path()) / name;
        WriteFileAtomically(path.string(), "x");
        // Set back ten seconds, since a fresh copy may belong to a writer that has not locked it
        // yet.
        if (old) fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(10));
        return path;
    };
    // Each file that must stay differs from the first in one respect: held is locked, young is
    // new, other has five characters after the dot instead of six, and otherFile belongs to
    // another name.
    const fs::path left = make("place.Ab3xYz", true), held = make("place.Held00", true),
                   young = make("place.New000", false), other = make("place.Ab3xY", true),
                   otherFile = make("volume.Ab3xYz", true);
    // flock ties the lock to this open file, not to the process, so the writer's own attempt
    // conflicts with it even from the same process. It must stay open until the write is done.
    const int lock = open(held.c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    WriteFileAtomically(file.string(), "new\n");
    close(lock);
    EXPECT_FALSE(fs::exists(left));
    for (const fs::path& kept : {held, young, other, otherFile}) EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(ReadText(file), "new\n");
}

TEST(Storage, TheChecksumTellsEveryByteAndIsSixteenHexDigits) {
    EXPECT_EQ(ChecksumText("", 0), "cbf29ce484222325");  // the FNV-1a offset basis
    // One round of FNV-1a: the basis ends in 25, XOR with 'a' (61) makes that 44, and the product
    // with the prime is kept to 64 bits.
    EXPECT_EQ(ChecksumText("a", 1), "af63dc4c8601ec8c");
    EXPECT_NE(ChecksumText("page one\n", 9), ChecksumText("page onf\n", 9));
}
