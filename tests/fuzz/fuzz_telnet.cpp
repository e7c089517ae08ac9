// Feeds a Telnet server's side of a connection to the client that talks to
// network device servers. Whatever arrives: no crash, nothing grows without
// bound, the way the bytes are cut into reads changes nothing, and when the
// stream is built from known data among arbitrary commands, exactly that data
// comes out. The same stream, sent over and over while the port is still
// negotiating (a server that floods and never answers), goes through a
// network port on a stream of the test's own: the port keeps no more than its
// receive buffer, which run_ci's memory limit holds it to as well.
//
// Input layout:
//   byte 0   0xFF exactly: the first such input of a process sends the
//            stream over and over, about 2 MB in all, instead of about 2 KB
//            (the corpus keeps such an input, so every run floods the port)
//            bit 0: the client asks for the COM-PORT-OPTION
//            bit 1: structured (else the rest is taken as raw server bytes)
//            bits 2..5: the line setting asked for after the opening (0..11; 12+ none)
//   byte 1   seed of the read sizes (1..16 bytes a read)
//   rest     raw: the bytes from the server
//            structured: events, each a tag byte then its bytes:
//              0..3  verb WILL/WONT/DO/DONT and one option byte
//              4     subnegotiation: length byte, option byte, that many body bytes
//              5     a two-byte command (NOP .. GA): one byte picked from 241..249
//              other n data bytes: n&0x0F + 1 of them follow
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/line_settings.h"
#include "transport/network_port.h"
#include "transport/telnet_client.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    const uint8_t* rest() const { return data_ + at_; }
    std::size_t restSize() const { return size_ - at_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

telnet::Client startedClient(bool comPort, int settingIndex) {
    telnet::Client client(comPort);
    client.start();
    if (settingIndex < LineSettingsCount)
        if (const auto setting = parseLineSettings(LineSettings[settingIndex])) client.requestLineSetting(*setting);
    (void)client.takeOutgoing();
    return client;
}

// The server's stream fed in one go, or in reads of varying size.
struct Fed {
    Bytes data;
    Bytes answers;
};

Fed feed(telnet::Client client, const Bytes& stream, unsigned seed) {
    Fed fed;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t take = seed == 0 ? stream.size() - at : 1 + (seed + at * 7) % 16;
        if (take > stream.size() - at) take = stream.size() - at;
        client.receive(stream.data() + at, take, fed.data);
        const Bytes answers = client.takeOutgoing();
        fed.answers.insert(fed.answers.end(), answers.begin(), answers.end());
        at += take;
    }
    return fed;
}

// Builds the wire bytes from events, data escaped as the server must, and
// the data the client must hand out. A client is run alongside so that a CR
// is sent as CR NUL exactly while the server has not agreed to binary.
Bytes structuredStream(Input& in, telnet::Client shadow, Bytes& expected) {
    using namespace telnet;
    Bytes stream;
    Bytes scratch;
    while (in.more()) {
        const std::size_t before = stream.size();
        const uint8_t tag = in.next();
        if (tag <= 3) {
            const uint8_t verbs[] = {WILL, WONT, DO, DONT};
            stream.insert(stream.end(), {IAC, verbs[tag], in.next()});
        } else if (tag == 4) {
            stream.insert(stream.end(), {IAC, SB});
            const uint8_t length = in.next();
            // The option byte and the body, IAC doubled in both.
            for (int i = 0; i <= length && in.more(); ++i) {
                const uint8_t b = in.next();
                stream.push_back(b);
                if (b == IAC) stream.push_back(IAC);
            }
            stream.insert(stream.end(), {IAC, SE});
        } else if (tag == 5) {
            stream.insert(stream.end(), {IAC, static_cast<uint8_t>(241 + in.next() % 9)});
        } else {
            const int count = (tag & 0x0F) + 1;
            for (int i = 0; i < count && in.more(); ++i) {
                const uint8_t b = in.next();
                expected.push_back(b);
                stream.push_back(b);
                if (b == IAC) stream.push_back(IAC);
                if (b == 0x0D && !shadow.binaryFromServer()) stream.push_back(0x00);
            }
        }
        shadow.receive(stream.data() + before, stream.size() - before, scratch);
    }
    return stream;
}

// The server's side as a stream: `stream` sent `times` times over, in reads
// of up to the size asked, then the connection closes.
class RepeatingStream final : public TcpStream {
public:
    RepeatingStream(Bytes stream, std::size_t times) : stream_(std::move(stream)), left_(times) {}
    bool sendAll(const uint8_t*, std::size_t) override { return true; }
    int receive(uint8_t* buffer, std::size_t size, int) override {
        if (stream_.empty() || left_ == 0) return -1;
        std::size_t n = 0;
        while (n < size && left_ > 0) {
            buffer[n++] = stream_[at_++];
            if (at_ == stream_.size()) {
                at_ = 0;
                --left_;
            }
        }
        return static_cast<int>(n);
    }

private:
    Bytes stream_;
    std::size_t at_ = 0;
    std::size_t left_;
};

// Far beyond what the port may keep: every input floods it a little, and the
// flood input with more than run_ci's malloc limit lets one allocation take.
constexpr std::size_t SmallFlood = std::size_t{2} * 1024;
constexpr std::size_t LargeFlood = std::size_t{2} * 1024 * 1024;

void floodNegotiation(const Bytes& stream, int settingIndex, std::size_t floodBytes) {
    if (stream.empty()) return;
    NetworkSeams seams;
    seams.lookUp = [](const std::string& host) {
        ResolvedHost found;
        found.addresses = {host};
        return found;
    };
    const std::size_t times = floodBytes / stream.size() + 1;
    seams.connect = [&stream, times](const std::string&, uint16_t, int, const OpenWait&) {
        TcpConnection made;
        made.stream = std::make_unique<RepeatingStream>(stream, times);
        return made;
    };
    seams.negotiationTimeoutMs = 50;   // the stream ends with a close long before
    const std::string setting = settingIndex < LineSettingsCount ? LineSettings[settingIndex] : "";
    // Port 1 of a numeric address: the claim file is the only thing touched.
    OpenResult opened = NetworkPort::open({NetworkScheme::Rfc2217, "127.0.0.1", 1}, setting, {}, seams);
    if (!opened.device) return;
    auto& port = static_cast<NetworkPort&>(*opened.device);
    (void)port.discardPending();
    check(port.mostBuffered() <= static_cast<std::size_t>(Link::ReceiveBufferSize),
          "the port kept more data than its receive buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    const uint8_t flags = in.next();
    const unsigned seed = in.next();
    const bool comPort = flags & 1;
    const bool structured = flags & 2;
    const int settingIndex = (flags >> 2) & 0x0F;
    const telnet::Client client = startedClient(comPort, settingIndex);

    Bytes expected;
    const Bytes stream =
        structured ? structuredStream(in, client, expected) : Bytes(in.rest(), in.rest() + in.restSize());

    const Fed whole = feed(client, stream, 0);
    const Fed pieces = feed(client, stream, seed | 1);
    check(whole.data == pieces.data, "the data depends on how the stream was cut");
    check(whole.answers == pieces.answers, "the answers depend on how the stream was cut");
    check(whole.data.size() <= stream.size(), "more data than bytes received");
    // Each command is answered by at most one three-byte command.
    check(whole.answers.size() <= stream.size(), "answers out of proportion to what was received");
    if (structured) check(whole.data == expected, "data lost or invented");
    // The large flood once a process: the corpus input runs it at every
    // start, a reproducer run alone too, and mutations of it stay quick.
    static bool floodedLarge = false;
    const bool large = flags == 0xFF && !floodedLarge;
    floodedLarge = floodedLarge || large;
    floodNegotiation(stream, settingIndex, large ? LargeFlood : SmallFlood);
    return 0;
}
