// Link::send end to end through Link::open with scripted bytes and a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "i18n/failures.h"
#include "link/frame.h"
#include "link/link.h"
#include "scripted_device.h"

using namespace linktest;

namespace {

std::string frameText(const std::vector<uint8_t>& frame) { return {frame.begin(), frame.end()}; }

// The last reply from an exchange before the one under test.
const std::string kEarlierText = frameText(buildReplyFrame("earlier"));

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.open());
        rig.prime(kEarlierText);
    }
    std::vector<uint8_t> written() const { return rig.script->written; }
    ScriptedLink rig;
};

// A reply payload whose CRC contains letters, so that case matters.
std::string payloadWithLetterCrc() {
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string payload = std::string("1234") + c;
        const auto frame = buildReplyFrame(payload);
        const std::string digits(frame.end() - 5, frame.end() - 1);
        if (std::any_of(digits.begin(), digits.end(), [](char d) { return d >= 'A' && d <= 'F'; })) return payload;
    }
    return {};
}

}  // namespace

TEST(RequestFrame, BytesOnTheLine) {
    struct Case {
        const char* payload;
        const char* hex;
    };
    const Case cases[] = {
        {"00AC", "01 30 30 41 43 02 33 30 41 45 0D"},
        {"01AB", "01 30 31 41 42 02 35 43 41 45 0D"},
        {"01JF3", "01 30 31 4A 46 33 02 30 38 30 41 0D"},
        {"01AEA", "01 30 31 41 45 41 02 38 43 44 43 0D"},
        {"01PJ", "01 30 31 50 4A 02 39 39 46 39 0D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        ScriptedLink rig;
        ASSERT_TRUE(rig.open());
        rig.link.send(c.payload, false);
        EXPECT_EQ(rig.script->written, hexBytes(c.hex));
        EXPECT_EQ(buildRequestFrame(c.payload), hexBytes(c.hex));
    }
}

TEST(RequestFrame, CrcCheckValue) {
    const std::string digits = "123456789";
    EXPECT_EQ(crc16Arc(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xBB3D);
}

TEST_F(ExchangeTest, RequestIsWrittenPieceByPieceWithItsPauses) {
    rig.link.send("00AC", false);
    // SOH, the payload as one block, STX, four CRC digits, CR.
    EXPECT_EQ(rig.script->writeSizes, (std::vector<std::size_t>{1, 4, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(rig.clock.sleeps, (std::vector<int>{3, 10, 3, 3, 3, 3, 3, 3}));
}

TEST_F(ExchangeTest, WithoutAwaitingTrueAfterBusyWaitAndNothingRead) {
    rig.script->queue(buildReplyFrame("1234"));
    const uint32_t before = rig.clock.now;
    EXPECT_TRUE(rig.link.send("00AC", false).ok());
    EXPECT_EQ(rig.link.rxPos(), 0);
    EXPECT_EQ(rig.script->reads.size(), 11u);           // the reply was never read
    EXPECT_GE(rig.clock.now - before, 31u + 10u);        // pauses plus the 10 ms busy-wait
    EXPECT_EQ(rig.link.lastReply(), kEarlierText);
}

TEST_F(ExchangeTest, RepliesEndingAtTheirCr) {
    const std::string good = "\x03" "1234\x04" "4394\r";
    const std::string letters = frameText(buildReplyFrame(payloadWithLetterCrc()));
    std::string lowerCase = letters;
    std::transform(lowerCase.end() - 5, lowerCase.end(), lowerCase.end() - 5,
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    std::string badDigit = good;
    badDigit[9] = '5';
    std::string eotKept = "\x03" "ABCDEFG\x04" "\x03" "12\r";  // EOT of the dropped frame still counts

    struct Case {
        const char* name;
        std::string bytes;
        LinkError error;
        int rxPos;               // -1: not checked
        std::string lastReply;   // the link's last reply afterwards
    };
    const LinkError ok = LinkError::None, crc = LinkError::BadCrc, structure = LinkError::WrongStructure;
    // The CRC is taken over ETX .. the first EOT; a second EOT is part of the digits' place.
    const std::string twoEots = "\x03" "12\x04" + crcDigits(crc16Arc(bytesOf("\x03" "12\x04").data(), 4)) + "\x04\r";
    const Case cases[] = {
        {"accepted", good, ok, 11, good},
        {"one CRC digit changed", badDigit, crc, 11, badDigit},
        {"CRC digits in lower case", lowerCase, crc, static_cast<int>(lowerCase.size()), lowerCase},
        {"three payload bytes", frameText(buildReplyFrame("123")), structure, 10, kEarlierText},
        {"four payload bytes, the least", frameText(buildReplyFrame("ABCD")), ok, 11,
         frameText(buildReplyFrame("ABCD"))},
        {"noise before ETX", "\x05zz\x04q" + good, ok, 11, good},
        {"second ETX restarts the frame", "\x03" "99\x03" "1234\x04" "4394\r", ok, 11, good},
        {"EOT mark kept across a restart", eotKept, crc, 4, "\x03" "12\r"},
        {"CR before any ETX", "ab\r" + good, structure, -1, kEarlierText},
        {"CR before any EOT", "\x03" "123456\r" + good, structure, -1, kEarlierText},
        {"CRC at the first EOT", twoEots, ok, 10, twoEots},
    };
    ASSERT_FALSE(payloadWithLetterCrc().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.prime(kEarlierText);
        rig.script->reads.clear();
        rig.script->queue(c.bytes);
        const Exchange exchange = rig.link.send("01AB");
        EXPECT_EQ(exchange.error, c.error) << linkErrorName(exchange.error);
        EXPECT_EQ(rig.link.lastFailure().error, c.error);
        if (c.error == ok) {
            EXPECT_EQ(exchange.frame, c.lastReply);
        }
        if (c.rxPos >= 0) {
            EXPECT_EQ(rig.link.rxPos(), c.rxPos);
        }
        EXPECT_EQ(rig.link.lastReply(), c.lastReply);
    }
}

TEST_F(ExchangeTest, CrEndsTheExchangeAtOnce) {
    const std::string good = frameText(buildReplyFrame("1234"));
    rig.script->queue("ab\r" + good);
    EXPECT_FALSE(rig.link.send("01AB").ok());
    EXPECT_EQ(rig.script->reads.size(), good.size());   // the frame behind the CR is left unread
    EXPECT_EQ(rig.script->emptyReads, 0);
}

TEST_F(ExchangeTest, RepliesOfAnyLengthUpToTheBuffer) {
    // EOT at position 256, 259 and 512: a mark kept in 8 bits would wrap to
    // 0, 3 and 0 there and reject these frames.
    for (int payloadLength : {254, 257, 510, 1016}) {
        SCOPED_TRACE(payloadLength);
        std::string payload;
        for (int i = 0; i < payloadLength; ++i) payload += static_cast<char>('A' + i % 26);
        const std::string frame = frameText(buildReplyFrame(payload));
        rig.script->reads.clear();
        rig.script->queue(frame);
        EXPECT_TRUE(rig.link.send("01DB").ok());
        EXPECT_EQ(rig.link.rxPos(), payloadLength + 7);
        EXPECT_EQ(rig.link.lastReply(), frame);
    }
}

TEST_F(ExchangeTest, OverflowWithoutCr) {
    // ETX, then bytes until 1024 are stored; the 1024th byte ends it even when it is a CR.
    for (char last : {'x', '\r'}) {
        SCOPED_TRACE(static_cast<int>(last));
        std::string stream = "\x03" + std::string(1022, '5') + last + "\x04" "0000\r";
        rig.prime(kEarlierText);
        rig.script->queue(stream);
        EXPECT_EQ(rig.link.send("01AB").error, LinkError::Overflow);
        EXPECT_EQ(rig.link.rxPos(), 0);
        EXPECT_EQ(rig.link.lastReply(), kEarlierText);
        EXPECT_EQ(rig.script->reads.size(), 6u);
    }
}

TEST_F(ExchangeTest, SilenceTimesOutPumpingMessagesOncePerEmptyRead) {
    int pumped = 0;
    rig.link.setProcessMessages([&] { ++pumped; });
    const uint32_t before = rig.clock.now;
    EXPECT_FALSE(rig.link.send("01AB").ok());
    EXPECT_GT(pumped, 0);
    EXPECT_EQ(pumped, rig.script->emptyReads);
    EXPECT_GT(rig.clock.now - before, 31u + 200u);
    EXPECT_EQ(rig.link.lastReply(), kEarlierText);
}

TEST_F(ExchangeTest, WithoutAWindowEachWaitAsksForTheRestOfTheReplyTime) {
    // No hook to call: the device is asked to wait for what is left of the
    // 200 ms, counted at the last empty read, not for 1 ms at a time.
    rig.script->waits.clear();
    rig.script->reads.clear();
    rig.script->queueEmpty(2);
    rig.script->queue(buildReplyFrame("1234"));
    EXPECT_TRUE(rig.link.send("01AB").ok());
    // Once the reply's first byte has come the reads are short again.
    EXPECT_EQ(rig.script->waits, (std::vector<int>{201, 200, 199}));

    // With a window to keep alive the short reads stay.
    rig.script->waits.clear();
    rig.link.setProcessMessages([] {});
    rig.script->queue(buildReplyFrame("1234"));
    EXPECT_TRUE(rig.link.send("01AB").ok());
    EXPECT_TRUE(rig.script->waits.empty());
}

TEST(Exchange, ReplyWindowStartsWhenTheRequestHasLeftAndAddsTheRoundTrip) {
    // A silent line on the fake clock: how long the link waited for the reply.
    struct Case {
        const char* name;
        int transmitMs;
        int roundTripMs;
    };
    const Case cases[] = {
        {"local, all sent", 0, 0}, {"60 ms still on the wire", 60, 0}, {"network, 35 ms round trip", 0, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink local;
        ASSERT_TRUE(local.open());
        local.script->transmitRemainingMs = c.transmitMs;
        local.script->replyAllowanceMs = c.roundTripMs;
        const uint32_t before = local.clock.now;
        EXPECT_EQ(local.link.send("01AB").error, LinkError::NoReply);
        const uint32_t waited = local.clock.now - before - 31u;   // less the request's pauses
        EXPECT_GE(waited, static_cast<uint32_t>(Link::ReplyTimeoutMs + c.transmitMs + c.roundTripMs));
        EXPECT_LE(waited, static_cast<uint32_t>(Link::ReplyTimeoutMs + c.transmitMs + c.roundTripMs) + 10u);
    }
}

TEST_F(ExchangeTest, ReplyAfterSilenceCountsUntilTheLimitHasPassed) {
    // The fake counter moves one step per reading, so n empty reads after the
    // start reading mean n ms gone; the limit is checked after each of them.
    struct Case {
        int silentReads;
        bool answered;
    };
    for (const Case c : {Case{0, true}, Case{150, true}, Case{200, true}, Case{201, false}}) {
        SCOPED_TRACE(c.silentReads);
        rig.script->reads.clear();
        rig.script->queueEmpty(c.silentReads);
        rig.script->queue(buildReplyFrame("1234"));
        EXPECT_EQ(rig.link.send("01AB").ok(), c.answered);
    }
}

TEST_F(ExchangeTest, ReplyStillStreamingIsNotCutOff) {
    // Each byte takes 50 ms to arrive, far beyond the limit in all; only an
    // empty read may end the wait.
    rig.script->queue(buildReplyFrame("1234"));
    rig.script->onRead = [&] { rig.clock.now += 50; };
    EXPECT_TRUE(rig.link.send("01AB").ok());
    EXPECT_EQ(rig.link.rxPos(), 11);
}

namespace {

// A line on the fake clock whose bytes arrive at given times, counted from
// the first read of the exchange: a read takes the next byte if it arrives
// within the read's wait, and otherwise lets the whole wait pass.
class TimedLine final : public ByteDevice {
public:
    TimedLine(FakeClock& clock, std::vector<std::pair<uint32_t, uint8_t>> arrivals)
        : clock_(clock), arrivals_(std::move(arrivals)) {}
    bool write(const uint8_t*, std::size_t) override { return true; }
    int readByte(uint8_t& byte) override { return readByteWithin(byte, 1); }
    int readByteWithin(uint8_t& byte, int waitMs) override {
        if (!started_) {
            started_ = true;
            start_ = clock_.now;
        }
        const uint32_t now = clock_.now - start_;
        if (next_ < arrivals_.size() && arrivals_[next_].first <= now + static_cast<uint32_t>(waitMs)) {
            clock_.now = start_ + std::max(now, arrivals_[next_].first);
            byte = arrivals_[next_++].second;
            return 1;
        }
        clock_.now += static_cast<uint32_t>(waitMs);
        return 0;
    }
    // The link clock's reading when the first read began.
    uint32_t start() const { return start_; }

private:
    FakeClock& clock_;
    std::vector<std::pair<uint32_t, uint8_t>> arrivals_;
    std::size_t next_ = 0;
    bool started_ = false;
    uint32_t start_ = 0;
};

// `count` copies of `byte`, one every `everyMs` from `firstMs` on.
std::vector<std::pair<uint32_t, uint8_t>> trickle(uint32_t firstMs, uint32_t everyMs, int count, uint8_t byte) {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.emplace_back(firstMs + everyMs * static_cast<uint32_t>(i), byte);
    return out;
}

}  // namespace

TEST(ExchangeOnATimedLine, EndsAtTheFirstEmptyReadPastTheLimitButNeverMidFrame) {
    const auto frame = buildReplyFrame("1234");
    auto frameFrom = [&](std::vector<std::pair<uint32_t, uint8_t>> line, uint32_t startMs, uint32_t everyMs) {
        for (std::size_t i = 0; i < frame.size(); ++i)
            line.emplace_back(startMs + everyMs * static_cast<uint32_t>(i), frame[i]);
        return line;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint8_t>> line;
        LinkError error;
        uint32_t endsBeforeMs;   // counted from the first read
    };
    const Case cases[] = {
        // Before, each byte gave the wait its full length again: this line
        // held the exchange for as long as it kept trickling.
        {"a byte every 150 ms", trickle(150, 150, 400, '5'), LinkError::NoReply, 210},
        {"a byte every 30 ms", trickle(30, 30, 2000, '5'), LinkError::NoReply, 210},
        {"a byte every 199 ms", trickle(199, 199, 300, '5'), LinkError::NoReply, 210},
        {"noise, then a reply streaming in across the limit", frameFrom(trickle(150, 150, 1, '5'), 195, 1),
         LinkError::None, 210},
        {"a reply whose bytes come 1 ms apart from 200 ms on", frameFrom({}, 200, 1), LinkError::None, 215},
        {"a reply at 201 ms is too late", frameFrom({}, 202, 1), LinkError::NoReply, 210},
        {"ETX after ETX without a pause", trickle(0, 0, 5000, 0x03), LinkError::NoReply, 210},
        {"ETX after ETX, then a reply in time", frameFrom(trickle(0, 0, 150, 0x03), 0, 0), LinkError::None, 210},
    };
    for (const Case& c : cases) {
        for (const bool window : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (window ? ", in the window" : ", without a window"));
            FakeClock clock;
            Link link(clock);
            TimedLine* line = nullptr;
            link.setOpener([&](int, const std::string&, const OpenWait&) {
                auto device = std::make_unique<TimedLine>(clock, c.line);
                line = device.get();
                OpenResult result;
                result.device = std::move(device);
                return result;
            });
            if (window) link.setProcessMessages([] {});
            ASSERT_FALSE(link.open(1, "19200,e,8,1").failed());
            EXPECT_EQ(link.send("01AB").error, c.error) << linkErrorName(link.lastFailure().error);
            EXPECT_LT(clock.now - line->start(), c.endsBeforeMs);
            if (c.error == LinkError::None) {
                EXPECT_EQ(link.rxPos(), static_cast<int>(frame.size()));
            }
        }
    }
}

TEST_F(ExchangeTest, PayloadLengthLimit) {
    const std::string longest(255, 'A');
    EXPECT_TRUE(rig.link.send(longest, false).ok());
    EXPECT_EQ(written(), buildRequestFrame(longest));

    rig.script->written.clear();
    rig.script->queue(buildReplyFrame("1234"));
    rig.prime(kEarlierText);
    EXPECT_FALSE(rig.link.send(std::string(256, 'A'), true).ok());
    EXPECT_FALSE(rig.link.send(std::string(300, 'A'), false).ok());
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(rig.link.rxPos(), 0);
    EXPECT_EQ(rig.link.lastReply(), kEarlierText);
}

TEST_F(ExchangeTest, EachExchangeStartsFromAClearBuffer) {
    rig.script->queue(buildReplyFrame("ABCDEFGHIJ"));
    ASSERT_TRUE(rig.link.send("01DB").ok());
    rig.script->queue(buildReplyFrame("1234"));
    ASSERT_TRUE(rig.link.send("01AB").ok());
    EXPECT_EQ(rig.link.rxPos(), 11);
    EXPECT_EQ(rig.link.receiveBuffer()[11], 0);
    EXPECT_TRUE(std::all_of(rig.link.receiveBuffer() + 11, rig.link.receiveBuffer() + Link::ReceiveBufferSize, [](uint8_t b) { return b == 0; }));
}

TEST(ExchangeWithoutPort, TimesOutWithoutTouchingAnything) {
    ScriptedLink rig;
    ASSERT_TRUE(rig.open());
    rig.prime(kEarlierText);
    rig.link.close();
    int pumped = 0;
    rig.link.setProcessMessages([&] { ++pumped; });
    EXPECT_EQ(rig.link.send("01AB").error, LinkError::NotOpen);
    EXPECT_GT(pumped, 0);
    EXPECT_EQ(rig.link.lastReply(), kEarlierText);
}

TEST_F(ExchangeTest, EveryFailureSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(ScriptedLink&)> arrange;
        bool awaitReply;
        LinkError error;
    };
    const Case cases[] = {
        {"silence", [](ScriptedLink&) {}, true, LinkError::NoReply},
        {"overflow", [](ScriptedLink& r) { r.script->queue("\x03" + std::string(1100, '5')); }, true,
         LinkError::Overflow},
        {"write refused, then silence", [](ScriptedLink& r) { r.script->writesFail = true; }, true,
         LinkError::WriteFailed},
        {"write refused, no reply awaited", [](ScriptedLink& r) { r.script->writesFail = true; }, false,
         LinkError::WriteFailed},
        {"device gone", [](ScriptedLink& r) { r.script->gone = true; }, true, LinkError::PortGone},
        {"closed port", [](ScriptedLink& r) { r.link.close(); }, true, LinkError::NotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink r;
        ASSERT_TRUE(r.open());
        c.arrange(r);
        const Exchange exchange = r.link.send("01AB", c.awaitReply);
        EXPECT_EQ(exchange.error, c.error) << linkErrorName(exchange.error);
        EXPECT_EQ(r.link.lastFailure().error, c.error);
    }
    EXPECT_EQ(rig.link.send(std::string(256, 'A')).error, LinkError::PayloadTooLong);
}

TEST(LinkTrace, EachExchangeShowsUpWithItsOutcome) {
    ScriptedLink r;
    std::vector<TraceEvent> events;
    r.link.setTraceHook([&](const TraceEvent& event) { events.push_back(event); });
    ASSERT_TRUE(r.open(3));
    r.script->queue(buildReplyFrame("1234"));
    (void)r.link.send("01AB");
    (void)r.link.send("01AB");
    r.link.close();
    using K = TraceEvent::Kind;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].kind, K::Open);
    EXPECT_EQ(events[1].kind, K::Sent);
    EXPECT_EQ(events[1].bytes, buildRequestFrame("01AB"));
    EXPECT_EQ(events[2].kind, K::Received);
    EXPECT_EQ(events[2].bytes, buildReplyFrame("1234"));
    EXPECT_EQ(events[2].outcome, LinkError::None);
    EXPECT_EQ(events[4].outcome, LinkError::NoReply);
    EXPECT_EQ(events[5].kind, K::Close);
    for (const TraceEvent& event : events) EXPECT_EQ(event.comNo, 3);
}

TEST(TwoLinks, KeepTheirOwnState) {
    ScriptedLink a, b;
    ASSERT_TRUE(a.open(1));
    ASSERT_TRUE(b.open(2));
    a.script->queue(buildReplyFrame("AAAA"));
    ASSERT_TRUE(a.link.send("01AB").ok());
    EXPECT_FALSE(b.link.send("01AB").ok());
    EXPECT_EQ(a.link.lastReply(), frameText(buildReplyFrame("AAAA")));
    EXPECT_TRUE(b.link.lastReply().empty());
    EXPECT_EQ(b.link.lastFailure().error, LinkError::NoReply);
    EXPECT_FALSE(a.link.lastFailure().failed());
}
