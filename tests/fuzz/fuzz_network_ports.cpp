// Feeds arbitrary text to the network-ports parser and its edits. Every line
// that is not a comment gives a number or is named as unreadable; what it
// takes reads back the same once written; an edit of one COM number leaves
// every other number as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ports/network_ports_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

std::size_t lineCount(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The same ports, except for COM n.
bool sameExcept(const NetworkPorts& a, const NetworkPorts& b, int comNo) {
    auto left = a.ports;
    auto right = b.ports;
    left.erase(comNo);
    right.erase(comNo);
    return left == right;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int comNo = data[0] % 16 + 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const NetworkPorts parsed = parseNetworkPorts(text);

    check(parsed.ports.size() + parsed.unreadable.size() <= lineCount(text), "more entries than lines");
    for (const auto& [number, url] : parsed.ports) {
        check(number >= 1 && number <= 16, "COM number out of range");
        const ParsedNetworkUrl again = parseNetworkUrl(url.text());
        check(again.url && *again.url == url, "a URL taken does not read back the same");
    }
    for (const ConfigFileProblem& line : parsed.unreadable) {
        check(!line.ok(), "an unreadable line without a reason");
        check((line.error == ConfigFileError::BadUrl) == (line.urlProblem != UrlProblem::None),
              "a URL's problem without a bad URL, or a bad URL without its problem");
        check(line.lineNo >= 1 && static_cast<std::size_t>(line.lineNo) <= lineCount(text), "line number out of range");
    }

    NetworkUrl url;
    url.scheme = data[0] & 0x80 ? NetworkScheme::Raw : NetworkScheme::Rfc2217;
    url.host = "127.0.0.1";
    url.port = static_cast<uint16_t>(7000 + comNo);
    const NetworkPorts added = parseNetworkPorts(withNetworkPort(text, comNo, url).text);
    check(added.ports.count(comNo) && added.ports.at(comNo) == url, "an added port is not there");
    check(sameExcept(parsed, added, comNo), "adding a port changed another");

    const EditedNetworkPorts edited = withoutNetworkPort(text, comNo);
    const NetworkPorts removed = parseNetworkPorts(edited.text);
    // A later line of the number may give it a URL now, and the edit says so.
    check(removed.ports.count(comNo) == (edited.edit.nowUrl ? 1u : 0u), "a removed port's line is still in force");
    check(!parsed.ports.count(comNo) || !removed.ports.count(comNo) || removed.ports.at(comNo) == *edited.edit.nowUrl,
          "the URL in force after a removal is not the one told");
    check(sameExcept(parsed, removed, comNo), "removing a port changed another");
    return 0;
}
