// Puts arbitrary text through what the holder search makes of /proc and the
// lock files: a process's program name, the pid of a /proc entry, the pid
// a lock file names and what a descriptor's fdinfo tells.
//
// Input: records separated by NUL bytes, each a tag byte and its text:
//   c RAW    a /proc/<pid>/comm as read
//   e NAME   an entry name of /proc
//   l RAW    a lock file; only its first LockFileReadSize bytes are read
//   f RAW    a /proc/<pid>/fdinfo/<fd> as read
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "transport/system_text.h"

using fuzz::check;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits of a number as text gives them: the run without its
// leading zeros ("0042" -> "42").
std::string_view withoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    return digits;
}

void checkComm(std::string_view raw) {
    const std::string name = commProgramName(raw);
    check(raw.substr(0, name.size()) == name, "program name is not the start of comm", raw);
    check(name.empty() || (name.back() != '\n' && name.back() != '\r'), "program name ends in a line end", raw);
}

void checkProcEntry(std::string_view name) {
    const std::optional<int> pid = procEntryPid(name);
    if (!pid) return;
    check(*pid > 0, "a /proc entry gives a pid below 1", name);
    check(std::to_string(*pid) == withoutLeadingZeros(name), "pid is not the number the entry is named by", name);
}

void checkLockFile(std::string_view raw) {
    raw = raw.substr(0, std::min(raw.size(), LockFileReadSize));
    const int pid = lockFilePid(raw);
    check(pid >= 0, "lock file pid below 0", raw);
    if (pid == 0) return;
    if (raw.size() == 4 && !isDigit(raw[0]) && raw[0] != ' ') {
        int32_t binary = 0;
        std::memcpy(&binary, raw.data(), sizeof binary);
        check(pid == binary, "binary lock file read wrong", raw);
        return;
    }
    std::string_view digits = raw.substr(raw.find_first_not_of(' '));
    std::size_t end = 0;
    while (end < digits.size() && isDigit(digits[end])) ++end;
    check(std::to_string(pid) == withoutLeadingZeros(digits.substr(0, end)), "lock file pid is not the number in it",
          raw);
}

void checkFdInfo(std::string_view raw) {
    const FdInfo info = parseFdInfo(raw);
    if (info.ttyIndex) {
        check(*info.ttyIndex >= 0, "a pseudo-terminal index below 0", raw);
        check(raw.find("tty-index:") != std::string_view::npos, "an index without its key", raw);
    }
    if (info.locked) check(raw.find("lock:") != std::string_view::npos, "a lock without its key", raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const fuzz::Record& record : fuzz::records(input)) {
        switch (record.tag) {
        case 'c': checkComm(record.text); break;
        case 'e': checkProcEntry(record.text); break;
        case 'l': checkLockFile(record.text); break;
        case 'f': checkFdInfo(record.text); break;
        default: break;
        }
    }
    return 0;
}
