// The site file: places read whole or not at all, every fault named with its
// line and column, and a written file read back as the same places.
#include <gtest/gtest.h>

#include "../store/temp_folder.h"
#include "base/atomic_file.h"
#include "i18n/site_file_problems.h"
#include "site/site_file.h"

namespace {

// Builds the address a place should parse into: a COM number, or 0 with the device path or URL in
// the second field; the line setting index, or nullopt when the place gives none; and the
// controller ID, empty when none is given.
PlaceAddress address(int comNo, std::string device, std::optional<int> line, std::string id) {
    return PlaceAddress{comNo, std::move(device), line, std::move(id)};
}

}  // namespace

// One text holds each form a place can take: a COM port with the line as text, a URL with the line
// as an index, a device path with neither line nor ID, and a second place on the first URL's port
// told apart only by its ID. The expected list shows that "9600,N,8,1" is read as setting index 2.
TEST(SiteFile, PlacesAreReadInTheirOrderWithTheirOwnSettingsAndIds) {
    // The last note opens a multi-line string with a line-ending backslash, so its first newline
    // is dropped and the lines starting with [= and [[& stay text inside the note.
    const SiteFile site = parseSiteFile(
        "# a building, caf\xc3\xa9 \xcf\xa3\n"
        "[[place]]\n"
        "name = \"Main door, caf\xc3\xa9 \xcf\xa3\"\n"
        "port = \"COM128\"\n"
        "line = \"9600,N,8,1\"\n"
        "id = \"17\"\n"
        "note = \"QX530RM3 03.20-01, serial 00012345\"\n"
        "\n"
        "[[place]]\n"
        "name = \"Car park B\"\n"
        "port = \"rfc2217://127.0.0.1:4001\"\n"
        "line = 7\n"
        "id = \",@\"\n"
        "\n"
        "[[place]]\n"
        "name = \"门口 Nord\"\n"
        "port = \"/dev/ttyUSB0\"\n"
        "\n"
        "[[place]]\n"
        "name = \"Car park B, second\"\n"
        "port = \"rfc2217://127.0.0.1:4001\"\n"
        "id = \"18\"\n"
        "note = \"\"\"\\\n[=\n[[&\"\"\"  # not headers: inside a string\n");
    // On failure the first problem is printed in language 0, so the refused line and column show
    // in the test output.
    ASSERT_TRUE(site.ok()) << siteFileProblemText(site.problems.front(), "site.toml", 0);
    // Places keep the file's order. A note or ID left out reads as empty text, while a line left
    // out stays nullopt rather than becoming a default index.
    const std::vector<SitePlace> expected = {
        {"Main door, caf\xc3\xa9 \xcf\xa3", address(128, "", 2, "17"), "QX530RM3 03.20-01, serial 00012345"},
        {"Car park B", address(0, "rfc2217://127.0.0.1:4001", 7, ",@"), ""},
        {"门口 Nord", address(0, "/dev/ttyUSB0", std::nullopt, ""), ""},
        {"Car park B, second", address(0, "rfc2217://127.0.0.1:4001", std::nullopt, "18"), "[=\n[[&"},
    };
    EXPECT_EQ(site.places, expected);
    EXPECT_TRUE(parseSiteFile("").ok());   // no places is a site of none
    // After a line-ending backslash, the blanks go and the first other
    // character stays, whichever it is.
    const SiteFile trimmed =
        parseSiteFile("[[place]]\nname = \"A\"\nport = \"COM1\"\nnote = \"\"\"x\\\n   \xcf\xa3\"\"\"\n");
    ASSERT_TRUE(trimmed.ok());
    // The three blanks after the backslash are dropped and the non-ASCII bytes after them are
    // kept, joined straight onto x.
    EXPECT_EQ(trimmed.places[0].note, "x\xcf\xa3");
}

// Each case is a text with one fault. Columns point at the start of the refused item: in "bad id",
// id = "1" puts the opening quote at column 6, and in "unknown key in a place" the two leading
// blanks move baud to column 3.
TEST(SiteFile, EachFaultIsNamedWithItsLineAndColumnAndNoPlaceIsGiven) {
    struct Case {
        const char* name;
        const char* text;
        SiteFileError error;
        int line, column;
        const char* detail;
    };
    const Case cases[] = {
        {"not TOML", "[[place]]\nname = \"A\nport = \"COM1\"\n", SiteFileError::Syntax, 2, 10, nullptr},
        {"not UTF-8", "[[place]]\nname = \"\xff\"\nport = \"COM1\"\n", SiteFileError::Syntax, 2, 8, nullptr},
        // Headers the parser would take into its key reader: refused before it.
        {"header without a key", "[=[place]]\nname = \"A\"\n", SiteFileError::Syntax, 1, 2, nullptr},
        {"list header without a key", "# x\n  [[ &\n", SiteFileError::Syntax, 2, 6, nullptr},
        {"header without a key after a byte order mark", "\xef\xbb\xbf [{\n", SiteFileError::Syntax, 1, 4, nullptr},
        {"header of three brackets", "[[[1]]]\n", SiteFileError::Syntax, 1, 3, nullptr},
        // Characters outside ASCII where a blank may stand.
        {"key outside ASCII", "[[place]]\nnam\xc3\xa9 = \"A\"\n", SiteFileError::Syntax, 2, 4, nullptr},
        {"after a value", "[[place]]\nline = 5\xcf\xa3\n", SiteFileError::Syntax, 2, 9, nullptr},
        {"escape of a character outside ASCII", "[[place]]\nnote = \"\"\"\\\xc3\xa9\"\"\"\n",
         SiteFileError::Syntax, 2, 12, nullptr},
        {"ideographic comma after a value", "[[place]]\nname = \"A\"\xe3\x80\x81\n", SiteFileError::Syntax, 2, 11, nullptr},
        {"private-use character", "[[place]]\nname = \"\xee\x80\x81\"\n", SiteFileError::Syntax, 2, 9, nullptr},
        {"brace closing an array", "[[place]]\nname = \"A\"\nport = \"COM1\"\nnote = [ [1, }\n", SiteFileError::Syntax,
         4, 14, nullptr},
        // A date and a lone digit after it, which the parser would read on past.
        {"value cut short by a minus", "rl=6a------id 9 --- ", SiteFileError::Syntax, 1, 4, nullptr},
        {"date with a lone digit", "[[place]]\nname = \"A\"\nport = \"COM1\"\nnote = 1979-05-27 0\n",
         SiteFileError::Syntax, 4, 8, nullptr},
        {"date with underscores and a lone digit in an array", "[[place]]\nnote = [ 1_979-05-27 0,]\n",
         SiteFileError::Syntax, 2, 10, nullptr},
        {"date outside ASCII with a lone digit", "x = 1979-05-2\xc3\xa9 5\t\n", SiteFileError::Syntax, 1, 5, nullptr},
        {"date and time reach the parser", "[[place]]\nname = \"A\"\nport = \"COM1\"\nnote = 1979-05-27 07:32:00\n",
         SiteFileError::NotText, 4, 8, "note"},
        {"unknown top key", "title = \"x\"\n", SiteFileError::UnknownKey, 1, 1, "title"},
        {"unknown key in a place", "[[place]]\nname = \"A\"\nport = \"COM1\"\n  baud = 9600\n", SiteFileError::UnknownKey,
         4, 3, "baud"},
        {"place as a table", "[place]\nname = \"A\"\n", SiteFileError::NotPlaceList, 1, 1, "place"},
        {"place as a number", "place = 3\n", SiteFileError::NotPlaceList, 1, 9, "place"},
        {"no name", "[[place]]\nport = \"COM1\"\n", SiteFileError::MissingName, 1, 1, ""},
        {"no port", "[[place]]\nname = \"A\"\n", SiteFileError::MissingPort, 1, 1, ""},
        {"name not text", "[[place]]\nname = 5\nport = \"COM1\"\n", SiteFileError::NotText, 2, 8, "name"},
        {"id not text", "[[place]]\nname = \"A\"\nport = \"COM1\"\nid = 17\n", SiteFileError::NotText, 4, 6, "id"},
        {"empty name", "[[place]]\nname = \"\"\nport = \"COM1\"\n", SiteFileError::EmptyName, 2, 8, ""},
        {"bad port", "[[place]]\nname = \"A\"\nport = \"COM0\"\n", SiteFileError::BadPort, 3, 8, "COM0"},
        {"bad url", "[[place]]\nname = \"A\"\nport = \"tcp://127.0.0.1:1\"\n", SiteFileError::BadPort, 3, 8,
         "tcp://127.0.0.1:1"},
        {"port with a suffix", "[[place]]\nname = \"A\"\nport = \"COM1@5\"\n", SiteFileError::BadPort, 3, 8, "COM1@5"},
        {"bad line text", "[[place]]\nname = \"A\"\nport = \"COM1\"\nline = \"9600,o,8,1\"\n",
         SiteFileError::BadLineSetting, 4, 8, "9600,o,8,1"},
        {"bad line index", "[[place]]\nname = \"A\"\nport = \"COM1\"\nline = 12\n", SiteFileError::BadLineSetting, 4,
         8, "12"},
        {"bad id", "[[place]]\nname = \"A\"\nport = \"COM1\"\nid = \"1\"\n", SiteFileError::BadId, 4, 6, "1"},
        {"id with a tab", "[[place]]\nname = \"A\"\nport = \"COM1\"\nid = \"\\t1\"\n", SiteFileError::BadId, 4, 6,
         "\t1"},
        {"name twice", "[[place]]\nname = \"A\"\nport = \"COM1\"\n[[place]]\nname = \"A\"\nport = \"COM2\"\n",
         SiteFileError::DuplicateName, 5, 8, "A"},
        {"one controller twice", "[[place]]\nname = \"A\"\nport = \"COM1\"\nid = \"05\"\n"
                                 "[[place]]\nname = \"B\"\nport = \"com1\"\nid = \"05\"\n",
         SiteFileError::DuplicatePlace, 7, 8, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SiteFile site = parseSiteFile(c.text);
        // Any problem leaves the place list empty.
        EXPECT_TRUE(site.places.empty());
        // The one fault must not lead to further reports.
        ASSERT_EQ(site.problems.size(), 1u);
        const SiteFileProblem& problem = site.problems.front();
        EXPECT_EQ(problem.error, c.error);
        EXPECT_EQ(problem.line, c.line);
        EXPECT_EQ(problem.column, c.column);
        // The syntax cases leave detail null, so it is not checked for them.
        if (c.detail) {
            EXPECT_EQ(problem.detail, c.detail);
        }
        // The words name the place of the fault in every language.
        for (int language = 0; language < 3; ++language) {
            // Languages 0 to 2 are each asked for; every text must hold the file name and the line
            // and column as decimal text.
            const std::string text = siteFileProblemText(problem, "site.toml", language);
            EXPECT_NE(text.find("site.toml"), std::string::npos) << text;
            EXPECT_NE(text.find(std::to_string(c.line)), std::string::npos) << text;
            EXPECT_NE(text.find(std::to_string(c.column)), std::string::npos) << text;
        }
    }
}

TEST(SiteFile, SeveralFaultsAreAllNamedAndAGoodPlaceBesideThemIsNotGiven) {
    const SiteFile site = parseSiteFile(
        "[[place]]\nname = \"Good\"\nport = \"COM1\"\n"
        "[[place]]\nname = \"Bad\"\nport = \"COM2\"\nid = \"123\"\nline = \"fast\"\n");
    EXPECT_TRUE(site.places.empty());
    ASSERT_EQ(site.problems.size(), 2u);
    EXPECT_EQ(site.problems[0].error, SiteFileError::BadId);
    EXPECT_EQ(site.problems[0].line, 7);
    EXPECT_EQ(site.problems[1].error, SiteFileError::BadLineSetting);
    EXPECT_EQ(site.problems[1].line, 8);
    // The whole language-0 message is pinned: file, line and column, then the refused value in
    // quotes and the rule an ID must meet.
    EXPECT_EQ(siteFileProblemText(site.problems[0], "s.toml", 0),
              "s.toml line 7, column 6: \"123\" is not a controller ID: two printable ASCII characters, such as 01");
}

// The places are hard to escape: quotes and backslashes in a name and an ID, a newline and a tab
// in a note, a URL with a bracketed host, COM 9999, line index 0, and a note of a single control
// byte.
TEST(SiteFile, WrittenFileReadsBackAsTheSamePlaces) {
    const std::vector<SitePlace> places = {
        {"Main door", address(3, "", 5, "01"), foundNote("QX530RM3", "03.20-01", "00012345")},
        {"Car park \"B\" \\ east", address(0, "socket://[2001:db8::1]:4002", 0, "\"\\"), "line one\nline two\ttab"},
        {"门口", address(9999, "", std::nullopt, ""), "caf\xc3\xa9\xe3\x80\x81\xe2\xb1\x9e \xef\xac\xa6 \xef\xbb\xbe"},   // U+3001, U+2C5E, U+FB26, U+FEFE
        {foundName(address(0, "/dev/ttyUSB0", 11, "A1")), address(0, "/dev/ttyUSB0", 11, "A1"), "\x7f"},
    };
    const std::string text = siteFileText(places);
    const SiteFile site = parseSiteFile(text);
    ASSERT_TRUE(site.ok()) << siteFileProblemText(site.problems.front(), "written", 0) << "\n" << text;
    EXPECT_EQ(site.places, places);
    // foundNote writes model, a space, version, then ", serial " and the serial; foundName writes
    // the device, " ID " and the ID.
    EXPECT_EQ(places[0].note, "QX530RM3 03.20-01, serial 00012345");
    EXPECT_EQ(places[3].name, "/dev/ttyUSB0 ID A1");
    // Bytes that are not UTF-8 (a controller's reply may hold any) still
    // make a file that can be read.
    const SiteFile odd = parseSiteFile(siteFileText({{"X", address(1, "", std::nullopt, ""), "model \xff\xc3("}}));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd.places[0].note, "model \xEF\xBF\xBD\xEF\xBF\xBD(");
}

// The third argument of writeSiteFile forces a replace. Unforced, an existing path is refused with
// Exists and the old places stay as they were.
TEST(SiteFile, AnExistingFileIsReplacedOnlyWhenForced) {
    const storetest::TempFolder folder;
    const std::string path = folder / "site.toml";
    const std::vector<SitePlace> first = {{"A", address(1, "", std::nullopt, "01"), ""}};
    const std::vector<SitePlace> second = {{"B", address(2, "", 5, "02"), "n"}};

    ASSERT_TRUE(writeSiteFile(path, first, false).ok());
    EXPECT_EQ(readSiteFile(path).places, first);
    EXPECT_EQ(writeSiteFile(path, second, false).error, SiteWriteError::Exists);
    EXPECT_EQ(readSiteFile(path).places, first);
    ASSERT_TRUE(writeSiteFile(path, second, true).ok());
    EXPECT_EQ(readSiteFile(path).places, second);
    EXPECT_EQ(folder.entries(), std::set<std::string>{"site.toml"});   // no temporary file left

    const SiteFile missing = readSiteFile(folder / "none.toml");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0].error, SiteFileError::Unreadable);
    EXPECT_EQ(missing.problems[0].line, 0);
    EXPECT_NE(siteFileProblemText(missing.problems[0], "none.toml", 0).find("none.toml: cannot be read"),
              std::string::npos);
    // A folder in the way is not replaced unforced, and not written over forced.
    EXPECT_EQ(writeSiteFile(folder.path(), first, false).error, SiteWriteError::Exists);
    // Forced, the folder is still not replaced: the write fails with Write, not Exists.
    EXPECT_EQ(writeSiteFile(folder.path(), first, true).error, SiteWriteError::Write);
}

// notedIdentity takes a note apart only in the shapes foundNote writes: model and version, with or
// without ", serial " and one word after them; the model with the serial part; or the serial part
// alone. Anything else, such as a third word, a serial with no number or free words before the
// serial, gives an empty NotedIdentity.
TEST(SiteFile, ANoteSaysWhatFoundNoteWroteAndAPersonsWordsSayNothing) {
    struct Case {
        const char* note;
        NotedIdentity says;
    };
    const Case cases[] = {
        {"QX530RM3 03.20-01, serial 00012345", {"QX530RM3", "03.20-01", "00012345"}},
        {"QX530RM3 03.20-01", {"QX530RM3", "03.20-01", ""}},
        {"serial 00012345", {"", "", "00012345"}},
        {"QX530RM3, serial 00012345", {"QX530RM3", "", "00012345"}},
        {"", {}},
        {"left of the gate", {}},
        {"QX530RM3 03.20-01 spare", {}},             // a third word
        {"QX530RM3 03.20-01, serial", {}},           // a serial without its number
        {"QX530RM3, serial 0001 2345", {}},          // a serial of two words
        {"by the lift, serial 00012345", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(notedIdentity(c.note), c.says);
    }
    // What foundNote writes reads back.
    EXPECT_EQ(notedIdentity(foundNote("QX530RM2", "02.10-07", "00000001")),
              (NotedIdentity{"QX530RM2", "02.10-07", "00000001"}));
}
