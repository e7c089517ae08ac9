/*
 * Turns one received request into the controller's answer and the change it makes to the
 * controller's state. requestOf cuts a frame into payload and CRC verdict, and commandOf names the
 * command. answer accepts the request only on a good CRC, a matching address and the current
 * setting's speed. It then takes a reply scripted through setNextReplyPayload, or builds one with
 * replyFor. Accepted SetClock, RecordAck and LineSetting requests then move the clock offset, the
 * record queue and the setting index, which later requests see.
 */
#include "sim/controller_model.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "base/line_settings.h"
#include "link/commands.h"
#include "link/frame.h"

namespace sim {

namespace {

// The length each queued record is cut or padded to, and the length of the record a poll reply
// appends.
constexpr std::size_t kRecordLength = 24;   // 1 + 14 + 4 + 5 field characters
// Stands for a payload without command letters; replyFor answers it with "OK" where the command
// letters would be.
const std::string kConsole = "*";

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// "yyyymmddhhnnss" as local time; nullopt when it is not 14 digits.
std::optional<std::chrono::system_clock::time_point> parseClockDigits(const std::string& digits) {
    // Exactly 14 ASCII digits are required, so std::stoi below can never throw.
    if (digits.size() != 14 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t count) { return std::stoi(digits.substr(at, count)); };
    std::tm local{};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(4, 2) - 1;
    local.tm_mday = number(6, 2);
    local.tm_hour = number(8, 2);
    local.tm_min = number(10, 2);
    local.tm_sec = number(12, 2);
    // -1 lets mktime decide whether summer time applies; mktime also normalises out-of-range
    // fields, such as a month of 13, instead of rejecting them.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // (time_t)-1 is how mktime reports a time it cannot represent.
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

// -1 for an index outside the table or a setting that does not parse, which no real line speed
// equals, so every request is then refused.
int baudOfSetting(int index) {
    if (index < 0 || index >= LineSettingsCount) return -1;
    const auto setting = parseLineSettings(LineSettings[index]);
    return setting ? setting->baud : -1;
}

// Cuts longer text and pads shorter text on the right, e.g. "1" fitted to 2 gives "10".
std::string fitted(std::string text, std::size_t length) {
    text.resize(length, '0');
    return text;
}

// A record as its 24 field characters: the three "-" at 2, 17 and 22 are
// dropped when present, the rest cut or padded with "0".
std::string recordFields(const std::string& record) {
    std::string fields = record;
    // Only the 27-character form with dashes at indexes 1, 16 and 21, as main builds, is shrunk;
    // anything else is just fitted to 24.
    if (fields.size() == kRecordLength + 3 && fields[1] == '-' && fields[16] == '-' && fields[21] == '-') {
        // From the back, so that each index still points at its own dash.
        fields.erase(21, 1);
        fields.erase(16, 1);
        fields.erase(1, 1);
    }
    return fitted(fields, kRecordLength);
}

}  // namespace

// A frame of at least 7 bytes whose sixth byte from the end is STX is read as one leading byte,
// the payload, STX, four CRC characters and one closing byte. Any other frame loses only its first
// and last byte and keeps crcOk false, so answer refuses it. A frame under 2 bytes gives an empty
// payload.
Request requestOf(const std::vector<uint8_t>& frame) {
    Request request;
    const std::size_t size = frame.size();
    if (size >= 7 && frame[size - 6] == STX) {
        request.payload.assign(frame.begin() + 1, frame.end() - 6);
        request.crcOk = requestCrcMatches(frame.data(), size);
    } else if (size >= 2) {
        request.payload.assign(frame.begin() + 1, frame.end() - 1);
    }
    return request;
}

std::string commandOf(const std::string& payload) {
    const std::string letters = cmd::lettersOf(payload);
    return letters.empty() ? kConsole : letters;
}

ControllerModel::ControllerModel(Identity identity, int settingIndex)
    : identity_(std::move(identity)), settingIndex_(settingIndex) {}

void ControllerModel::queuePollRecords(const std::vector<std::string>& records) {
    for (const auto& record : records) records_.push_back(recordFields(record));
}

void ControllerModel::setNextReplyPayload(const std::string& command, const std::string& payload) {
    nextReplies_[command] = payload;
}

Answer ControllerModel::answer(const Request& request) {
    Answer answer;
    answer.command = commandOf(request.payload);
    // A payload shorter than 2 gives a short address here, but the size check below keeps it from
    // being addressed.
    const std::string address = request.payload.substr(0, 2);
    // The find address is taken only together with the answer check; every other command must
    // carry the controller's own ID.
    const bool addressed = request.payload.size() >= 2 &&
                           (address == identity_.controllerId ||
                            (answer.command == cmd::letters::AnswerCheck && address == cmd::FindAddress));
    // The speed is compared with the current setting, so once a LineSetting request has been
    // accepted, requests at the old speed are refused.
    answer.accepted = request.crcOk && addressed && request.baud == baudOfSetting(settingIndex_);
    if (!answer.accepted) return answer;

    const auto scripted = nextReplies_.find(answer.command);
    // A scripted reply is used once and erased, so only the next accepted request of that command
    // gets it.
    const bool ownReply = scripted == nextReplies_.end();
    if (!ownReply) {
        answer.reply = scripted->second;
        nextReplies_.erase(scripted);
    } else {
        // The request's time moved by the offset from the last SetClock, so the clock runs on from
        // the value set.
        answer.reply = replyFor(answer.command, request.time + clockOffset_);
    }
    // The command takes effect even when its reply is lost. Any request but
    // a poll leaves a record handed over as it was; only IB acknowledges it.
    if (answer.command == cmd::letters::Poll) recordHandedOver_ = ownReply && !records_.empty();
    if (answer.command == cmd::letters::SetClock) {
        // The digits follow the two address and two command characters. Digits that do not parse
        // leave the offset as it was.
        if (const auto set = parseClockDigits(request.payload.substr(4)))
            clockOffset_ = std::chrono::duration_cast<std::chrono::seconds>(*set - request.time);
    } else if (answer.command == cmd::letters::RecordAck && recordHandedOver_ && !records_.empty()) {
        // The front record moves to acknowledged_, and the flag is cleared, so a second RecordAck
        // without a poll in between does nothing.
        answer.acknowledged = records_.front();
        acknowledged_.push_back(records_.front());
        records_.pop_front();
        recordHandedOver_ = false;
    } else if (answer.command == cmd::letters::LineSetting && request.payload.size() == 5) {
        // The fifth payload character is the setting code. A negative result means an unknown code
        // and keeps the setting. The reply was built before this point.
        const int setting = cmd::lineSettingOfCode(request.payload[4]);
        if (setting >= 0) settingIndex_ = setting;
    }
    return answer;
}

std::string ControllerModel::replyFor(const std::string& command, std::chrono::system_clock::time_point now) {
    // The four characters the program never reads: the ID and the command.
    std::string head = fitted(identity_.controllerId, 2) + (command == kConsole ? std::string("OK") : command.substr(0, 2));
    if (command == cmd::letters::AnswerCheck) return head + fitted(identity_.controllerId, 2);
    if (command == cmd::letters::ModelVersion) return head + fitted(identity_.model, 8) + fitted(identity_.version, 8);
    if (command == cmd::letters::SerialNumber) return head + fitted(identity_.serial, 8);
    const std::tm local = localTime(now);
    // The clock digits followed by the weekday as one digit, where 0 is Sunday.
    if (command == cmd::letters::ReadClock) return head + cmd::clockDigits(local) + std::to_string(local.tm_wday);
    if (command == cmd::letters::Poll) {
        // Clock digits, the four input characters, "0000" and, while any is held, the oldest
        // record, which stays at the front until RecordAck removes it.
        std::string reply = head + cmd::clockDigits(local) + fitted(inputs_, 4) + "0000";
        if (!records_.empty()) reply += records_.front();
        return reply;
    }
    // Any other accepted command gets only the four head characters.
    return head;
}

}  // namespace sim
