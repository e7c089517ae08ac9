// The controller's model on its own, without a line: which requests it takes
// and what they change, with the time of each request fixed by the test.
#include <gtest/gtest.h>

#include <chrono>

#include "link/frame.h"
#include "sim/controller_model.h"

namespace {

using namespace std::chrono_literals;

// Each test gets a new model and a start time fixed once, so clock replies can be checked against
// exact digits rather than the wall clock.
class ModelTest : public ::testing::Test {
protected:
    // Builds a real request frame and parses it back with requestOf, so the payload and CRC go
    // through the same path as bytes read off a line; only the speed and the time, as an offset
    // from start, are set by hand.
    sim::Answer send(const std::string& payload, int baud = 19200, std::chrono::seconds later = 0s) {
        sim::Request request = sim::requestOf(buildRequestFrame(payload));
        request.baud = baud;
        request.time = start + later;
        return model.answer(request);
    }

    const std::chrono::system_clock::time_point start = std::chrono::system_clock::now();
    sim::ControllerModel model{sim::Identity{}, 5};   // ID 01 at 19200,e,8,1
};

TEST_F(ModelTest, RequestOfFrameKeepsPayloadAndChecksCrc) {
    auto frame = buildRequestFrame("01AB");
    EXPECT_EQ(sim::requestOf(frame).payload, "01AB");
    EXPECT_TRUE(sim::requestOf(frame).crcOk);
    // Flips one bit near the end of the frame; the payload still comes out unchanged, so only the
    // CRC flag can show the damage.
    frame[frame.size() - 2] ^= 1;
    EXPECT_EQ(sim::requestOf(frame).payload, "01AB");
    EXPECT_FALSE(sim::requestOf(frame).crcOk);
    // A bare SOH, CR frame holds no payload and no CRC, and must not count as valid.
    EXPECT_FALSE(sim::requestOf({SOH, CR}).crcOk);
}

TEST_F(ModelTest, RefusedRequestsChangeNothing) {
    model.setNextReplyPayload("AE", "scripted");
    // The frame itself is sound and only crcOk is forced false, so the refusal below can come from
    // the flag alone.
    sim::Request badCrc = sim::requestOf(buildRequestFrame("01AE7"));
    badCrc.baud = 19200;
    badCrc.crcOk = false;
    EXPECT_FALSE(model.answer(badCrc).accepted);
    EXPECT_FALSE(send("01AE7", 9600).accepted);
    EXPECT_FALSE(send("02AE7").accepted);
    EXPECT_FALSE(send("00AE7").accepted) << "00 is for the find command only";
    // Still 5, so none of the refused AE7 requests took effect; a refused AE also leaves the
    // scripted AE reply unused.
    EXPECT_EQ(model.settingIndex(), 5);
    // The scripted reply is still there for the first accepted AE.
    const sim::Answer taken = send("01AE7");
    EXPECT_TRUE(taken.accepted);
    EXPECT_EQ(taken.reply, "scripted");
}

TEST_F(ModelTest, LineSettingCodesSwitchTheSpeedItAnswers) {
    // Each request is paired with the setting index it should leave; the test expects AE0, AEC and
    // AE12 all to leave 0.
    const std::pair<const char*, int> cases[] = {{"01AE7", 7}, {"01AEB", 11}, {"01AE0", 0}, {"01AEC", 0}, {"01AE12", 0}};
    int baud = 19200;
    for (const auto& [request, setting] : cases) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(send(request, baud).accepted);
        EXPECT_EQ(model.settingIndex(), setting);
        // The speed the model should answer at next: 7 gives 38400, 11 gives 115200, and 0 gives
        // 4800; for example, AE7 sent at 19200 makes AS at 19200 refused and AS at 38400 accepted.
        const int next = setting == 7 ? 38400 : setting == 11 ? 115200 : 4800;
        // When two settings in a row share a speed, as AE0 then AEC both at 4800, there is no old
        // speed to be refused at.
        if (next != baud) {
            EXPECT_FALSE(send("01AS", baud).accepted) << "still answering at the old speed";
        }
        baud = next;
        EXPECT_TRUE(send("01AS", baud).accepted);
    }
}

TEST_F(ModelTest, ClockSetWithAaRunsOnFromTheRequestTime) {
    sim::Request set = sim::requestOf(buildRequestFrame("01AA20040305070809"));
    set.baud = 19200;
    set.time = start;
    ASSERT_TRUE(model.answer(set).accepted);
    const sim::Answer ab = send("01AB", 19200, 65s);
    // After the four-character prefix come 14 clock digits: 07:08:09 plus 65 seconds reads
    // 07:09:14, and 3600 seconds later reads 08:08:09, so the clock runs from the request time and
    // not from the model's creation.
    EXPECT_EQ(ab.reply.substr(4, 14), "20040305070914");
    EXPECT_EQ(ab.reply.substr(18), "5") << "5 March 2004 was a Friday";
    EXPECT_EQ(send("01PJ", 19200, 3600s).reply.substr(4, 14), "20040305080809");
    // Digits that are no time leave the clock as it was.
    ASSERT_TRUE(send("01AA2004030507080", 19200, 0s).accepted);
    EXPECT_EQ(send("01AB", 19200, 65s).reply.substr(4, 14), "20040305070914");
}

TEST_F(ModelTest, ARecordIsHandedOverAgainUntilIBAcknowledgesIt) {
    model.setInputs("101x");
    model.queuePollRecords({"1-20240102030405-0007-00042", "23"});
    const std::string first = send("01PJ").reply;
    // 50 is the 26-character plain poll reply plus one 24-character record; the dashes in the
    // queued record are dropped, and a short record such as "23" is padded with zeros to 24
    // characters.
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first.substr(18, 8), "101x0000");
    EXPECT_EQ(first.substr(26), "120240102030405000700042");
    // Lost, or never acknowledged: the next poll carries the same record.
    EXPECT_EQ(send("01PJ").reply.substr(26), "120240102030405000700042");
    EXPECT_TRUE(model.acknowledged().empty());
    const sim::Answer ack = send("01IB");
    EXPECT_EQ(ack.acknowledged, "120240102030405000700042");
    // A second IB acknowledges nothing: the next record was never handed over.
    EXPECT_EQ(send("01IB").acknowledged, "");
    // The first record is gone and the second is still held.
    EXPECT_EQ(model.heldRecords(), 1u);
    EXPECT_EQ(send("01PJ").reply.substr(26), "230000000000000000000000");
    EXPECT_EQ(send("01IB").acknowledged, "230000000000000000000000");
    EXPECT_EQ(send("01PJ").reply.size(), 26u);
    EXPECT_EQ(send("01IB").acknowledged, "") << "after a poll that carried nothing";
    EXPECT_EQ(model.acknowledged(),
              (std::vector<std::string>{"120240102030405000700042", "230000000000000000000000"}));
}

TEST_F(ModelTest, CommandsAndConsoleTextGetTheirReplies) {
    const std::pair<const char*, const char*> cases[] = {
        {"00AC", "01AC01"},  {"01DB", "01DBQX530RM303.20-01"}, {"01AS", "01AS00012345"},
        {"01JF3", "01JF"},   {"01DCA11", "01DC"},             {"01hello", "01OK"},
    };
    for (const auto& [request, reply] : cases) {
        const sim::Answer answer = send(request);
        EXPECT_TRUE(answer.accepted) << request;
        EXPECT_EQ(answer.reply, reply) << request;
    }
    // Text that is no known command is filed under "*", while DCA11 keeps its whole code as the
    // command.
    EXPECT_EQ(send("01hello").command, "*");
    EXPECT_EQ(send("01DCA11").command, "DCA11");
}

}  // namespace
