#pragma once
// The address of a port behind a network device server, as serial tools
// write it: rfc2217://HOST:PORT (Telnet with the COM-PORT-OPTION, the line
// setting set on the server) or socket://HOST:PORT (raw TCP, the line setting
// is the server's). HOST is a name, an IPv4 address or an IPv6 address in
// brackets. A name is taken only within the limits of the domain name
// system, so that every URL taken can be looked up.
#include <cstdint>
#include <optional>
#include <string>

enum class NetworkScheme {
    Rfc2217,   // the line setting is asked of the server and confirmed by it
    Raw,       // the server's line setting; nothing can change it from here
};

struct NetworkUrl {
    NetworkScheme scheme = NetworkScheme::Rfc2217;
    std::string host;     // without the brackets of an IPv6 address
    uint16_t port = 0;    // 1..65535

    // The URL written back in its usual form ("rfc2217://[::1]:7000").
    std::string text() const;
    bool operator==(const NetworkUrl&) const = default;
};

// Why a text is not the URL of a network port. Their words live above the
// link (i18n/config_file_problems.h).
enum class UrlProblem {
    None,
    UnknownScheme,        // neither rfc2217:// nor socket://
    NoClosingBracket,     // "[" opens an IPv6 address and no "]" closes it
    NotIpv6InBrackets,    // brackets around something that is not an IPv6 address
    NoPortAfterHost,      // the host is not followed by ":PORT"
    Ipv6WithoutBrackets,  // an IPv6 address (it holds ':') not in brackets
    NoHost,               // nothing between the scheme and ":PORT"
    BadHost,              // characters no host name or address has
    NoPortNumber,         // ":" and nothing after it
    BadPortNumber,        // not a number from 1 to 65535, or something after it
    HostTooLong,          // more than a name can have: 253 characters, 63 between two dots
};

struct ParsedNetworkUrl {
    std::optional<NetworkUrl> url;
    UrlProblem problem = UrlProblem::None;   // why the text is not a URL of a network port
};

// True when the text names a network port rather than a device path: it has
// a scheme ("xyz://"). Whether it is a good one is parseNetworkUrl's answer.
bool looksLikeNetworkUrl(const std::string& text);

ParsedNetworkUrl parseNetworkUrl(const std::string& text);
