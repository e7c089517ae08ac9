/*
 * Reads and edits the network-ports file line by line. parseNetworkPorts maps each readable "COMn
 * URL" line to a NetworkUrl and records every other non-comment line as a problem with its number
 * and text; loadNetworkPorts feeds it the file's text. The edit functions work on raw text rather
 * than the parsed map. They read the current text, rewrite or drop only the lines whose first word
 * names the COM number, and hand the result to saveEdited, which writes only when the text
 * differs. A missing file reads as empty text for loading and for editing alike.
 */
#include "link/network_ports_file.h"

#include <cctype>
#include <filesystem>
#include <optional>

#include "base/atomic_file.h"
#include "link/com_numbering.h"

namespace fs = std::filesystem;

namespace {

// The CR is included so that a CRLF line, which splitLines cuts only at '\n', loses its CR when
// trimmed.
constexpr const char* Blanks = " \t\r";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string::npos) return {};
    // The last non-blank cannot be missing once a first one was found. Example: "  COM5 x \r" has
    // first 2 and last 7, giving substr(2, 6) = "COM5 x".
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A final '\n' adds no empty last line, because the loop stops once start reaches the size.
// "a\n\nb" gives "a", "", "b", and empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Only "COM" in any case followed by one or two digits is accepted, so "com12" gives 12. The
// word[3] check rejects a leading zero, as in "COM05" or "COM0", before the range check against
// FirstComNumber .. LastComNumber.
std::optional<int> comNumberOf(const std::string& word) {
    if (word.size() < 4 || word.size() > 5) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(word[static_cast<std::size_t>(i)])) != "COM"[i]) return std::nullopt;
    int number = 0;
    for (std::size_t i = 3; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
        number = number * 10 + (word[i] - '0');
    }
    if (word[3] == '0' || number < FirstComNumber || number > LastComNumber) return std::nullopt;
    return number;
}

namespace {

bool isComment(const std::string& line) {
    const std::string text = trimmed(line);
    return text.empty() || text[0] == '#';
}

// The COM number a line is about, whether or not its URL can be read.
std::optional<int> lineComNumber(const std::string& line) {
    if (isComment(line)) return std::nullopt;
    const std::string text = trimmed(line);
    return comNumberOf(text.substr(0, text.find_first_of(Blanks)));
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// An unchanged text returns changed=false without creating the folder or writing anything. The
// folder is created first, so the first add into a fresh configuration folder works; a failure
// there names the folder, and a failure to write names the file.
NetworkPortsEdit saveEdited(const std::string& configDir, const std::string& before, const std::string& after) {
    NetworkPortsEdit edit;
    edit.changed = before != after;
    if (!edit.changed) return edit;
    std::error_code ec;
    fs::create_directories(configDir, ec);
    if (ec) {
        edit.problem = fileProblem(ConfigFileError::NetworkPortsNotSaved, configDir, ec.message());
        return edit;
    }
    const std::string path = networkPortsPath(configDir);
    const base::FileStatus written = base::writeFileAtomically(path, after);
    if (!written.ok()) edit.problem = fileProblem(ConfigFileError::NetworkPortsNotSaved, path, written.systemText);
    return edit;
}

// The current text, or why it cannot be read (no file is empty text).
std::optional<std::string> currentText(const std::string& configDir, ConfigFileProblem& problem) {
    const std::string path = networkPortsPath(configDir);
    const base::FileContents contents = base::readWholeFile(path);
    // A missing file is empty text. Any other read failure sets the problem and returns nothing,
    // so an edit leaves the file as it is.
    if (contents.status.error == base::FileError::Missing) return std::string();
    if (!contents.status.ok()) {
        problem = fileProblem(ConfigFileError::NetworkPortsUnreadable, path, contents.status.systemText);
        return std::nullopt;
    }
    return contents.text;
}

}  // namespace

std::string networkPortsPath(const std::string& configDir) { return (fs::path(configDir) / "network-ports").string(); }

NetworkPorts parseNetworkPorts(const std::string& text, const std::string& path) {
    NetworkPorts result;
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (isComment(line)) continue;
        // Appends a problem for this line with its 1-based number and the untrimmed line. It
        // returns a reference so a caller can add the URL or COM number.
        const auto unreadable = [&](ConfigFileError why) -> ConfigFileProblem& {
            ConfigFileProblem& problem = result.unreadable.emplace_back(fileProblem(why, path, {}));
            problem.lineNo = static_cast<int>(i) + 1;
            problem.line = line;
            return problem;
        };
        const std::string content = trimmed(line);
        const std::size_t gap = content.find_first_of(Blanks);
        const auto comNo = comNumberOf(content.substr(0, gap));
        if (!comNo) {
            unreadable(ConfigFileError::NoComNumber);
            continue;
        }
        // A line holding only a COM number has no blank after it, and so has no URL.
        if (gap == std::string::npos) {
            unreadable(ConfigFileError::NoUrl);
            continue;
        }
        const std::string urlText = trimmed(content.substr(gap));
        // The URL must be a single word, so anything written after it, even a '#' remark, makes
        // the line unreadable.
        if (urlText.find_first_of(Blanks) != std::string::npos) {
            unreadable(ConfigFileError::ExtraWords);
            continue;
        }
        const ParsedNetworkUrl url = parseNetworkUrl(urlText);
        if (!url.url) {
            ConfigFileProblem& problem = unreadable(ConfigFileError::BadUrl);
            problem.url = urlText;
            problem.urlProblem = url.problem;
            continue;
        }
        // The first line for a number stays in the map. A later line for the same number is
        // reported with that number and is not stored.
        if (result.ports.count(*comNo)) {
            unreadable(ConfigFileError::ComNumberTwice).comNo = *comNo;
            continue;
        }
        result.ports.emplace(*comNo, *url.url);
    }
    return result;
}

NetworkPorts loadNetworkPorts(const std::string& configDir) {
    ConfigFileProblem problem;
    const auto text = currentText(configDir, problem);
    // On an unreadable file, ports and unreadable stay empty and only fileProblem is set.
    if (!text) {
        NetworkPorts result;
        result.fileProblem = problem;
        return result;
    }
    return parseNetworkPorts(*text, networkPortsPath(configDir));
}

std::string withNetworkPort(const std::string& text, int comNo, const NetworkUrl& url) {
    std::vector<std::string> lines = splitLines(text);
    const std::string entry = "COM" + std::to_string(comNo) + " " + url.text();
    bool replaced = false;
    std::vector<std::string> kept;
    for (std::string& line : lines) {
        // A comment line gives no number, which never equals comNo, so comment lines are always
        // kept.
        if (lineComNumber(line) != comNo) {
            kept.push_back(std::move(line));
        } else if (!replaced) {
            kept.push_back(entry);
            replaced = true;
        }
    }
    if (!replaced) kept.push_back(entry);
    return joinLines(kept);
}

std::string withoutNetworkPort(const std::string& text, int comNo) {
    std::vector<std::string> kept;
    bool removed = false;
    for (std::string& line : splitLines(text)) {
        if (lineComNumber(line) == comNo) removed = true;
        else kept.push_back(std::move(line));
    }
    // Returning the text untouched when no line matched keeps saveEdited from seeing a change.
    // Rejoining could otherwise add a final newline and cause a pointless write.
    return removed ? joinLines(kept) : text;
}

// A read failure returns at once with changed false and the problem set; the same holds for
// removeNetworkPort.
NetworkPortsEdit addNetworkPort(const std::string& configDir, int comNo, const NetworkUrl& url) {
    NetworkPortsEdit edit;
    const auto before = currentText(configDir, edit.problem);
    if (!before) return edit;
    return saveEdited(configDir, *before, withNetworkPort(*before, comNo, url));
}

NetworkPortsEdit removeNetworkPort(const std::string& configDir, int comNo) {
    NetworkPortsEdit edit;
    const auto before = currentText(configDir, edit.problem);
    if (!before) return edit;
    return saveEdited(configDir, *before, withoutNetworkPort(*before, comNo));
}
