/*
 * Runs one parsed qx530ctl command. CtlRun loads the stored settings, fixes the language, and
 * points the link's trace and opener at the given configuration folder. run() then picks the
 * places: from a site file, from --place, or from the COM number the scan saved. A single place is
 * worked on this thread under one connection hold; several go to runOnSeveral, which gives each
 * port its own link and works that port's places one after another. Results leave through report,
 * print and failed. These hand closures to the place's deliver function, which for a single place
 * calls them at once. failed() also turns a link failure into an exit status.
 */
#include "ctl/ctl_run.h"

#include <algorithm>

#include "base/line_settings.h"
#include "ctl/stop_signals.h"
#include "i18n/catalogue.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "i18n/site_file_problems.h"
#include "ports/com_map.h"
#include "ports/port_report.h"
#include "ports/port_resolver.h"
#include "qx_version.h"
#include "site/site_file.h"
#include "store/program_backend.h"
#include "trace/trace_format.h"
#include "transport/network_url.h"

namespace {

// The settings as the window loads them: values that cannot be read keep
// their defaults.
store::StoredSettings loadStoredSettings(const std::string& configDir) {
    // The backend is chosen from configDir, so a run given another folder reads that folder's
    // settings; only the settings part of the load result is kept.
    const auto backend = store::programSettingsBackend(configDir);
    return store::loadSettings(*backend).settings;
}

// Finds that run to their end: the commands on one place hold no stop.
class NoStop final : public ops::FindObserver {};

// A line per event for one of several places: the lines after the first
// joined to it, each label with one space after it.
std::string oneLine(const std::string& text) {
    // Example: "Model:  QX\n  Serial: 7\n" becomes "Model: QX, Serial: 7". Leading spaces are
    // dropped, runs of spaces become one, lines are joined by ", ", and the empty part after the
    // final break is skipped.
    std::string line;
    std::size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        // For a part of spaces only, find_first_not_of gives npos and the erase clears the whole
        // part, so it is skipped below.
        part.erase(0, part.find_first_not_of(' '));
        std::string packed;
        // A space is kept only when the previous kept character is not a space.
        for (char c : part)
            if (c != ' ' || packed.empty() || packed.back() != ' ') packed += c;
        if (!packed.empty()) line += (first ? "" : ", ") + packed;
        start = end + 1;
    }
    return line;
}

}  // namespace

int storedLanguage(const std::string& configDir) { return loadStoredSettings(configDir).languageNo(); }

// The status with the higher numeric value is kept; on a tie the first argument is returned.
CtlStatus worse(CtlStatus a, CtlStatus b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

// When manualMapIsEmpty holds for the folder, its text is used; otherwise the general text for no
// numbered port.
std::string noPortToScanText(const std::string& configDir, int language) {
    if (manualMapIsEmpty(configDir)) return emptyMapText(configDir, language);
    return noNumberedPortText(language).toStdString();
}

// settingNo counts from 1 while LineSettings counts from 0, so settingNo 1 shows LineSettings[0]
// in the parentheses.
std::string findProgressText(int comNo, int settingNo, int language) {
    return scanProgressText(comNo, settingNo, language).toStdString() + " (" + LineSettings[settingNo - 1] + ")";
}

// A device path, when given, names the place instead of its COM number. Example: COM 3 with line
// setting 38400,e,8,1 gives "COM3 38400,e,8,1".
std::string placeText(const ops::Place& place, const std::string& device) {
    return (device.empty() ? "COM" + std::to_string(place.comNo) : device) + " " + place.lineSetting;
}

// Adds only what the identity holds: model and version together, the serial, and the clock only
// when identified. Each part becomes one key in the JSON and one field line in the text.
void addIdentity(CtlEvent& event, const ops::Identity& identity, int language) {
    if (identity.haveVersion) {
        event.json.add("model", identity.model).add("version", identity.version);
        event.text += ctlFieldLine(CtlField::Model, identity.model, language) +
                      ctlFieldLine(CtlField::Version, identity.version, language);
    }
    if (identity.haveSerial) {
        event.json.add("serial", identity.serial);
        event.text += ctlFieldLine(CtlField::Serial, identity.serial, language);
    }
    if (identity.identified) {
        event.json.add("clock", identity.clock);
        event.text += ctlFieldLine(CtlField::Clock, identity.clock, language);
    }
}

bool StopObserver::stopRequested() { return stop_.requested(); }

// language_ is read from settings_, so settings_ must be declared before language_ in CtlRun for
// this initialisation order to hold. --language wins over the stored language.
CtlRun::CtlRun(const CtlOptions& options, std::string configDir, CtlOutput& output)
    : options_(options),
      configDir_(std::move(configDir)),
      out_(output),
      settings_(loadStoredSettings(configDir_)),
      language_(options.language.value_or(settings_.languageNo())),
      trace_(std::string("qx530ctl ") + QX_VERSION) {
    // The trace hook is set before any port is opened, so every exchange of the run can reach the
    // trace.
    link_.setTraceHook(trace_.hook());
    // COM numbers mean what they mean in the configuration folder this run was given.
    link_.setOpener(PortResolver(configDir_).opener());
}

// When withoutPlace returns a status, the command was finished there and none of what follows
// runs.
CtlStatus CtlRun::run() {
    const Verb& verb = *options_.verb;
    if (const std::optional<CtlStatus> done = withoutPlace()) return *done;
    // Only Places and OnePlace commands take places; every other command runs once with an empty
    // Where.
    const bool placed = verb.reach() == CtlReach::Places || verb.reach() == CtlReach::OnePlace;
    const bool site = placed && !options_.siteFile.empty();
    std::vector<Where> at;
    if (site) {
        // The whole file is read, and every name checked, before anything is opened.
        CtlStatus refused = CtlStatus::Success;
        std::optional<std::vector<Where>> chosen = sitePlaces(refused);
        if (!chosen) return refused;
        at = std::move(*chosen);
        // A OnePlace command holds its port for its whole run, so a site choice of more than one
        // place is a usage error that names how many places were chosen.
        if (verb.reach() == CtlReach::OnePlace && at.size() > 1) {
            out_.problem(ctlText(CtlText::SiteOnePlaceOnly, language_, {verb.name(), std::to_string(at.size())}));
            return CtlStatus::Usage;
        }
    } else {
        at = placed ? places() : std::vector<Where>{Where{}};
    }
    // at is empty only for a placed command given no place while no COM number above 0 was saved.
    if (at.empty()) {
        out_.problem(ctlText(CtlText::NoPlaceSaved, language_, {verb.name()}));
        return CtlStatus::Usage;
    }
    // The trace file is opened before any port, so a file that cannot be written stops the run as
    // a usage error.
    if (options_.trace) {
        const std::string file = options_.traceFile.empty() ? defaultTraceFile(configDir_) : options_.traceFile;
        if (const auto reason = trace_.openFile(file)) {
            out_.problem(ctlText(CtlText::TraceNotWritable, language_, {file, *reason}));
            return CtlStatus::Usage;
        }
    }
    // A site's places run as several do, each prefixed by its name; one
    // that holds its port while it runs runs here.
    if (at.size() > 1 || (site && verb.reach() == CtlReach::Places)) return runOnSeveral(std::move(at));
    // A device path replaces the COM resolver for this single place.
    if (!at.front().device.empty()) link_.setOpener(deviceOpener(at.front().device));
    // With one place, report closures are called at once on this thread.
    PlaceTask task{link_, at.front(), [](const Report& report) { report(); }};
    // The whole command over one network connection: the find of the ID and
    // the operation, the auto test's steps.
    const ConnectionHold hold(link_);
    return work(task);
}

Where CtlRun::placeAt(int comNo, std::string device, const std::optional<int>& ownLine, std::string id) const {
    Where at;
    at.place.comNo = comNo;
    at.device = std::move(device);
    at.id = std::move(id);
    if (const std::optional<int> line = ownLine ? ownLine : options_.lineIndex) {
        at.place.lineIndex = *line;
        at.place.lineSetting = LineSettings[*line];
        at.lineGiven = true;
    } else {
        // As the window opens the port: with the stored text.
        at.place.lineIndex = settings_.scanBaudRateNo;
        at.place.lineSetting = settings_.scanBaudRate;
    }
    // lineIsServers marks a raw network port; resultEvent then reports ServersLine instead of the
    // setting.
    at.lineIsServers = rawNetworkPort(at.place.comNo, at.device);
    return at;
}

// On failure, returns nullopt and sets status: PortProblem when the file cannot be read, Usage for
// an unknown name or when nothing is chosen.
std::optional<std::vector<Where>> CtlRun::sitePlaces(CtlStatus& status) {
    const std::string& file = options_.siteFile;
    const SiteFile site = readSiteFile(file);
    if (!site.ok()) {
        for (const SiteFileProblem& problem : site.problems)
            out_.problem(siteFileProblemText(problem, file, language_));
        out_.problem(ctlText(CtlText::SiteNotRead, language_, {file}));
        status = CtlStatus::PortProblem;
        return std::nullopt;
    }
    // Each --place is a list of names; a name may hold commas of its own,
    // so the longest run of items that is a name is taken first.
    std::vector<bool> chosen(site.places.size(), options_.placeNames.empty());
    const auto indexOf = [&site](const std::string& name) {
        for (std::size_t i = 0; i < site.places.size(); ++i)
            if (site.places[i].name == name) return std::optional<std::size_t>(i);
        return std::optional<std::size_t>();
    };
    // Example: site names "A" and "B,C" with --place A,B,C. From A, the joins "A,B,C" and "A,B"
    // fail and "A" matches; from B, "B,C" matches, so both places are chosen.
    for (const std::string& given : options_.placeNames) {
        std::vector<std::string> items;
        std::size_t start = 0;
        for (std::size_t comma; (comma = given.find(',', start)) != std::string::npos; start = comma + 1)
            items.push_back(given.substr(start, comma - start));
        items.push_back(given.substr(start));
        for (std::size_t first = 0; first < items.size();) {
            std::optional<std::size_t> found;
            std::size_t last = items.size();
            // The break leaves last one past the items of the matched name, so first then moves to
            // the first item not yet used.
            for (; last > first && !found; --last) {
                std::string name = items[first];
                for (std::size_t k = first + 1; k < last; ++k) name += "," + items[k];
                found = indexOf(name);
                if (found) break;
            }
            // The first item that no name can start from is a usage error, and the message lists
            // every name the file holds.
            if (!found) {
                std::string names;
                for (const SitePlace& place : site.places) names += (names.empty() ? "" : ", ") + place.name;
                out_.problem(ctlText(CtlText::UnknownSitePlace, language_, {items[first], file, names}));
                status = CtlStatus::Usage;
                return std::nullopt;
            }
            chosen[*found] = true;
            first = last;
        }
    }
    std::vector<Where> at;
    for (std::size_t i = 0; i < site.places.size(); ++i) {
        if (!chosen[i]) continue;
        const SitePlace& place = site.places[i];
        // Site places are always marked several, so their lines and problems carry the place's
        // name.
        Where where = placeAt(place.address.comNo, place.address.device, place.address.lineIndex, place.address.id);
        where.siteName = place.name;
        where.siteNote = place.note;
        where.several = true;
        at.push_back(std::move(where));
    }
    if (at.empty()) {
        out_.problem(ctlText(CtlText::SiteNoPlaces, language_, {file}));
        status = CtlStatus::Usage;
        return std::nullopt;
    }
    return at;
}

DeviceOpener CtlRun::placeOpener(const Where& at, const PortReport& mapped) const {
    if (!at.device.empty()) return deviceOpener(at.device);
    // Above the map's sixteen numbers the resolver opens what it can (on
    // Linux a link of the map by hand, on Windows the system's COMn); it
    // writes nothing there, so a thread may ask it.
    if (at.place.comNo > LastComNumber) return PortResolver(configDir_).opener();
    // Within the map's numbers, the opener comes from the report resolved in runOnSeveral.
    return mappedPortOpener(mapped, at.place.comNo);
}

// The --place options come in order; with none, the scan's saved COM number is used, with the line
// chosen as placeAt chooses. A saved number of 0 or below gives no place.
std::vector<Where> CtlRun::places() const {
    std::vector<Where> at;
    for (const CtlPlace& place : options_.places)
        at.push_back(placeAt(place.comNo, place.device, place.lineIndex, place.id));
    if (at.empty() && settings_.scanCommNo > 0) at.push_back(placeAt(settings_.scanCommNo, {}, std::nullopt, {}));
    return at;
}

// Groups place indexes by port, meaning the same COM number and the same device, in order of first
// appearance. Example: COM3, COM4, COM3 give {{0,2},{1}}.
std::vector<std::vector<std::size_t>> linesOf(const std::vector<Where>& places) {
    std::vector<std::vector<std::size_t>> lines;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto same = std::find_if(lines.begin(), lines.end(), [&](const std::vector<std::size_t>& line) {
            const Where& first = places[line.front()];
            return first.place.comNo == places[i].place.comNo && first.device == places[i].device;
        });
        if (same != lines.end()) same->push_back(i);
        else lines.push_back({i});
    }
    return lines;
}

CtlStatus CtlRun::runOnSeveral(std::vector<Where> places) {
    // The COM map is resolved here, once: a thread opening its port neither
    // looks at the system again nor writes com-numbers.
    const std::vector<std::vector<std::size_t>> lines = linesOf(places);
    std::vector<DeviceOpener> openers;
    {
        ComPortMap map(configDir_);
        const PortReport mapped = portReport(map, false);
        // Every place is marked several, even one from --place, so print and failed prefix its
        // name.
        for (Where& at : places) at.several = true;
        // One opener per group, resolved from the group's first place; the group's other places
        // share that port.
        for (const std::vector<std::size_t>& line : lines) openers.push_back(placeOpener(places[line.front()], mapped));
    }
    // Each slot starts at Success and is filled only by the closure that its place posts.
    std::vector<CtlStatus> statuses(places.size(), CtlStatus::Success);
    PlaceWork threads;
    threads.count = lines.size();
    threads.opener = [&openers](std::size_t index) { return openers[index]; };
    // Trace events from the threads reach the trace file only when a trace is wanted.
    if (trace_.wanted()) threads.trace = [this](const TraceEvent& event) { trace_.write(event); };
    threads.work = [&](std::size_t index, Link& link, const Post& post) {
        // The places of one port (controllers of one line by their IDs) one
        // after another, on the one link that holds the port.
        for (const std::size_t place : lines[index]) {
            PlaceTask task{link, places[place], post};
            // Each place takes its own connection hold on the link its group shares.
            const ConnectionHold hold(link);
            const CtlStatus status = work(task);
            post([&statuses, place, status] { statuses[place] = status; });
        }
    };
    runOnPlaces(threads);
    // Every place ran to its end; the run is as bad as its worst.
    CtlStatus status = CtlStatus::Success;
    for (CtlStatus each : statuses) status = worse(status, each);
    return status;
}

// Order of sources: the place's own ID, then --id, then a find at the place. Only the find can
// fail, and only then is failure filled.
std::optional<std::string> CtlRun::controllerId(PlaceTask& at, LinkFailure& failure) {
    // The place's own ID wins over --id.
    if (!at.where.id.empty()) return at.where.id;
    if (options_.id) return *options_.id;
    // What the scan asks at the place it remembers.
    NoStop observer;
    const ops::PlaceFind find = ops::findAtPlace(at.link, at.where.place, observer);
    failure = find.failure;
    if (!find.found) return std::nullopt;
    return find.controllerId;
}

// When no ID is found, reports the named result with the error message and sets status through
// failed(), which also tells the problem line.
std::optional<std::string> CtlRun::controllerIdOrReport(PlaceTask& at, const char* name, Message error,
                                                        CtlStatus& status) {
    LinkFailure failure;
    auto id = controllerId(at, failure);
    if (!id) {
        const Where where = at.where;
        report(at, [this, name, error, where, failure] {
            return resultEvent(name, false, message(error), where, failure);
        });
        status = failed(at, failure);
    }
    return id;
}

// Runs steps only once an ID is known; otherwise returns the status that the failure gave.
CtlStatus CtlRun::withController(PlaceTask& at, const char* name, Message error,
                                 const std::function<CtlStatus(const std::string& id)>& steps) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, name, error, refused);
    if (!id) return refused;
    return steps(*id);
}

// The form of a command that does one operation: find the ID, run the operation, and report its
// outcome with the operation's detail added to the event.
CtlStatus CtlRun::singleShot(PlaceTask& at, const char* name, Message error,
                             const std::function<Shot(const std::string& id)>& operation) {
    return withController(at, name, error, [&](const std::string& id) {
        Shot shot = operation(id);
        return outcomeReport(at, name, shot.outcome, std::move(shot.detail));
    });
}

// The event is made inside the delivered closure, so make runs wherever and whenever deliver calls
// it.
void CtlRun::report(const PlaceTask& at, std::function<CtlEvent()> make) {
    at.deliver([this, where = at.where, make = std::move(make)] { print(where, make()); });
}

// In text mode a place among several gets one prefixed line per event; JSON events are left whole,
// since resultEvent writes the place into them.
void CtlRun::print(const Where& at, CtlEvent event) {
    if (at.several && !out_.json()) event.text = at.name() + ": " + oneLine(event.text);
    out_.print(event);
}

// Falls back to language 0 when the chosen language has no text for that message.
std::string CtlRun::message(Message which) const {
    QString text = catalogueText(messageNo(which), language_);
    if (text.isEmpty()) text = catalogueText(messageNo(which), 0);
    return text.toStdString();
}

CtlEvent CtlRun::resultEvent(const char* name, bool success, const std::string& text, const Where& at,
                             const LinkFailure& failure) const {
    CtlEvent event;
    event.text = text;
    event.json.add("event", name).add("success", success).add("message", text);
    if (!at.siteName.empty()) event.json.add("place", at.siteName);
    // A place given by device path has a device key instead of com.
    if (at.device.empty()) event.json.add("com", at.place.comNo);
    else event.json.add("device", at.device);
    event.json.add("line", at.lineIsServers ? ServersLine : at.place.lineSetting);
    // error and reason are added only to a failed result that has a link failure.
    if (!success && failure.failed()) {
        event.json.add("error", linkErrorName(failure.error)).add("reason", reason(failure));
    }
    return event;
}

CtlEvent CtlRun::resultEvent(const char* name, const ops::Outcome& outcome, const Where& at) const {
    return resultEvent(name, outcome.success, message(outcome.message), at, outcome.failure);
}

// A COM number where no controller was found, as one JSON "port" event.
void CtlRun::printPortTry(const ops::PortTry& port) {
    // The tried COM number is copied into the failure, so reason() is given that number.
    LinkFailure tried = port.failure;
    tried.comNo = port.comNo;
    CtlEvent event;
    // A try without a link failure is told as no-controller.
    event.json.add("event", "port").add("com", port.comNo)
        .add("error", tried.failed() ? linkErrorName(tried.error) : "no-controller")
        .add("reason", reason(tried));
    out_.print(event);
}

std::string CtlRun::reason(const LinkFailure& failure) const {
    return reasonText(failure, language_).toStdString();
}

// The text starts with a line break and an indent; the hint to run scan is added only when moved
// is set.
std::string CtlRun::nowTalksAtText(const std::string& line, bool moved) const {
    return "\n  " + ctlText(CtlText::NowTalksAt, language_, {line}) +
           (moved ? ctlText(CtlText::RunScanToSave, language_) : std::string());
}

// Returns PortProblem for port errors, and ControllerFailed for other link errors and for a failed
// outcome without a link failure.
CtlStatus CtlRun::failed(const PlaceTask& at, const LinkFailure& failure) {
    // The reason with what to do about it: the group to join, the program to
    // close. One of several places is named unless the reason names it.
    at.deliver([this, where = at.where, failure] {
        std::string text = failure.failed() ? reason(failure) : ctlText(CtlText::NotAsExpected, language_);
        // A COM number above the map's last, with no device path, that gives NoSuchPort, also gets
        // a line naming that port.
        if (failure.error == LinkError::NoSuchPort && where.device.empty() && where.place.comNo > LastComNumber)
            text += "\n" + ctlText(CtlText::ComBeyondMap, language_, {where.portName()});
        // rfind at position 0 tests whether the text already starts with the place's name, so the
        // name is not given twice.
        if (where.several && text.rfind(where.name(), 0) != 0) text = where.name() + ": " + text;
        out_.problem(text);
    });
    if (!failure.failed()) return CtlStatus::ControllerFailed;
    return isPortProblem(failure.error) ? CtlStatus::PortProblem : CtlStatus::ControllerFailed;
}

CtlStatus CtlRun::outcomeReport(PlaceTask& at, const char* name, const ops::Outcome& outcome,
                                std::function<void(CtlEvent&)> detail) {
    const Where where = at.where;
    report(at, [this, name, outcome, where, detail = std::move(detail)] {
        CtlEvent event = resultEvent(name, outcome, where);
        if (detail) detail(event);
        return event;
    });
    return outcome.success ? CtlStatus::Success : failed(at, outcome.failure);
}

// A device string is read as a network URL; otherwise the COM number's network port is looked up
// in the configuration folder, and a port that is not a network port gives none.
std::optional<NetworkUrl> CtlRun::networkUrl(int comNo, const std::string& device) const {
    if (!device.empty()) return parseNetworkUrl(device).url;
    return PortResolver(configDir_).networkPort(comNo);
}

bool CtlRun::rawNetworkPort(int comNo, const std::string& device) const {
    const std::optional<NetworkUrl> url = networkUrl(comNo, device);
    return url && url->scheme == NetworkScheme::Raw;
}

