/*
 * Reads, parses and edits network-ports, a text file of "COMn url" lines in which blank lines and
 * lines starting with # are skipped. Parsing goes on past bad lines, recording each one in
 * unreadable with its 1-based line number. The first good line for a number is the one in force.
 * Edits work on the text as written, so comments, other lines and CRLF endings survive. finished
 * parses the result again to report what now stands for the number, and saveEdited writes only
 * when the text changed. addNetworkPort and removeNetworkPort chain currentText, the edit and the
 * save.
 */
#include "ports/network_ports_file.h"

#include <cctype>
#include <filesystem>
#include <optional>

#include "base/atomic_file.h"
#include "ports/com_numbering.h"

namespace fs = std::filesystem;

namespace {

// A stray CR counts as a blank, both when trimming and when looking for the gap between words.
constexpr const char* Blanks = " \t\r";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string::npos) return {};
    // For example, "  COM3 x \r" gives "COM3 x", and a line of blanks only gives empty text.
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// One line of a text: where it starts, where its content ends (before its
// line break, a CR of a CRLF included) and where the next line starts.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// Empty text gives no lines, and a text ending in "\n" gets no empty last line. For example,
// "a\nb" gives {0,1,2} and {2,3,3}.
std::vector<LineSpan> lineSpans(const std::string& text) {
    std::vector<LineSpan> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({start, text.size(), text.size()});
            break;
        }
        lines.push_back({start, end, end + 1});
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::optional<int> comNumberOf(const std::string& word) {
    // A length of 4 or 5 allows one or two digits after the three letters.
    if (word.size() < 4 || word.size() > 5) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(word[static_cast<std::size_t>(i)])) != "COM"[i]) return std::nullopt;
    int number = 0;
    for (std::size_t i = 3; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
        number = number * 10 + (word[i] - '0');
    }
    // Rejecting a leading zero turns down "COM0" and "COM05", which leaves one spelling per
    // number. "COM17" is out of range.
    if (word[3] == '0' || number < FirstComNumber || number > LastComNumber) return std::nullopt;
    return number;
}

namespace {

bool isComment(const std::string& line) {
    const std::string text = trimmed(line);
    // Only a # at the start makes a comment. "COM3 url # note" is read as a line with extra words.
    return text.empty() || text[0] == '#';
}

// What stands for COM n in the edited text: its URL and line, and its other
// lines with why each is left out.
EditedNetworkPorts finished(EditedNetworkPorts edited, int comNo, const std::string& path) {
    // The result is parsed again with path so that each problem it reports names the file.
    NetworkPorts after = parseNetworkPorts(edited.text, path);
    if (const auto now = after.ports.find(comNo); now != after.ports.end()) {
        edited.edit.nowUrl = now->second;
        // ports and lineNos are filled together, so at cannot fail here.
        edited.edit.nowLineNo = after.lineNos.at(comNo);
    }
    // Only lines carrying this comNo are collected. NoComNumber lines keep comNo 0 and never
    // match, since numbers start at 1.
    for (ConfigFileProblem& line : after.unreadable)
        if (line.comNo == comNo) edited.edit.otherLines.push_back(std::move(line));
    return edited;
}

NetworkPortsEdit saveEdited(const std::string& configDir, EditedNetworkPorts edited) {
    NetworkPortsEdit edit = std::move(edited.edit);
    // An unchanged edit never touches the disk, not even to create the folder.
    if (!edit.changed) return edit;
    const std::string& after = edited.text;
    std::error_code ec;
    fs::create_directories(configDir, ec);
    if (ec) {
        edit.problem = fileProblem(ConfigFileError::NetworkPortsNotSaved, configDir, ec.message());
        return edit;
    }
    const std::string path = networkPortsPath(configDir);
    const base::FileStatus written = base::writeFileAtomically(path, after);
    if (!written.ok())
        edit.problem = fileProblem(written.error == base::FileError::NotAFile ? ConfigFileError::NetworkPortsNotAFile
                                                                               : ConfigFileError::NetworkPortsNotSaved,
                                   path, written.systemText);
    return edit;
}

// The current text, or why it cannot be read (no file is empty text).
std::optional<std::string> currentText(const std::string& configDir, ConfigFileProblem& problem) {
    const std::string path = networkPortsPath(configDir);
    const base::FileContents contents = base::readWholeFile(path);
    // A missing file is empty text, so adding a port creates the file.
    if (contents.status.error == base::FileError::Missing) return std::string();
    if (!contents.status.ok()) {
        problem = fileProblem(contents.status.error == base::FileError::NotAFile ? ConfigFileError::NetworkPortsNotAFile
                                                                                 : ConfigFileError::NetworkPortsUnreadable,
                              path, contents.status.systemText);
        // Any other read failure stops the caller before it edits anything, so the file is left as
        // it was.
        return std::nullopt;
    }
    return contents.text;
}

}  // namespace

std::string networkPortsPath(const std::string& configDir) { return (fs::path(configDir) / "network-ports").string(); }

NetworkPorts parseNetworkPorts(const std::string& text, const std::string& path) {
    NetworkPorts result;
    const std::vector<LineSpan> lines = lineSpans(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line as written, without the CR of a CRLF.
        std::string line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        // The CR is removed here, so the line kept in a problem is the one the user wrote.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (isComment(line)) continue;
        // The reference returned points into result.unreadable. It is only used before the next
        // emplace_back, which could move the elements.
        const auto unreadable = [&](ConfigFileError why) -> ConfigFileProblem& {
            ConfigFileProblem& problem = result.unreadable.emplace_back(fileProblem(why, path, {}));
            problem.lineNo = static_cast<int>(i) + 1;
            problem.line = line;
            return problem;
        };
        const std::string content = trimmed(line);
        const std::size_t gap = content.find_first_of(Blanks);
        // When there is no blank, substr(0, npos) is the whole content.
        const auto comNo = comNumberOf(content.substr(0, gap));
        if (!comNo) {
            unreadable(ConfigFileError::NoComNumber);
            continue;
        }
        if (gap == std::string::npos) {
            // A valid number with nothing after it gives NoUrl, and the number is kept so that
            // finished can report the line.
            unreadable(ConfigFileError::NoUrl).comNo = *comNo;
            continue;
        }
        // Any run of blanks may separate the number from the URL.
        const std::string urlText = trimmed(content.substr(gap));
        if (urlText.find_first_of(Blanks) != std::string::npos) {
            unreadable(ConfigFileError::ExtraWords).comNo = *comNo;
            continue;
        }
        const ParsedNetworkUrl url = parseNetworkUrl(urlText);
        if (!url.url) {
            ConfigFileProblem& problem = unreadable(ConfigFileError::BadUrl);
            problem.comNo = *comNo;
            problem.url = urlText;
            problem.urlProblem = url.problem;
            continue;
        }
        // Duplicates are checked only after the URL is found valid, so a bad line never claims a
        // number and a later good line for it still takes effect.
        if (result.ports.count(*comNo)) {
            unreadable(ConfigFileError::ComNumberTwice).comNo = *comNo;
            continue;
        }
        result.ports.emplace(*comNo, *url.url);
        result.lineNos.emplace(*comNo, static_cast<int>(i) + 1);
    }
    return result;
}

NetworkPorts loadNetworkPorts(const std::string& configDir) {
    ConfigFileProblem problem;
    const auto text = currentText(configDir, problem);
    if (!text) {
        NetworkPorts result;
        result.fileProblem = problem;
        return result;
    }
    return parseNetworkPorts(*text, networkPortsPath(configDir));
}

EditedNetworkPorts withNetworkPort(const std::string& text, int comNo, const NetworkUrl& url, const std::string& path) {
    // The text is parsed without a path because only the ports and line numbers in force are
    // needed here.
    const NetworkPorts before = parseNetworkPorts(text);
    const std::string entry = "COM" + std::to_string(comNo) + " " + url.text();
    EditedNetworkPorts edited{text, {}};
    NetworkPortsEdit& edit = edited.edit;
    const std::vector<LineSpan> lines = lineSpans(text);
    if (const auto inForce = before.ports.find(comNo); inForce != before.ports.end()) {
        edit.lineNo = before.lineNos.at(comNo);
        edit.earlierUrl = inForce->second.text();
        // The same URL: the line stays as the user wrote it.
        if (inForce->second != url) {
            const LineSpan& line = lines[static_cast<std::size_t>(edit.lineNo) - 1];
            const bool crlf = line.end > line.begin && text[line.end - 1] == '\r';
            // Only the content is replaced, so a CRLF line keeps its CR and its line break.
            edited.text.replace(line.begin, line.end - line.begin - (crlf ? 1 : 0), entry);
        }
    } else {
        // A new last line, ending as the file's last line break does.
        const std::size_t lastBreak = text.rfind('\n');
        // The new line copies the ending of the file's last line break. For example, "COM1
        // a\r\nCOM2 b" gets "\r\n" to close COM2 and then the new entry plus "\r\n". Empty text
        // uses "\n".
        const bool crlf = lastBreak != std::string::npos && lastBreak > 0 && text[lastBreak - 1] == '\r';
        const std::string lineBreak = crlf ? "\r\n" : "\n";
        if (!text.empty() && text.back() != '\n') edited.text += lineBreak;
        edited.text += entry + lineBreak;
        edit.lineNo = static_cast<int>(lines.size()) + 1;
    }
    edit.changed = edited.text != text;
    return finished(std::move(edited), comNo, path);
}

EditedNetworkPorts withoutNetworkPort(const std::string& text, int comNo, const std::string& path) {
    const NetworkPorts before = parseNetworkPorts(text);
    EditedNetworkPorts edited{text, {}};
    NetworkPortsEdit& edit = edited.edit;
    if (const auto inForce = before.ports.find(comNo); inForce != before.ports.end()) {
        edit.lineNo = before.lineNos.at(comNo);
        edit.earlierUrl = inForce->second.text();
        // Only the line in force is removed. A later line for the same number that was
        // ComNumberTwice may come into force, and finished reports it as nowUrl.
        const LineSpan line = lineSpans(text)[static_cast<std::size_t>(edit.lineNo) - 1];
        // Erasing up to next takes the line break along, so no blank line is left behind.
        edited.text.erase(line.begin, line.next - line.begin);
        edit.changed = true;
    }
    return finished(std::move(edited), comNo, path);
}

NetworkPortsEdit addNetworkPort(const std::string& configDir, int comNo, const NetworkUrl& url) {
    NetworkPortsEdit edit;
    const auto before = currentText(configDir, edit.problem);
    // A read problem returns at once with that problem, and nothing is written.
    if (!before) return edit;
    return saveEdited(configDir, withNetworkPort(*before, comNo, url, networkPortsPath(configDir)));
}

NetworkPortsEdit removeNetworkPort(const std::string& configDir, int comNo) {
    NetworkPortsEdit edit;
    const auto before = currentText(configDir, edit.problem);
    // If the file is read but holds no line for comNo, the edit reports no change and saveEdited
    // does not write the file.
    if (!before) return edit;
    return saveEdited(configDir, withoutNetworkPort(*before, comNo, networkPortsPath(configDir)));
}
