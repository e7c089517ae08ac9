#pragma once
// Reading the JSON Lines files the program collects into, with Debian's
// nlohmann-json: each complete line one object; a line that is not one is
// skipped and named, and so is a last line a crash left without its line
// break.
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace store {

struct SkippedLine {
    std::string file;
    int lineNo = 0;        // 1-based
    bool torn = false;     // the last line, without its line break
};

// Hands every line of text that is a JSON object to take, in order; take
// returns false for an object that is not what it reads, which is skipped.
void readJsonLines(std::string_view text, const std::string& file,
                   const std::function<bool(const nlohmann::json&)>& take, std::vector<SkippedLine>& skipped);

// The same for each of the files in turn; a file that cannot be read is
// told in failures and the rest are still read.
struct JournalFailure;
void readJsonLinesFiles(const std::vector<std::string>& files,
                        const std::function<bool(const nlohmann::json&)>& take, std::vector<SkippedLine>& skipped,
                        std::vector<JournalFailure>& failures);

// Each object of the files that parse reads, in order, into `into`.
template <typename Item>
void readItems(const std::vector<std::string>& files, bool (*parse)(const nlohmann::json&, Item&),
               std::vector<Item>& into, std::vector<SkippedLine>& skipped, std::vector<JournalFailure>& failures) {
    readJsonLinesFiles(
        files,
        [&](const nlohmann::json& object) {
            Item item;
            if (!parse(object, item)) return false;
            into.push_back(std::move(item));
            return true;
        },
        skipped, failures);
}

// A member of an object as text; empty when it is missing or no string.
std::string textMember(const nlohmann::json& object, const char* key);

// The ISO 8601 text of the PC's local time with its offset from UTC:
// "2026-12-13T16:30:28+01:00".
std::string isoLocalTime(std::time_t when);

}  // namespace store
