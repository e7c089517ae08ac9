// The REGEDIT4 parser and writer on texts: what parses, what a parsed file
// holds, and that whatever is written reads back the same.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/regedit4.h"

using namespace store::regedit4;

namespace {

// The key line of the program's own key, with its trailing newline; the CRLF case cuts that last
// character off and appends "\r\n" instead.
const std::string KeyLine = "[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n";

// The text of "ScanCardID" under the program's key, if there is one.
std::optional<std::string> cardID(const File& file) {
    // Only a value of type Sz counts, so a dword named ScanCardID gives nullopt; the first match
    // is returned, so "later duplicate wins" passes only if parsing leaves one value per name.
    for (const auto& key : file)
        if (sameName(key.path, "HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config"))
            for (const auto& value : key.values)
                if (sameName(value.name, "ScanCardID") && value.type == ValueType::Sz) return value.text;
    // Reached when no key matches the path or that key holds no text value named ScanCardID.
    return std::nullopt;
}

} // namespace

// Each case parses one text: a case whose card is nullopt must be refused, any other must parse
// and give exactly that ScanCardID text.
TEST(Regedit4, ParsesOrRefuses) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> card;   // nullopt: the text does not parse
    };
    const Case cases[] = {
        {"escapes", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"\\\\\\\"x\"\n", "\\\"x"},
        {"empty text", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"\"\n", ""},
        {"UTF-8 mark and blanks", "\xEF\xBB\xBFREGEDIT4  \n\n" + KeyLine + "  \"ScanCardID\" = \"7\"\n", "7"},
        {"later duplicate wins", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"1\"\n\"SCANCARDID\"=\"2\"\n", "2"},
        {"key given twice merges", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"1\"\n[x]\n\"a\"=\"b\"\n" + KeyLine + "\"Other\"=\"2\"\n",
         "1"},
        {"Chinese text", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"測試\"\n", "測試"},
        {"line break inside a text", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"12\n34\"\n", "12\n34"},
        {"comment with an odd quote", "REGEDIT4\n; \"\n" + KeyLine + "\"ScanCardID\"=\"5\"\n", "5"},
        {"quote in a key path", "REGEDIT4\n[a\"b]\n" + KeyLine + "\"ScanCardID\"=\"1\"\n", "1"},
        {"CRLF line ends", "REGEDIT4\r\n" + KeyLine.substr(0, KeyLine.size() - 1) + "\r\n\"ScanCardID\"=\"9\"\r\n", "9"},
        {"no header", KeyLine + "\"ScanCardID\"=\"1\"\n", std::nullopt},
        {"empty file", "", std::nullopt},
        {"value before any key", "REGEDIT4\n\"ScanCardID\"=\"1\"\n" + KeyLine, std::nullopt},
        {"unterminated text", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"1\n", std::nullopt},
        {"unknown escape", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"\\n\"\n", std::nullopt},
        {"text after the value", "REGEDIT4\n" + KeyLine + "\"ScanCardID\"=\"1\"x\n", std::nullopt},
        {"nine hex digits", "REGEDIT4\n" + KeyLine + "\"ScanCommNo\"=dword:000000001\n", std::nullopt},
        {"not hex", "REGEDIT4\n" + KeyLine + "\"ScanCommNo\"=dword:0000000g\n", std::nullopt},
        {"binary value", "REGEDIT4\n" + KeyLine + "\"ScanCommNo\"=hex:01,02\n", std::nullopt},
        {"unnamed line", "REGEDIT4\n" + KeyLine + "ScanCommNo=dword:1\n", std::nullopt},
        {"broken key line", "REGEDIT4\n[HKEY_LOCAL_MACHINE\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = parse(c.text);
        // An ASSERT returns from the whole test, so one mismatch here skips the remaining cases.
        ASSERT_EQ(file.has_value(), c.card.has_value());
        if (!file) continue;
        EXPECT_EQ(cardID(*file), c.card);
        // What is written reads back the same, and writing again gives the same text.
        const std::string written = serialize(*file);
        EXPECT_EQ(parse(written), file);
        EXPECT_EQ(serialize(*parse(written)), written);
    }
}

TEST(Regedit4, ValuesKeepTheirTypes) {
    // The form of the value decides its type: a quoted "dword:1" stays text, and dword digits are
    // hex in either letter case, so 0000000A is 10.
    const auto file = parse("REGEDIT4\n" + KeyLine + "\"N\"=dword:ffffffff\n\"T\"=\"dword:1\"\n\"Z\"=dword:0000000A\n");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), 1u);
    const auto& values = file->front().values;
    ASSERT_EQ(values.size(), 3u);
    // Value fields are name, type, number, text: a dword keeps an empty text and a text keeps
    // number 0.
    EXPECT_EQ(values[0], (Value{"N", ValueType::Dword, 0xffffffffu, ""}));
    EXPECT_EQ(values[1], (Value{"T", ValueType::Sz, 0, "dword:1"}));
    EXPECT_EQ(values[2], (Value{"Z", ValueType::Dword, 10, ""}));
}
