// The sequences against a scripted controller on the fake clock: what goes on
// the wire, every pause, every retry, and the reason of a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "i18n/failures.h"
#include "link/commands.h"
#include "ops/sequences.h"
#include "scripted_controller.h"

using namespace opstest;
using Payloads = std::vector<std::string>;
using Pauses = std::vector<int>;

namespace {

// The controller ID that begins every payload of the sequences below, so each expected payload
// starts with "07". The find's probes go out as "00AC" instead, and the ID is taken from the
// reply.
const std::string Id = "07";
// COM3 at the default line setting. A ControllerRig left as it is answers here, so the single
// shots succeed at this place and the finds' quick try meets the controller at once.
const ops::Place Here{3, LineSettings[DefaultLineSettingIndex], DefaultLineSettingIndex};

// The clock handed to the sequences that set the date. tm_year counts from 1900 and tm_mon from
// zero, so this is 2024-01-02 03:04:05, which goes out as "07AA20240102030405": the ID, AA, then
// year, month, day, hour, minute and second as 4+2+2+2+2+2 digits.
std::tm fixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    return t;
}

// An observer that overrides nothing of FindObserver. It is used where a test neither stops the
// scan nor looks at its progress.
class NoStop final : public ops::FindObserver {};

}  // namespace

// Each single shot against a controller that answers everything. The test checks the whole wire,
// the pause before each request, the success message, and that the sequence closed the port
// itself. Every sequence but the console opens with the clock read "07AB". The console opens with
// the "07AC" check instead.
TEST(Sequences, WireAndPausesOfEachSingleShot) {
    struct Case {
        const char* name;
        std::function<ops::Outcome(Link&)> run;
        Payloads payloads;
        Pauses pauses;
        Message message;
    };
    // The payloads show how arguments become wire text. Alarm 4 goes out as "07JF4". Line setting
    // 11 goes out as "07AEB" and 0 as "07AE0", one hex digit. The card text " 12 " is inserted
    // untrimmed between "000100000000" and "010XXXX0". The factory default lists nine pauses for
    // eight payloads, so pauses and requests are not one to one.
    const Case cases[] = {
        {"set date time", [](Link& l) { return ops::setDateTime(l, Here, Id, fixedTime); },
         {"07AB", "07AA20240102030405"}, {100, 100}, Message::SetDateTimeOk},
        {"alarm", [](Link& l) { return ops::triggerAlarm(l, Here, Id, 4); }, {"07AB", "07JF4"}, {100, 100},
         Message::SetAlarmOk},
        {"reader and card", [](Link& l) { return ops::addReaderAndCard(l, Here, Id, " 12 "); },
         {"07AB", "07DCA11", "07HA000100000000 12 010XXXX0"}, {100, 100, 100}, Message::AddReaderCardOk},
        // 200 ms before the clock read of Set Baud Rate.
        {"line setting", [](Link& l) { return ops::setLineSetting(l, Here, Id, 11); }, {"07AB", "07AEB"},
         {200, 100}, Message::SetModuleBaudRateOk},
        {"console", [](Link& l) { return ops::sendConsoleCommand(l, Here, Id, "AB"); }, {"07AC", "07AB"},
         {100, 100}, Message::TestCommandOk},
        {"factory default",
         [](Link& l) { return ops::factoryDefault(l, Here, Id, {}, fixedTime); },
         {"07AB", "07AA20240102030405", "07AB", "07DCA11", "07IH", "07JD", "07HK", "07AE5"},
         {100, 100, 100, 100, 100, 100, 100, 100, 100}, Message::SetFactoryDefaultOk},
    };
    // A fresh rig per case, so the payloads, pauses and open state of one case never carry into
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        // The replies are a map keyed by the two-letter command. Erasing a key, as the other tests
        // do, makes the controller silent for that command alone.
        rig.script.replies = answeringEverything(Id);
        const ops::Outcome outcome = c.run(rig.link);
        EXPECT_TRUE(outcome.success);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_FALSE(outcome.failure.failed());
        EXPECT_EQ(rig.script.payloads(), c.payloads);
        EXPECT_EQ(rig.sequencePauses(), c.pauses);
        // Each sequence closes the link when it ends, success or not.
        EXPECT_FALSE(rig.link.isOpen());
    }
}

// When one command goes unanswered, the whole sequence is run once more from its first request,
// not just the silent command. The failure then carries the reason of the second attempt. In the
// card case the clock read and DC are resent before HA is tried again, giving six payloads.
TEST(Sequences, TwoAttemptsThenTheReason) {
    struct Case {
        const char* name;
        std::vector<std::string> silent;   // commands the controller leaves unanswered
        std::function<ops::Outcome(Link&)> run;
        Payloads payloads;
        LinkError reason;
    };
    const Case cases[] = {
        {"silent controller", {"AB"}, [](Link& l) { return ops::setDateTime(l, Here, Id, fixedTime); },
         {"07AB", "07AB"}, LinkError::NoReply},
        {"card refused", {"HA"}, [](Link& l) { return ops::addReaderAndCard(l, Here, Id, "1"); },
         {"07AB", "07DCA11", "07HA0001000000001010XXXX0", "07AB", "07DCA11", "07HA0001000000001010XXXX0"}, LinkError::NoReply},
        {"line setting refused", {"AE"}, [](Link& l) { return ops::setLineSetting(l, Here, Id, 0); },
         {"07AB", "07AE0", "07AB", "07AE0"}, LinkError::NoReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.script.replies = answeringEverything(Id);
        // Only the listed commands lose their reply. Everything before them in the sequence still
        // succeeds.
        for (const std::string& command : c.silent) rig.script.replies.erase(command);
        const ops::Outcome outcome = c.run(rig.link);
        EXPECT_FALSE(outcome.success);
        // The error's name is streamed so a mismatch prints readably.
        EXPECT_EQ(outcome.failure.error, c.reason) << linkErrorName(outcome.failure.error);
        EXPECT_EQ(rig.script.payloads(), c.payloads);
    }
}

// A clock reply that frames correctly but is too short counts as an unexpected reply, not as
// silence. It is retried like silence: AB goes out twice, and the alarm's JF is never sent.
TEST(Sequences, ClockReadOfTheWrongLengthIsNoAnswer) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    // Adjacent literals join, so the reply is "07AB2024", the clock field cut to its year.
    rig.script.replies["AB"] = Id + "AB" "2024";   // a valid frame, too short
    const ops::Outcome outcome = ops::triggerAlarm(rig.link, Here, Id, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.failure.error, LinkError::UnexpectedReply);
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07AB", "07AB"}));
}

// The console checks the controller with AC before sending the user's command. A check reply of
// the wrong length fails the check twice, and JF1 never reaches the wire. The outcome then holds
// the console's error message and an empty frame.
TEST(Sequences, ConsoleWhoseAnswerCheckHasTheWrongLengthSendsNothingElse) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    rig.script.replies["AC"] = "00AC07X";   // 14 bytes instead of 13
    const ops::Outcome outcome = ops::sendConsoleCommand(rig.link, Here, Id, "JF1");
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, Message::TestCommandError);
    EXPECT_EQ(outcome.failure.error, LinkError::UnexpectedReply);
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07AC", "07AC"}));
    EXPECT_TRUE(outcome.frame.empty());
}

// When opening fails, the sequence stops before any byte goes out and does not try again. The
// failure keeps the COM number that did not open.
TEST(Sequences, PortThatDoesNotOpenSendsNothingAndSaysWhy) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    rig.script.missingPorts = {3};
    const ops::Outcome outcome = ops::setDateTime(rig.link, Here, Id, fixedTime);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.failure.error, LinkError::NoSuchPort);
    EXPECT_EQ(outcome.failure.comNo, 3);
    EXPECT_TRUE(rig.script.requests.empty());
}

// With a remembered place, the find first probes there. One "00AC" answered at COM3 gives the ID,
// and the result is marked quick. The second member of the place argument locks the line setting,
// as the later finds show.
TEST(Find, QuickTryAtTheRememberedPlace) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    NoStop observer;
    const ops::FindResult found = ops::findController(rig.link, {Here, true}, observer);
    EXPECT_TRUE(found.found);
    EXPECT_TRUE(found.quick);
    EXPECT_EQ(found.controllerId, Id);
    EXPECT_EQ(rig.script.payloads(), (Payloads{"00AC"}));
}

// The controller sits on COM2 at the eighth setting, COM1 is missing, and the line setting is not
// locked. The quick try at COM3 fails, so the full scan runs from COM1 upward.
TEST(Find, QuickTryFallsThroughToTheFullScan) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    rig.script.comNo = 2;
    rig.script.lineSetting = LineSettings[7];
    rig.script.missingPorts = {1};
    NoStop observer;
    const ops::FindResult found = ops::findController(rig.link, {Here, false}, observer);
    ASSERT_TRUE(found.found);
    EXPECT_FALSE(found.quick);
    EXPECT_EQ(found.place.comNo, 2);
    EXPECT_EQ(found.place.lineIndex, 7);
    EXPECT_EQ(found.place.lineSetting, LineSettings[7]);
    // Three quick tries at COM3, COM1 missing, then two tries per setting at
    // COM2 until the eighth setting answers at once.
    EXPECT_EQ(rig.script.requests.size(), 3u + 7u * 2u + 1u);
    // The three quick tries share one open of COM3. The full scan opens the port afresh for every
    // setting: COM1 once, where the open fails, then COM2 eight times. That makes ten opens.
    EXPECT_EQ(rig.script.opens, (std::vector<int>{3, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
    // The ports hold an entry for each port the full scan passed before the answer. COM3 does not
    // appear, because its quick tries are not entered and the scan stopped at COM2.
    ASSERT_EQ(found.ports.size(), 1u);
    EXPECT_EQ(found.ports[0].comNo, 1);
    EXPECT_EQ(found.ports[0].failure.error, LinkError::NoSuchPort);
}

// Every port but COM3 is missing. The result still lists all 16 ports, indexed by COM number minus
// one: COM1 says NoSuchPort and COM3 says NoReply.
TEST(Find, NothingFoundSaysWhatHappenedAtEachPort) {
    ControllerRig rig;   // a controller that never answers
    rig.script.missingPorts = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    NoStop observer;
    const ops::FindResult locked = ops::findController(rig.link, {Here, true}, observer);
    EXPECT_FALSE(locked.found);
    ASSERT_EQ(locked.ports.size(), 16u);
    EXPECT_EQ(locked.ports[2].failure.error, LinkError::NoReply);
    EXPECT_EQ(locked.ports[0].failure.error, LinkError::NoSuchPort);
    // Three quick tries, then the locked setting only: two tries at COM3.
    EXPECT_EQ(rig.script.requests.size(), 3u + 2u);

    // A fresh rig, so its request count starts at zero. 24 requests at COM3 mean 12 settings with
    // two tries each.
    ControllerRig all;
    all.script.missingPorts = rig.script.missingPorts;
    const ops::FindResult unlocked = ops::findController(all.link, {ops::Place{}, false}, observer);
    EXPECT_FALSE(unlocked.found);
    EXPECT_EQ(all.script.requests.size(), 12u * 2u);   // no quick try without a place; every setting twice
}

// Replies to the find that make no valid frame, as several controllers
// answering at once on one line give, mark the COM number where they came; a
// silent port, or one that answered with a valid frame of the wrong length,
// is not marked. The scan's wire stays the same: every setting twice.
TEST(Find, GarbledRepliesMarkTheirComNumberAndTheScanGoesOn) {
    // The ternary swaps the byte between '0' and '1', so it always differs from what
    // buildReplyFrame wrote, whatever that was.
    std::vector<uint8_t> badCrc = buildReplyFrame("00AC01");
    badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';   // a CRC digit changed
    const std::vector<uint8_t> noFrameStart = {'0', '1', 'A', 'C', '0', '1', EOT, '1', '2', '3', '4', CR};
    const std::vector<uint8_t> neverEnded = {ETX, '0', '0', 'A', 'C', '0', '1', '0', '2'};
    // A frame for the longer payload "00AC0102". It is well formed, so it is not marked garbled
    // even though the find cannot use it.
    std::vector<uint8_t> wrongLength = buildReplyFrame("00AC0102");
    struct Case {
        const char* name;
        // An empty optional leaves the rig's default silence in place.
        std::optional<std::vector<uint8_t>> reply;   // none: silent
        bool garbled;
        LinkError last;   // the port's last failure: its last setting, where the controller is silent
    };
    const Case cases[] = {
        {"bad CRC", badCrc, true, LinkError::NoReply},
        {"no frame start", noFrameStart, true, LinkError::NoReply},
        {"bytes without an end", neverEnded, true, LinkError::NoReply},
        {"valid frame of the wrong length", wrongLength, false, LinkError::NoReply},
        {"silent", std::nullopt, false, LinkError::NoReply},
    };
    NoStop observer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;   // COM3 answers at 19200,e,8,1 only; COM4 is silent; no other port
        // rawReplies answers AC with these exact bytes in place of a built frame. The other
        // commands stay unanswered, since no replies map is set.
        if (c.reply) rig.script.rawReplies["AC"] = *c.reply;
        for (int port = 1; port <= 16; ++port)
            if (port != 3 && port != 4) rig.script.missingPorts.push_back(port);
        // With the setting unlocked, both ports run through every setting. The port's last failure
        // comes from its last setting, where the controller does not answer.
        const ops::FindResult nothing = ops::findController(rig.link, {ops::Place{}, false}, observer);
        EXPECT_FALSE(nothing.found);
        ASSERT_EQ(nothing.ports.size(), 16u);
        EXPECT_EQ(nothing.ports[2].garbledReply, c.garbled);
        EXPECT_EQ(nothing.ports[2].failure.error, c.last);
        EXPECT_FALSE(nothing.ports[3].garbledReply);
        for (const ops::PortTry& port : nothing.ports) {
            if (port.comNo != 3 && port.comNo != 4) {
                EXPECT_FALSE(port.garbledReply) << port.comNo;
            }
        }
        // COM3 and COM4, 12 settings, two tries each: 48 requests whatever the reply was. A
        // garbled reply neither shortens nor lengthens the scan.
        EXPECT_EQ(rig.script.requests.size(), 2u * 12u * 2u);
        // Garbled or not, no reply leads to any command but the find probe.
        for (const Request& request : rig.script.requests) EXPECT_EQ(request.payload, "00AC");
    }
}

// The stop is checked between tries, not only between settings. After settings 1 and 2 have four
// requests, the check is still false. Setting 3 is announced and its first try goes out, making
// five. The check then returns true, the second try of setting 3 is dropped, and the scan ends
// with the port closed.
TEST(Find, StopEndsAfterTheTryUnderWay) {
    class StopAfter final : public ops::FindObserver {
    public:
        explicit StopAfter(ControllerScript& script) : script_(script) {}
        bool stopRequested() override { return script_.requests.size() >= 5; }
        // Progress gets the COM number and a 1-based setting number, once before the tries of each
        // setting.
        void progress(int comNo, int settingNo) override { seen.emplace_back(comNo, settingNo); }
        std::vector<std::pair<int, int>> seen;
    private:
        ControllerScript& script_;
    };
    ControllerRig rig;   // silent everywhere
    std::vector<std::string> notes;
    // Only Note events are kept. The scan leaves exactly one note when stopped.
    rig.link.setTraceHook([&](const TraceEvent& e) {
        if (e.kind == TraceEvent::Kind::Note) notes.push_back(e.text);
    });
    StopAfter observer(rig.script);
    const ops::FindResult result = ops::findController(rig.link, {ops::Place{}, false}, observer);
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(rig.script.requests.size(), 5u);
    EXPECT_EQ(observer.seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_FALSE(rig.link.isOpen());
    EXPECT_EQ(notes, (std::vector<std::string>{"scan stopped by the user"}));
}

// findAtPlace probes one place up to three times. findOnPort walks one port's settings, or only
// one setting when given an index.
TEST(Find, OnePlaceOrOnePortAlone) {
    NoStop observer;
    {   // At the place: three tries, the ID, or the reason of the last try.
        ControllerRig rig;
        rig.script.replies = answeringEverything(Id);
        const ops::PlaceFind found = ops::findAtPlace(rig.link, Here, observer);
        EXPECT_TRUE(found.found);
        EXPECT_EQ(found.controllerId, Id);
        const ops::Place elsewhere{3, LineSettings[7], 7};
        // Setting 7 at COM3 is silent, so this find uses all three tries. With the one try of the
        // first find, that makes the four requests counted below.
        const ops::PlaceFind silent = ops::findAtPlace(rig.link, elsewhere, observer);
        EXPECT_FALSE(silent.found);
        EXPECT_EQ(silent.failure.error, LinkError::NoReply);
        EXPECT_EQ(silent.failure.comNo, 3);
        EXPECT_EQ(rig.script.requests.size(), 1u + 3u);
        rig.script.missingPorts = {3};
        // A missing port fails at the open, so no request is added, and the link is closed again.
        EXPECT_EQ(ops::findAtPlace(rig.link, Here, observer).failure.error, LinkError::NoSuchPort);
        EXPECT_FALSE(rig.link.isOpen());
    }
    {   // One port through its settings, the ID read where it answered.
        ControllerRig rig;
        rig.script.replies = answeringEverything(Id);
        rig.script.lineSetting = LineSettings[9];
        // -1 leaves the setting free. With the controller at index 9, indices 0 to 8 take two
        // tries each and index 9 answers at once: 19 requests.
        const ops::PortFind found = ops::findOnPort(rig.link, 3, -1, observer);
        ASSERT_TRUE(found.found);
        EXPECT_EQ(found.place.lineIndex, 9);
        EXPECT_EQ(found.controllerId, Id);
        EXPECT_EQ(rig.script.requests.size(), 9u * 2u + 1u);
        // Index 4 locks the port to that one setting. The controller is silent there, so it takes
        // two tries, and the reason is kept under the port's COM number.
        const ops::PortFind locked = ops::findOnPort(rig.link, 3, 4, observer);
        EXPECT_FALSE(locked.found);
        EXPECT_EQ(locked.tried.comNo, 3);
        EXPECT_EQ(locked.tried.failure.error, LinkError::NoReply);
        EXPECT_EQ(rig.script.requests.size(), 9u * 2u + 1u + 2u);
    }
}

// A refused setting is still announced to the observer and counted in the scan's order, but no
// request goes out at it. The port's reason is that of the last setting tried.
TEST(Find, RefusedSettingIsSkippedWithNothingSentAndItsReasonKept) {
    class Progress final : public ops::FindObserver {
    public:
        void progress(int comNo, int settingNo) override { seen.emplace_back(comNo, settingNo); }
        std::vector<std::pair<int, int>> seen;
    };
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    rig.script.comNo = 1;
    rig.script.lineSetting = "38400,n,8,1";   // the seventh setting
    // Odd indices 1, 3, 5, 7, 9 and 11 are refused, six of the 12.
    for (int i = 1; i < LineSettingsCount; i += 2) rig.script.refusedSettings.push_back(LineSettings[i]);
    Progress observer;
    const ops::FindResult found = ops::findController(rig.link, {ops::Place{}, false}, observer);
    ASSERT_TRUE(found.found);
    // The controller answers at index 6. Before it, indices 0, 2 and 4 take two tries each and the
    // refused ones none, so 3×2+1 = 7 requests are sent.
    EXPECT_EQ(found.place.lineIndex, 6);
    // Every setting is shown in turn, the refused ones too; requests only at the others.
    EXPECT_EQ(observer.seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}));
    EXPECT_EQ(rig.script.requests.size(), 3u * 2u + 1u);
    for (const Request& request : rig.script.requests) EXPECT_EQ(request.lineSetting.find(",e,"), std::string::npos);

    // Silent: the port's reason is its last setting's, here a refusal.
    ControllerRig silent;
    // No port holds the controller. COM1 is the only port present and runs through its six
    // accepted settings twice each, 12 requests. Its last setting, index 11, is refused, so
    // refusal is COM1's reason rather than silence.
    silent.script.comNo = 0;
    silent.script.refusedSettings = rig.script.refusedSettings;
    for (int port = 2; port <= 16; ++port) silent.script.missingPorts.push_back(port);
    NoStop quiet;
    const ops::FindResult nothing = ops::findController(silent.link, {ops::Place{}, false}, quiet);
    ASSERT_EQ(nothing.ports.size(), 16u);
    EXPECT_EQ(nothing.ports[0].failure.error, LinkError::LineSettingRefused);
    EXPECT_EQ(silent.script.requests.size(), 6u * 2u);
}

// On a port marked as carrying the server's line setting, the scan does not change the setting. It
// probes twice at the one setting and leaves a note saying so.
TEST(Find, PortWithTheServersLineSettingIsTriedAtOneSetting) {
    ControllerRig rig;   // silent
    rig.script.comNo = 0;
    rig.script.fixedPorts = {1};
    for (int port = 2; port <= 16; ++port) rig.script.missingPorts.push_back(port);
    std::vector<std::string> notes;
    rig.link.setTraceHook([&](const TraceEvent& e) {
        if (e.kind == TraceEvent::Kind::Note) notes.push_back(e.text);
    });
    NoStop observer;
    const ops::FindResult nothing = ops::findController(rig.link, {ops::Place{}, false}, observer);
    EXPECT_FALSE(nothing.found);
    EXPECT_EQ(rig.script.requests.size(), 2u);
    EXPECT_EQ(notes, (std::vector<std::string>{"tried at one line setting only; the server's setting"}));

    ControllerRig answering;
    answering.script.replies = answeringEverything(Id);
    answering.script.comNo = 1;
    answering.script.fixedPorts = {1};
    // The answering port is reported at index 0 even though only one setting was tried there.
    const ops::FindResult found = ops::findController(answering.link, {ops::Place{}, false}, observer);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.place.lineIndex, 0);
}

// A line setting change on such a port is refused before anything is sent. The failure says why
// through lineSettingIsServers.
TEST(Sequences, LineSettingChangeOnAPortWithTheServersSettingSendsNothing) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    rig.script.fixedPorts = {3};
    const ops::Outcome outcome = ops::setLineSetting(rig.link, Here, Id, 2);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.failure.error, LinkError::LineSettingRefused);
    EXPECT_TRUE(outcome.failure.lineSettingIsServers);
    EXPECT_TRUE(rig.script.requests.empty());
}

// Identification sends DB, AS and AB, each after a 100 ms pause. Model and version come from DB,
// serial from AS, and the clock from AB, shown with two spaces between date and time.
TEST(Identify, ModelSerialAndClockWithTheirPauses) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    const ops::Identity identity = ops::identifyController(rig.link, Here, Id);
    EXPECT_TRUE(identity.identified);
    EXPECT_EQ(identity.model, "QX530RM3");
    EXPECT_EQ(identity.version, "V3.20-01");
    EXPECT_EQ(identity.serial, "12345678");
    EXPECT_EQ(identity.clock, "2024/01/02  03:04:05");
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07DB", "07AS", "07AB"}));
    EXPECT_EQ(rig.sequencePauses(), (Pauses{100, 100, 100}));

    // DB is tried twice; once it answered, a silent clock ends it as a failure.
    ControllerRig silentDb;
    silentDb.script.replies = answeringEverything(Id);
    silentDb.script.replies.erase("DB");
    // Only DB is retried. After two silent DBs the identification gives up, and neither AS nor AB
    // is sent.
    EXPECT_FALSE(ops::identifyController(silentDb.link, Here, Id).identified);
    EXPECT_EQ(silentDb.script.payloads(), (Payloads{"07DB", "07DB"}));

    ControllerRig silentClock;
    silentClock.script.replies = answeringEverything(Id);
    silentClock.script.replies.erase("AB");
    // A silent AB is not resent. The version already read stays in the result while identified is
    // false and the reason is NoReply.
    const ops::Identity partial = ops::identifyController(silentClock.link, Here, Id);
    EXPECT_FALSE(partial.identified);
    EXPECT_TRUE(partial.haveVersion);
    EXPECT_EQ(partial.failure.error, LinkError::NoReply);
    EXPECT_EQ(silentClock.script.payloads(), (Payloads{"07DB", "07AS", "07AB"}));
}

// Each field reaches the observer as soon as its reply is in: after the
// requests sent so far, before the next one, with the port still open.
TEST(Identify, ObserverSeesEachFieldBeforeTheNextRequest) {
    // Each callback records how many requests had gone out and whether the link was open, so the
    // test can see when each field arrives. "after 1" for the version means it arrived before AS
    // was sent.
    struct Seen final : ops::IdentifyObserver {
        explicit Seen(ControllerRig& rig) : rig_(rig) {}
        void versionRead(const std::string& model, const std::string& version) override {
            note("version " + model + " " + version);
        }
        void serialRead(const std::string& serial) override { note("serial " + serial); }
        void clockRead(const std::string& clock) override { note("clock " + clock); }
        void note(const std::string& what) {
            seen.push_back(what + " after " + std::to_string(rig_.script.requests.size()) +
                           (rig_.link.isOpen() ? " open" : " closed"));
        }
        ControllerRig& rig_;
        std::vector<std::string> seen;
    };
    struct Case {
        const char* name;
        std::vector<std::string> silent;
        std::vector<std::string> seen;
    };
    // A silent AS is skipped, and the clock still comes after three requests. A silent DB reports
    // nothing at all, since the identification stops there.
    const Case cases[] = {
        {"all answered", {},
         {"version QX530RM3 V3.20-01 after 1 open", "serial 12345678 after 2 open",
          "clock 2024/01/02  03:04:05 after 3 open"}},
        {"serial unanswered", {"AS"},
         {"version QX530RM3 V3.20-01 after 1 open", "clock 2024/01/02  03:04:05 after 3 open"}},
        {"clock unanswered", {"AB"}, {"version QX530RM3 V3.20-01 after 1 open", "serial 12345678 after 2 open"}},
        {"model unanswered", {"DB"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.script.replies = answeringEverything(Id);
        for (const std::string& command : c.silent) rig.script.replies.erase(command);
        Seen observer(rig);
        (void)ops::identifyController(rig.link, Here, Id, observer);
        EXPECT_EQ(observer.seen, c.seen);
    }
}

// watchInputs works on a link the caller already opened. In each cycle it sends one JC for every
// ticked output, here outputs 2 and 4 (which appear as 002 and 004), then the PJ poll. The poll's
// clock and input states go to inputsRead.
TEST(Watch, PollsDrivesTickedOutputsAndEnds) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    ASSERT_FALSE(rig.link.open(3, Here.lineSetting).failed());
    int cycles = 0;
    std::vector<std::pair<int, int>> waits;
    std::vector<std::string> inputs;
    ops::WatchHooks hooks;
    // The post-increment makes running true at 0 and 1 and false at 2: exactly two cycles.
    hooks.running = [&] { return cycles++ < 2; };
    hooks.wait = [&](int count, int ms) { waits.emplace_back(count, ms); };
    hooks.outputTicked = [](int output) { return output == 2 || output == 4; };
    hooks.inputsRead = [&](const std::string& clock, const std::string& states) { inputs.push_back(clock + " " + states); };
    // The default PJ reply holds no record, so any call here fails the test.
    hooks.recordRead = [](const std::string&) { FAIL() << "no record in a short poll reply"; };
    EXPECT_TRUE(ops::watchInputs(rig.link, Id, hooks));
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07JC00210002", "07JC00410002", "07PJ", "07JC00210002", "07JC00410002", "07PJ"}));
    EXPECT_EQ(inputs, (std::vector<std::string>(2, "2024/01/02  03:04:05 1001")));
    // One wait per request: three requests per cycle over two cycles.
    EXPECT_EQ(waits.size(), 6u);

    // Both logs are cleared so the payload and pause checks see endWatch alone.
    rig.script.requests.clear();
    rig.clock.sleeps.clear();
    bool cleared = false;
    ops::endWatch(rig.link, Id, [&] { cleared = rig.script.requests.empty(); });
    EXPECT_TRUE(cleared);   // the caller's lamps are cleared before JD goes out
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07JD"}));
    EXPECT_EQ(rig.sequencePauses(), (Pauses{30}));

    // A poll that goes unanswered ends the watch as a failure, with its reason.
    rig.script.replies.erase("PJ");
    cycles = 0;
    EXPECT_FALSE(ops::watchInputs(rig.link, Id, hooks));
    EXPECT_EQ(rig.link.lastFailure().error, LinkError::NoReply);
}

TEST(Watch, AutoTestPreambleWaitsOneSecondBetweenTheAlarms) {
    ControllerRig rig;
    ASSERT_FALSE(rig.link.open(3, Here.lineSetting).failed());
    std::vector<std::pair<int, int>> waits;
    ops::WatchHooks hooks;
    hooks.wait = [&](int count, int ms) { waits.emplace_back(count, ms); };
    // The preamble sends two JC commands for outputs 1 and 2, the alarm on then off, then JD.
    // Between the alarms it calls wait once with 100 counts of 10 ms.
    ops::autoTestPreamble(rig.link, Id, hooks);   // replies are not looked at: a silent controller is fine
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07JC00110005", "07JC00210005", "07JF1", "07JF0", "07JD"}));
    EXPECT_EQ(waits, (std::vector<std::pair<int, int>>{{100, 10}}));
    // Five payloads but four sequence pauses. The one-second gap is made through the wait hook,
    // not as a pause.
    EXPECT_EQ(rig.sequencePauses(), (Pauses{100, 100, 100, 100}));
}

// The same operation runs on a local rig and a network rig. Each local open becomes one network
// connection kept for the operation, with a reopen for every further local open. The requests,
// their line settings and the pauses must match exactly.
TEST(Sequences, NetworkPortIsOneConnectionPerOperationWithTheSameWire) {
    struct Case {
        const char* name;
        std::function<void(Link&)> run;
        std::size_t localOpens;
    };
    NoStop observer;
    const Case cases[] = {
        {"set date time", [](Link& l) { ops::setDateTime(l, Here, Id, fixedTime); }, 1},
        {"alarm", [](Link& l) { ops::triggerAlarm(l, Here, Id, 4); }, 1},
        {"reader and card", [](Link& l) { ops::addReaderAndCard(l, Here, Id, "12"); }, 1},
        {"line setting", [](Link& l) { ops::setLineSetting(l, Here, Id, 11); }, 1},
        {"console", [](Link& l) { ops::sendConsoleCommand(l, Here, Id, "AB"); }, 1},
        {"factory default: the date step and the series", [](Link& l) { ops::factoryDefault(l, Here, Id, {}, fixedTime); }, 2},
        {"identification", [](Link& l) { ops::identifyController(l, Here, Id); }, 1},
        // The controller at the sixth setting; the first, third and fifth refused.
        {"scan of the port, refused settings between", [&observer](Link& l) { ops::findOnPort(l, 3, -1, observer); }, 6},
        {"quick try, then the identification in the caller's hold",
         [&observer](Link& l) {
             // The hold lasts until the end of the lambda, across both calls. Here the local port
             // is still opened twice, once per call.
             const ConnectionHold hold(l);
             ops::findAtPlace(l, Here, observer);
             ops::identifyController(l, Here, Id);
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig local, network;
        for (ControllerRig* rig : {&local, &network}) {
            rig->script.replies = answeringEverything(Id);
            // The same refusals on both rigs keep the two wires comparable. Indices 0, 2 and 4 lie
            // below the default index, so the scan's six local opens include the three refused
            // settings.
            for (int i = 0; i < DefaultLineSettingIndex; i += 2) rig->script.refusedSettings.push_back(LineSettings[i]);
        }
        // Only the network rig's COM3 is a network port, and the local rig keeps its serial COM3.
        network.script.networkPorts = {3};
        c.run(local.link);
        c.run(network.link);
        EXPECT_EQ(local.script.opens.size(), c.localOpens);
        EXPECT_EQ(network.script.opens, std::vector<int>{3});
        EXPECT_EQ(network.script.reopens.size(), c.localOpens - 1);
        // Checked after the operation has returned, so the connection must already be given up.
        EXPECT_FALSE(network.link.keepsConnection());   // closed at the end of the operation
        ASSERT_EQ(network.script.requests.size(), local.script.requests.size());
        for (std::size_t i = 0; i < local.script.requests.size(); ++i) {
            EXPECT_EQ(network.script.requests[i].payload, local.script.requests[i].payload);
            EXPECT_EQ(network.script.requests[i].lineSetting, local.script.requests[i].lineSetting);
        }
        EXPECT_EQ(network.sequencePauses(), local.sequencePauses());
    }
}

TEST(Watch, DrainKeepsEachRecordBeforeItsIBAndStopsAsAskedOrWhenNoneIsLeft) {
    // A poll reply that carries a record after the clock and the input states. Its second field,
    // "20261213163028", is what keepRecord reports below. The rig answers every poll with this
    // same record, so the drain always finds one more.
    const std::string longPoll = Id + "PJ" "20240102030405" "1001" "----" "1" "20261213163028" "0007" "00042";
    struct Case {
        const char* name;
        // An empty string, unlike null, keeps the default short PJ reply, which holds no record.
        const char* pollReply;   // null: the poll goes unanswered
        // 0 sets no limit: the NotKept case with 0 acknowledges one record and ends only on the
        // failed keep.
        int max;
        int keptUntilFailure;    // records kept before one cannot be; -1: never fails
        ops::DrainEnd end;
        int acknowledged;
    };
    const Case cases[] = {
        {"none held", nullptr, 0, -1, ops::DrainEnd::NoAnswer, 0},
        {"short reply: none left", "", 0, -1, ops::DrainEnd::Empty, 0},
        {"stops at max", "long", 3, -1, ops::DrainEnd::Max, 3},
        {"the second cannot be kept", "long", 0, 1, ops::DrainEnd::NotKept, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.script.replies = answeringEverything(Id);
        // IB is answered with only the ID and the command.
        rig.script.replies["IB"] = Id + "IB";
        if (!c.pollReply) rig.script.replies.erase("PJ");
        else if (std::string(c.pollReply) == "long") rig.script.replies["PJ"] = longPoll;
        ASSERT_FALSE(rig.link.open(3, Here.lineSetting).failed());
        // What happened, in order: the wire's requests and the hooks' calls.
        std::vector<std::string> events;
        std::size_t seen = 0;
        // Flushes the payloads not yet noted into events. seen persists between calls, so the
        // wire's requests and the hook calls appear interleaved in their true order.
        const auto wire = [&] {
            for (const auto payloads = rig.script.payloads(); seen < payloads.size(); ++seen) events.push_back(payloads[seen]);
        };
        int kept = 0;
        ops::WatchHooks hooks;
        hooks.running = [] { return true; };
        hooks.wait = [&](int count, int ms) {
            wire();
            events.push_back("wait " + std::to_string(count) + "x" + std::to_string(ms));
        };
        hooks.recordRead = [&](const std::string& text) {
            wire();
            events.push_back("show " + text);
        };
        hooks.keepRecord = [&](const std::string& frame) { events.push_back("keep " + reply::recordFields(frame)[1]); };
        hooks.recordKept = [&] {
            // -1 keeps every record. Otherwise the first keptUntilFailure calls succeed. With 1,
            // the first call sees kept 0 and succeeds, and the second sees kept 1 and fails.
            const bool ok = c.keptUntilFailure < 0 || kept < c.keptUntilFailure;
            kept += ok ? 1 : 0;
            events.push_back(ok ? "kept" : "not kept");
            return ok;
        };
        const ops::Drain drain = ops::drainRecords(rig.link, Id, hooks, c.max);
        // Picks up any request sent after the last hook call.
        wire();
        EXPECT_EQ(drain.end, c.end);
        EXPECT_EQ(drain.acknowledged, c.acknowledged);
        const auto payloads = rig.script.payloads();
        EXPECT_EQ(std::count(payloads.begin(), payloads.end(), Id + "IB"), c.acknowledged);
        // Every IB follows the keeping of its record and its wait.
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i] != Id + "IB") continue;
            // Guards the three look-backs from running before the start of events.
            ASSERT_GE(i, 3u);
            EXPECT_EQ(events[i - 1], "kept");
            EXPECT_EQ(events[i - 2], "wait 20x2");
            EXPECT_EQ(events[i - 3], "keep 20261213163028");
        }
    }
}

// The whole scan: where the controller answered decides whether the place is
// to be stored, and the identification follows the find at that place.
TEST(Scan, OnlyAFindByTheFullScanGivesAPlaceToSave) {
    struct Case {
        const char* name;
        int controllerCom;                // where the controller listens
        bool answers;
        std::optional<ops::Place> toSave;
        std::size_t findRequests;         // before the identification's
    };
    const ops::Place atTwo{2, LineSettings[DefaultLineSettingIndex], DefaultLineSettingIndex};
    const Case cases[] = {
        {"found at the remembered place", 3, true, std::nullopt, 1},
        // Three quick tries at COM3, two at COM1, then COM2 answers.
        {"found elsewhere by the full scan", 2, true, atTwo, 3 + 2 + 1},
        {"nothing answers", 3, false, std::nullopt, 3 + 16 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.script.comNo = c.controllerCom;
        if (c.answers) rig.script.replies = answeringEverything(Id);
        struct Seen final : ops::ScanObserver {
            explicit Seen(const ControllerRig& watched) : rig(watched) {}
            const ControllerRig& rig;
            // Left empty when found() is never called, which the silent case checks.
            std::optional<std::size_t> requestsAtFound;
            std::optional<ops::Place> toSaveAtFound;
            void found(const ops::Scan& scan) override {
                requestsAtFound = rig.script.requests.size();
                toSaveAtFound = scan.placeToSave;
            }
        } seen(rig);
        // The line setting locked: one setting per port keeps the full scan short.
        const ops::Scan scan = ops::scanController(rig.link, {Here, true}, seen);
        EXPECT_EQ(scan.find.found, c.answers);
        EXPECT_EQ(scan.identified(), c.answers);
        // Turns an optional place into text, so a mismatch prints readably and an empty optional
        // compares as "none".
        const auto placeText = [](const std::optional<ops::Place>& p) {
            return p ? std::to_string(p->comNo) + " " + p->lineSetting + " " + std::to_string(p->lineIndex) : "none";
        };
        EXPECT_EQ(placeText(scan.placeToSave), placeText(c.toSave));
        Payloads identification;
        if (c.answers) {
            // found() has the place to save before the identification's first request.
            EXPECT_EQ(seen.requestsAtFound, std::optional(c.findRequests));
            EXPECT_EQ(placeText(seen.toSaveAtFound), placeText(c.toSave));
            identification = {"07DB", "07AS", "07AB"};
        } else {
            EXPECT_FALSE(seen.requestsAtFound);
        }
        const Payloads sent = rig.script.payloads();
        ASSERT_EQ(sent.size(), c.findRequests + identification.size());
        EXPECT_EQ(Payloads(sent.begin() + static_cast<std::ptrdiff_t>(c.findRequests), sent.end()), identification);
        // Every identification request goes to the port where the controller was found.
        for (std::size_t i = c.findRequests; i < rig.script.requests.size(); ++i)
            EXPECT_EQ(rig.script.requests[i].comNo, c.controllerCom);
    }
}

namespace {

// The auto test's hooks, noting in order what the caller was told.
struct AutoTestRecorder {
    // The calls to the hooks and the step runner, in the order they happened.
    std::vector<std::string> told;
    int cycles = 0;
    ops::ContinuousHooks hooks(ControllerRig& rig) {
        ops::ContinuousHooks h;
        // One watch cycle: true on the first call, false on the second.
        h.running = [this] { return cycles++ < 1; };
        h.wait = [](int, int) {};
        h.outputTicked = [](int) { return false; };
        h.inputsRead = [this](const std::string&, const std::string& states) { told.push_back("inputs " + states); };
        h.recordRead = [](const std::string&) {};
        h.portOpened = [this] { told.push_back("opened"); };
        h.watchStarts = [this] { told.push_back("watch"); };
        h.watchEnded = [this](bool answered) { told.push_back(answered ? "ended" : "ended failing"); };
        // The lambda holds the rig by reference, so the rig must outlive the hooks. It notes the
        // last payload sent at the moment beforeEnd runs.
        h.beforeEnd = [this, &rig] { told.push_back("before end after " + rig.script.payloads().back()); };
        return h;
    }
    ops::StepRunner steps(const std::function<void(ops::AutoTestStep)>& after = {}) {
        // Runs the step, records its kind and result, and only then calls after. A test can
        // therefore change the rig between one step and the next.
        return [this, after](ops::AutoTestStep step, const std::function<ops::Outcome()>& run) {
            ops::Outcome outcome = run();
            told.push_back(std::string(step == ops::AutoTestStep::SetClock ? "clock " : "card ") +
                           (outcome.success ? "ok" : "failed"));
            if (after) after(step);
            return outcome;
        };
    }
};

// What a single-shot sequence sends on a rig of its own.
Payloads sentBy(const std::function<void(Link&)>& sequence) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    sequence(rig.link);
    return rig.script.payloads();
}

}  // namespace

TEST(AutoTest, StepsWithTheirPausesThenThePreambleTheWatchAndTheEnding) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    AutoTestRecorder recorder;
    // The date step, then the card step, then the preamble, a one-cycle watch and the ending, in
    // that order.
    const ops::AutoTest test = ops::autoTest(rig.link, Here, Id, "12345678", recorder.steps(),
                                             recorder.hooks(rig), fixedTime);
    EXPECT_TRUE(test.clockSet);
    EXPECT_TRUE(test.cardSet);
    EXPECT_TRUE(test.run.opened);
    EXPECT_TRUE(test.run.answered);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"clock ok", "card ok", "opened", "watch", "inputs 1001",
                                                       "ended", "before end after 07PJ"}));
    Payloads expected = sentBy([](Link& l) { ops::setDateTime(l, Here, Id, fixedTime); });
    const Payloads card = sentBy([](Link& l) { ops::addReaderAndCard(l, Here, Id, "12345678"); });
    expected.insert(expected.end(), card.begin(), card.end());
    // With no output ticked, the cycle sends no JC, only the PJ. The final JD comes after
    // beforeEnd, which saw PJ as the last payload.
    expected.insert(expected.end(), {"07JC00110005", "07JC00210005", "07JF1", "07JF0", "07JD", "07PJ", "07JD"});
    EXPECT_EQ(rig.script.payloads(), expected);
    // The clock step's two pauses, 100 ms, the card step's three, 100 ms, the
    // preamble's four, the ending's 30 ms.
    EXPECT_EQ(rig.sequencePauses(), (Pauses{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 30}));
    // Each step opens its own port, and the rest of the test one more.
    EXPECT_EQ(rig.script.opens, (std::vector<int>{3, 3, 3}));
}

TEST(AutoTest, FailedStepGoesOnAndAPortThatDoesNotOpenEndsAfterTheSteps) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    // The clock read answers but AA does not, so the clock step fails twice over. Its failure does
    // not stop the card step.
    rig.script.replies.erase("AA");   // the clock is read but not set
    AutoTestRecorder recorder;
    // The port goes away once the card is added.
    const auto vanish = [&rig](ops::AutoTestStep step) {
        if (step == ops::AutoTestStep::AddCard) rig.script.missingPorts = {3};
    };
    const ops::AutoTest test =
        ops::autoTest(rig.link, Here, Id, "12345678", recorder.steps(vanish), recorder.hooks(rig), fixedTime);
    EXPECT_FALSE(test.clockSet);
    EXPECT_TRUE(test.cardSet);
    // The run fails at the open: the watch never starts, and none of its hooks are called.
    EXPECT_FALSE(test.run.opened);
    EXPECT_EQ(test.run.failure.error, LinkError::NoSuchPort);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"clock failed", "card ok"}));
    EXPECT_EQ(rig.script.payloads().back().substr(0, 4), "07HA");   // nothing after the card
}

TEST(AutoTest, WatchAloneAtAPlaceEndsOnAFailedPollWithItsReason) {
    ControllerRig rig;
    rig.script.replies = answeringEverything(Id);
    rig.script.replies.erase("PJ");
    AutoTestRecorder recorder;
    // watchAtPlace opens the port itself. The silent first poll is not retried, so beforeEnd runs
    // after the one PJ, then JD goes out and the port is closed.
    const ops::ContinuousRun run = ops::watchAtPlace(rig.link, Here, Id, recorder.hooks(rig));
    EXPECT_TRUE(run.opened);
    EXPECT_FALSE(run.answered);
    EXPECT_EQ(run.failure.error, LinkError::NoReply);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"opened", "watch", "ended failing", "before end after 07PJ"}));
    EXPECT_EQ(rig.script.payloads(), (Payloads{"07PJ", "07JD"}));
    EXPECT_FALSE(rig.link.isOpen());
}
