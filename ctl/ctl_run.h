#pragma once
// The runner of qx530ctl's verbs: the stored settings and the language a run
// uses, the places it works on, the link and its trace, and the exit status
// that sums it up. Each verb's run (ctl/verbs/) derives from it and does its
// work at one place; the runner runs it on the place, on several at once, or
// at none, and gives it what every verb reports with.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ctl/options.h"
#include "ctl/output.h"
#include "ctl/place_threads.h"
#include "ctl/verb.h"
#include "i18n/ctl_texts.h"
#include "link/link.h"
#include "ops/sequences.h"
#include "ports/config_file_problem.h"
#include "ports/port_report.h"
#include "store/settings.h"
#include "trace/trace_sink.h"
#include "transport/network_url.h"

class StopSignals;
namespace store {
struct AutoTestRun;
struct SkippedLine;
struct JournalFailure;
}

enum class CtlStatus : int {
    Success = 0,
    ControllerFailed = 1,   // it did not answer, answered badly or refused
    Usage = 2,              // a bad command line; nothing was sent
    PortProblem = 3,        // a port could not be used; the reason is on standard error
};

// The worse of two statuses: a port problem over a controller's failure over success.
CtlStatus worse(CtlStatus a, CtlStatus b);

// The language of the settings in configDir, as the window keeps it: what a
// run uses when no --language is given.
int storedLanguage(const std::string& configDir);

// The JSON `line` of a raw TCP port, whose line setting is the device server's.
inline constexpr const char* ServersLine = "server";

// What the commands' files share.
// "COM3 19200,e,8,1" or "/dev/ttyUSB0 19200,e,8,1".
std::string placeText(const ops::Place& place, const std::string& device);
// What the identification read: model and version, serial number, clock.
void addIdentity(CtlEvent& event, const ops::Identity& identity, int language);
// When no COM number has a device: "no serial port has a COM number from 1 to 16 ...",
// or, when the folder ports/ in configDir is there and empty, that it is the cause.
std::string noPortToScanText(const std::string& configDir, int language);
// A find that stops when Ctrl-C or SIGTERM asked it to, and tells where it
// is (COM number 1..16, line setting 1..12) to whoever wants to know.
class StopObserver final : public ops::FindObserver {
public:
    using Progress = std::function<void(int comNo, int settingNo)>;
    explicit StopObserver(const StopSignals& stop, Progress progress = {})
        : stop_(stop), progress_(std::move(progress)) {}
    bool stopRequested() override;
    void progress(int comNo, int settingNo) override {
        if (progress_) progress_(comNo, settingNo);
    }

private:
    const StopSignals& stop_;
    Progress progress_;
};

// "COM 7 of 16, setting 3 of 12 (9600,n,8,1)" in the language.
std::string findProgressText(int comNo, int settingNo, int language);

// Where a command works: the place, and the device's name when it was given
// by one. Copied into the reports, which run after the command moved on.
struct Where {
    ops::Place place;        // comNo 0 for a device
    std::string device;      // empty: place.comNo
    bool several = false;    // one of several places: its results one line each, prefixed by its name
    bool lineIsServers = false;   // a raw TCP port: its line setting is the device server's, not ours
    std::string siteName;    // a place of a site file: its name there
    std::string id;          // the place's own controller ID; empty: --id, else asked at the place
    std::string siteNote;    // a place of a site file: its note there
    bool lineGiven = false;  // the line setting is the place's own or --line's, not the saved one

    // "COM3" or the device: what the journal and the run log keep as the
    // place of a record, and what an export is narrowed to.
    std::string portName() const { return device.empty() ? "COM" + std::to_string(place.comNo) : device; }
    // What the place is called in results: its name in the site file, else its port.
    std::string name() const { return siteName.empty() ? portName() : siteName; }
};

// One place a command works on: the link that is its own, where it is, and
// how its reports reach the output (at once, or on the run's thread when the
// command runs on several places at once).
struct PlaceTask {
    Link& link;
    Where where;
    Post deliver;
};

// The places grouped by their port, in the order each port first comes:
// the places of one port share its line and run one after another.
std::vector<std::vector<std::size_t>> linesOf(const std::vector<Where>& places);

class CtlRun {
public:
    // configDir: where the settings, the port map and the default trace file are.
    CtlRun(const CtlOptions& options, std::string configDir, CtlOutput& output);
    virtual ~CtlRun() = default;
    CtlRun(const CtlRun&) = delete;
    CtlRun& operator=(const CtlRun&) = delete;

    // The verb of the options, at the place or places it needs.
    CtlStatus run();

protected:
    // The verb's work at one place, reporting its results and returning the
    // status of its place. A verb that works on no one place is given the
    // run's own link at no place. A verb on several places runs on one thread
    // per place, so this touches nothing of the run but what it reads, its
    // task's link, and the reports it delivers.
    virtual CtlStatus work(PlaceTask& at) = 0;
    // What a verb does before any place is looked at, when this time it needs
    // none; nothing: it works at its places.
    virtual std::optional<CtlStatus> withoutPlace() { return std::nullopt; }

    // The verb's own arguments, as its reader kept them.
    template <class Arguments>
    const Arguments& arguments() const {
        return static_cast<const Arguments&>(*options_.arguments);
    }

    // True when the place is a raw TCP port (by its URL, or COM n's in
    // network-ports): its line setting is the device server's.
    bool rawNetworkPort(int comNo, const std::string& device) const;
    // The URL of a network port given by --device or in network-ports.
    std::optional<NetworkUrl> networkUrl(int comNo, const std::string& device) const;

    // The lines an export skipped and the files it could not read, on standard error.
    void tellReadProblems(const std::vector<store::SkippedLine>& skipped,
                          const std::vector<store::JournalFailure>& failures);
    // The export's file written, or its failure reported.
    CtlStatus writeExport(const std::string& text, std::size_t count, std::size_t of, CtlText written);
    // The DI/DO watch on a port this run holds open, until stopped, out of
    // time or failed; reports the inputs, the records and the ending.
    // With a run, the auto test: its two steps through `steps`, the preamble,
    // and how the test went written into the run for its log.
    CtlStatus watchLoop(const char* eventName, PlaceTask& at, const std::string& id, StopSignals& stop,
                        store::AutoTestRun* run, const ops::StepRunner& steps = {});

    // The place's own ID, else --id, else the ID the controller at the place
    // answers with.
    std::optional<std::string> controllerId(PlaceTask& at, LinkFailure& failure);
    // The ID, or nothing after the failure was reported as the verb's
    // result with `error` as its message and its exit status put in status.
    std::optional<std::string> controllerIdOrReport(PlaceTask& at, const char* name, Message error,
                                                    CtlStatus& status);
    // The controller's ID, then the verb's steps with it; when no ID is had,
    // the failure reported as the verb's result with `error` as its message.
    CtlStatus withController(PlaceTask& at, const char* name, Message error,
                             const std::function<CtlStatus(const std::string& id)>& steps);
    // What a single-shot operation gave: its outcome and what the result
    // adds to its event (copied: the event is made on the run's thread).
    struct Shot {
        ops::Outcome outcome;
        std::function<void(CtlEvent&)> detail;
    };
    // A single-shot verb: the controller's ID, the one operation, its result
    // with its details and its status.
    CtlStatus singleShot(PlaceTask& at, const char* name, Message error,
                         const std::function<Shot(const std::string& id)>& operation);

    // Delivers the event that make builds, on the thread that writes the output.
    void report(const PlaceTask& at, std::function<CtlEvent()> make);
    // The window's message in this run's language (English where a language has no text).
    std::string message(Message which) const;
    // An event with the result of a verb at a place: its name, success,
    // the window's message, the place, and the error and reason of a failure.
    CtlEvent resultEvent(const char* name, bool success, const std::string& text, const Where& at,
                         const LinkFailure& failure) const;
    CtlEvent resultEvent(const char* name, const ops::Outcome& outcome, const Where& at) const;
    // The reason of a failure in this run's language, with what to do about it.
    std::string reason(const LinkFailure& failure) const;
    // "\n  the controller now talks at LINE", and that a scan saves it when
    // the saved place no longer holds.
    std::string nowTalksAtText(const std::string& line, bool moved) const;
    void printPortTry(const ops::PortTry& port);
    // The status of a failure, its reason delivered to standard error.
    CtlStatus failed(const PlaceTask& at, const LinkFailure& failure);
    // The result of a single-shot operation: its event with the details that
    // detail adds, then its status.
    CtlStatus outcomeReport(PlaceTask& at, const char* name, const ops::Outcome& outcome,
                            std::function<void(CtlEvent&)> detail);

    const CtlOptions& options_;
    std::string configDir_;
    CtlOutput& out_;
    store::StoredSettings settings_;
    int language_ = 0;
    TraceSink trace_;
    Link link_;

    // The places of --site, narrowed by --place, each with its name, line
    // setting (else --line, else the saved one) and ID; none after the
    // file's faults or an unknown name were told, with the exit status put
    // in status.
    std::optional<std::vector<Where>> sitePlaces(CtlStatus& status);
    // What opens the place from a thread of its own, the COM map resolved in mapped.
    DeviceOpener placeOpener(const Where& at, const PortReport& mapped) const;

private:
    // A place at its own line setting, else --line, else the saved one, with
    // its own ID (empty: --id, else asked).
    Where placeAt(int comNo, std::string device, const std::optional<int>& ownLine, std::string id) const;
    // The places given (--port, --device), each at its own line setting, else
    // --line, else the saved one; or the place the last scan saved; none
    // when there is neither.
    std::vector<Where> places() const;
    // The verb on several places at once, the COM map resolved before.
    CtlStatus runOnSeveral(std::vector<Where> places);

    // The event in the form of its place: one line prefixed by the place's
    // name when it is one of several.
    void print(const Where& at, CtlEvent event);
};
