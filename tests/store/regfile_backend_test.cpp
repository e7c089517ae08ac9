// The file backend on files as they may be found: damaged, in the way, or
// read while another save replaces them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/atomic_file.h"
#include "store/regfile_backend.h"
#include "store/settings.h"
#include "temp_folder.h"

using namespace store;
using storetest::TempFolder;

namespace {

// The same key path the backend's settings.reg must contain for open() to find the key.
const std::string KeyLine = "[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n";

// Binary mode keeps "\n" as written, so the file holds exactly the given bytes.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Drops the read status; ReplaceIsAtomic checks it separately.
std::string contents(const std::string& path) { return base::readWholeFile(path).text; }

} // namespace

// A missing file and a file without this key both give KeyMissing, a file that does not parse
// gives Unreadable, and the key path matches in any letter case.
TEST(RegFileBackend, OpenTellsWhyThereIsNoKey) {
    struct Case {
        const char* name;
        std::optional<std::string> file;   // nullopt: no settings.reg
        std::optional<StoreError> error;    // nullopt: opens
    };
    const Case cases[] = {
        {"no file", std::nullopt, StoreError::KeyMissing},
        {"another key only", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"ScanCommNo\"=dword:3\n",
         StoreError::KeyMissing},
        {"no header", KeyLine + "\"ScanCommNo\"=dword:00000003\n", StoreError::Unreadable},
        {"key path in other letter case", "REGEDIT4\n[hkey_local_machine\\software\\veldo\\qx530rm2config]\n",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // With no file given, settings.reg is never created.
        if (c.file) put(folder / "settings.reg", *c.file);
        RegFileBackend backend(folder.path());
        auto key = backend.open();
        EXPECT_EQ(key.ok(), !c.error);
        if (!key && c.error) {
            EXPECT_EQ(key.failure().error, *c.error);
        }
        // A load, whatever it finds, writes nothing.
        (void)loadSettings(backend);
        // One entry if a file was put, none otherwise: the load neither creates settings.reg nor
        // leaves a copy or temporary file beside it.
        EXPECT_EQ(folder.entries().size(), c.file ? 1u : 0u);
        if (c.file) {
            EXPECT_EQ(contents(folder / "settings.reg"), *c.file);
        }
    }
}

TEST(RegFileBackend, UnparsableFileIsKeptAsBadByTheFirstCommitOnly) {
    TempFolder folder;
    // The text ends inside an open quote, so the file does not parse.
    const std::string broken = "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"1";
    put(folder / "settings.reg", broken);
    RegFileBackend backend(folder.path());

    StoredSettings settings;
    settings.languageFlag = "ChineseGB";
    // Saving over an unparsable file succeeds; that file's text is first copied to
    // settings.reg.bad.
    ASSERT_TRUE(saveLanguage(backend, settings));
    EXPECT_EQ(contents(folder / "settings.reg.bad"), broken);
    const LoadResult loaded = loadSettings(backend);
    EXPECT_EQ(loaded.settings.languageFlag, "ChineseGB");
    // The broken file's values are lost, so the card ID is the default "00000000".
    EXPECT_EQ(loaded.settings.scanCardID, "00000000");

    settings.languageFlag = "English";
    ASSERT_TRUE(saveLanguage(backend, settings));
    // This commit finds a parsable settings.reg, so settings.reg.bad still holds the first broken
    // text.
    EXPECT_EQ(contents(folder / "settings.reg.bad"), broken);
}

// Each case leaves something in the way before the backend is made; the save must fail with a
// reason and leave the top-level entries unchanged.
TEST(RegFileBackend, SaveFailuresAreReturnedAndChangeNothing) {
    struct Case {
        const char* name;
        void (*prepare)(const TempFolder&);
        std::string folder;   // below the temporary folder
        StoreError error;
    };
    const Case cases[] = {
        {"plain file where the folder should be", [](const TempFolder& f) { put(f / "VELDO", "not a folder"); },
         "VELDO/QX530RM2Config", StoreError::Unreadable},
        {"folder where the file should be",
         [](const TempFolder& f) { std::filesystem::create_directories(f / "settings.reg/inside"); }, "",
         StoreError::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.prepare(folder);
        const auto before = folder.entries();
        // An empty folder string means the temporary folder itself.
        RegFileBackend backend(c.folder.empty() ? folder.path() : folder / c.folder);
        const Status saved = saveCardID(backend, StoredSettings());
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.failure().error, c.error);
        EXPECT_FALSE(saved.failure().reason.empty());
        EXPECT_EQ(folder.entries(), before);
    }
}

TEST(RegFileBackend, CommitFailureIsReturned) {
    TempFolder folder;
    RegFileBackend backend(folder.path());
    // The key is opened while nothing is in the way, so the failure can only come at the commit.
    auto key = backend.openOrCreate();
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.value()->writeInteger("ScanCommNo", 3));
    // Something takes the file's place between the open and the commit.
    std::filesystem::create_directories(folder / "settings.reg/inside");
    const Status committed = key.value()->commit();
    ASSERT_FALSE(committed);
    // The obstacle appears after the open, so this is Unwritable, where the earlier save failures
    // were Unreadable.
    EXPECT_EQ(committed.failure().error, StoreError::Unwritable);
    // The failed commit leaves no temporary file behind.
    EXPECT_EQ(folder.entries(), std::set<std::string>{"settings.reg"});
}

// A reader never sees a torn or mixed file while another key replaces it.
TEST(RegFileBackend, ReplaceIsAtomic) {
    TempFolder folder;
    RegFileBackend backend(folder.path());
    const std::string path = backend.filePath();
    // Two versions of different lengths, so that a torn or mixed file shows.
    auto version = [&](char fill, std::size_t length) {
        auto key = backend.openOrCreate();
        EXPECT_TRUE(key);
        EXPECT_TRUE(key.value()->writeString("ScanCardID", std::string(length, fill)));
        return std::move(key).value();
    };
    // Both keys are opened before either commits, and each keeps its own contents through repeated
    // commits.
    auto first = version('a', 6000);
    auto second = version('b', 2500);
    ASSERT_TRUE(first->commit());
    const std::string textA = contents(path);
    ASSERT_TRUE(second->commit());
    const std::string textB = contents(path);
    ASSERT_NE(textA, textB);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Even values of i commit second and odd ones first, so the file alternates between the
        // two texts.
        for (int i = 0; i < 300; ++i) (void)(i % 2 ? first : second)->commit();
        done = true;
    });
    int reads = 0, mixed = 0;
    while (!done) {
        const base::FileContents seen = base::readWholeFile(path);
        ++reads;
        // A failed read counts too: the file must exist throughout each replacement.
        if (!seen.status.ok() || (seen.text != textA && seen.text != textB)) ++mixed;
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
    // Otherwise the loop never read the file and the check above proves nothing.
    EXPECT_GT(reads, 0);
    // No temporary or backup file is left after the commits.
    EXPECT_EQ(folder.entries(), std::set<std::string>{"settings.reg"});
}
