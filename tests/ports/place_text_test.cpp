// A place as one text: port, line setting and ID, read and written back.
#include <gtest/gtest.h>

#include "ports/place_text.h"

namespace {

// Builds the place for a COM number with an empty device string; the line setting defaults to none
// and the ID to empty, matching a text that names neither.
PlaceAddress com(int comNo, std::optional<int> line = std::nullopt, std::string id = {}) {
    return PlaceAddress{comNo, {}, line, std::move(id)};
}
// Builds the place for a device path or URL, with COM number 0. The parser refuses 0 as a COM
// number ("COM0" and "0" are BadComNumber below), so 0 here cannot be mistaken for a real one.
PlaceAddress dev(std::string device, std::optional<int> line = std::nullopt, std::string id = {}) {
    return PlaceAddress{0, std::move(device), line, std::move(id)};
}

}  // namespace

// Each case goes text to place to canonical text, then parses that text again and must reach the
// same place. A line setting given by index comes back as its text: index 7 is "38400,e,8,1", 5 is
// "19200,e,8,1" and 0 is "4800,n,8,1". Text such as "9600,N,8,1" becomes index 2, written back
// with lower-case parity. Everything after "@id=" is the ID, so it may hold "@", commas, "=" or
// spaces.
TEST(PlaceText, AcceptedFormsAndTheirCanonicalText) {
    struct Case {
        const char* name;
        const char* text;
        PlaceAddress place;
        const char* canonical;
    };
    const Case cases[] = {
        {"COM number", "COM3", com(3), "COM3"},
        {"bare number, any case COM", "com17", com(17), "COM17"},
        {"number alone", "17", com(17), "COM17"},
        {"past sixteen", "COM128", com(128), "COM128"},
        {"leading zeros", "COM0007", com(7), "COM7"},
        {"largest", "COM9999", com(9999), "COM9999"},
        {"line by index", "3@7", com(3, 7), "COM3@38400,e,8,1"},
        {"line by text, any case", "COM3@9600,N,8,1", com(3, 2), "COM3@9600,n,8,1"},
        {"id alone", "COM3@id=17", com(3, std::nullopt, "17"), "COM3@id=17"},
        {"line and id", "COM3@19200,e,8,1@id=A1", com(3, 5, "A1"), "COM3@19200,e,8,1@id=A1"},
        {"id holding an @", "COM3@id=@5", com(3, std::nullopt, "@5"), "COM3@id=@5"},
        {"id holding commas", "COM3@5@id=,,", com(3, 5, ",,"), "COM3@19200,e,8,1@id=,,"},
        {"id holding =", "COM3@id==@", com(3, std::nullopt, "=@"), "COM3@id==@"},
        {"id of spaces", "COM3@id=  ", com(3, std::nullopt, "  "), "COM3@id=  "},
        {"device path", "/dev/ttyUSB0@9600,n,8,1@id=02", dev("/dev/ttyUSB0", 2, "02"),
         "/dev/ttyUSB0@9600,n,8,1@id=02"},
        {"windows device", "\\\\.\\COM3", dev("\\\\.\\COM3"), "\\\\.\\COM3"},
        {"rfc2217 URL with id", "rfc2217://127.0.0.1:4001@id=17", dev("rfc2217://127.0.0.1:4001", std::nullopt, "17"),
         "rfc2217://127.0.0.1:4001@id=17"},
        {"raw URL, IPv6, line", "socket://[2001:db8::1]:4002@0@id=05", dev("socket://[2001:db8::1]:4002", 0, "05"),
         "socket://[2001:db8::1]:4002@4800,n,8,1@id=05"},
    };
    // SCOPED_TRACE names the failing case. ASSERT_TRUE ends that case when parsing fails and
    // prints the problem as a number, so the dereferences below never see an empty place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedPlace parsed = parsePlaceText(c.text);
        ASSERT_TRUE(parsed.place) << static_cast<int>(parsed.problem);
        EXPECT_EQ(*parsed.place, c.place);
        EXPECT_EQ(placeText(*parsed.place), c.canonical);
        // The canonical text must be accepted as input too, or a written-back place could not be
        // read again.
        const ParsedPlace again = parsePlaceText(placeText(*parsed.place));
        ASSERT_TRUE(again.place);
        EXPECT_EQ(*again.place, c.place);
    }
}

TEST(PlaceText, RefusedFormsSayWhy) {
    struct Case {
        const char* text;
        PlaceTextProblem problem;
    };
    const Case cases[] = {
        {"", PlaceTextProblem::Empty},
        {"@5", PlaceTextProblem::Empty},
        {"@id=01", PlaceTextProblem::Empty},
        {"COM3@id=1", PlaceTextProblem::BadId},
        {"COM3@id=123", PlaceTextProblem::BadId},
        {"COM3@id=01@5", PlaceTextProblem::BadId},           // the ID comes last
        {"COM3@id=\t1", PlaceTextProblem::BadId},
        {"COM3@id=\xc3\xa9", PlaceTextProblem::BadId},       // two bytes, not ASCII
        {"COM3@12", PlaceTextProblem::BadLineSetting},
        {"COM3@19200,o,8,1", PlaceTextProblem::BadLineSetting},
        {"COM3@", PlaceTextProblem::BadLineSetting},
        {"COM3@5@5", PlaceTextProblem::BadDevicePath},       // the port "COM3@5" is no COM number or path
        {"COM0", PlaceTextProblem::BadComNumber},
        {"0", PlaceTextProblem::BadComNumber},
        {"COM10000", PlaceTextProblem::BadComNumber},
        {"99999999999999999999", PlaceTextProblem::BadComNumber},
        {"tcp://127.0.0.1:4001", PlaceTextProblem::BadUrl},
        {"rfc2217://127.0.0.1", PlaceTextProblem::BadUrl},
        {"rfc2217://user@127.0.0.1:4001", PlaceTextProblem::BadLineSetting},
        {"/dev/tty\nS0", PlaceTextProblem::BadDevicePath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedPlace parsed = parsePlaceText(c.text);
        EXPECT_FALSE(parsed.place);
        EXPECT_EQ(parsed.problem, c.problem);
    }
    // For a BadUrl refusal, urlProblem gives the finer cause, here the unknown "tcp" scheme.
    EXPECT_EQ(parsePlaceText("tcp://127.0.0.1:4001").urlProblem, UrlProblem::UnknownScheme);
}
