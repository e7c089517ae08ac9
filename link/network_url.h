#pragma once
// The address of a port behind a network device server, as serial tools
// write it: rfc2217://HOST:PORT (Telnet with the COM-PORT-OPTION, the line
// setting set on the server) or socket://HOST:PORT (raw TCP, the line setting
// is the server's). HOST is a name, an IPv4 address or an IPv6 address in
// brackets.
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

struct ParsedNetworkUrl {
    std::optional<NetworkUrl> url;
    std::string problem;   // why the text is not a URL of a network port; empty when it is
};

// True when the text names a network port rather than a device path: it has
// a scheme ("xyz://"). Whether it is a good one is parseNetworkUrl's answer.
bool looksLikeNetworkUrl(const std::string& text);

ParsedNetworkUrl parseNetworkUrl(const std::string& text);
