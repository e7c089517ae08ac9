// Feeds a Telnet server's side of a connection to the client that talks to
// network device servers. Whatever arrives: no crash, nothing grows without
// bound, the way the bytes are cut into reads changes nothing, and when the
// stream is built from known data among arbitrary commands, exactly that data
// comes out.
//
// Input layout:
//   byte 0   bit 0: the client asks for the COM-PORT-OPTION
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
#include "link/telnet_client.h"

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
    return 0;
}
