/*
 * Builds the text of controller requests (cmd) and reads fields out of reply text (reply). Each
 * request is the controller id followed by the letters from letters:: and any arguments. lettersOf
 * reads those letters back from offset 2, after the id. Line settings travel as one hexadecimal
 * digit, converted both ways here. Reply fields sit at fixed 1-based positions and are cut out
 * through field, which returns empty or short text for a short reply instead of failing.
 */
#include "link/commands.h"

#include <cstdio>
#include <cstring>

#include "base/line_settings.h"

namespace cmd {

// Uses FindAddress in place of a controller id, so the request can find a controller whose id is
// not known yet.
std::string findController() { return FindAddress + letters::AnswerCheck; }
std::string answerCheck(const std::string& id) { return id + letters::AnswerCheck; }
std::string modelVersion(const std::string& id) { return id + letters::ModelVersion; }
std::string serialNumber(const std::string& id) { return id + letters::SerialNumber; }
std::string readClock(const std::string& id) { return id + letters::ReadClock; }

std::string clockDigits(const std::tm& localTime) {
    // Fourteen digits: the year from tm_year + 1900, then the month from tm_mon + 1, so tm_mon 0
    // becomes "01". The 32-byte buffer leaves room, and snprintf truncates rather than overflow
    // when a field is out of range.
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", localTime.tm_year + 1900, localTime.tm_mon + 1,
                  localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    return text;
}

std::string setClock(const std::string& id, const std::tm& localTime) { return id + letters::SetClock + clockDigits(localTime); }
std::string alarm(const std::string& id, int alarmIndex) { return id + letters::Alarm + std::to_string(alarmIndex); }
std::string addReader(const std::string& id) { return id + letters::AddReader; }

std::string cardRecord(const std::string& id, const std::string& cardId) {
    return id + letters::CardRecord + "000100000000" + cardId + "010XXXX0";
}

std::string factoryIH(const std::string& id) { return id + letters::FactoryIH; }
std::string endTest(const std::string& id) { return id + letters::EndTest; }
std::string factoryHK(const std::string& id) { return id + letters::FactoryHK; }

// Index 10 gives 'A' and 11 gives 'B'. Anything outside 0 to 11 gives '?', which lineSettingOfCode
// maps to no index.
char lineSettingCode(int index) {
    // One upper-case hexadecimal digit; there are only twelve settings.
    constexpr char digits[] = "0123456789AB";
    if (index < 0 || index >= static_cast<int>(sizeof digits) - 1) return '?';
    return digits[index];
}

// The inverse, found by trying each index. A code that no setting produces gives -1.
int lineSettingOfCode(char code) {
    for (int index = 0; index < LineSettingsCount; ++index)
        if (lineSettingCode(index) == code) return index;
    return -1;
}

// Keeps the longest entry of AllLetters that matches at offset 2, so when one code is a prefix of
// another the longer one wins. The size check keeps compare from throwing on a payload shorter
// than two characters. A payload too short for an entry makes compare see fewer characters, and
// that entry does not match.
std::string lettersOf(const std::string& payload) {
    std::string found;
    for (const char* letters : AllLetters) {
        const std::size_t length = std::strlen(letters);
        if (length > found.size() && payload.size() >= 2 && payload.compare(2, length, letters) == 0) found = letters;
    }
    return found;
}

std::string setLineSetting(const std::string& id, int index) { return id + letters::LineSetting + lineSettingCode(index); }
// The output number is written without padding, so a two-digit output makes the request one
// character longer.
std::string pollOutput(const std::string& id, int output) { return id + letters::Output + "00" + std::to_string(output) + "10002"; }
std::string autoTestOutput(const std::string& id, int output) {
    return id + letters::Output + "00" + std::to_string(output) + "10005";
}
std::string poll(const std::string& id) { return id + letters::Poll; }
std::string recordAck(const std::string& id) { return id + letters::RecordAck; }
std::string console(const std::string& id, const std::string& text) { return id + text; }

}  // namespace cmd

namespace reply {

// Positions count from 1, and anything below 1 is taken as 1. A length of 0 or less, or a start
// past the end, gives empty text, and substr clips at the end. For "ABCDEFGH", field(6, 2) is "FG"
// and field(7, 8) is "GH".
std::string field(const std::string& rxText, int position, int length) {
    if (position < 1) position = 1;
    const auto start = static_cast<std::size_t>(position - 1);
    if (length <= 0 || start >= rxText.size()) return {};
    return rxText.substr(start, static_cast<std::size_t>(length));
}

std::string controllerId(const std::string& rxText) { return field(rxText, 6, 2); }
std::string modelText(const std::string& rxText) { return field(rxText, 6, 8); }
std::string versionText(const std::string& rxText) { return field(rxText, 14, 8); }
std::string serialText(const std::string& rxText) { return field(rxText, 6, 8); }

std::string clockText(const std::string& rxText) {
    // Year, month, day, hour, minute and second from positions 6 to 19. A short reply leaves the
    // missing parts empty but keeps the separators.
    return field(rxText, 6, 4) + "/" + field(rxText, 10, 2) + "/" + field(rxText, 12, 2) + "  " +
           field(rxText, 14, 2) + ":" + field(rxText, 16, 2) + ":" + field(rxText, 18, 2);
}

std::string inputStates(const std::string& rxText) { return field(rxText, 20, 4); }

// Inputs count from 1. Only '1' is active; any other character, or an input outside the states,
// reads as inactive.
bool inputActive(const std::string& states, int input) {
    if (input < 1 || input > static_cast<int>(states.size())) return false;
    return states[static_cast<std::size_t>(input - 1)] == '1';
}

std::array<std::string, 4> recordFields(const std::string& rxText) {
    // Four adjacent fields covering positions 28 to 51, which recordText joins with '-'.
    return {field(rxText, 28, 1), field(rxText, 29, 14), field(rxText, 43, 4), field(rxText, 47, 5)};
}

std::string recordText(const std::string& rxText) {
    const auto fields = recordFields(rxText);
    return fields[0] + "-" + fields[1] + "-" + fields[2] + "-" + fields[3];
}

}  // namespace reply
