#include "site/site_file.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/line_settings.h"
#include "link/controller_id.h"

// toml++ is used header-only, in this file alone, and without exceptions: a
// parse gives a result or an error with its place, never a throw.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

constexpr std::string_view PlaceKey = "place";
constexpr std::string_view PlaceKeys[] = {"name", "port", "line", "id", "note"};

std::size_t utf8Length(std::string_view text, std::size_t i);

bool keyStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '"' || c == '\'';
}

// Line and column (both 1-based, the column in characters) of a byte
// offset, as the parser names places.
toml::source_position positionOf(std::string_view text, std::size_t offset) {
    toml::source_position at{1, 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++at.line;
            at.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++at.column;
        }
    }
    return at;
}

struct Refusal {
    std::size_t offset = 0;
    const char* why = "";
};

// Where the parser ends a bare value (its "value terminators").
bool endsValue(char c) {
    return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r') || c == ']' || c == '}' || c == ',' || c == '#';
}

// Whether a bare value may start at text[i]: where the parser reads one,
// the character before it ends a value or opens one. Bytes outside ASCII
// count as such too (the parser ends values at some blanks beyond ASCII),
// which may let more through to the check below than the parser would
// read as a value, never fewer.
bool valueMayStart(std::string_view text, std::size_t i) {
    if (i == 0) return true;
    const char before = text[i - 1];
    return endsValue(before) || before == '=' || before == '[' || before == '{' ||
           static_cast<unsigned char>(before) >= 0x80;
}

// The same parser takes a bare value of ten characters (underscores not
// counted) that starts with a digit and has a minus as its fifth and eighth
// ("1979-05-27", but also "6a------id") for a date, and when a blank and a
// digit follow it, for the date of a date and time. It then reads on past
// that digit expecting more of the time, and when the value ends right
// there an assertion fails. Whatever the characters, a bare value followed
// by a blank and a digit is never valid TOML, so every such value is
// refused, not only those the parser would read as a date.
bool dateWithLoneDigit(std::string_view text, std::size_t start) {
    if (start >= text.size() || text[start] < '0' || text[start] > '9') return false;
    int count = 0;
    std::size_t i = start;
    for (; i < text.size() && !endsValue(text[i]); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '_' || (byte & 0xC0) == 0x80) continue;   // underscores and the rest of a UTF-8 sequence
        if ((count == 4 || count == 7) && byte != '-') return false;
        ++count;
    }
    // A character after the digit that ends the value; a byte outside ASCII
    // may be a blank that does.
    return count == 10 && i + 2 < text.size() && text[i] == ' ' && text[i + 1] >= '0' && text[i + 1] <= '9' &&
           (endsValue(text[i + 2]) || static_cast<unsigned char>(text[i + 2]) >= 0x80);
}

// Debian 12's toml++ (3.3.0) has inputs whose parse is undefined behaviour
// rather than an error. A table header whose key does not start as a key may
// ("[=", "[[&", "[[[1]]]") goes into its key reader, where an assertion
// fails, and so does a "}" where an array expects a value. Both are found
// here first and refused as syntax errors at their place (each is invalid
// TOML). So is a date cut short after the first digit of its time
// (dateWithLoneDigit). The parser stops at its first error, so each is
// reached only after a valid beginning, which this scan follows as the
// parser does: strings, comments and the brackets of values.
std::optional<Refusal> unsafeForParser(std::string_view text) {
    enum class In { Value, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Value;
    std::string open;           // the brackets of arrays and inline tables open, innermost last
    bool lineStart = true;      // only blanks since the line began
    const auto next = [&text](std::size_t i, std::string_view what) { return text.substr(i, what.size()) == what; };
    // The parser passes over a byte order mark at the start.
    for (std::size_t i = next(0, "\xEF\xBB\xBF") ? 3 : 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool wasLineStart = lineStart;
        lineStart = c == '\n' || (lineStart && (c == ' ' || c == '\t'));
        switch (in) {
        case In::Comment:
            if (c == '\n') in = In::Value;
            break;
        case In::Literal:
            if (c == '\'' || c == '\n') in = In::Value;
            break;
        case In::MultiLiteral:
            if (next(i, "\'\'\'")) {
                in = In::Value;
                i += 2;
            }
            break;
        case In::Basic:
        case In::MultiBasic:
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                ++i;
            } else if (in == In::Basic && (c == '"' || c == '\n')) {
                in = In::Value;
            } else if (in == In::MultiBasic && next(i, "\"\"\"")) {
                in = In::Value;
                i += 2;
            }
            break;
        case In::Value:
            if (valueMayStart(text, i) && dateWithLoneDigit(text, i))
                return Refusal{i, "a date with a lone digit after it"};
            if (c == '#') {
                in = In::Comment;
            } else if (c == '"') {
                in = next(i, "\"\"\"") ? In::MultiBasic : In::Basic;
                if (in == In::MultiBasic) i += 2;
            } else if (c == '\'') {
                in = next(i, "\'\'\'") ? In::MultiLiteral : In::Literal;
                if (in == In::MultiLiteral) i += 2;
            } else if (c == '[' && wasLineStart && open.empty()) {
                std::size_t k = i + (next(i, "[[") ? 2 : 1);
                while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
                if (k >= text.size() || !keyStart(text[k])) return Refusal{k, "a table header without a key"};
                i = k - 1;
            } else if (c == '[' || c == '{') {
                open += c;
            } else if ((c == ']' || c == '}') && !open.empty()) {
                if (open.back() != (c == ']' ? '[' : '{')) return Refusal{i, "a bracket that closes no bracket of its kind"};
                open.pop_back();
            }
            break;
        }
    }
    return std::nullopt;
}

// The same parser's test for Unicode blanks reaches an unreachable point
// for the characters of Unsafe below (U+3001, the ideographic comma, among
// them), and it asks that test wherever
// a blank may stand (after a key or a value, in a multi-line string after a
// backslash). Those characters are given to it as private-use ones instead,
// one for one, so that every place it names stays where it was, and taken
// back in whatever is read. A file holding one of those private-use
// characters itself is refused.
struct SwapRange {
    char32_t first, last;
};
constexpr SwapRange Unsafe[] = {{0xA1, 0x499}, {0x2C5E, 0x2FFF}, {0x3001, 0x3057}, {0xFB26, 0xFEFE}};
constexpr char32_t SwapBase = 0xE000;
constexpr char32_t SwapCount = 3019;   // the characters of Unsafe: U+E000 to U+EBCA take their places

constexpr char32_t unsafeCount() {
    char32_t count = 0;
    for (const SwapRange& range : Unsafe) count += range.last - range.first + 1;
    return count;
}
static_assert(unsafeCount() == SwapCount);

std::optional<char32_t> swapped(char32_t c) {
    char32_t offset = 0;
    for (const SwapRange& range : Unsafe) {
        if (c >= range.first && c <= range.last) return SwapBase + offset + (c - range.first);
        offset += range.last - range.first + 1;
    }
    return std::nullopt;
}

char32_t unswapped(char32_t c) {
    if (c < SwapBase || c >= SwapBase + SwapCount) return c;
    char32_t offset = c - SwapBase;
    for (const SwapRange& range : Unsafe) {
        if (offset <= range.last - range.first) return range.first + offset;
        offset -= range.last - range.first + 1;
    }
    return c;
}

char32_t decode(std::string_view bytes) {
    const auto byte = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const std::size_t length = bytes.size();
    char32_t c = byte(0) & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(k) & 0x3F);
    return c;
}

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// Every valid sequence mapped through `map`; other bytes as they are (the
// parser names them).
template <typename Map>
std::string mapped(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 0 : utf8Length(text, i);
        if (length == 0) {
            out += text[i++];
            continue;
        }
        const char32_t c = decode(text.substr(i, length));
        const char32_t to = map(c);
        if (to == c)
            out.append(text.substr(i, length));
        else
            out += encode(to);
        i += length;
    }
    return out;
}

std::string takenBack(std::string_view text) { return mapped(text, unswapped); }

// The offset of the first character that the swap above gives the parser in
// another's place.
std::optional<std::size_t> firstSwapTarget(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 0 : utf8Length(text, i);
        if (length == 0) continue;
        const char32_t c = decode(text.substr(i, length));
        if (c >= SwapBase && c < SwapBase + SwapCount) return i;
        i += length - 1;
    }
    return std::nullopt;
}

class Reader {
public:
    SiteFile read(const std::string& text) {
        if (const auto refusal = unsafeForParser(text)) {
            fault(SiteFileError::Syntax, positionOf(text, refusal->offset), refusal->why);
            return finish();
        }
        if (const auto at = firstSwapTarget(text)) {
            fault(SiteFileError::Syntax, positionOf(text, *at), "a private-use character (U+E000 to U+EBCA)");
            return finish();
        }
        const std::string safe = mapped(text, [](char32_t c) { return swapped(c).value_or(c); });
        toml::parse_result parsed = toml::parse(std::string_view(safe));
        if (!parsed) {
            const toml::parse_error& error = parsed.error();
            fault(SiteFileError::Syntax, error.source().begin, takenBack(error.description()));
            return finish();
        }
        const toml::table& top = parsed.table();
        for (auto&& [key, node] : top) {
            if (key.str() != PlaceKey) {
                fault(SiteFileError::UnknownKey, key.source().begin, takenBack(key.str()));
                continue;
            }
            const toml::array* list = node.as_array();
            if (!list || !list->is_array_of_tables()) {
                fault(SiteFileError::NotPlaceList, node.source().begin, takenBack(key.str()));
                continue;
            }
            for (const toml::node& entry : *list) readPlace(*entry.as_table());
        }
        return finish();
    }

private:
    void fault(SiteFileError error, const toml::source_position& at, std::string detail = {}) {
        SiteFileProblem problem;
        problem.error = error;
        problem.line = static_cast<int>(at.line);
        problem.column = static_cast<int>(at.column);
        problem.detail = std::move(detail);
        site_.problems.push_back(std::move(problem));
    }

    // The string at key, if the place has one; a fault when the key holds
    // something else.
    std::optional<std::string> text(const toml::table& place, std::string_view key) {
        const toml::node* node = place.get(key);
        if (!node) return std::nullopt;
        if (const auto* value = node->as_string()) return takenBack(value->get());
        fault(SiteFileError::NotText, node->source().begin, std::string(key));
        return std::nullopt;
    }

    void readPlace(const toml::table& table) {
        const toml::source_position at = table.source().begin;
        const std::size_t faultsBefore = site_.problems.size();
        for (auto&& [key, node] : table) {
            (void)node;
            if (std::find(std::begin(PlaceKeys), std::end(PlaceKeys), key.str()) == std::end(PlaceKeys))
                fault(SiteFileError::UnknownKey, key.source().begin, takenBack(key.str()));
        }
        SitePlace place;
        const auto name = text(table, "name");
        if (name && name->empty()) fault(SiteFileError::EmptyName, table.get("name")->source().begin);
        if (!name && !table.get("name")) fault(SiteFileError::MissingName, at);
        if (name && !name->empty()) {
            if (std::find(names_.begin(), names_.end(), *name) != names_.end())
                fault(SiteFileError::DuplicateName, table.get("name")->source().begin, *name);
            names_.push_back(*name);
            place.name = *name;
        }

        const auto port = text(table, "port");
        if (!port && !table.get("port")) fault(SiteFileError::MissingPort, at);
        if (port) {
            const ParsedPlace parsed = parsePort(*port);
            if (parsed.place) {
                place.address = *parsed.place;
            } else {
                fault(SiteFileError::BadPort, table.get("port")->source().begin, *port);
                site_.problems.back().placeProblem = parsed.problem;
                site_.problems.back().urlProblem = parsed.urlProblem;
            }
        }

        if (const toml::node* line = table.get("line")) {
            std::optional<int> index;
            std::string written;
            if (const auto* number = line->as_integer()) {
                written = std::to_string(number->get());
                if (number->get() >= 0 && number->get() < LineSettingsCount) index = static_cast<int>(number->get());
            } else if (const auto* value = line->as_string()) {
                written = takenBack(value->get());
                std::string lower = written;
                for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                if (const int found = lineSettingIndex(lower); found >= 0) index = found;
            }
            if (index)
                place.address.lineIndex = index;
            else
                fault(SiteFileError::BadLineSetting, line->source().begin, written);
        }

        if (const auto id = text(table, "id")) {
            if (isControllerId(*id))
                place.address.id = *id;
            else
                fault(SiteFileError::BadId, table.get("id")->source().begin, *id);
        }
        if (const auto note = text(table, "note")) place.note = *note;

        if (site_.problems.size() != faultsBefore) return;
        // Two places that reach one controller would only get in each
        // other's way when they run at once.
        const auto same = std::find_if(site_.places.begin(), site_.places.end(), [&place](const SitePlace& p) {
            return p.address.comNo == place.address.comNo && p.address.device == place.address.device &&
                   p.address.id == place.address.id;
        });
        if (same != site_.places.end()) {
            fault(SiteFileError::DuplicatePlace, table.get("port")->source().begin, same->name);
            return;
        }
        site_.places.push_back(std::move(place));
    }

    SiteFile finish() {
        if (!site_.problems.empty()) site_.places.clear();
        std::stable_sort(site_.problems.begin(), site_.problems.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        return std::move(site_);
    }

    SiteFile site_;
    std::vector<std::string> names_;
};

void appendCodePoint(std::string& out, char32_t c) {
    const char* const hex = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
}

// The length of the UTF-8 sequence at text[i], or 0 when the bytes there are
// not one (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// A TOML basic string: quotes, backslashes and control characters escaped,
// UTF-8 kept, any other byte written as U+FFFD.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            appendCodePoint(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = utf8Length(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

}  // namespace

SiteFile parseSiteFile(const std::string& text) { return Reader().read(text); }

SiteFile readSiteFile(const std::string& path) {
    const base::FileContents contents = base::readWholeFile(path);
    if (!contents.status.ok()) {
        SiteFile site;
        SiteFileProblem problem;
        problem.error = SiteFileError::Unreadable;
        problem.detail = path;
        problem.fileStatus = contents.status;
        site.problems.push_back(std::move(problem));
        return site;
    }
    return parseSiteFile(contents.text);
}

std::string siteFileText(const std::vector<SitePlace>& places) {
    std::string text =
        "# The places of a site's controllers, one [[place]] table each:\n"
        "#   name  what the place is called; each name once\n"
        "#   port  a COM number (\"COM17\"), a serial device (\"/dev/ttyUSB0\") or a port\n"
        "#         behind a device server (\"rfc2217://HOST:PORT\", \"socket://HOST:PORT\")\n"
        "#   line  the line setting, such as \"19200,e,8,1\" (optional)\n"
        "#   id    the controller's ID, two characters (optional)\n"
        "#   note  anything (optional)\n";
    for (const SitePlace& place : places) {
        text += "\n[[place]]\n";
        text += "name = " + quoted(place.name) + "\n";
        text += "port = " + quoted(portText(place.address)) + "\n";
        const auto& line = place.address.lineIndex;
        if (line && *line >= 0 && *line < LineSettingsCount) text += "line = " + quoted(LineSettings[*line]) + "\n";
        if (!place.address.id.empty()) text += "id = " + quoted(place.address.id) + "\n";
        if (!place.note.empty()) text += "note = " + quoted(place.note) + "\n";
    }
    return text;
}

std::string foundNote(const std::string& model, const std::string& version, const std::string& serial) {
    std::string note = model;
    if (!version.empty()) note += (note.empty() ? "" : " ") + version;
    if (!serial.empty()) note += (note.empty() ? "serial " : ", serial ") + serial;
    return note;
}

std::string foundName(const PlaceAddress& address) {
    std::string name = portText(address);
    if (!address.id.empty()) name += " ID " + address.id;
    return name;
}

NotedIdentity notedIdentity(const std::string& note) {
    NotedIdentity noted;
    std::string head = note;
    for (const std::string_view mark : {", serial ", "serial "}) {
        const std::size_t at = note.rfind(mark);
        if (at == std::string::npos || (mark[0] == 's' && at != 0)) continue;
        noted.serial = note.substr(at + mark.size());
        head = note.substr(0, at);
        break;
    }
    const auto blank = [](char c) { return c == ' '; };
    if (noted.serial.empty() != (head == note) || std::any_of(noted.serial.begin(), noted.serial.end(), blank))
        return {};
    const std::size_t space = head.find(' ');
    noted.model = head.substr(0, space);
    if (space != std::string::npos) noted.version = head.substr(space + 1);
    const bool words = std::none_of(head.begin(), head.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!words || std::any_of(noted.version.begin(), noted.version.end(), blank) ||
        (space != std::string::npos && noted.model.empty()))
        return {};
    return noted;
}

SiteWrite writeSiteFile(const std::string& path, const std::vector<SitePlace>& places, bool force) {
    SiteWrite result;
    // Whatever stands at the path (a file, a folder, one that cannot be
    // read) is not replaced without force. The read goes through the same
    // file layer as the write, so the path is taken as UTF-8 everywhere.
    if (!force && base::readWholeFile(path).status.error != base::FileError::Missing) {
        result.error = SiteWriteError::Exists;
        return result;
    }
    result.fileStatus = base::writeFileAtomically(path, siteFileText(places));
    if (!result.fileStatus.ok()) result.error = SiteWriteError::Write;
    return result;
}
