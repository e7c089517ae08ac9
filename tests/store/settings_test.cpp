// The settings rules and the backend contract, each a table run against every
// backend of backends.h.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>

#include "backends.h"
#include "store/settings.h"

using namespace store;
using storetest::BackendKind;
using storetest::StoreUnderTest;

namespace {

// One value to write: an integer goes through writeInteger, a text through writeString.
struct Stored {
    std::string name;
    std::variant<int32_t, std::string> value;
};

// Each test gets a fresh store from its BackendKind's make(); table tests that need a clean store
// per case call make() again themselves.
class OnEachBackend : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override { store_ = GetParam().make(); }
    // The reference stays valid only while store_ lives, that is, for the test.
    SettingsBackend& backend() { return store_->backend(); }

    // Creates the key with these values, in this order.
    void storeValues(const std::vector<Stored>& values) {
        // An ASSERT inside this helper returns from the helper only, so the calling test goes on
        // after a failure here.
        auto key = backend().openOrCreate();
        ASSERT_TRUE(key) << key.failure().reason;
        for (const Stored& v : values) {
            const Status written = std::holds_alternative<int32_t>(v.value)
                                       ? key.value()->writeInteger(v.name, std::get<int32_t>(v.value))
                                       : key.value()->writeString(v.name, std::get<std::string>(v.value));
            ASSERT_TRUE(written) << written.failure().reason;
        }
        // One commit after all writes, so the values reach the store together.
        const Status committed = key.value()->commit();
        ASSERT_TRUE(committed) << committed.failure().reason;
    }

    // Gives nullopt both when the key is missing and when the value is missing or not an integer;
    // the failure reason is dropped.
    std::optional<int32_t> integer(const std::string& name) {
        auto key = backend().open();
        if (!key) return std::nullopt;
        auto read = key.value()->readInteger(name);
        return read ? std::optional(read.value()) : std::nullopt;
    }
    std::optional<std::string> text(const std::string& name) {
        auto key = backend().open();
        if (!key) return std::nullopt;
        auto read = key.value()->readString(name);
        return read ? std::optional(read.value()) : std::nullopt;
    }

private:
    std::unique_ptr<StoreUnderTest> store_;
};

using BackendContract = OnEachBackend;
using SettingsLoad = OnEachBackend;
using SettingsSave = OnEachBackend;

// The arguments follow the order in which PrintTo shows the fields: ScanCommNo, ScanBaudRate,
// ScanBaudRateNo, ScanCardID, LanguageFlag.
StoredSettings settingsOf(int32_t commNo, const char* baudRate, int32_t baudRateNo, const char* card,
                          const char* flag) {
    StoredSettings s;
    s.scanCommNo = commNo;
    s.scanBaudRate = baudRate;
    s.scanBaudRateNo = baudRateNo;
    s.scanCardID = card;
    s.languageFlag = flag;
    return s;
}

} // namespace

namespace store {
// Lets failed comparisons show the five values.
void PrintTo(const StoredSettings& s, std::ostream* os) {
    *os << "{" << s.scanCommNo << ", \"" << s.scanBaudRate << "\", " << s.scanBaudRateNo << ", \"" << s.scanCardID
        << "\", \"" << s.languageFlag << "\"}";
}
} // namespace store

// storeValues({}) creates the key through openOrCreate and a commit with no values, so open() then
// succeeds on an empty key.
TEST_P(BackendContract, KeyIsCreatedOnlyByOpenOrCreate) {
    auto missing = backend().open();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().error, StoreError::KeyMissing);
    storeValues({});
    auto key = backend().open();
    ASSERT_TRUE(key) << key.failure().reason;
    EXPECT_FALSE(key.value()->valueExists("ScanCommNo"));
}

// All values go into one key in a single commit; reading one as the other type must fail with
// WrongType rather than convert.
TEST_P(BackendContract, ValuesKeepTypeAndTextAcrossACommit) {
    struct Case {
        const char* name;
        Stored written;
        std::variant<int32_t, std::string> read;   // what reads back, of that type only
    };
    const Case cases[] = {
        {"negative integer", {"N", int32_t(-1)}, int32_t(-1)},
        {"largest integer", {"Big", int32_t(0x7fffffff)}, int32_t(0x7fffffff)},
        {"plain text", {"T", std::string("19200,e,8,1")}, std::string("19200,e,8,1")},
        {"empty text", {"Empty", std::string()}, std::string()},
        {"text ends at its first NUL", {"Nul", std::string("ab\0cd", 5)}, std::string("ab")},
        {"quotes, backslashes, a line break", {"Odd", std::string("a\"b\\c\nd")}, std::string("a\"b\\c\nd")},
        {"Chinese text", {"Zh", std::string("繁體")}, std::string("繁體")},
    };
    std::vector<Stored> all;
    for (const Case& c : cases) all.push_back(c.written);
    // The cases use distinct names, so no write replaces another.
    storeValues(all);

    auto key = backend().open();
    ASSERT_TRUE(key);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& name = c.written.name;
        EXPECT_TRUE(key.value()->valueExists(name));
        const auto asInteger = key.value()->readInteger(name);
        const auto asText = key.value()->readString(name);
        if (std::holds_alternative<int32_t>(c.read)) {
            ASSERT_TRUE(asInteger);
            EXPECT_EQ(asInteger.value(), std::get<int32_t>(c.read));
            ASSERT_FALSE(asText);
            EXPECT_EQ(asText.failure().error, StoreError::WrongType);
        } else {
            ASSERT_TRUE(asText);
            EXPECT_EQ(asText.value(), std::get<std::string>(c.read));
            ASSERT_FALSE(asInteger);
            EXPECT_EQ(asInteger.failure().error, StoreError::WrongType);
        }
    }
}

// The text write under a name in another letter case replaces the integer, type included, so the
// integer read then fails with WrongType.
TEST_P(BackendContract, NamesIgnoreLetterCaseAndAWriteReplacesEitherType) {
    storeValues({{"ScanCommNo", int32_t(3)}, {"SCANCOMMNO", std::string("3")}});
    auto key = backend().open();
    ASSERT_TRUE(key);
    EXPECT_TRUE(key.value()->valueExists("scancommno"));
    EXPECT_EQ(key.value()->readInteger("ScanCommNo").failure().error, StoreError::WrongType);
    EXPECT_EQ(key.value()->readString("ScanCommNo").value(), "3");
    EXPECT_FALSE(key.value()->valueExists("Missing"));
    // A missing value is ValueMissing for either read, never WrongType.
    EXPECT_EQ(key.value()->readString("Missing").failure().error, StoreError::ValueMissing);
    EXPECT_EQ(key.value()->readInteger("Missing").failure().error, StoreError::ValueMissing);
}

// The cases imply the load reads ScanCommNo, ScanBaudRate, ScanBaudRateNo, ScanCardID,
// LanguageFlag in that order, and a read of the wrong type stops it there. Values read before the
// failure stay and the rest keep their defaults. An index outside 0 to 11 is replaced by the list
// position of the stored text: "115200,e,8,1" gives 11, "4800,n,8,1" gives 0, "9600,e,8,1" gives
// 3. An unknown or absent text gives the default "19200,e,8,1" with index 5. Values are written in
// the order listed, which need not be the read order.
TEST_P(SettingsLoad, Rules) {
    struct Case {
        const char* name;
        std::optional<std::vector<Stored>> stored;   // nullopt: no key at all
        StoredSettings expected;
        std::optional<StoreError> stoppedBy;
    };
    // The defaults are 0, "19200,e,8,1", 5, "00000000", "English", checked in
    // DefaultsAndLanguageNumbers.
    const StoredSettings defaults;
    const Case cases[] = {
        {"no key", std::nullopt, defaults, StoreError::KeyMissing},
        {"empty key", std::vector<Stored>{}, defaults, std::nullopt},
        {"only the card ID", std::vector<Stored>{{"ScanCardID", std::string("12345678")}},
         settingsOf(0, "19200,e,8,1", 5, "12345678", "English"), std::nullopt},
        {"all five",
         std::vector<Stored>{{"ScanCommNo", int32_t(3)},
                             {"ScanBaudRateNo", int32_t(9)},
                             {"ScanBaudRate", std::string("57600,e,8,1")},
                             {"ScanCardID", std::string("00001234")},
                             {"LanguageFlag", std::string("ChineseBIG5")}},
         settingsOf(3, "57600,e,8,1", 9, "00001234", "ChineseBIG5"), std::nullopt},
        {"ScanCommNo stored as text stops the load at once",
         std::vector<Stored>{{"ScanCommNo", std::string("3")},
                             {"ScanBaudRateNo", int32_t(9)},
                             {"ScanBaudRate", std::string("57600,e,8,1")},
                             {"ScanCardID", std::string("00001234")},
                             {"LanguageFlag", std::string("ChineseGB")}},
         defaults, StoreError::WrongType},
        {"ScanBaudRateNo stored as text: the values read before it stay",
         std::vector<Stored>{{"LanguageFlag", std::string("ChineseGB")},
                             {"ScanCardID", std::string("55")},
                             {"ScanBaudRateNo", std::string("2")},
                             {"ScanBaudRate", std::string("9600,n,8,1")},
                             {"ScanCommNo", int32_t(4)}},
         settingsOf(4, "9600,n,8,1", 5, "00000000", "English"), StoreError::WrongType},
        {"LanguageFlag stored as an integer: the values before it stay",
         std::vector<Stored>{{"ScanCardID", std::string("77")}, {"LanguageFlag", int32_t(1)}},
         settingsOf(0, "19200,e,8,1", 5, "77", "English"), StoreError::WrongType},
        {"simplified Chinese", std::vector<Stored>{{"LanguageFlag", std::string("ChineseGB")}},
         settingsOf(0, "19200,e,8,1", 5, "00000000", "ChineseGB"), std::nullopt},
        {"language in other letter case kept as read",
         std::vector<Stored>{{"LanguageFlag", std::string("chinesebig5")}},
         settingsOf(0, "19200,e,8,1", 5, "00000000", "chinesebig5"), std::nullopt},
        {"empty card ID and language", std::vector<Stored>{{"ScanCardID", std::string()}, {"LanguageFlag", std::string()}},
         settingsOf(0, "19200,e,8,1", 5, "", ""), std::nullopt},
        {"index in range is used with whatever text is stored",
         std::vector<Stored>{{"ScanBaudRateNo", int32_t(3)}, {"ScanBaudRate", std::string("57600,e,8,1")}},
         settingsOf(0, "57600,e,8,1", 3, "00000000", "English"), std::nullopt},
        {"index past the list takes the index of a known stored text",
         std::vector<Stored>{{"ScanBaudRateNo", int32_t(12)}, {"ScanBaudRate", std::string("115200,e,8,1")}},
         settingsOf(0, "115200,e,8,1", 11, "00000000", "English"), std::nullopt},
        {"negative index with a known stored text",
         std::vector<Stored>{{"ScanBaudRateNo", int32_t(-1)}, {"ScanBaudRate", std::string("4800,n,8,1")}},
         settingsOf(0, "4800,n,8,1", 0, "00000000", "English"), std::nullopt},
        {"index past the list and an unknown text: the default setting",
         std::vector<Stored>{{"ScanBaudRateNo", int32_t(12)}, {"ScanBaudRate", std::string("115200,o,8,1")}},
         settingsOf(0, "19200,e,8,1", 5, "00000000", "English"), std::nullopt},
        {"index past the list, no text stored",
         std::vector<Stored>{{"ScanBaudRateNo", int32_t(-1)}, {"ScanCommNo", int32_t(2)}},
         settingsOf(2, "19200,e,8,1", 5, "00000000", "English"), std::nullopt},
        {"index past the list, then a failed read: still repaired",
         std::vector<Stored>{{"ScanBaudRateNo", int32_t(40)},
                             {"ScanBaudRate", std::string("9600,e,8,1")},
                             {"ScanCardID", int32_t(1)}},
         settingsOf(0, "9600,e,8,1", 3, "00000000", "English"), StoreError::WrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate store per case, so no case sees another's values; the fixture's own store is
        // not used here.
        auto fresh = GetParam().make();
        SettingsBackend& b = fresh->backend();
        if (c.stored) {
            auto key = b.openOrCreate();
            ASSERT_TRUE(key);
            for (const Stored& v : *c.stored) {
                if (std::holds_alternative<int32_t>(v.value))
                    ASSERT_TRUE(key.value()->writeInteger(v.name, std::get<int32_t>(v.value)));
                else
                    ASSERT_TRUE(key.value()->writeString(v.name, std::get<std::string>(v.value)));
            }
            ASSERT_TRUE(key.value()->commit());
        }
        const LoadResult loaded = loadSettings(b);
        EXPECT_EQ(loaded.settings, c.expected);
        // The error is compared only when both sides stopped; a mismatch in whether the load
        // stopped is reported by the line before.
        EXPECT_EQ(loaded.stoppedBy.has_value(), c.stoppedBy.has_value());
        if (loaded.stoppedBy && c.stoppedBy) {
            EXPECT_EQ(loaded.stoppedBy->error, *c.stoppedBy);
        }
    }
}

// A load on an empty store creates no key: open() afterwards still reports KeyMissing.
TEST_P(SettingsLoad, CreatesAndChangesNothing) {
    EXPECT_EQ(loadSettings(backend()).settings, StoredSettings());
    EXPECT_EQ(backend().open().failure().error, StoreError::KeyMissing);

    storeValues({{"ScanBaudRateNo", int32_t(12)}, {"ScanBaudRate", std::string("115200,e,8,1")}});
    // Index 12 is outside the list, so the load repairs it from the stored text to 11.
    EXPECT_EQ(loadSettings(backend()).settings.scanBaudRateNo, 11);
    EXPECT_EQ(integer("ScanBaudRateNo"), 12);   // repaired in memory only
}

// languageNo() matches whole flags exactly, letter case and spaces included, and anything
// unmatched gives 0, the same number as English.
TEST(Settings, DefaultsAndLanguageNumbers) {
    EXPECT_EQ(StoredSettings(), settingsOf(0, "19200,e,8,1", 5, "00000000", "English"));
    struct Case {
        const char* flag;
        int number;
    };
    const Case cases[] = {{"English", 0}, {"ChineseGB", 1}, {"ChineseBIG5", 2}, {"chinesegb", 0},
                          {"ChineseGB ", 0}, {" ChineseBIG5", 0}, {"", 0}, {"French", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        StoredSettings s;
        s.languageFlag = c.flag;
        EXPECT_EQ(s.languageNo(), c.number);
    }
    // Every entry of LanguageFlags maps back to its own position.
    for (std::size_t i = 0; i < LanguageFlags.size(); ++i) EXPECT_EQ(languageNumber(LanguageFlags[i]), int(i));
}

// Each save writes only its own values: scan settings write the three Scan values, the card ID
// save writes ScanCardID, and the language save writes LanguageFlag. A value none of them writes
// ("Other") must survive every save.
TEST_P(SettingsSave, EachSaveWritesItsValuesAndKeepsEveryOther) {
    struct Case {
        const char* name;
        // Takes any of the three save functions, all of which share this signature.
        Status (*save)(SettingsBackend&, const StoredSettings&);
        StoredSettings expected;   // after a load
    };
    const StoredSettings before = settingsOf(1, "4800,n,8,1", 0, "11112222", "ChineseGB");
    const StoredSettings changed = settingsOf(16, "115200,n,8,1", 10, "87654321", "ChineseBIG5");
    const Case cases[] = {
        {"scan settings", saveScanSettings, settingsOf(16, "115200,n,8,1", 10, "11112222", "ChineseGB")},
        {"card ID", saveCardID, settingsOf(1, "4800,n,8,1", 0, "87654321", "ChineseGB")},
        {"language", saveLanguage, settingsOf(1, "4800,n,8,1", 0, "11112222", "ChineseBIG5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = GetParam().make();
        SettingsBackend& b = fresh->backend();
        ASSERT_TRUE(saveScanSettings(b, before));
        ASSERT_TRUE(saveCardID(b, before));
        ASSERT_TRUE(saveLanguage(b, before));
        {
            auto key = b.openOrCreate();
            ASSERT_TRUE(key);
            ASSERT_TRUE(key.value()->writeString("Other", "kept \"as\" is"));
            ASSERT_TRUE(key.value()->commit());
        }
        // Checks the starting state, so a mismatch later is due to the save under test.
        ASSERT_EQ(loadSettings(b).settings, before);

        // The changed settings differ from the starting ones in every field, so a field written by
        // the wrong save would show.
        const Status saved = c.save(b, changed);
        ASSERT_TRUE(saved) << saved.failure().reason;
        const LoadResult loaded = loadSettings(b);
        EXPECT_EQ(loaded.settings, c.expected);
        EXPECT_FALSE(loaded.stoppedBy);
        auto key = b.open();
        ASSERT_TRUE(key);
        EXPECT_EQ(key.value()->readString("Other").value(), "kept \"as\" is");
    }
}

// The first save on an empty store creates the key, stores integers as integers and text as text,
// and writes nothing but its own three values.
TEST_P(SettingsSave, FirstSaveCreatesTheKeyWithTheRightTypes) {
    ASSERT_TRUE(saveScanSettings(backend(), settingsOf(7, "9600,e,8,1", 3, "x", "y")));
    EXPECT_EQ(integer("ScanCommNo"), 7);
    EXPECT_EQ(integer("ScanBaudRateNo"), 3);
    EXPECT_EQ(text("ScanBaudRate"), "9600,e,8,1");
    // The other values are not written: a load gives their defaults.
    EXPECT_EQ(text("ScanCardID"), std::nullopt);
    EXPECT_EQ(loadSettings(backend()).settings, settingsOf(7, "9600,e,8,1", 3, "00000000", "English"));
}

namespace {
// The backend's name becomes the suffix of each test's name; Google Test accepts only letters,
// digits and underscores there.
std::string backendName(const ::testing::TestParamInfo<BackendKind>& info) { return info.param.name; }
} // namespace

// Each suite runs once for every entry of backendKinds().
INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, ::testing::ValuesIn(storetest::backendKinds()), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, SettingsLoad, ::testing::ValuesIn(storetest::backendKinds()), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, SettingsSave, ::testing::ValuesIn(storetest::backendKinds()), backendName);
