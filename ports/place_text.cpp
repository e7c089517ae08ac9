/*
 * Parses and writes the place text PORT[@LINE][@id=ID]. parsePlaceText cuts suffixes from the end:
 * first the ID with cutIdSuffix, then the line setting after the last "@". It hands what remains
 * to parsePort, which tries a COM number, then a network URL, then a device path. Every refusal
 * goes through refused, which leaves place empty and sets only the problem. placeText and portText
 * write a place back in the form the parser reads.
 */
#include "ports/place_text.h"

#include <algorithm>
#include <cctype>

#include "base/line_settings.h"
#include "link/controller_id.h"

namespace {

constexpr char IdMark[] = "@id=";
constexpr std::size_t IdMarkLength = sizeof IdMark - 1;
// The mark plus the two ID characters, so "@id=" must start six bytes from the end: in
// "COM3@id=AB" (10 bytes) it must stand at 4.
constexpr std::size_t IdSuffixLength = IdMarkLength + 2;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An index 0..11 or one of the twelve texts in any case.
std::optional<int> lineSettingOf(const std::string& text) {
    // At most two digits are read as an index, so stoi cannot overflow, and an index at or past
    // LineSettingsCount is refused; longer digit runs fall through to be matched as text.
    if (allDigits(text) && text.size() <= 2) {
        const int index = std::stoi(text);
        if (index < LineSettingsCount) return index;
        return std::nullopt;
    }
    // Lowered first so the match ignores case; a negative index is no match.
    const int index = lineSettingIndex(lower(text));
    if (index >= 0) return index;
    return std::nullopt;
}

// "COM17" in any case, or "17". Five digits or more are refused before they
// are read, so nothing overflows.
std::optional<int> comNumberOf(const std::string& text, bool& looksLikeCom) {
    std::string digits = text;
    // The prefix is cut only when digits alone follow it, so "COM" or "COMx" stays whole, fails
    // allDigits and leaves looksLikeCom false, letting the caller try a URL or path.
    if (text.size() > 3 && lower(text.substr(0, 3)) == "com" && allDigits(text.substr(3))) digits = text.substr(3);
    looksLikeCom = allDigits(digits);
    if (!looksLikeCom) return std::nullopt;
    // Leading zeros are skipped before the length check, so "COM0017" reads as 17. All zeros give
    // npos, and more than four significant digits are refused unread; looksLikeCom stays true in
    // both cases, so the caller reports BadComNumber.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos || digits.size() - first > 4) return std::nullopt;
    const int number = std::stoi(digits.substr(first));
    if (number > MaxPlaceComNumber) return std::nullopt;
    return number;
}

ParsedPlace refused(PlaceTextProblem problem) {
    ParsedPlace parsed;
    parsed.problem = problem;
    return parsed;
}

}  // namespace

ParsedPlace parsePort(const std::string& port) {
    if (port.empty()) return refused(PlaceTextProblem::Empty);
    PlaceAddress place;
    bool looksLikeCom = false;
    if (const auto comNo = comNumberOf(port, looksLikeCom)) {
        place.comNo = *comNo;
    } else if (looksLikeCom) {
        return refused(PlaceTextProblem::BadComNumber);
    } else if (looksLikeNetworkUrl(port)) {
        const ParsedNetworkUrl url = parseNetworkUrl(port);
        if (!url.url) {
            ParsedPlace parsed = refused(PlaceTextProblem::BadUrl);
            parsed.urlProblem = url.problem;
            return parsed;
        }
        place.device = url.url->text();
    } else {
        const bool control = std::any_of(port.begin(), port.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
        // A control character or an "@" refuses the path, so placeText can always write it as a
        // text that reads back as the same place.
        if (control || port.find('@') != std::string::npos) return refused(PlaceTextProblem::BadDevicePath);
        place.device = port;
    }
    ParsedPlace parsed;
    parsed.place = place;
    return parsed;
}

IdSuffix cutIdSuffix(const std::string& text) {
    IdSuffix cut;
    cut.rest = text;
    const std::size_t mark = text.rfind(IdMark);
    if (mark == std::string::npos) return cut;
    // The size check keeps the subtraction from wrapping. For "x@id=ABC" (8 bytes) the mark is at
    // 1, not 2, so the text is bad.
    if (text.size() < IdSuffixLength || mark != text.size() - IdSuffixLength) {
        cut.bad = true;
        return cut;
    }
    cut.id = text.substr(mark + IdMarkLength);
    // On refusal the ID is cleared, so a bad cut never carries one.
    if (!isControllerId(cut.id)) {
        cut.id.clear();
        cut.bad = true;
        return cut;
    }
    cut.rest.erase(mark);
    return cut;
}

ParsedPlace parsePlaceText(const std::string& text) {
    const IdSuffix cut = cutIdSuffix(text);
    if (cut.bad) return refused(PlaceTextProblem::BadId);
    std::string rest = cut.rest;
    const std::string& id = cut.id;
    std::optional<int> lineIndex;
    // After the ID is cut, the last "@" splits off the line setting: "COM3@19200,e,8,1@id=AB"
    // leaves "COM3@19200,e,8,1" and splits at 4.
    const std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        lineIndex = lineSettingOf(rest.substr(at + 1));
        if (!lineIndex) return refused(PlaceTextProblem::BadLineSetting);
        rest.erase(at);
    }
    ParsedPlace parsed = parsePort(rest);
    // A refused port keeps its own problem; the suffixes are attached only to a parsed place.
    if (!parsed.place) return parsed;
    parsed.place->lineIndex = lineIndex;
    parsed.place->id = id;
    return parsed;
}

std::string portText(const PlaceAddress& place) {
    // comNo > 0 chooses "COMn"; 0 means device holds a path or URL.
    return place.comNo > 0 ? "COM" + std::to_string(place.comNo) : place.device;
}

std::string placeText(const PlaceAddress& place) {
    std::string text = portText(place);
    // Only an index inside LineSettings is written; any other is left out.
    if (place.lineIndex && *place.lineIndex >= 0 && *place.lineIndex < LineSettingsCount)
        text += std::string("@") + LineSettings[*place.lineIndex];
    if (!place.id.empty()) text += IdMark + place.id;
    return text;
}
