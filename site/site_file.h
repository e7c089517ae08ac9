#pragma once
// The site file: the places of a building's controllers by the names people
// give them ("Main door", "Car park B"), each a port (COM number, serial
// device or network URL), a line setting, a controller ID and a note. It is
// TOML, one [[place]] table a place, written by a person or from what a
// survey found, and read whole or not at all: a file with any fault gives no
// places, and every fault is named with its line and column.
//
//   [[place]]
//   name = "Main door"
//   port = "rfc2217://192.0.2.10:4001"   # or "COM17", or "/dev/ttyUSB0"
//   line = "19200,e,8,1"                 # or its index 0..11; optional
//   id = "17"                            # two characters; optional
//   note = "QX530RM3 03.20-01, serial 00012345"   # optional
//
// There is no limit on the number of places or on COM numbers but
// MaxPlaceComNumber.
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "ports/place_text.h"
#include "transport/network_url.h"

struct SitePlace {
    std::string name;
    PlaceAddress address;    // port, line setting and ID (the last two optional)
    std::string note;
    bool operator==(const SitePlace&) const = default;
};

// Each kind of fault; the words for each, in three languages, are in
// i18n/site_file_problems.h.
enum class SiteFileError {
    None,
    Unreadable,        // the file could not be read (fileStatus says why)
    Syntax,            // not TOML (detail: the parser's own words)
    UnknownKey,        // a key the file does not know (detail: the key)
    NotPlaceList,      // "place" that is not a list of [[place]] tables
    MissingName,       // a place without a name
    MissingPort,       // a place without a port
    NotText,           // a value that should be a string is not (detail: the key)
    EmptyName,         // name = ""
    DuplicateName,     // a name given to an earlier place too (detail: the name)
    BadPort,           // not a COM number, URL or device path (placeProblem, urlProblem say why)
    BadLineSetting,    // not one of the twelve line settings (detail: as written)
    BadId,             // not two printable ASCII characters (detail: as written)
    DuplicatePlace,    // the same port and ID as an earlier place (detail: that place's name)
};

struct SiteFileProblem {
    SiteFileError error = SiteFileError::None;
    int line = 0;          // 1-based; 0 when the fault is the whole file's
    int column = 0;        // 1-based
    std::string detail;
    PlaceTextProblem placeProblem = PlaceTextProblem::None;
    UrlProblem urlProblem = UrlProblem::None;
    base::FileStatus fileStatus;    // Unreadable
};

struct SiteFile {
    std::vector<SitePlace> places;            // empty whenever problems is not
    std::vector<SiteFileProblem> problems;    // in the order of the file
    bool ok() const { return problems.empty(); }
};

SiteFile parseSiteFile(const std::string& text);
SiteFile readSiteFile(const std::string& path);

// The text of a site file a person can edit: a comment on what each key
// takes, then one [[place]] table a place. parseSiteFile reads it back as
// the same places when every text is valid UTF-8; bytes that are not are
// written as U+FFFD.
std::string siteFileText(const std::vector<SitePlace>& places);

// The note and default name of a place a survey found.
std::string foundNote(const std::string& model, const std::string& version, const std::string& serial);
std::string foundName(const PlaceAddress& address);

// What a note written as foundNote writes it says of the controller:
// "MODEL VERSION, serial NUMBER", each part optional. A note in any other
// form says nothing (all empty), as does a head with a lower-case letter,
// which is taken for a person's words ("left of the gate"), not a model.
struct NotedIdentity {
    std::string model, version, serial;
    bool operator==(const NotedIdentity&) const = default;
};
NotedIdentity notedIdentity(const std::string& note);

enum class SiteWriteError {
    None,
    Exists,      // a file is there and force was not given: nothing written
    Write,       // the write failed (fileStatus says why): the old file, if any, is as it was
};
struct SiteWrite {
    SiteWriteError error = SiteWriteError::None;
    base::FileStatus fileStatus;
    bool ok() const { return error == SiteWriteError::None; }
};
// Writes the site file in one step (base::writeFileAtomically). An existing
// file (or anything else at the path) is replaced only with force.
SiteWrite writeSiteFile(const std::string& path, const std::vector<SitePlace>& places, bool force);
