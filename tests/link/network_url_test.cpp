// The URLs of network ports: what is taken, and why the rest is not.
#include <gtest/gtest.h>

#include "link/network_url.h"

// Each good case must be accepted by both looksLikeNetworkUrl and parseNetworkUrl, and text() must
// write it back exactly as given. An IPv6 host is stored without its brackets ("::1"), and text()
// puts them back.
TEST(NetworkUrl, GoodUrlsAndTheirParts) {
    struct Case {
        const char* text;
        NetworkScheme scheme;
        const char* host;
        uint16_t port;
        const char* written;
    };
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
        // ASSERT stops this case before parsed.url is dereferenced below, and prints the parser's
        // problem text.
        ASSERT_TRUE(parsed.url) << parsed.problem;
        EXPECT_EQ(parsed.url->scheme, c.scheme);
        EXPECT_EQ(parsed.url->host, c.host);
        EXPECT_EQ(parsed.url->port, c.port);
        EXPECT_EQ(parsed.url->text(), c.written);
    }
}

// A refused URL leaves url empty, and problem must match these exact strings. The scheme is
// matched case for case, so "RFC2217" is refused. A sign, a trailing character, or ten digits
// ("0000000007", value 7) all get the port-range message, even where the value would fit.
TEST(NetworkUrl, MalformedUrlsSayWhy) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"telnet://host:23", "not rfc2217://HOST:PORT or socket://HOST:PORT"},
        {"RFC2217://host:23", "not rfc2217://HOST:PORT or socket://HOST:PORT"},
        {"rfc2217://host", "no :PORT after the host"},
        {"rfc2217://:7000", "no host"},
        {"rfc2217://host:", "no port number"},
        {"rfc2217://host:0", "the port must be a number from 1 to 65535"},
        {"rfc2217://host:65536", "the port must be a number from 1 to 65535"},
        {"rfc2217://host:70a", "the port must be a number from 1 to 65535"},
        {"rfc2217://host:7000/path", "the port must be a number from 1 to 65535"},
        {"rfc2217://host:+7", "the port must be a number from 1 to 65535"},
        {"rfc2217://host:0000000007", "the port must be a number from 1 to 65535"},
        {"socket://::1:7000", "an IPv6 address must be written in brackets"},
        {"socket://[::1:7000", "an IPv6 address without its closing ]"},
        {"socket://[::1]7000", "no :PORT after the host"},
        {"socket://[2%]:4", "only an IPv6 address goes in brackets"},
        {"socket://[]:4", "only an IPv6 address goes in brackets"},
        {"socket://ho st:7000", "not a host name or address"},
        {"socket://user@host:7000", "not a host name or address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedNetworkUrl parsed = parseNetworkUrl(c.text);
        EXPECT_FALSE(parsed.url);
        EXPECT_EQ(parsed.problem, c.problem);
    }
}

// A device path, a scheme that does not start the text ("./rfc2217:/x"), or an empty scheme
// ("://host:1") must not be taken for a URL.
TEST(NetworkUrl, DevicePathsAreNotUrls) {
    // After C++ escapes, the second literal is \\.\COM3.
    for (const char* path : {"/dev/ttyUSB0", "\\\\.\\COM3", "COM3", "./rfc2217:/x", "://host:1"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(looksLikeNetworkUrl(path));
    }
}
