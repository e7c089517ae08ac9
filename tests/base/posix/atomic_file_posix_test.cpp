// Whole-file writes on POSIX: modes, symbolic links and what is not a file.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "../file_support.h"

using storetest::TempFolder;
using namespace base;
using basetest::contents;
using basetest::put;

// A replaced file keeps its mode; a symbolic link stays a link and the file
// it leads to is replaced, also through a relative link and a chain of them.
TEST(AtomicFile, ReplacingKeepsTheModeAndWritesThroughLinks) {
    TempFolder folder;
    const auto mode = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const std::string plain = folder / "plain";
    put(plain, "old");
    ::chmod(plain.c_str(), 0644);
    ASSERT_TRUE(writeFileAtomically(plain, "new").ok());
    EXPECT_EQ(contents(plain), "new");
    EXPECT_EQ(mode(plain), 0644u);
    // Its owner too, where this process may give a file away (the tests run as root).
    if (::chown(plain.c_str(), 65534, 65534) == 0) {
        ASSERT_TRUE(writeFileAtomically(plain, "newer").ok());
        struct stat info {};
        ASSERT_EQ(::stat(plain.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(mode(plain), 0644u);
    }

    std::filesystem::create_directory(folder / "real");
    const std::string target = folder / "real/settings.reg";
    put(target, "old");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink("real/settings.reg", folder / "hop");
    std::filesystem::create_symlink(folder / "hop", folder / "link");
    for (const char* name : {"link", "hop"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFileAtomically(folder / name, name, OldFile::KeepAsBad).ok());
        EXPECT_TRUE(std::filesystem::is_symlink(folder / name));
        EXPECT_EQ(contents(target), name);
        EXPECT_EQ(mode(target), 0640u);
    }
    EXPECT_EQ(contents(target + ".bad"), "link");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"hop", "link", "plain", "real"}));

    // A link to a file not there yet: the file is made where it leads.
    std::filesystem::create_symlink("real/fresh", folder / "dangling");
    ASSERT_TRUE(writeFileAtomically(folder / "dangling", "x").ok());
    EXPECT_EQ(contents(folder / "real/fresh"), "x");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));
}

// Where a link leads to no regular file, nothing is written and nothing
// moves.
TEST(AtomicFile, NoRegularFileAtTheEndOfTheLinksIsRefused) {
    struct Case {
        const char* name;
        void (*prepare)(const TempFolder&);
        OldFile old;
    };
    const Case cases[] = {
        {"a link to a folder",
         [](const TempFolder& f) {
             std::filesystem::create_directory(f / "elsewhere");
             std::filesystem::create_symlink("elsewhere", f / "file");
         },
         OldFile::Drop},
        {"a link to a device", [](const TempFolder& f) { std::filesystem::create_symlink("/dev/null", f / "file"); },
         OldFile::Drop},
        {"a pipe", [](const TempFolder& f) { ::mkfifo((f / "file").c_str(), 0644); }, OldFile::KeepAsBad},
        {"links in a circle", [](const TempFolder& f) { std::filesystem::create_symlink("file", f / "file"); },
         OldFile::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.prepare(folder);
        const auto before = folder.entries();
        const std::string target = folder / "file";
        const FileStatus status = writeFileAtomically(target, "new", c.old);
        EXPECT_EQ(status.error, FileError::NotAFile);
        EXPECT_NE(status.reason.find(target), std::string::npos) << status.reason;
        EXPECT_EQ(folder.entries(), before);
    }
}
