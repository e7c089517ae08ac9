// Command payloads as sent and the reply fields read by position.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/frame.h"
#include "scripted_device.h"

namespace {

// Value-initialising the struct leaves every field not set here at zero. The year is stored as an
// offset from 1900 and the month from zero, so 2004-03-05 gives tm_year 104 and tm_mon 2. The
// expected setClock texts below show those offsets added back as "2004" and "03".
std::tm makeTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// A reply frame as the link keeps it, for a reply payload.
std::string replyText(const std::string& payload) {
    // The frame comes back as bytes. Copying it into a string gives the same form that lastReply()
    // returns, so the reply:: readers see positions as they do on a live link.
    const auto frame = buildReplyFrame(payload);
    return {frame.begin(), frame.end()};
}

}  // namespace

// Each payload is the two-character id followed by the command letters and any arguments.
// findController always uses "00". Line setting 10 is sent as the single character 'A'. pollOutput
// and autoTestOutput differ only in their last digit: 2 against 5.
TEST(Commands, Payloads) {
    const std::string id = "01";
    struct Case {
        std::string built;
        std::string expected;
    };
    const Case cases[] = {
        {cmd::findController(), "00AC"},
        {cmd::answerCheck(id), "01AC"},
        {cmd::modelVersion(id), "01DB"},
        {cmd::serialNumber(id), "01AS"},
        {cmd::readClock(id), "01AB"},
        {cmd::setClock("07", makeTime(2004, 3, 5, 7, 8, 9)), "07AA20040305070809"},
        {cmd::setClock(id, makeTime(1999, 12, 31, 23, 59, 58)), "01AA19991231235958"},
        {cmd::alarm(id, 0), "01JF0"},
        {cmd::alarm(id, 6), "01JF6"},
        {cmd::addReader(id), "01DCA11"},
        {cmd::cardRecord(id, "12345678"), "01HA00010000000012345678010XXXX0"},
        {cmd::cardRecord(id, "1234"), "01HA0001000000001234010XXXX0"},
        {cmd::cardRecord(id, ""), "01HA000100000000010XXXX0"},
        {cmd::factoryIH(id), "01IH"},
        {cmd::endTest(id), "01JD"},
        {cmd::factoryHK(id), "01HK"},
        {cmd::setLineSetting(id, 5), "01AE5"},
        {cmd::setLineSetting(id, 10), "01AEA"},
        {cmd::pollOutput(id, 1), "01JC00110002"},
        {cmd::pollOutput(id, 4), "01JC00410002"},
        {cmd::autoTestOutput(id, 1), "01JC00110005"},
        {cmd::autoTestOutput(id, 2), "01JC00210005"},
        {cmd::poll(id), "01PJ"},
        {cmd::recordAck(id), "01IB"},
        {cmd::console(id, "xy Z"), "01xy Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
    // The card number is inserted unpadded, so each card character adds one. Eight characters give
    // 32, four give 28, and an empty card gives 24.
    EXPECT_EQ(cmd::cardRecord(id, "12345678").size(), 32u);
    EXPECT_EQ(cmd::cardRecord(id, "1234").size(), 28u);
}

// Settings 0 to 9 map to their digit, and 10 and 11 to 'A' and 'B'. lineSettingOfCode inverts this
// mapping.
TEST(Commands, LineSettingCodes) {
    const std::string codes = "0123456789AB";
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(cmd::lineSettingCode(i), codes[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(cmd::lineSettingOfCode(codes[static_cast<std::size_t>(i)]), i);
    }
    // Lower-case 'a' and 'b' are rejected along with every other character outside the twelve
    // codes, so the mapping is case-sensitive.
    for (const char code : {'C', 'a', 'b', '?', ' ', '\0'}) EXPECT_EQ(cmd::lineSettingOfCode(code), -1) << code;
}

// findController yields the AnswerCheck letters, because both payloads carry "AC". A console
// payload yields no letters even when its text reads "DC" or "ac", so lettersOf does not name a
// command from those two characters alone.
TEST(Commands, EveryBuiltPayloadCarriesItsLetters) {
    const std::string id = "07";
    const std::pair<std::string, const char*> cases[] = {
        {cmd::findController(), cmd::letters::AnswerCheck}, {cmd::modelVersion(id), cmd::letters::ModelVersion},
        {cmd::addReader(id), cmd::letters::AddReader},      {cmd::cardRecord(id, "12345678"), cmd::letters::CardRecord},
        {cmd::setLineSetting(id, 11), cmd::letters::LineSetting}, {cmd::autoTestOutput(id, 2), cmd::letters::Output},
        {cmd::poll(id), cmd::letters::Poll},                {cmd::recordAck(id), cmd::letters::RecordAck},
        {cmd::console(id, "DC"), ""},                       {cmd::console(id, "ac"), ""},
    };
    for (const auto& [payload, letters] : cases) EXPECT_EQ(cmd::lettersOf(payload), letters) << payload;
}

// Positions count from 1. A field that runs past the end is cut short: start 5 with length 10 on
// six characters gives "EF". A start beyond the text, or a length of zero, gives an empty string.
TEST(Replies, FieldIsOneBasedAndClipped) {
    const std::string text = "ABCDEF";
    EXPECT_EQ(reply::field(text, 1, 2), "AB");
    EXPECT_EQ(reply::field(text, 5, 10), "EF");
    EXPECT_EQ(reply::field(text, 6, 1), "F");
    EXPECT_EQ(reply::field(text, 7, 1), "");
    EXPECT_EQ(reply::field(text, 100, 3), "");
    EXPECT_EQ(reply::field(text, 2, 0), "");
    EXPECT_EQ(reply::field("", 1, 4), "");
}

// A frame is the payload plus seven bytes, so the six-character payload makes a frame of
// AcFrameLength. Fields are counted from the start of the frame, and the four leading dashes are
// filler before the fields.
TEST(Replies, AcDbAsFields) {
    const std::string ac = replyText("xyzw7Q");
    ASSERT_EQ(static_cast<int>(ac.size()), reply::AcFrameLength);
    EXPECT_EQ(reply::controllerId(ac), "7Q");

    const std::string db = replyText("----MODEL-X1V3.01abc");
    EXPECT_EQ(reply::modelText(db), "MODEL-X1");
    EXPECT_EQ(reply::versionText(db), "V3.01abc");

    const std::string as = replyText("----SN123456");
    EXPECT_EQ(reply::serialText(as), "SN123456");
}

// The short reply is 26 payload characters plus seven, which is PjShortFrameLength. Adding one
// character gives 34. A full 24-character record makes 57, which is PjLongFrameLength.
TEST(Replies, PollRepliesOfEachLength) {
    const std::string head = "----20040305070809" "1x01" "----";   // 26 characters
    const std::string record = "R" "20040305070809" "0001" "00042";  // 24 more: 50
    struct Case {
        std::string payload;
        int rxPos;
    };
    const Case cases[] = {{head, reply::PjShortFrameLength}, {head + "R", 34}, {head + record, reply::PjLongFrameLength}};

    linktest::ScriptedLink rig;
    ASSERT_TRUE(rig.open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.size());
        rig.script->queue(buildReplyFrame(c.payload));
        ASSERT_TRUE(rig.link.send(cmd::poll("01")).ok());
        EXPECT_EQ(rig.link.rxPos(), c.rxPos);
        // The clock and input states sit at the same place in every length, so they read the same
        // in all three cases. The clock digits are reformatted with two spaces between the date
        // and the time.
        EXPECT_EQ(reply::clockText(rig.link.lastReply()), "2004/03/05  07:08:09");
        EXPECT_EQ(reply::inputStates(rig.link.lastReply()), "1x01");
    }
    // This is checked only after the loop, so it reads the long reply. The record is split
    // 1+14+4+5 with dashes between the parts, giving 27 characters.
    EXPECT_EQ(reply::recordText(rig.link.lastReply()), "R-20040305070809-0001-00042");
    EXPECT_EQ(reply::recordText(rig.link.lastReply()).size(), 27u);
}

// Only the character '1' at the one-based index counts as active. 'x', '0', index 0 and positions
// past the end all read as inactive.
TEST(Replies, InputActiveOnlyForOne) {
    const std::string states = "1x01";
    EXPECT_TRUE(reply::inputActive(states, 1));
    EXPECT_FALSE(reply::inputActive(states, 2));
    EXPECT_FALSE(reply::inputActive(states, 3));
    EXPECT_TRUE(reply::inputActive(states, 4));
    EXPECT_FALSE(reply::inputActive("1", 2));    // missing characters are inactive
    EXPECT_FALSE(reply::inputActive(states, 0));
}
