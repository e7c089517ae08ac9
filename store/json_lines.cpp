/*
 * Reads JSON Lines text into objects for a caller's take function, noting each line it skips, and
 * writes a time as local ISO 8601 with its offset from UTC. readJsonLinesFiles reads each file
 * whole through readJournalFile and hands its text to readJsonLines. A file that cannot be read
 * goes to failures, not to skipped.
 */
#include "store/json_lines.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "store/journal_file.h"

namespace store {

void readJsonLines(std::string_view text, const std::string& file,
                   const std::function<bool(const nlohmann::json&)>& take, std::vector<SkippedLine>& skipped) {
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            // A last piece without its line break is marked torn (true) and ends the read without
            // being parsed.
            skipped.push_back({file, lineNo, true});
            return;
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // CRLF line ends are taken too. Blank lines are neither taken nor skipped, but they still
        // count for lineNo.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // With exceptions off, bad JSON gives a discarded value that fails is_object. So it is
        // skipped, like a valid non-object or a line take refuses.
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_object() || !take(object)) skipped.push_back({file, lineNo, false});
    }
}

void readJsonLinesFiles(const std::vector<std::string>& files,
                        const std::function<bool(const nlohmann::json&)>& take, std::vector<SkippedLine>& skipped,
                        std::vector<JournalFailure>& failures) {
    for (const std::string& file : files) {
        const JournalText read = readJournalFile(file);
        if (read.failure.failed()) failures.push_back(read.failure);
        else readJsonLines(read.text, file, take, skipped);
    }
}

std::string textMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    // A missing key or a non-string value gives an empty string.
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
    // January and February count as months of the year before, so each shifted year starts on 1
    // March. For example, 1970-03-01 gives 59.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

}  // namespace

std::string isoLocalTime(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    // The offset is the local clock read as if it were UTC, less the time.
    const long long localSeconds =
        daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    const long long offset = (localSeconds - static_cast<long long>(when)) / 60;
    // The sign is printed apart. For example, an offset of -330 minutes prints as -05:30, and 120
    // prints as +02:00.
    const long long magnitude = std::llabs(offset);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return text;
}

}  // namespace store
