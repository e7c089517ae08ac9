// Whole-file writes that replace a file in one step, and whole-file reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_support.h"

using storetest::TempFolder;
using namespace base;
using basetest::contents;
using basetest::put;

TEST(AtomicFile, WriteCreatesThenReplacesLeavingNothingElse) {
    TempFolder folder;
    const std::string path = folder / "com-numbers";
    // Every byte value, a NUL among them, goes through unchanged.
    std::string binary;
    for (int i = 0; i < 256; ++i) binary.push_back(char(i));

    ASSERT_TRUE(writeFileAtomically(path, "first\n").ok());
    EXPECT_EQ(contents(path), "first\n");
    ASSERT_TRUE(writeFileAtomically(path, binary).ok());
    EXPECT_EQ(contents(path), binary);
    ASSERT_TRUE(writeFileAtomically(path, "").ok());
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(folder.entries(), std::set<std::string>{"com-numbers"});
}

TEST(AtomicFile, KeepAsBadMovesTheOldFileAside) {
    TempFolder folder;
    const std::string path = folder / "settings.reg";
    put(path, "garbage");
    put(path + ".bad", "older garbage");

    ASSERT_TRUE(writeFileAtomically(path, "new", OldFile::KeepAsBad).ok());
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(contents(path + ".bad"), "garbage");

    // No old file: nothing to keep, and no failure.
    const std::string fresh = folder / "fresh";
    ASSERT_TRUE(writeFileAtomically(fresh, "x", OldFile::KeepAsBad).ok());
    EXPECT_EQ(contents(fresh), "x");
    EXPECT_FALSE(std::filesystem::exists(fresh + ".bad"));
    EXPECT_TRUE(keepAsBad(folder / "nothing-here").ok());
}

// Each failure names its kind and the file, removes the temporary file and
// leaves what was there untouched.
TEST(AtomicFile, FailuresLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        void (*prepare)(const TempFolder&);
        const char* target;
        OldFile old;
        FileError error;
    };
    const Case cases[] = {
        {"folder missing", [](const TempFolder&) {}, "no-such-folder/file", OldFile::Drop, FileError::TempFile},
        {"target is a folder",
         [](const TempFolder& f) { std::filesystem::create_directory(f / "file"); }, "file", OldFile::Drop,
         FileError::NotAFile},
        {"NAME.bad is a folder that is not empty",
         [](const TempFolder& f) {
             put(f / "file", "old");
             std::filesystem::create_directories(f / "file.bad/inside");
         },
         "file", OldFile::KeepAsBad, FileError::KeepAside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.prepare(folder);
        const auto before = folder.entries();
        const std::string target = folder / c.target;

        const FileStatus status = writeFileAtomically(target, "new", c.old);
        EXPECT_EQ(status.error, c.error);
        EXPECT_NE(status.reason.find(target), std::string::npos) << status.reason;
        EXPECT_EQ(folder.entries(), before);
        if (std::filesystem::is_regular_file(target)) {
            EXPECT_EQ(contents(target), "old");
        }
    }
}

TEST(AtomicFile, ReadTellsMissingFromUnreadable) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "a-folder");
    EXPECT_EQ(readWholeFile(folder / "absent").status.error, FileError::Missing);
    EXPECT_EQ(readWholeFile(folder / "absent/below").status.error, FileError::Missing);
    EXPECT_EQ(readWholeFile(folder / "a-folder").status.error, FileError::NotAFile);
    put(folder / "file", "text");
    EXPECT_EQ(readWholeFile(folder / "file/below").status.error, FileError::Unreadable);
    EXPECT_EQ(contents(folder / "file"), "text");
}
