#pragma once
// One run of qx530ctl: the stored settings and the language it uses, where
// the controller is, the link and its trace, one command carried out over the
// sequences the window uses, and the exit status that sums it up.
#include <optional>
#include <string>

#include "ctl/arguments.h"
#include "ctl/output.h"
#include "link/link.h"
#include "ops/sequences.h"
#include "store/settings.h"
#include "trace/trace_sink.h"

class StopSignals;

enum class CtlStatus : int {
    Success = 0,
    ControllerFailed = 1,   // it did not answer, answered badly or refused
    Usage = 2,              // a bad command line; nothing was sent
    PortProblem = 3,        // a port could not be used; the reason is on standard error
};

class CtlRun {
public:
    // configDir: where the settings, the port map and the default trace file are.
    CtlRun(const CtlOptions& options, std::string configDir, CtlOutput& output);
    CtlRun(const CtlRun&) = delete;
    CtlRun& operator=(const CtlRun&) = delete;

    // The command of the options, at the place it needs.
    CtlStatus run();

    // The commands, each reporting its results and returning the run's
    // status; the table of commands names them. Those that need no place are
    // given an empty one.
    CtlStatus scan(const ops::Place& unused);
    CtlStatus info(const ops::Place& place);
    CtlStatus setClock(const ops::Place& place);
    CtlStatus alarm(const ops::Place& place);
    CtlStatus card(const ops::Place& place);
    CtlStatus factoryDefault(const ops::Place& place);
    CtlStatus lineSetting(const ops::Place& place);
    CtlStatus send(const ops::Place& place);
    CtlStatus watch(const ops::Place& place);
    CtlStatus autoTest(const ops::Place& place);
    CtlStatus ports(const ops::Place& unused);

private:

    // The DI/DO watch on a port this run holds open, until stopped, out of
    // time or failed; reports the inputs, the records and the ending.
    CtlStatus watchLoop(const char* eventName, const ops::Place& place, const std::string& id, StopSignals& stop,
                        bool preamble);

    // --port/--device and --line, else the place the last scan saved;
    // nothing when there is neither.
    std::optional<ops::Place> place() const;
    // --id, else the ID the controller at the place answers with.
    std::optional<std::string> controllerId(const ops::Place& place, LinkFailure& failure);
    // The ID, or nothing after the failure was printed as the command's
    // result with `error` as its message and its exit status put in status.
    std::optional<std::string> controllerIdOrReport(const char* name, Message error, const ops::Place& place,
                                                    CtlStatus& status);

    // The window's message in this run's language (English where a language has no text).
    std::string message(Message which) const;
    // An event with the result of a command at a place: its name, success,
    // the window's message, the place, and the error and reason of a failure.
    CtlEvent resultEvent(const char* name, bool success, const std::string& text, const ops::Place& place,
                         const LinkFailure& failure) const;
    CtlEvent resultEvent(const char* name, const ops::Outcome& outcome, const ops::Place& place) const;
    // The reason of a failure in this run's language, with what to do about it.
    std::string reason(const LinkFailure& failure) const;
    // The status of a failure, its reason on standard error.
    CtlStatus failed(const LinkFailure& failure);

    const CtlOptions& options_;
    std::string configDir_;
    CtlOutput& out_;
    store::StoredSettings settings_;
    int language_ = 0;
    TraceSink trace_;
    Link link_;
};
