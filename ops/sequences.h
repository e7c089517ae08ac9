#pragma once
// What the program does with a controller, without a window: each sequence
// takes a link, where the controller is, its ID and plain inputs, and returns
// an outcome. The window and qx530ctl both call these.
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/line_settings.h"
#include "link/link.h"
#include "ops/messages.h"

namespace ops {

// Where the controller was found: COM number and line setting.
struct Place {
    int comNo = 0;             // 0: never found
    std::string lineSetting;   // "19200,e,8,1"
    int lineIndex = DefaultLineSettingIndex;   // its index in the twelve line settings
};

struct Outcome {
    bool success = false;
    Message message = Message::Error;   // what the window shows for it
    LinkFailure failure;                // the reason of the last failure
    std::string frame;                  // the console's reply frame (ETX .. CR)
};

// The PC's local time now.
std::tm localTimeNow();
using TimeSource = std::function<std::tm()>;

// Each single-shot sequence opens the port at the place, makes at most two
// attempts (the second only after the first failed) and closes the port.
// An attempt starts with a pause and a clock read that must come back as a
// whole 26-byte frame.
Outcome setDateTime(Link& link, const Place& place, const std::string& id,
                    const TimeSource& now = localTimeNow);
// kind 0..6: off, steal, help, fire, gas, forced, duress.
Outcome triggerAlarm(Link& link, const Place& place, const std::string& id, int kind);
// The card ID is sent exactly as given: not filled up, trimmed or checked.
Outcome addReaderAndCard(Link& link, const Place& place, const std::string& id, const std::string& cardId);
// Factory Default: the date step (its outcome handed to dateSet), 100 ms,
// resetStarts, then the reset series: the reader, IH, JD, HK, and the line
// setting back to "19200,e,8,1". The outcome is the series'; on success the
// controller talks at "19200,e,8,1".
struct FactoryHooks {
    std::function<void(const Outcome&)> dateSet;
    std::function<void()> resetStarts;
};
Outcome factoryDefault(Link& link, const Place& place, const std::string& id, const FactoryHooks& hooks,
                       const TimeSource& now = localTimeNow);
// index 0..11; success means the controller now talks at that setting.
Outcome setLineSetting(Link& link, const Place& place, const std::string& id, int index);
// The answer check, then id + text; the reply frame in outcome.frame.
Outcome sendConsoleCommand(Link& link, const Place& place, const std::string& id, const std::string& text);

// The scan, step one: find a controller on COM1..COM16.
struct FindInputs {
    Place remembered;          // tried first (three quick tries) when comNo > 0
    bool lockSetting = false;  // the full scan tries only remembered.lineIndex
};

// What the window shows while the scan runs, and how it asks it to stop.
class FindObserver {
public:
    virtual ~FindObserver() = default;
    virtual void settingSelected(int /*lineIndex*/) {}       // before each open
    virtual void portOpened(int /*comNo*/) {}                // a port is open, tries follow
    virtual void progress(int /*comNo*/, int /*settingNo*/) {}   // full scan: 1..16, 1..12
    virtual bool stopRequested() { return false; }          // asked between tries
};

struct PortTry {
    int comNo = 0;
    LinkFailure failure;   // error None: opened, but no controller answered
    // At some setting where nothing answered cleanly, bytes came back that
    // made no valid frame (a bad CRC, a broken frame, bytes without an end):
    // what several controllers answering the find at once on one line give.
    bool garbledReply = false;
};

struct FindResult {
    bool found = false;
    bool stopped = false;      // the observer asked to stop
    bool quick = false;        // found at the remembered place
    Place place;               // where it answered
    std::string controllerId;  // from the 00AC reply
    std::vector<PortTry> ports;   // the full scan: what happened at each COM number
};
FindResult findController(Link& link, const FindInputs& inputs, FindObserver& observer);

// The scan's quick find at one place: the port opened at its line setting
// and the find request asked up to three times. The controller's ID, or why
// there is none (the open's failure, or the last try's).
struct PlaceFind {
    bool found = false;
    bool stopped = false;      // the observer asked to stop
    std::string controllerId;  // from the 00AC reply
    LinkFailure failure;
};
PlaceFind findAtPlace(Link& link, const Place& place, FindObserver& observer);

// The full scan of one COM number: each of the twelve line settings in turn
// (only onlySetting when it is 0..11) with two tries each, until one answers
// or the port cannot be opened.
struct PortFind {
    bool found = false;
    bool stopped = false;
    Place place;               // where it answered
    std::string controllerId;
    PortTry tried;             // what happened there when nothing answered
};
PortFind findOnPort(Link& link, int comNo, int onlySetting, FindObserver& observer);

// The scan, step two: model and version, serial number and clock.
struct Identity {
    bool identified = false;   // the clock read ended it successfully
    bool haveVersion = false;  // DB answered: model and version are set
    std::string model, version;
    bool haveSerial = false;
    std::string serial;
    std::string clock;         // "yyyy/mm/dd  hh:nn:ss"
    LinkFailure failure;
};
// What the window shows as the identification goes: each field as soon as its
// reply has come, before the next request goes out.
class IdentifyObserver {
public:
    virtual ~IdentifyObserver() = default;
    virtual void versionRead(const std::string& /*model*/, const std::string& /*version*/) {}   // DB, then 100 ms
    virtual void serialRead(const std::string& /*serial*/) {}   // AS answered
    virtual void clockRead(const std::string& /*clock*/) {}     // AB answered: identified, port still open
};
Identity identifyController(Link& link, const Place& place, const std::string& id, IdentifyObserver& observer);
Identity identifyController(Link& link, const Place& place, const std::string& id);

// The whole scan: the find, then the identification at the place where the
// controller answered, over one network connection.
struct Scan {
    FindResult find;
    // The place to store: only a find by the full scan moves it; a find at the
    // remembered place leaves what is stored as it is.
    std::optional<Place> placeToSave;
    Identity identity;          // read only when find.found
    bool identified() const { return find.found && identity.identified; }
};
// What the caller shows while the scan runs: the find's and the
// identification's observers, and found() between the two.
class ScanObserver : public FindObserver, public IdentifyObserver {
public:
    // A controller answered: find and placeToSave are set, identity not yet.
    virtual void found(const Scan& /*scan*/) {}
};
Scan scanController(Link& link, const FindInputs& inputs, ScanObserver& observer);

// The continuous watch of DI/DO and the auto test, on a port the caller holds
// open. The hooks are how the caller keeps its window alive and sees results.
struct WatchHooks {
    std::function<bool()> running;                  // false: stop at the next check
    std::function<void(int count, int ms)> wait;     // count pauses of ms, the caller's messages between
    std::function<bool(int output)> outputTicked;   // outputs 1..4 to drive this cycle
    std::function<void(const std::string& clock, const std::string& inputs)> inputsRead;
    std::function<void(const std::string& record)> recordRead;
    // A record is kept before it is acknowledged: keepRecord gets its poll
    // reply as soon as it has come, and after the wait before IB recordKept
    // says whether it is kept now (it may wait for that). IB goes out only
    // then; false ends the watch without it. Null: nothing is kept.
    std::function<void(const std::string& frame)> keepRecord;
    std::function<bool()> recordKept;
};
// Polls until running() is false (returns true), a poll fails (false, the
// reason in link.lastFailure()) or a record could not be kept (false).
bool watchInputs(Link& link, const std::string& id, const WatchHooks& hooks);

// The records the controller holds, fetched and acknowledged one after the
// other with the watch's cycle (no outputs), each kept first, until a poll
// reply carries none, max were acknowledged (0: no limit), running() is
// false, a poll fails or a record could not be kept.
enum class DrainEnd { Empty, Max, Stopped, NoAnswer, NotKept };
struct Drain {
    DrainEnd end = DrainEnd::Empty;
    int acknowledged = 0;
};
Drain drainRecords(Link& link, const std::string& id, const WatchHooks& hooks, int max);
// The ending after the caller showed the result: 30 ms, beforeEnd (the
// caller clears its lamps and boxes), then JD, which stops the outputs.
void endWatch(Link& link, const std::string& id, const std::function<void()>& beforeEnd = {});
// The auto test's preamble before the watch: outputs 1 and 2, the steal
// alarm and the alarm off, JD. Replies are not looked at.
void autoTestPreamble(Link& link, const std::string& id, const WatchHooks& hooks);

// A continuous test on a port held open for the whole of it: the port opened
// at the place, the auto test's preamble when there is one, the watch, then
// the caller told how the watch went before the ending (30 ms, JD) and the
// port closed. running() is asked from the watch on; the preamble runs whole.
struct ContinuousHooks : WatchHooks {
    std::function<void()> portOpened;            // open, before anything is sent
    std::function<void()> watchStarts;           // before the first poll
    std::function<void(bool answered)> watchEnded;   // before the ending
    std::function<void()> beforeEnd;             // the ending's, before JD
};
struct ContinuousRun {
    bool opened = false;     // false: failure is the open's, nothing was sent
    bool answered = false;   // the watch ended as running() asked, not on a failure
    LinkFailure failure;     // the open's, or the failed poll's
};
// DI/DO: the watch alone.
ContinuousRun watchAtPlace(Link& link, const Place& place, const std::string& id, const ContinuousHooks& hooks);

// The auto test: the clock set, 100 ms, the reader and card added, 100 ms,
// then the preamble and the watch as above, all over one network connection.
// Each of the two steps runs through `step`, which shows its start and its
// outcome around it (null: the step just runs); the test goes on whatever
// their outcomes.
enum class AutoTestStep { SetClock, AddCard };
using StepRunner = std::function<Outcome(AutoTestStep step, const std::function<Outcome()>& run)>;
struct AutoTest {
    bool clockSet = false;
    bool cardSet = false;
    ContinuousRun run;
};
AutoTest autoTest(Link& link, const Place& place, const std::string& id, const std::string& cardId,
                  const StepRunner& step, const ContinuousHooks& hooks, const TimeSource& now = localTimeNow);

}  // namespace ops
