#pragma once
// A place written as one text: where a controller is reached, at what line
// setting, and by which ID. The same text serves a command line and a site
// file's readers.
//
//   PORT [ "@" LINE ] [ "@id=" ID ]
//
// PORT is a COM number ("COM17", any case, or the bare number 17), a network
// port's URL (rfc2217://192.0.2.10:4001, socket://192.0.2.10:4002) or the
// path of a serial device. LINE is one of the twelve line settings, by its
// index 0..11 or its text (19200,e,8,1, any case). ID is exactly two
// printable ASCII characters.
//
// Why "@id=": the line setting already follows an "@", and an "@" is found
// neither in the URLs taken (no user part) nor in a line setting, so the
// suffixes can be cut from the end one after the other. "id=" after that "@"
// is no line setting and no port, so an ID is never mistaken for either;
// and as an ID is two characters wide, "@id=" must stand exactly six from the
// end, whatever the ID holds ("@id=@5" is the ID "@5", "@id=,," the ID ",,").
// A ":" or "#" suffix would have read as part of a URL (its port, a
// fragment), and a bare "/17" as part of a device path.
//
// A text with "@id=" anywhere else, or an "@" not followed by a line setting,
// is refused rather than taken as part of a device path; a device path with
// an "@" of its own is no place (serial devices are not named so), which
// keeps every place writable as a text that reads back the same.
#include <optional>
#include <string>

#include "transport/network_url.h"

// COM numbers of a place: any the system may give, not only the sixteen the
// window scans.
inline constexpr int MaxPlaceComNumber = 9999;

struct PlaceAddress {
    int comNo = 0;                   // > 0: a COM number; 0: device holds a path or URL
    std::string device;              // a serial device's path or a network port's URL
    std::optional<int> lineIndex;    // 0..11, or none: the caller's own
    std::string id;                  // two characters, or empty: the caller's own
    bool operator==(const PlaceAddress&) const = default;
};

enum class PlaceTextProblem {
    None,
    Empty,            // no port before the suffixes
    BadId,            // "@id=" not followed by exactly two printable ASCII characters at the end
    BadLineSetting,   // an "@" followed by something that is not one of the twelve line settings
    BadComNumber,     // COM and digits, or digits alone, outside 1..MaxPlaceComNumber
    BadUrl,           // a URL that is not a network port's (urlProblem says why)
    BadDevicePath,    // a path holding a control character or an "@"
};

struct ParsedPlace {
    std::optional<PlaceAddress> place;
    PlaceTextProblem problem = PlaceTextProblem::None;
    UrlProblem urlProblem = UrlProblem::None;   // BadUrl: why
};

ParsedPlace parsePlaceText(const std::string& text);

// The "@id=ID" suffix cut from the end of a text, as parsePlaceText cuts it:
// rest is what stands before it (the whole text when there is none), id the
// two characters (empty when there is none). bad: "@id=" stands somewhere
// else, or is not followed by exactly two printable ASCII characters.
struct IdSuffix {
    std::string rest;
    std::string id;
    bool bad = false;
};
IdSuffix cutIdSuffix(const std::string& text);

// The place of a port alone (no suffixes): a COM number, URL or path, as
// parsePlaceText reads PORT.
ParsedPlace parsePort(const std::string& port);

// The text of a place, read back by parsePlaceText as the same place. The
// line setting is written as its text, a COM number as "COMn", a URL in its
// usual form.
std::string placeText(const PlaceAddress& place);
// PORT alone.
std::string portText(const PlaceAddress& place);
