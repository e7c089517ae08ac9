// The Telnet client with the COM-PORT-OPTION, byte for byte: what it offers,
// answers, escapes and takes as data, and how it judges the server's answers
// to a line setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/telnet_client.h"

using namespace telnet;

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds the bytes in as if read from the socket and returns only the data the client passes up;
// negotiation answers stay queued until takeOutgoing.
Bytes received(Client& client, const Bytes& bytes) {
    Bytes data;
    client.receive(bytes.data(), bytes.size(), data);
    return data;
}

// The outgoing queue is emptied first, so the result holds only the escaped form of this data and
// none of the earlier negotiation.
Bytes sent(Client& client, const Bytes& data) {
    client.takeOutgoing();
    client.sendData(data.data(), data.size());
    return client.takeOutgoing();
}

// A client whose offers the server has taken: binary both ways, COM-PORT agreed.
Client agreedClient() {
    // With true the client offers the COM-PORT-OPTION; the server's DO and WILL replies agree to
    // every offer, and all queued bytes are dropped so that a test sees only what it causes
    // itself.
    Client client(true);
    client.start();
    received(client, {IAC, DO, OptionBinary, IAC, WILL, OptionBinary, IAC, DO, OptionComPort});
    client.takeOutgoing();
    return client;
}

Bytes answer(uint8_t command, const Bytes& value) {
    // Built byte by byte: GCC 12 warns falsely about a range insert here.
    Bytes bytes{IAC, SB, OptionComPort, static_cast<uint8_t>(command + ServerReplyOffset)};
    for (const uint8_t b : value) bytes.push_back(b);
    // The value is framed by IAC SE, closing the subnegotiation opened by IAC SB 44.
    bytes.push_back(IAC);
    bytes.push_back(SE);
    return bytes;
}

}  // namespace

TEST(TelnetClient, OffersBinaryBothWaysAndComPort) {
    Client client(true);
    client.start();
    // start queues the offers at once, in a fixed order: WILL binary, DO binary, then WILL 44 only
    // when the client was built with true.
    EXPECT_EQ(client.takeOutgoing(), (Bytes{IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 44}));
    Client raw(false);
    raw.start();
    EXPECT_EQ(raw.takeOutgoing(), (Bytes{IAC, WILL, 0, IAC, DO, 0}));
}

TEST(TelnetClient, AnswersNegotiation) {
    struct Case {
        const char* name;
        Bytes fromServer;
        Bytes answered;
    };
    // The client replies only when its state changes: agreement to its own offer gets nothing,
    // options it does not support get WONT or DONT, refusals of what is already off get nothing,
    // and a repeated DO of an option already on is not answered again, which keeps two peers from
    // looping.
    const Case cases[] = {
        {"our offers taken: no answer", {IAC, DO, 0, IAC, WILL, 0, IAC, DO, 44}, {}},
        {"echo asked of us: refused", {IAC, DO, 1}, {IAC, WONT, 1}},
        {"server offers echo and go-ahead suppression: refused", {IAC, WILL, 1, IAC, WILL, 3}, {IAC, DONT, 1, IAC, DONT, 3}},
        {"binary from us taken, then withdrawn", {IAC, DO, 0, IAC, DONT, 0}, {IAC, WONT, 0}},
        {"our offer refused: no answer to a refusal", {IAC, DONT, 0, IAC, WONT, 0}, {}},
        {"a refusal of what was never on: no answer", {IAC, WONT, 1, IAC, DONT, 24}, {}},
        {"server offers the COM-PORT-OPTION itself: refused", {IAC, WILL, 44}, {IAC, DONT, 44}},
        {"repeated agreement is not answered again", {IAC, DO, 0, IAC, DO, 0, IAC, DO, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(true);
        client.start();
        client.takeOutgoing();
        // Negotiation bytes never reach the data.
        EXPECT_TRUE(received(client, c.fromServer).empty());
        EXPECT_EQ(client.takeOutgoing(), c.answered);
    }
}

TEST(TelnetClient, DataEscapedBothWays) {
    Client client(true);
    client.start();
    // Before the server agrees to binary, a CR goes as CR NUL.
    EXPECT_EQ(sent(client, {0x01, 0xFF, 0x0D, 0x41}), (Bytes{0x01, 0xFF, 0xFF, 0x0D, 0x00, 0x41}));
    // Coming in, CR NUL becomes CR, CR LF stays as it is, and IAC IAC becomes a single 0xFF, so
    // seven bytes give five.
    EXPECT_EQ(received(client, {0x0D, 0x00, 0x0D, 0x0A, IAC, IAC, 0x00}), (Bytes{0x0D, 0x0D, 0x0A, 0xFF, 0x00}));

    // Once the server has agreed to binary both ways, CR is sent bare, only 0xFF is doubled, and
    // an incoming CR NUL is kept whole.
    received(client, {IAC, DO, 0, IAC, WILL, 0});
    EXPECT_EQ(sent(client, {0x0D, 0x00, 0xFF}), (Bytes{0x0D, 0x00, 0xFF, 0xFF}));
    // Commands among data take nothing from it and add nothing to it.
    EXPECT_EQ(received(client, {0x03, 0x0D, 0x00, IAC, 241, 0x04, IAC, SB, 44, 107, 0x30, IAC, SE, 0x0D}),
              (Bytes{0x03, 0x0D, 0x00, 0x04, 0x0D}));
}

TEST(TelnetClient, AnyCuttingOfTheStreamGivesTheSameData) {
    // The stream holds an escaped 0xFF, a DO echo request, a lone CR, a subnegotiation with an
    // escaped IAC inside it, and a final IAC whose command never comes; only 0x41, 0xFF, 0x0D and
    // 0x42 are data.
    const Bytes stream{0x41, IAC, IAC, IAC, DO, 1, 0x0D, IAC, SB, 44, 101, 0, 0, IAC, IAC, 0, IAC, SE, 0x42, IAC};
    Client whole(true);
    whole.start();
    const Bytes expected = received(whole, stream);
    const Bytes expectedAnswers = whole.takeOutgoing();
    EXPECT_EQ(expected, (Bytes{0x41, 0xFF, 0x0D, 0x42}));
    // The cut runs from 0 to the full size, so an empty first or second piece is tried too; every
    // split, whether inside an IAC pair, after the CR or inside the subnegotiation, must give the
    // same data and the same refusal of echo.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        Client pieces(true);
        pieces.start();
        Bytes data = received(pieces, Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
        const Bytes rest = received(pieces, Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
        data.insert(data.end(), rest.begin(), rest.end());
        EXPECT_EQ(data, expected) << "cut at " << cut;
        EXPECT_EQ(pieces.takeOutgoing(), expectedAnswers) << "cut at " << cut;
    }
}

TEST(TelnetClient, LongSubnegotiationIsDroppedWithoutLosingData) {
    Client client = agreedClient();
    Bytes stream{0x31, IAC, SB, 44};
    // The 10000 bytes form the body of one subnegotiation; it is dropped whole, while 0x31 before
    // it and 0x32 after IAC SE still arrive as data.
    stream.insert(stream.end(), 10000, 0x55);
    stream.insert(stream.end(), {IAC, SE, 0x32});
    EXPECT_EQ(received(client, stream), (Bytes{0x31, 0x32}));
}

TEST(TelnetClient, LineSettingRequestedAndConfirmed) {
    Client client = agreedClient();
    // Each of the four settings goes out as its own subnegotiation: the speed as four big-endian
    // bytes (0x00004B00 is 19200), then data size 8, parity 3 and stop size 1.
    client.requestLineSetting({19200, true});
    EXPECT_EQ(client.setting(), Client::Setting::Waiting);
    EXPECT_EQ(client.takeOutgoing(), (Bytes{IAC, SB, 44, 1, 0x00, 0x00, 0x4B, 0x00, IAC, SE,   //
                                            IAC, SB, 44, 2, 8, IAC, SE,                        //
                                            IAC, SB, 44, 3, 3, IAC, SE,                        //
                                            IAC, SB, 44, 4, 1, IAC, SE}));
    // The setting stays Waiting until all four answers have come back matching; the stop size
    // answer, the last one, makes it Confirmed.
    received(client, answer(SetBaudRate, {0x00, 0x00, 0x4B, 0x00}));
    received(client, answer(SetDataSize, {8}));
    received(client, answer(SetParity, {3}));
    EXPECT_EQ(client.setting(), Client::Setting::Waiting);
    received(client, answer(SetStopSize, {1}));
    EXPECT_EQ(client.setting(), Client::Setting::Confirmed);
}

TEST(TelnetClient, LineSettingRefusedWithTheServersValue) {
    struct Case {
        const char* name;
        Bytes answers;
        const char* refusal;
    };
    // Any answer that differs from the request refuses the setting, with a text giving the
    // server's value beside the one asked for (0x2580 is 9600); a speed answer must be exactly
    // four bytes, and a DONT 44 while waiting also refuses it.
    const Case cases[] = {
        {"parity none taken for even", answer(SetParity, {ParityNone}), "the server set parity none, not even"},
        {"another speed", answer(SetBaudRate, {0x00, 0x00, 0x25, 0x80}), "the server set 9600 baud, not 19200"},
        {"seven data bits", answer(SetDataSize, {7}), "the server set 7 data bits, not 8"},
        {"two stop bits", answer(SetStopSize, {2}), "the server set stop size 2, not 1 stop bit"},
        {"a speed of three bytes", answer(SetBaudRate, {0x00, 0x4B, 0x00}),
         "the server answered the speed with a malformed value"},
        {"COM-PORT-OPTION withdrawn", {IAC, DONT, 44},
         "the server does not take line settings (no RFC 2217 COM-PORT-OPTION)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client = agreedClient();
        client.requestLineSetting({19200, true});
        received(client, c.answers);
        EXPECT_EQ(client.setting(), Client::Setting::Refused);
        EXPECT_EQ(client.refusal(), c.refusal);
        // Later good answers do not take the refusal back.
        received(client, answer(SetParity, {ParityEven}));
        EXPECT_EQ(client.setting(), Client::Setting::Refused);
    }
}

TEST(TelnetClient, NoLineSettingWithoutComPort) {
    // A client built without the COM-PORT-OPTION refuses a line setting at once and queues nothing
    // to send.
    Client raw(false);
    raw.start();
    raw.takeOutgoing();
    raw.requestLineSetting({9600, false});
    EXPECT_EQ(raw.setting(), Client::Setting::Refused);
    EXPECT_FALSE(raw.hasOutgoing());

    Client refused(true);
    refused.start();
    // A DONT 44 in reply to the offer marks the COM-PORT-OPTION Refused, so a later request is
    // refused without sending anything.
    received(refused, {IAC, DONT, 44});
    EXPECT_EQ(refused.comPort(), Client::ComPort::Refused);
    refused.takeOutgoing();
    refused.requestLineSetting({9600, false});
    EXPECT_EQ(refused.setting(), Client::Setting::Refused);
    EXPECT_FALSE(refused.hasOutgoing());
}

TEST(TelnetClient, PurgeAskedOfTheServerAndItsAnswerAwaited) {
    Client client = agreedClient();
    // With no purge pending, purgeAnswered reads as true.
    EXPECT_TRUE(client.purgeAnswered());
    client.requestPurge();
    EXPECT_FALSE(client.purgeAnswered());
    // The purge goes out as command 12 with value 3, and from then on the client waits for its
    // answer.
    EXPECT_EQ(client.takeOutgoing(), (Bytes{IAC, SB, 44, 12, 3, IAC, SE}));
    // Data still on its way before the answer is data as ever; the answer ends the wait.
    EXPECT_EQ(received(client, {0x03, 0x31}), (Bytes{0x03, 0x31}));
    EXPECT_FALSE(client.purgeAnswered());
    // The answer is taken as negotiation, gives no data, and ends the wait.
    EXPECT_TRUE(received(client, answer(PurgeData, {3})).empty());
    EXPECT_TRUE(client.purgeAnswered());

    // A server without the COM-PORT-OPTION is asked nothing, and nothing is awaited.
    Client refused(true);
    refused.start();
    received(refused, {IAC, DONT, 44});
    refused.takeOutgoing();
    // With the option refused nothing is sent and nothing is awaited, so a caller waiting on
    // purgeAnswered does not wait forever.
    refused.requestPurge();
    EXPECT_FALSE(refused.hasOutgoing());
    EXPECT_TRUE(refused.purgeAnswered());
}
