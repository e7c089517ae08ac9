// What only the registry backend does: the user's key first, the machine's
// key read (never written) while the user has none, and a user's key created
// from the machine's values. The value rules themselves run on every backend
// in settings_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scratch_registry.h"
#include "store/settings.h"
#include "store/win32/registry_backend.h"

using namespace store;
using storetest::ScratchRegistry;

namespace {

constexpr wchar_t Key[] = L"Software\\VELDO\\QX530RM2Config";

// Writes values straight into the key below root, as an earlier installation
// or the user's last run left them.
void plant(HKEY root, std::optional<DWORD> commNo, std::optional<std::wstring> baud) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(root, Key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    if (commNo)
        ::RegSetValueExW(key, L"ScanCommNo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*commNo), sizeof(DWORD));
    if (baud)
        ::RegSetValueExW(key, L"ScanBaudRate", 0, REG_SZ, reinterpret_cast<const BYTE*>(baud->c_str()),
                         DWORD((baud->size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

std::optional<DWORD> dwordIn(HKEY root, const wchar_t* name) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (::RegGetValueW(root, Key, name, RRF_RT_ANY, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

bool keyExists(HKEY root) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, Key, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

class RegistryBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.ok()); }
    ScratchRegistry scratch;
    RegistryBackend backend{scratch.user(), scratch.machine()};
};

TEST_F(RegistryBackendTest, WhichKeyTheLoadReads) {
    struct Case {
        const char* name;
        std::optional<DWORD> user;      // ScanCommNo in the user's key; nullopt: no key at all
        std::optional<DWORD> machine;   // the same under the machine's key
        int32_t loaded;                 // ScanCommNo after the load
        bool stopped;                   // the load says it could not open a key
    };
    const Case cases[] = {
        {"neither key: defaults", std::nullopt, std::nullopt, 0, true},
        {"machine only: its values", std::nullopt, 7, 7, false},
        {"user only", 4, std::nullopt, 4, false},
        {"both: the user's wins", 4, 7, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchRegistry fresh;
        ASSERT_TRUE(fresh.ok());
        if (c.user) plant(fresh.user(), c.user, std::nullopt);
        if (c.machine) plant(fresh.machine(), c.machine, std::nullopt);
        RegistryBackend b(fresh.user(), fresh.machine());
        const LoadResult load = loadSettings(b);
        EXPECT_EQ(load.settings.scanCommNo, c.loaded);
        EXPECT_EQ(load.stoppedBy.has_value(), c.stopped);
        // A load creates nothing anywhere.
        EXPECT_EQ(keyExists(fresh.user()), c.user.has_value());
    }
}

TEST_F(RegistryBackendTest, TheMachineKeyIsNeverWritten) {
    plant(scratch.machine(), 7, L"9600,n,8,1");
    // Read through open(): a write there is refused, not made.
    auto machineKey = backend.open();
    ASSERT_TRUE(machineKey) << machineKey.failure().reason;
    const Status refused = machineKey.value()->writeInteger("ScanCommNo", 2);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().error, StoreError::Unwritable);

    // A save goes to the user's key, which starts with the machine's values,
    // so the value the save did not touch is still there afterwards.
    StoredSettings settings;
    settings.languageFlag = "ChineseGB";
    ASSERT_TRUE(saveLanguage(backend, settings));
    EXPECT_EQ(dwordIn(scratch.machine(), L"ScanCommNo"), 7u);
    EXPECT_EQ(dwordIn(scratch.user(), L"ScanCommNo"), 7u);
    const LoadResult load = loadSettings(backend);
    EXPECT_EQ(load.settings.scanCommNo, 7);
    EXPECT_EQ(load.settings.scanBaudRate, "9600,n,8,1");
    EXPECT_EQ(load.settings.languageFlag, "ChineseGB");

    // From now on the user's key alone counts.
    plant(scratch.machine(), 9, std::nullopt);
    EXPECT_EQ(loadSettings(backend).settings.scanCommNo, 7);
}

TEST_F(RegistryBackendTest, TextsKeepCharactersBeyondAscii) {
    auto key = backend.openOrCreate();
    ASSERT_TRUE(key) << key.failure().reason;
    const std::string card = "卡 Ä\"\\x";
    ASSERT_TRUE(key.value()->writeString("ScanCardID", card));
    auto read = backend.open().value()->readString("ScanCardID");
    ASSERT_TRUE(read) << read.failure().reason;
    EXPECT_EQ(read.value(), card);
}

} // namespace
