// Several controllers on one line, as on an RS-485 line of a building: each
// answers its own ID and the find (00AC) only, and when several answer one
// request their frames collide into bytes that make no valid frame.
#include "sim_test_support.h"

namespace simtest {
namespace {

sim::Options sharedLine(const std::string& configDir) {
    sim::Options options = optionsFor(configDir);
    for (const char* id : {"02", "17"}) {
        sim::Identity other = options;
        other.controllerId = id;
        other.serial = std::string("000900") + id;
        options.alsoOnLine.push_back(other);
    }
    return options;
}

TEST(SharedLine, EachAnswersItsOwnIdAndTheFindCollides) {
    TempDir dir;
    sim::SimController controller{sharedLine(dir.path())};
    ASSERT_TRUE(controller.start());
    ProgramSide program(controller.slavePath());
    ASSERT_TRUE(program.isOpen());
    program.setSpeed(19200);

    struct Case {
        const char* request;
        const char* payload;   // the reply's payload; empty: bytes that make no valid frame
    };
    const Case cases[] = {
        {"01AC", "01AC01"},
        {"02AC", "02AC02"},
        {"17AS", "17AS00090017"},
        {"00AC", ""},          // all three answer at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::vector<uint8_t> reply = program.exchange(c.request);
        ASSERT_FALSE(reply.empty());
        if (*c.payload) {
            EXPECT_TRUE(crcValid(reply));
            EXPECT_EQ(payloadOf(reply), c.payload);
        } else {
            EXPECT_FALSE(crcValid(reply));
        }
    }
    // An ID nobody on the line has gets no answer.
    program.send("05AC");
    EXPECT_TRUE(program.readUntilCr(300ms).empty());
}

TEST(SharedLine, CollidingFramesNeverMakeAValidOne) {
    const std::vector<std::vector<std::string>> lines = {
        {"01AC01", "02AC02"},
        {"01AC01", "01AC01"},                 // two that would send the same bytes
        {"01AC01", "02AC02", "17AC17"},
        {"01DBQX530RM303.20-01", "02AC02"},   // of different lengths
    };
    for (const auto& payloads : lines) {
        SCOPED_TRACE(payloads.front() + " with " + payloads.back());
        const std::vector<uint8_t> bytes = sim::FaultInjector::collidingBytes(payloads);
        EXPECT_FALSE(crcValid(bytes));
        std::size_t longest = 0;
        for (const std::string& payload : payloads) longest = std::max(longest, buildReplyFrame(payload).size());
        EXPECT_EQ(bytes.size(), longest);
    }
}

}  // namespace
}  // namespace simtest
