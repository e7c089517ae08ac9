/*
 * Implements the settings backend over the Windows registry, using a per-user key that is seeded
 * from a machine key of the same path. open prefers the user key, opened writable, and falls back
 * to the machine key, opened only for reading. openOrCreate always works on the user key and
 * copies the machine's values into it when it had to create that key. RegistryKey reads through
 * one query that fetches a value's type and bytes and then checks the type. Its writes go straight
 * to the registry, so commit has nothing left to do.
 */
#include "store/win32/registry_backend.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "base/text_win32.h"

namespace store {

namespace {

// Built piece by piece: GCC 12 warns (wrongly, -Wrestrict) about "\"" + text.
std::string quoted(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 2);
    text += '"';
    text += name;
    text += '"';
    return text;
}

// Owns an open registry key.
class KeyHandle {
public:
    // Move-only owner. The move constructor empties the source so that only one owner closes the
    // key, and with move assignment deleted, a handle is set only at construction.
    KeyHandle() = default;
    explicit KeyHandle(HKEY key) : key_(key) {}
    ~KeyHandle() {
        if (key_) (void)::RegCloseKey(key_);
    }
    KeyHandle(KeyHandle&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    KeyHandle& operator=(KeyHandle&&) = delete;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class RegistryKey final : public SettingsKey {
public:
    RegistryKey(KeyHandle key, std::string where, bool writable)
        : key_(std::move(key)), where_(std::move(where)), writable_(writable) {}

    bool valueExists(std::string_view name) const override {
        return ::RegQueryValueExW(key_.get(), base::widen(name).c_str(), nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
    }

    // Only a REG_DWORD of exactly four bytes counts as an integer. Its bits are taken as signed,
    // so 0xFFFFFFFF reads as -1.
    Result<int32_t> readInteger(std::string_view name) const override {
        Result<Raw> raw = query(name);
        if (!raw) return raw.failure();
        if (raw.value().type != REG_DWORD || raw.value().bytes.size() != sizeof(DWORD))
            return StoreFailure{StoreError::WrongType, quoted(name) + " in " + where_ + " is not an integer"};
        DWORD value = 0;
        std::memcpy(&value, raw.value().bytes.data(), sizeof value);
        return static_cast<int32_t>(value);
    }

    Result<std::string> readString(std::string_view name) const override {
        Result<Raw> raw = query(name);
        if (!raw) return raw.failure();
        if (raw.value().type != REG_SZ && raw.value().type != REG_EXPAND_SZ)
            return StoreFailure{StoreError::WrongType, quoted(name) + " in " + where_ + " is not a text"};
        const std::vector<BYTE>& bytes = raw.value().bytes;
        // Two bytes make one UTF-16 unit, so an odd trailing byte is dropped.
        std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
        if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
        // Up to the first NUL: the terminator, or an early one a text may hold.
        if (const std::size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
        return base::narrow(text);
    }

    Status writeInteger(std::string_view name, int32_t value) override {
        // The bits are stored unchanged, so -1 is stored as 0xFFFFFFFF and reads back as -1.
        const DWORD dword = static_cast<DWORD>(value);
        return set(name, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    }

    Status writeString(std::string_view name, std::string_view text) override {
        const std::wstring wide = base::widen(text);
        // The size counts the terminating NUL, so "ab" is stored as 3 units, which is 6 bytes.
        return set(name, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(wchar_t)));
    }

    // Registry writes take effect at once; there is nothing left to commit.
    Status commit() override { return Done{}; }

private:
    struct Raw {
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
    };

    // The first call, with no buffer, asks only for the type and size, and the second reads into a
    // buffer of that size. ERROR_MORE_DATA sends the loop round again, and after four tries the
    // result is Unreadable. A missing value gives ValueMissing on the first call.
    Result<Raw> query(std::string_view name) const {
        const std::wstring wideName = base::widen(name);
        Raw raw;
        // The size may grow between asking and reading; ask again then.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD size = 0;
            LSTATUS rc = ::RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &raw.type, nullptr, &size);
            if (rc == ERROR_FILE_NOT_FOUND) return StoreFailure{StoreError::ValueMissing, "no value " + quoted(name) + " in " + where_};
            if (rc != ERROR_SUCCESS) break;
            raw.bytes.resize(size);
            rc = ::RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &raw.type, raw.bytes.data(), &size);
            if (rc == ERROR_MORE_DATA) continue;
            if (rc != ERROR_SUCCESS) {
                return StoreFailure{StoreError::Unreadable,
                                    "cannot read " + quoted(name) + " in " + where_ + ": " + base::systemErrorText(DWORD(rc))};
            }
            // The second call may report fewer bytes than the first, so the buffer is trimmed to
            // what was read.
            raw.bytes.resize(size);
            return raw;
        }
        return StoreFailure{StoreError::Unreadable, "cannot read " + quoted(name) + " in " + where_};
    }

    Status set(std::string_view name, DWORD type, const BYTE* data, DWORD size) {
        // A key opened from the machine root is read-only, so every write to it fails here before
        // the registry is touched.
        if (!writable_)
            return StoreFailure{StoreError::Unwritable, where_ + " is only read, never written"};
        const LSTATUS rc = ::RegSetValueExW(key_.get(), base::widen(name).c_str(), 0, type, data, size);
        if (rc != ERROR_SUCCESS)
            return StoreFailure{StoreError::Unwritable,
                                "cannot write " + quoted(name) + " in " + where_ + ": " + base::systemErrorText(DWORD(rc))};
        return Done{};
    }

    KeyHandle key_;
    std::string where_;
    bool writable_;
};

std::string rootName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return "the test key";
}

// Copies every REG_DWORD and REG_SZ value of one key into another. Failures
// leave that value out: the machine's key only seeds the user's.
void copyValues(HKEY from, HKEY to) {
    // Enumerates by index until ERROR_NO_MORE_ITEMS. A value whose name is longer than 255
    // characters, or whose data is larger than 2048 bytes, fails to enumerate and is skipped.
    // Types other than REG_DWORD and REG_SZ are not copied.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = DWORD(std::size(name));
        DWORD type = 0;
        BYTE data[2048];
        DWORD size = sizeof data;
        const LSTATUS rc = ::RegEnumValueW(from, index, name, &nameLength, nullptr, &type, data, &size);
        if (rc == ERROR_NO_MORE_ITEMS) return;
        if (rc != ERROR_SUCCESS) continue;
        if (type == REG_DWORD || type == REG_SZ) (void)::RegSetValueExW(to, name, 0, type, data, size);
    }
}

} // namespace

RegistryBackend::RegistryBackend(HKEY userRoot, HKEY machineRoot, std::wstring keyPath)
    : userRoot_(userRoot), machineRoot_(machineRoot), keyPath_(std::move(keyPath)) {}

Result<std::unique_ptr<SettingsKey>> RegistryBackend::open() {
    const std::string path = base::narrow(keyPath_);
    HKEY key = nullptr;
    LSTATUS rc = ::RegOpenKeyExW(userRoot_, keyPath_.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    if (rc == ERROR_SUCCESS)
        return std::unique_ptr<SettingsKey>(
            std::make_unique<RegistryKey>(KeyHandle(key), rootName(userRoot_) + "\\" + path, true));
    // Any error other than not-found is returned here instead of falling back, so a user key that
    // exists but cannot be opened is never hidden behind the machine's key.
    if (rc != ERROR_FILE_NOT_FOUND)
        return StoreFailure{StoreError::Unreadable,
                            "cannot open " + rootName(userRoot_) + "\\" + path + ": " + base::systemErrorText(DWORD(rc))};

    rc = ::RegOpenKeyExW(machineRoot_, keyPath_.c_str(), 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS)
        return std::unique_ptr<SettingsKey>(
            std::make_unique<RegistryKey>(KeyHandle(key), rootName(machineRoot_) + "\\" + path, false));
    if (rc == ERROR_FILE_NOT_FOUND)
        return StoreFailure{StoreError::KeyMissing, "no key " + path + " under " + rootName(userRoot_) + " or " +
                                                        rootName(machineRoot_)};
    return StoreFailure{StoreError::Unreadable,
                        "cannot open " + rootName(machineRoot_) + "\\" + path + ": " + base::systemErrorText(DWORD(rc))};
}

Result<std::unique_ptr<SettingsKey>> RegistryBackend::openOrCreate() {
    const std::string where = rootName(userRoot_) + "\\" + base::narrow(keyPath_);
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LSTATUS rc = ::RegCreateKeyExW(userRoot_, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE, nullptr, &key, &disposition);
    if (rc != ERROR_SUCCESS)
        return StoreFailure{StoreError::Unwritable, "cannot create " + where + ": " + base::systemErrorText(DWORD(rc))};
    KeyHandle user(key);
    // Seeding happens only when the user key was just created, so an existing user key never gets
    // values copied over it from the machine. A machine key that cannot be opened leaves the new
    // key empty.
    if (disposition == REG_CREATED_NEW_KEY) {
        HKEY machine = nullptr;
        if (::RegOpenKeyExW(machineRoot_, keyPath_.c_str(), 0, KEY_READ, &machine) == ERROR_SUCCESS) {
            KeyHandle machineKey(machine);
            copyValues(machineKey.get(), user.get());
        }
    }
    return std::unique_ptr<SettingsKey>(std::make_unique<RegistryKey>(std::move(user), where, true));
}

} // namespace store
