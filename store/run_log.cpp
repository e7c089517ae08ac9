/*
 * Turns each auto-test run into one JSON line and back, and keeps the lines in month files.
 * runLine builds the text by hand, quoting the free texts with jsonQuoted. runOfJson reads a line
 * back leniently, so a line with missing members still yields a run. appendRun files a run by the
 * month of its start, and readRuns gathers the runs of every month file with the lines it skipped
 * and the failures it met.
 */
#include "store/run_log.h"

#include <nlohmann/json.hpp>

#include "base/config_directory.h"
#include "store/json_text.h"

namespace store {

namespace {

// The one mapping between an end and its stored name, used for both writing and reading, so any
// name added here round-trips.
constexpr std::pair<RunEnd, const char*> EndNames[] = {
    {RunEnd::Stopped, "stopped"},
    {RunEnd::NoAnswer, "no-answer"},
    {RunEnd::PortNotOpened, "port-not-opened"},
    {RunEnd::TimeUp, "time-up"},
    {RunEnd::NotKept, "record-not-kept"},
};

// Position i is true only for a '1'. A short text leaves the rest false, so "10" gives {true,
// false, false, false}, and characters past the fourth are ignored.
std::array<bool, 4> flagsOf(const std::string& text) {
    std::array<bool, 4> seen{};
    for (std::size_t i = 0; i < seen.size() && i < text.size(); ++i) seen[i] = text[i] == '1';
    return seen;
}

bool flag(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

const char* runEndName(RunEnd end) {
    for (const auto& [value, name] : EndNames)
        if (value == end) return name;
    return "stopped";
}

// Each poll marks every input in exactly one of the two arrays, so an input that changed between
// polls ends up true in both. A reply shorter than four counts the missing inputs as off.
void InputsSeen::saw(const std::string& states) {
    for (std::size_t i = 0; i < on.size(); ++i) {
        const bool active = i < states.size() && states[i] == '1';
        (active ? on : off)[i] = true;
    }
}

std::string seenText(const std::array<bool, 4>& seen) {
    std::string text;
    for (const bool each : seen) text += each ? '1' : '0';
    return text;
}

std::string runsFolder() { return dataDirectory() + "/runs"; }

std::string runLine(const AutoTestRun& r) {
    std::string line = "{\"start\":" + jsonQuoted(r.start) + ",\"end\":" + jsonQuoted(r.end) + sourceMembers(r);
    line += std::string(",\"clock_set\":") + (r.clockSet ? "true" : "false") +
            ",\"card_set\":" + (r.cardSet ? "true" : "false") + ",\"card\":" + jsonQuoted(r.cardId) +
            ",\"seen_on\":\"" + seenText(r.inputs.on) + "\",\"seen_off\":\"" + seenText(r.inputs.off) +
            "\",\"records\":" + std::to_string(r.recordsKept) + ",\"ended\":\"" + runEndName(r.ended) + "\"}";
    return line;
}

// A line without start or ended is refused, and every other member is optional. r is reset first
// so no field of an earlier run survives, and an unknown ended name leaves Stopped.
bool runOfJson(const nlohmann::json& object, AutoTestRun& r) {
    if (!object.contains("start") || !object.contains("ended")) return false;
    r = {};
    r.start = textMember(object, "start");
    r.end = textMember(object, "end");
    readSource(object, r);
    r.clockSet = flag(object, "clock_set");
    r.cardSet = flag(object, "card_set");
    r.cardId = textMember(object, "card");
    r.inputs.on = flagsOf(textMember(object, "seen_on"));
    r.inputs.off = flagsOf(textMember(object, "seen_off"));
    const auto records = object.find("records");
    r.recordsKept = records != object.end() && records->is_number_integer() ? records->get<int>() : 0;
    const std::string ended = textMember(object, "ended");
    for (const auto& [value, name] : EndNames)
        if (ended == name) r.ended = value;
    return true;
}

JournalFailure appendRun(const AutoTestRun& run, const std::string& folder) {
    if (JournalFailure made = makeFolder(folder); made.failed()) return made;
    // The month file takes the first seven characters of the start, so a start of
    // "2026-12-03T10:15:00+08:00" goes to runs-2026-12.jsonl.
    return appendLine(folder + "/runs-" + run.start.substr(0, 7) + ".jsonl",
                      [&](std::string_view) { return runLine(run); });
}

RunsReading readRuns(const std::string& folder) {
    RunsReading reading;
    readItems(monthFiles(folder, "runs"), runOfJson, reading.runs, reading.skipped, reading.failures);
    return reading;
}

}  // namespace store
