#include "transport/network_url.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* Rfc2217Prefix = "rfc2217://";
constexpr const char* RawPrefix = "socket://";

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

ParsedNetworkUrl problem(UrlProblem why) { return {std::nullopt, why}; }

// Letters, digits, '-' and '.' as in a host name or an IPv4 address; ':' too
// in an IPv6 address, '%' for its zone.
bool hostCharactersOk(const std::string& host, bool bracketed) {
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_') continue;
        if (bracketed && (c == ':' || c == '%')) continue;
        return false;
    }
    return true;
}

// Within what the domain name system allows a name: at most 253 characters
// (a final dot aside) and 1 to 63 between two dots. An IPv4 address is such
// a name too.
constexpr std::size_t MaxHostName = 253;
constexpr std::size_t MaxLabel = 63;

ParsedNetworkUrl nameProblem(const std::string& host) {
    const std::string name = host.back() == '.' ? host.substr(0, host.size() - 1) : host;
    if (name.size() > MaxHostName) return problem(UrlProblem::HostTooLong);
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        if (dot == start) return problem(UrlProblem::BadHost);   // ".x", "a..b", "."
        if (dot - start > MaxLabel) return problem(UrlProblem::HostTooLong);
        if (dot == name.size()) return {};
        start = dot + 1;
    }
}

}  // namespace

std::string NetworkUrl::text() const {
    const bool bracket = host.find(':') != std::string::npos;
    return std::string(scheme == NetworkScheme::Rfc2217 ? Rfc2217Prefix : RawPrefix) + (bracket ? "[" : "") + host +
           (bracket ? "]" : "") + ":" + std::to_string(port);
}

bool looksLikeNetworkUrl(const std::string& text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '+' && text[i] != '-') return false;
    return true;
}

ParsedNetworkUrl parseNetworkUrl(const std::string& text) {
    NetworkUrl url;
    std::string rest;
    if (startsWith(text, Rfc2217Prefix)) {
        url.scheme = NetworkScheme::Rfc2217;
        rest = text.substr(std::string(Rfc2217Prefix).size());
    } else if (startsWith(text, RawPrefix)) {
        url.scheme = NetworkScheme::Raw;
        rest = text.substr(std::string(RawPrefix).size());
    } else {
        return problem(UrlProblem::UnknownScheme);
    }
    // Nothing may follow the port: a path, a query or options would be
    // silently ignored otherwise.
    std::size_t portStart = 0;
    bool bracketed = false;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return problem(UrlProblem::NoClosingBracket);
        url.host = rest.substr(1, close - 1);
        // Brackets hold an IPv6 address only: a name in brackets would be
        // written back without them and read as something else.
        if (url.host.find(':') == std::string::npos) return problem(UrlProblem::NotIpv6InBrackets);
        if (close + 1 >= rest.size() || rest[close + 1] != ':') return problem(UrlProblem::NoPortAfterHost);
        portStart = close + 2;
        bracketed = true;
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) return problem(UrlProblem::NoPortAfterHost);
        url.host = rest.substr(0, colon);
        if (url.host.find(':') != std::string::npos) return problem(UrlProblem::Ipv6WithoutBrackets);
        portStart = colon + 1;
    }
    if (url.host.empty()) return problem(UrlProblem::NoHost);
    if (!hostCharactersOk(url.host, bracketed)) return problem(UrlProblem::BadHost);
    if (bracketed) {
        if (url.host.size() > MaxHostName) return problem(UrlProblem::HostTooLong);
    } else if (ParsedNetworkUrl bad = nameProblem(url.host); bad.problem != UrlProblem::None) {
        return bad;
    }

    const std::string port = rest.substr(portStart);
    if (port.empty()) return problem(UrlProblem::NoPortNumber);
    if (port.size() > 5) return problem(UrlProblem::BadPortNumber);
    unsigned long value = 0;
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return problem(UrlProblem::BadPortNumber);
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value < 1 || value > 65535) return problem(UrlProblem::BadPortNumber);
    url.port = static_cast<uint16_t>(value);
    return {url, {}};
}
