// The trace's lines: every kind of event, every way an exchange ends, and a
// real exchange through a link seen by its trace hook.
#include <gtest/gtest.h>

#include <deque>

#include "link/frame.h"
#include "trace/trace_format.h"

namespace {

// Hands out the queued bytes, then stays silent.
class QueueDevice final : public ByteDevice {
public:
    // Keeps a reference to the caller's deque, so the test can fill it after the device has gone
    // to the link, as ExchangesThroughALink does before its first send.
    explicit QueueDevice(std::deque<uint8_t>& bytes) : bytes_(bytes) {}
    bool write(const uint8_t*, std::size_t) override { return true; }
    int readByte(uint8_t& byte) override {
        // An empty queue gives 0 and no byte; the second send in ExchangesThroughALink finds it
        // empty and ends with no reply.
        if (bytes_.empty()) return 0;
        byte = bytes_.front();
        bytes_.pop_front();
        return 1;
    }

private:
    std::deque<uint8_t>& bytes_;
};

// Moves a millisecond at every look and by the length of every pause.
class StepClock final : public LinkClock {
public:
    // Post-increment: each call returns the time and then adds 1 ms, so time passes even while the
    // link only looks at the clock.
    uint32_t nowMs() override { return now++; }
    void sleepMs(int ms) override { now += static_cast<uint32_t>(ms); }
    uint32_t now = 2000;
};

// Every event gets 1234567 ms, COM 3 and 19200,e,8,1, which formatTraceLine turns into the `place`
// prefix: the ms as seconds with three decimals, right-aligned in 11 columns, so 1234567 gives '
// 1234.567'.
TraceEvent event(TraceEvent::Kind kind, std::vector<uint8_t> bytes = {}, LinkError outcome = LinkError::None,
                 std::string text = {}) {
    TraceEvent e;
    e.kind = kind;
    e.ms = 1234567;
    e.comNo = 3;
    e.lineSetting = "19200,e,8,1";
    e.bytes = std::move(bytes);
    e.outcome = outcome;
    e.text = std::move(text);
    return e;
}

}  // namespace

TEST(TraceFormat, EveryKindOfEventAndOutcome) {
    using K = TraceEvent::Kind;
    const auto request = buildRequestFrame("00AC");
    const auto reply = buildReplyFrame("01AC01");
    const std::string place = "   1234.567 COM3 19200,e,8,1 ";
    // Both the outcome and the failure carry PortInUse; the line shows '(in use)' and then the
    // failure's own wording with the COM number, the device and each holder with its pid.
    TraceEvent refused = event(K::Open, {}, LinkError::PortInUse);
    refused.failure.error = LinkError::PortInUse;
    refused.failure.comNo = 3;
    refused.failure.device = "/dev/pts/4";
    refused.failure.holders = {{7, "minicom"}};
    struct Case {
        const char* name;
        TraceEvent event;
        std::string line;
    };
    // Sent and received lines give the bytes in hex, then as visible text. A send that worked gets
    // no suffix, while a reception with no error still ends in ': answered', and an empty one
    // reads '(nothing)'.
    const Case cases[] = {
        {"opened", event(K::Open, {}, LinkError::None, "/dev/pts/4"), place + "open /dev/pts/4"},
        {"open refused", refused, place + "open failed (in use): COM3 = /dev/pts/4: in use by minicom (pid 7)"},
        {"closed", event(K::Close), place + "close"},
        {"note", event(K::Note, {}, LinkError::None, "scan stopped"), place + "note scan stopped"},
        {"sent", event(K::Sent, request),
         place + "sent 01 30 30 41 43 02 33 30 41 45 0D <SOH>00AC<STX>30AE<CR>"},
        {"write failed", event(K::Sent, request, LinkError::WriteFailed),
         place + "sent 01 30 30 41 43 02 33 30 41 45 0D <SOH>00AC<STX>30AE<CR>: write failed"},
        {"answered", event(K::Received, reply),
         place + "received " + hexText(reply.data(), reply.size()) + " " + visibleText(reply.data(), reply.size()) +
             ": answered"},
        {"no reply", event(K::Received, {}, LinkError::NoReply), place + "received (nothing): no reply"},
        {"bad CRC", event(K::Received, {0x03, '0', 0x04, 'x', '\r'}, LinkError::BadCrc),
         place + "received 03 30 04 78 0D <ETX>0<EOT>x<CR>: bad CRC"},
        {"wrong structure", event(K::Received, {'1', 0x0D}, LinkError::WrongStructure),
         place + "received 31 0D 1<CR>: wrong structure"},
        {"overflow", event(K::Received, {0x03, 0xFF}, LinkError::Overflow), place + "received 03 FF <ETX><FF>: overflow"},
        {"port gone", event(K::Received, {}, LinkError::PortGone), place + "received (nothing): port gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatTraceLine(c.event), c.line);
    }

    // No COM number and no line setting still keep the columns.
    TraceEvent bare = event(K::Close);
    bare.comNo = 0;
    bare.lineSetting.clear();
    bare.ms = 5;
    EXPECT_EQ(formatTraceLine(bare), "      0.005 COM- - close");
}

TEST(TraceFormat, VisibleTextHidesNoByte) {
    // The literal is split so that the escape \x03 does not swallow the digits after it. The
    // length 10 is given because the bytes include a NUL, which would otherwise end the string
    // early.
    const std::string bytes = std::string("\x03" "01<A>\x00\x1b\x7f\x80", 10) + "\n\r";
    // Control bytes with an ASCII name (ETX, LF, CR) get that name in angle brackets; other
    // unprintable bytes, including DEL and 0x80, get their hex. Printable text, even '<A>', is
    // left as it is.
    EXPECT_EQ(visibleText(bytes), "<ETX>01<A><00><1B><7F><80><LF><CR>");
    EXPECT_EQ(visibleText(std::string()), "");
}

// A link's own events, as its hook hands them over, in order: the request,
// the reply with how the exchange ended, and a silent second exchange.
TEST(TraceFormat, ExchangesThroughALink) {
    StepClock clock;
    std::deque<uint8_t> incoming;
    Link link(clock);
    // The opener ignores the COM number and setting it is given; the device name it reports is
    // what the open line shows.
    link.setOpener([&incoming](int, const std::string&, const OpenWait&) {
        OpenResult result;
        result.device = std::make_unique<QueueDevice>(incoming);
        result.failure.device = "/dev/scripted";
        return result;
    });
    std::vector<std::string> lines;
    link.setTraceHook([&](const TraceEvent& e) { lines.push_back(formatTraceLine(e)); });

    ASSERT_FALSE(link.open(4, "9600,n,8,1").failed());
    const auto reply = buildReplyFrame("01AC01");
    // Loaded before the first send, so only that exchange is answered; the queue is empty again
    // for the second.
    incoming.assign(reply.begin(), reply.end());
    ASSERT_TRUE(link.send("00AC").ok());
    EXPECT_EQ(link.send("01AB").error, LinkError::NoReply);
    link.close();

    // Open, then sent and received for each of the two exchanges, then close.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find(" COM4 9600,n,8,1 open /dev/scripted"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" sent 01 30 30 41 43 "), std::string::npos) << lines[1];
    // The reply frame as bytes: 03, the text 01AC01, then 04.
    EXPECT_NE(lines[2].find(" received 03 30 31 41 43 30 31 04 "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find(": answered"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("<SOH>01AB<STX>"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(" received (nothing): no reply"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find(" close"), std::string::npos) << lines[5];
}
