// The URLs of network ports: what is taken, and why the rest is not.
#include <gtest/gtest.h>

#include "transport/network_url.h"

TEST(NetworkUrl, GoodUrlsAndTheirParts) {
    struct Case {
        const char* text;
        NetworkScheme scheme;
        const char* host;
        uint16_t port;
        const char* written;
    };
    // An IPv6 host is kept without its brackets, and text() puts them back; ports 1 and 65535 are
    // the ends of the accepted range.
    const Case cases[] = {
        {"rfc2217://127.0.0.1:7000", NetworkScheme::Rfc2217, "127.0.0.1", 7000, "rfc2217://127.0.0.1:7000"},
        {"socket://device-server.local:4001", NetworkScheme::Raw, "device-server.local", 4001,
         "socket://device-server.local:4001"},
        {"rfc2217://[::1]:65535", NetworkScheme::Rfc2217, "::1", 65535, "rfc2217://[::1]:65535"},
        {"socket://h:1", NetworkScheme::Raw, "h", 1, "socket://h:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(looksLikeNetworkUrl(c.text));
        const ParsedNetworkUrl parsed = parseNetworkUrl(c.text);
        // On failure the problem is shown as its number.
        ASSERT_TRUE(parsed.url) << static_cast<int>(parsed.problem);
        EXPECT_EQ(parsed.url->scheme, c.scheme);
        EXPECT_EQ(parsed.url->host, c.host);
        EXPECT_EQ(parsed.url->port, c.port);
        EXPECT_EQ(parsed.url->text(), c.written);
    }
}

TEST(NetworkUrl, MalformedUrlsSayWhy) {
    struct Case {
        const char* text;
        UrlProblem problem;
    };
    // Schemes match case-sensitively, and the port must be plain digits in range with nothing
    // after them, so a sign, a path and '0000000007' (value 7) are all refused. A host with colons
    // must be bracketed, and the brackets must hold IPv6 text.
    const Case cases[] = {
        {"telnet://host:23", UrlProblem::UnknownScheme},
        {"RFC2217://host:23", UrlProblem::UnknownScheme},
        {"rfc2217://host", UrlProblem::NoPortAfterHost},
        {"rfc2217://:7000", UrlProblem::NoHost},
        {"rfc2217://host:", UrlProblem::NoPortNumber},
        {"rfc2217://host:0", UrlProblem::BadPortNumber},
        {"rfc2217://host:65536", UrlProblem::BadPortNumber},
        {"rfc2217://host:70a", UrlProblem::BadPortNumber},
        {"rfc2217://host:7000/path", UrlProblem::BadPortNumber},
        {"rfc2217://host:+7", UrlProblem::BadPortNumber},
        {"rfc2217://host:0000000007", UrlProblem::BadPortNumber},
        {"socket://::1:7000", UrlProblem::Ipv6WithoutBrackets},
        {"socket://[::1:7000", UrlProblem::NoClosingBracket},
        {"socket://[::1]7000", UrlProblem::NoPortAfterHost},
        {"socket://[2%]:4", UrlProblem::NotIpv6InBrackets},
        {"socket://[]:4", UrlProblem::NotIpv6InBrackets},
        {"socket://ho st:7000", UrlProblem::BadHost},
        {"socket://user@host:7000", UrlProblem::BadHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedNetworkUrl parsed = parseNetworkUrl(c.text);
        EXPECT_FALSE(parsed.url);
        EXPECT_EQ(parsed.problem, c.problem);
    }
}

// A name is taken only within the limits of the domain name system, so that
// every name taken can be looked up; past them the reason is named.
TEST(NetworkUrl, HostNamesWithinTheLimitsOfNames) {
    const std::string label63(63, 'a');
    // Three labels of 63 and one of 61, with three dots: 189 + 61 + 3 = 253.
    const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');   // 253
    // A final dot is not counted, so longest plus a dot is taken. The length limit also holds
    // inside brackets. A label over 63 is HostTooLong rather than BadHost, while an empty label is
    // BadHost.
    const struct {
        const char* what;
        std::string host;
        UrlProblem problem;
    } cases[] = {
        {"253 characters", longest, UrlProblem::None},
        {"253 characters and the final dot", longest + ".", UrlProblem::None},
        {"a final dot", "host.", UrlProblem::None},
        {"63 between dots", label63 + ".local", UrlProblem::None},
        {"254 characters", longest + "c", UrlProblem::HostTooLong},
        {"254 characters in a bracketed address", "::" + std::string(252, 'f'), UrlProblem::HostTooLong},
        {"64 between dots", "x." + label63 + "a.local", UrlProblem::HostTooLong},
        {"64 in one word", label63 + "a", UrlProblem::HostTooLong},
        {"nothing between two dots", "a..b", UrlProblem::BadHost},
        {"a leading dot", ".a", UrlProblem::BadHost},
        {"a dot alone", ".", UrlProblem::BadHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A host with a colon is bracketed, as the parser requires; '::' plus 252 'f' makes 254
        // characters.
        const bool bracketed = c.host.find(':') != std::string::npos;
        const ParsedNetworkUrl parsed =
            parseNetworkUrl("socket://" + (bracketed ? "[" + c.host + "]" : c.host) + ":4001");
        EXPECT_EQ(parsed.problem, c.problem);
        // A URL is returned exactly when there is no problem.
        EXPECT_EQ(parsed.url.has_value(), c.problem == UrlProblem::None);
        if (parsed.url) {
            // The host is kept as written, a final dot included.
            EXPECT_EQ(parsed.url->host, c.host);
        }
    }
}

TEST(NetworkUrl, DevicePathsAreNotUrls) {
    // Neither plain device names nor text that only contains a scheme-like part later
    // ('./rfc2217:/x') or an empty scheme ('://host:1') counts as a URL.
    for (const char* path : {"/dev/ttyUSB0", "\\\\.\\COM3", "COM3", "./rfc2217:/x", "://host:1"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(looksLikeNetworkUrl(path));
    }
}
